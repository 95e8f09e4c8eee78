/*
 * With both rates known, picks the smallest of shortfall plus cushion, what the in-order supply
 * brings within the longest wait, and the target.
 */
#include "player/PlaybackLead.h"

#include <algorithm>
#include <cmath>

namespace KYV {

int ClockStartLead(int target, double supplyRate, double playRate, double chainRate) {
    if (target <= 2) return target;
    if (!(playRate > 0.0) || !(supplyRate > 0.0)) return target;
    const double cushion = std::max(2.0, std::ceil(playRate * kLeadCushionSeconds));
    const double deficit = supplyRate < playRate ? std::ceil(target * (1.0 - supplyRate / playRate)) : 0.0;
    const double inOrder = chainRate > 0.0 ? std::min(chainRate, supplyRate) : supplyRate;
    const double bound = std::max(2.0, std::ceil(inOrder * kLeadMostSeconds));
    // Target 60, supply 15, playing 30, chain rate 0: deficit 30 plus cushion 5 against bound 8
    // gives 8.
    return static_cast<int>(std::min({deficit + cushion, bound, static_cast<double>(target)}));
}

}  // namespace KYV
