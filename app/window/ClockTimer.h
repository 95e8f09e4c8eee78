#pragma once
// The playback clock's timer of the main window. A message the main loop dispatches may run a modal
// loop of the system (a menu, a move or size of the window, a message or dialog box), which gives
// the main loop no turn until it ends; the timer gives the player its idle turns meanwhile. Armed
// while the window wants idle turns (keep), stopped when the dispatch returns. GUI thread only.

#include <windows.h>

#include "ui/kyv_window.h"

namespace KYV {
class DovivozEravereWindow;
}

namespace KYV::shell {

class ClockTimer {
public:
    static constexpr UINT_PTR kClockTimerID = 9002;

    // The timer of owner, whose idle turns it runs, for the player that player names at each tick
    // (null without a file); both outlive the timer.
    ClockTimer(KYV::Window& owner, KYV::DovivozEravereWindow* const& player) : m_owner(owner), m_player(player) {}

    // Due at the player's next turn while the owner wants idle turns; stopped otherwise.
    void keep();
    void stop();
    // The timer's message: a few idle turns, the frames that fell due meanwhile drawn one a turn.
    // Throws what a turn throws, the timer then stopped.
    void tick();

    // An idle turn under way, for its length: a modal loop inside it gets no turn of the timer.
    class Turn {
    public:
        explicit Turn(ClockTimer& timer) : m_flag(timer.m_in_idle_turn), m_before(m_flag) { m_flag = true; }
        ~Turn() { m_flag = m_before; }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        bool& m_flag;
        const bool m_before;
    };

private:
    KYV::Window& m_owner;
    KYV::DovivozEravereWindow* const& m_player;
    bool m_in_idle_turn = false;
};

}  // namespace KYV::shell
