// Holds the reading of a player's side files at its start (the reading's test seam) until the test
// lets it go or the reading is stopped, so that a test sees what the player does while its side
// files are still being read. The hold ends by itself after kGuardMs: a player that waited for the
// reading would then go on, and the test finds the hold ended by the guard instead of a hang.
// The reading's thread reaches the hold when the scheduler runs it, not when the opening returns: a
// test that needs it there waits for Reached, which the hold sets once it holds.
#pragma once

#include <windows.h>

#include <atomic>

#include "player/SideFileReading.h"

namespace playertest {

class HeldSideFiles {
public:
    static constexpr unsigned long kGuardMs = 20000;
    enum class End { kNotYet, kLetGo, kStopped, kGuard };

    HeldSideFiles() {
        state().entered = 0;
        state().end = End::kNotYet;
        state().let_go = false;
        ResetEvent(state().reached);
        m_previous = KYV::SetSideFileReadSeam(&hold);
    }
    ~HeldSideFiles() {
        LetGo();
        KYV::SetSideFileReadSeam(m_previous);
    }
    HeldSideFiles(const HeldSideFiles&) = delete;
    HeldSideFiles& operator=(const HeldSideFiles&) = delete;

    void LetGo() { state().let_go = true; }
    // The reading thread's identifier once it reached the hold; 0 before.
    unsigned long Thread() const { return state().entered; }
    // Set once a reading's thread reached the hold (manual reset; cleared by the constructor).
    HANDLE Reached() const { return state().reached; }
    bool Holding() const { return state().entered != 0 && state().end == End::kNotYet; }
    End Ended() const { return state().end; }

private:
    struct State {
        std::atomic<unsigned long> entered{0};
        std::atomic<End> end{End::kNotYet};
        std::atomic<bool> let_go{false};
        // Lives as long as the process, as the seam may be called on any reading's thread.
        HANDLE reached = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    };
    static State& state() {
        static State s;
        return s;
    }
    static void hold(const std::atomic<bool>& stop) {
        State& s = state();
        s.entered = GetCurrentThreadId();
        SetEvent(s.reached);
        const ULONGLONG guard = GetTickCount64() + kGuardMs;
        End end = End::kGuard;
        for (;;) {
            if (s.let_go) {
                end = End::kLetGo;
                break;
            }
            if (stop) {
                end = End::kStopped;
                break;
            }
            if (GetTickCount64() >= guard) break;
            Sleep(1);
        }
        s.end = end;
    }

    KYV::SideFileReadSeam m_previous = nullptr;
};

// Whether the thread of that identifier has ended (or is gone).
inline bool ThreadEnded(unsigned long id) {
    const HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id);
    if (thread == nullptr) return true;
    const bool ended = WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
    CloseHandle(thread);
    return ended;
}

}  // namespace playertest
