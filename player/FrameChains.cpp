// What reading and decoding in the stream's order learn of the frames that can be shown (see the
// header).
#include "player/FrameChains.h"

#include "common/kyv_error.h"

namespace KYV {

void FrameChains::Restart(bool atClipStart) {
    reading.Restart(atClipStart);
    decoding.Restart(atClipStart);
}

bool FrameChains::LearnReading(IMediaSample& sample) {
    const unsigned long long number = sample.GetNumber();
    const bool showable = reading.Next(number, IsKeyFrame(sample));
    if (!showable) note_unshowable(number);
    return showable;
}

void FrameChains::KeepReadingInStep(IMediaSample& sample) {
    reading.Next(sample.GetNumber(), IsKeyFrame(sample));
}

bool FrameChains::LearnDecoding(unsigned long long number, bool key, bool decoded) {
    // Frames are decoded in the order of the stream from a key frame on, each from the pictures of
    // the frames before it in its group. A frame is shown only when every one of them was read and
    // decoded: after a frame that was lost (the numbers jump) or that cannot be decoded, its
    // decoder holds pictures the frames after it were not made from, and they are passed over up
    // to the next key frame.
    const bool shown = decoding.Next(number, key, decoded);
    if (!shown) note_unshowable(number);
    return shown;
}

bool FrameChains::IsKeyFrame(IMediaSample& sample) {
    try {
        return sample.IsKeyFrame();
    } catch (const exception&) {
        return false;  // as the engine takes it: a frame that follows its predecessor
    }
}

void FrameChains::note_unshowable(unsigned long long number) {
    if (number >= 1 && number <= 0x7FFFFFFFull)
        account.Note(static_cast<int>(number), static_cast<int>(number), FrameAccount::State::Undecodable);
}

}  // namespace KYV
