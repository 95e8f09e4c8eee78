#include "player/PlayerEngineSlots.h"

#include <algorithm>

namespace KYV {

unsigned short PlayerEngineSlots(int workers, int longestGroup, unsigned long long frameBytes,
                                 unsigned long long budgetBytes) {
    constexpr unsigned long long kMostSlots = 65535;
    const unsigned long long w = static_cast<unsigned long long>(std::max(workers, 1));
    const unsigned long long least = std::min(2 * w, kMostSlots);
    unsigned long long slots = w * static_cast<unsigned long long>(std::max(longestGroup, 1));
    if (frameBytes > 0) slots = std::min(slots, budgetBytes / frameBytes);
    return static_cast<unsigned short>(std::clamp(slots, least, std::max(least, kMostSlots)));
}

}  // namespace KYV
