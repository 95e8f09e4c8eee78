#include "player/IdleWait.h"

#include <algorithm>
#include <cmath>

namespace KYV {

void WaitForNextIdleTurn(const DovivozEravereWindow& player, double maxSeconds) {
    const double seconds = std::min(player.IdleWaitSeconds(), maxSeconds);
    if (!(seconds > 0.0)) return;
    // Rounded up: a wait that ends before the turn is due only buys a turn with nothing to do.
    const DWORD ms = static_cast<DWORD>(std::ceil(seconds * 1000.0));
    HANDLE wake = player.IdleWakeEvent();
    MsgWaitForMultipleObjectsEx(wake != nullptr ? 1 : 0, wake != nullptr ? &wake : nullptr, ms, QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
}

}  // namespace KYV
