#include "player/LoaderSupply.h"

#include <algorithm>

namespace KYV {

namespace {
// Weight of the newest frame in the measures of time per frame, once that many frames were
// measured; the frames before them weigh alike (the plain average of those measured so far).
constexpr double kSupplyWeight = 1.0 / 8.0;

// The newest measure, the measures counted so far (count of them, this one included) folded in.
double folded(double average, double newest, long long& count) {
    ++count;
    return average + (newest - average) * std::max(kSupplyWeight, 1.0 / static_cast<double>(count));
}
}  // namespace

void LoaderSupply::Reset() {
    frame_seconds.store(0.0, std::memory_order_relaxed);
    engine_frame_seconds.store(0.0, std::memory_order_relaxed);
    chain_frame_seconds.store(0.0, std::memory_order_relaxed);
    decode_seconds = 0.0;
    decodes_noted = 0;
    frames_noted = 0;
}

void LoaderSupply::NoteDecoding(double decodeSeconds, long long workers) {
    if (decodeSeconds <= 0.0) return;
    decode_seconds = folded(decode_seconds, decodeSeconds, decodes_noted);
    engine_frame_seconds.store(decode_seconds / static_cast<double>(workers), std::memory_order_relaxed);
    chain_frame_seconds.store(decode_seconds, std::memory_order_relaxed);
}

void LoaderSupply::NoteFrame(double seconds) {
    seconds = std::max(seconds, 1e-6);
    frame_seconds.store(folded(frame_seconds.load(std::memory_order_relaxed), seconds, frames_noted),
                        std::memory_order_relaxed);
}

double LoaderSupply::Rate() const {
    // The slower of the loader's own way and the engine's decoding: while the cache first fills,
    // the loader's writing of fresh memory leaves the engine waiting, which then does not show in
    // the loader's time; once the clock runs, the loader writes into retired pictures and the
    // engine may be what holds it back.
    const double seconds = frame_seconds.load(std::memory_order_relaxed);
    if (seconds <= 0.0) return 0.0;
    return 1.0 / std::max(seconds, engine_frame_seconds.load(std::memory_order_relaxed));
}

double LoaderSupply::ChainRate() const {
    // The frames of a group are decoded one after another by one worker, however many workers
    // decode other groups meanwhile: in order, they come no faster than that.
    const double seconds = frame_seconds.load(std::memory_order_relaxed);
    if (seconds <= 0.0) return 0.0;
    return 1.0 / std::max(seconds, chain_frame_seconds.load(std::memory_order_relaxed));
}

}  // namespace KYV
