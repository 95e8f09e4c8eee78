// The frame loader's measure of its supply: how fast frames come, which the playback clock's start
// waits by (player/PlaybackLead) and which tells it to play a dry cache at the rate frames come
// (FrameClock). The loader's own time for a frame from reading to publishing, and the engine's
// decoding time of a frame, each averaged over recent frames (the newest weighs an eighth; of the
// first eight, each weighs alike, so that no single frame of an opening, which runs beside its
// one-time writings of fresh memory, stands for the supply of the many after it); the supply is the slower of the two, and the frames of one group, which one worker decodes one after
// another, come no faster than its decoding.
//
// Threads: the loader notes frames; the UI thread reads the rates (relaxed atomics) and forgets
// them at a layout, with the loader stopped.
#pragma once

#include <atomic>

namespace KYV {

class LoaderSupply {
public:
    // Forgets what was measured: a layout's frames have another size and copy.
    void Reset();
    // The loader's time for one frame from reading to publishing (at least a microsecond).
    void NoteFrame(double seconds);
    // The engine's decoding time of a frame, by one of workers workers whose groups the slots hold
    // (that many frames come per decoding time); a time of 0 or less tells nothing.
    void NoteDecoding(double decodeSeconds, long long workers);
    // Frames per second the loader publishes: the slower of its own way and the engine's decoding
    // (0 before its first frame).
    double Rate() const;
    // Frames per second that come in order from one group: one worker's decoding, or the loader's
    // own way when slower (0 before its first frame).
    double ChainRate() const;

private:
    // Seconds per frame published, or 0.
    std::atomic<double> frame_seconds{0.0};
    // Seconds per frame the engine's workers deliver, or 0; and the average decoding time of one
    // frame by one worker behind it (the loader's), or 0.
    std::atomic<double> engine_frame_seconds{0.0};
    double decode_seconds = 0.0;
    // The measures folded into decode_seconds and frame_seconds (the loader's alone).
    long long decodes_noted = 0;
    long long frames_noted = 0;
    // decode_seconds, for the UI thread.
    std::atomic<double> chain_frame_seconds{0.0};
};

}  // namespace KYV
