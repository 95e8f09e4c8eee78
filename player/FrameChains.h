// What reading and decoding in the stream's order learn of the frames that can be shown: the frames
// read and the frames decoded since the content was positioned, each a chain of its own (see
// FrameChain). Reading tells of the frames after frames lost, decoding also of those after frames
// that failed; the clip's account learns every frame that cannot be shown.
//
// Threads: whoever reads and decodes (the loader while it runs, else the UI thread); a positioning
// restarts both, with the loader stopped.
#pragma once

#include "media/MediaSample.h"
#include "player/FrameAccount.h"

namespace KYV {

class FrameChains {
public:
    explicit FrameChains(FrameAccount& account) : account(account) {}

    // After a positioning: at the clip's start its first frame starts both chains, elsewhere only a
    // key frame does (FrameChain::Restart).
    void Restart(bool atClipStart);
    // Whether the frame just read, next in the stream's order, can be shown once it decodes: not
    // when a frame of its group before it was lost. The account learns the frames that cannot.
    bool LearnReading(IMediaSample& sample);
    // The frame just read is kept in step for the loader, which reads on from here, and the account
    // learns nothing: the decoding that follows does, and a frame read on the way back to a key
    // frame is no damage.
    void KeepReadingInStep(IMediaSample& sample);
    // Whether the frame numbered number, whose decoding was tried in the stream's order, can be
    // shown: it decoded, and it is a key frame or every frame of its group before it was read and
    // decoded. The account learns the frames that cannot.
    bool LearnDecoding(unsigned long long number, bool key, bool decoded);
    // A sample's own word, or, when it cannot tell, not a key frame (as the engine takes it: a frame
    // that follows its predecessor).
    static bool IsKeyFrame(IMediaSample& sample);

private:
    // The account learns that the frame numbered number cannot be shown.
    void note_unshowable(unsigned long long number);

    FrameAccount& account;
    FrameChain reading;
    FrameChain decoding;
};

}  // namespace KYV
