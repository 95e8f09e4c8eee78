// Which coded frames decode from their own bytes alone, for a carrier whose files say nothing of
// key frames (an image sequence). A frame of another type than the I-frame's builds on the picture
// before it; an I-frame starts from a grey picture, but may still copy blocks through the
// colour-fill code of an earlier frame of its group. One decode on a decoder that holds no earlier
// code tells them apart: such a copy fails there.
//
// One thread at a time; the decoder (the stream's coded size) is made at the first I-frame probed.
#pragma once

#include <cstddef>
#include <memory>

#include "media/VideoMediaStream.h"

namespace KYV {

class BinaryDecoder;

class IndependentFrameProbe {
public:
    // The stream must outlive the probe.
    explicit IndependentFrameProbe(const VELOMAVideoMediaStream& stream);
    ~IndependentFrameProbe();
    IndependentFrameProbe(const IndependentFrameProbe&) = delete;
    IndependentFrameProbe& operator=(const IndependentFrameProbe&) = delete;

    // Whether the encoded frame (display flag, types, payload) decodes alone: a key frame. A frame
    // that does not decode at all is none; so is every frame when no decoder can be made, or the
    // picture is larger than an 8K frame.
    bool DecodesAlone(const unsigned char* bytes, size_t size);

private:
    const VELOMAVideoMediaStream& m_stream;
    std::unique_ptr<BinaryDecoder> m_decoder;
    bool m_unusable = false;  // the decoder could not be made
};

}  // namespace KYV
