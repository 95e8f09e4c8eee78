/*
 * Counts the whole groups the slots could hold and goes past the engine's own number only where
 * that feeds another worker.
 */
#include "player/PlayerEngineSlots.h"

#include <algorithm>
#include <limits>

namespace KYV {

unsigned short PlayerEngineSlots(int workers, int longestGroup, unsigned long long frameBytes,
                                 unsigned long long allowanceBytes, int clipFrames) {
    constexpr unsigned long long kMostSlots = 65535;
    constexpr unsigned long long kUnbounded = std::numeric_limits<unsigned long long>::max();
    const unsigned long long w = static_cast<unsigned long long>(std::max(workers, 1));
    const unsigned long long frames =
        clipFrames > 0 ? static_cast<unsigned long long>(clipFrames) : kUnbounded;
    const unsigned long long own = std::min({2 * w, std::max(w, frames), kMostSlots});
    const unsigned long long group = static_cast<unsigned long long>(std::max(longestGroup, 1));
    const unsigned long long extra = frameBytes > 0 ? allowanceBytes / frameBytes : kUnbounded;
    // Saturates: with an unknown frame size extra is already the maximum, and adding own would
    // wrap.
    const unsigned long long affordable = extra > kUnbounded - own ? kUnbounded : own + extra;
    const unsigned long long held =
        clipFrames > 0 ? static_cast<unsigned long long>(clipFrames) / group : kUnbounded;
    const unsigned long long fed = std::min({w, affordable / group, held});
    // With 4 workers, groups of 10 and no clip length, own is 8; 32 extra slots make fed 4, so 40
    // slots, while 8 extra make fed 1 and keep 8.
    if (fed <= std::max(1ULL, own / group)) return static_cast<unsigned short>(own);
    return static_cast<unsigned short>(std::min(fed * group, kMostSlots));
}

}  // namespace KYV
