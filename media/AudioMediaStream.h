// Audio and subtitle streams: the common stream attributes under a class of their own, so that a
// container's streams can be told apart by class.
#pragma once

#include "media/MediaStream.h"

namespace KYV {

// Its codec private data holds a WAVE format block.
class AudioMediaStream : public BaseMediaStream {
public:
    using BaseMediaStream::BaseMediaStream;
    AudioMediaStream(const AudioMediaStream& other) = default;
    IMediaStream* Clone() override { return new AudioMediaStream(*this); }
};

class SubtitleMediaStream : public BaseMediaStream {
public:
    using BaseMediaStream::BaseMediaStream;
    SubtitleMediaStream(const SubtitleMediaStream& other) = default;
    IMediaStream* Clone() override { return new SubtitleMediaStream(*this); }
};

}  // namespace KYV
