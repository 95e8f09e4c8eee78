#include "player/PlaybackLead.h"

#include <algorithm>
#include <cmath>

namespace KYV {

int ClockStartLead(int target, double supplyRate, double playRate) {
    if (target <= 2) return target;
    if (!(playRate > 0.0) || !(supplyRate > playRate)) return target;
    const double lead = std::ceil(playRate * static_cast<double>(target) / (supplyRate + playRate));
    return static_cast<int>(std::clamp(lead, 2.0, static_cast<double>(target)));
}

}  // namespace KYV
