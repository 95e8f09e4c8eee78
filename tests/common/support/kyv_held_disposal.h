// Holds the disposal thread (common/kyv_disposal.h) in a step of its own until the test lets it go,
// so that what is handed over meanwhile is seen waiting there (PendingDisposals) instead of freed.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>

#include "common/kyv_disposal.h"

namespace kyvtest {

class HeldDisposal {
public:
    // Returns once the disposal thread is in the held step.
    HeldDisposal() {
        auto state = m_state;
        KYV::DisposeInSteps([state] {
            state->reached = true;
            while (!state->letGo) Sleep(1);
            return true;
        });
        while (!m_state->reached) Sleep(1);
    }
    ~HeldDisposal() {
        LetGo();
        KYV::WaitForDisposals();
    }
    HeldDisposal(const HeldDisposal&) = delete;
    HeldDisposal& operator=(const HeldDisposal&) = delete;
    void LetGo() { m_state->letGo = true; }

private:
    struct State {
        std::atomic<bool> reached{false};
        std::atomic<bool> letGo{false};
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace kyvtest
