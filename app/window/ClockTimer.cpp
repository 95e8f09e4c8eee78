#include "app/window/ClockTimer.h"

#include <algorithm>
#include <cmath>

#include "player/DovivozEravereWindow.h"
#include "player/IdleWait.h"

namespace KYV::shell {

namespace {

// Turns of the clock's timer at one tick: frames that fell due while a modal loop held back the
// timer's messages are drawn one a turn, a few at a time.
constexpr int kTurnsPerClockTick = 4;

}  // namespace

void ClockTimer::keep() {
    const HWND window = m_owner.GetHwnd();
    if (!window) return;
    if (!m_owner.needs_idle_events()) {
        KillTimer(window, kClockTimerID);
        return;
    }
    // Due at the player's next turn, within the timer's range: the system gives no shorter period,
    // and the longest wait keeps the other idle work going as the loop does.
    const double wait = std::min(m_player->IdleWaitSeconds(), KYV::kLongestIdleWaitSeconds);
    const UINT ms = std::max<UINT>(USER_TIMER_MINIMUM, static_cast<UINT>(std::ceil(wait * 1000.0)));
    SetTimer(window, kClockTimerID, ms, nullptr);
}

void ClockTimer::stop() {
    if (m_owner.GetHwnd()) KillTimer(m_owner.GetHwnd(), kClockTimerID);
}

void ClockTimer::tick() {
    // A turn under way is not entered again (a box it opened runs this timer too); an error the
    // player recorded is the loop's to show once the modal loop has ended.
    if (m_in_idle_turn) return;
    if (!m_owner.needs_idle_events() || m_player->ErrorOccurred()) {
        stop();
        return;
    }
    try {
        for (int turn = 0; turn < kTurnsPerClockTick && m_owner.needs_idle_events(); ++turn) {
            m_owner.handle_idle_event();
            if (m_player == nullptr || m_player->IdleWaitSeconds() > 0.0) break;
        }
    } catch (...) {
        // Kept for the loop outside, which closes the file: no more turns meanwhile.
        stop();
        throw;
    }
    keep();
}

}  // namespace KYV::shell
