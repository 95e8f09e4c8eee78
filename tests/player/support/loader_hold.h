// Holds a window's frame loader where it rests: between its word that it rests (FrameLoader::Resting)
// and its waking it holds no lock, so the UI thread plays on while a wake-up meant for the loader
// stays on the cache's room event, and nothing the loader would learn next is learned until the
// test lets it go (ResumeThread).
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include "support/playback_harness.h"

namespace playertest {

// Suspends the loader once it rests; one found on its way out of a rest (woken) is let go and held
// at its next.
inline ::testing::AssertionResult HoldLoaderAtRest(PlaybackHarness& h, TestVideoWindow& w) {
    const HANDLE loader = w.loader.Handle();
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!h.RunUntil([&] { return w.loader.Resting(); }, 1LL << 40, 30000))
            return ::testing::AssertionFailure() << "the loader does not rest";
        if (SuspendThread(loader) == static_cast<DWORD>(-1))
            return ::testing::AssertionFailure() << "the loader cannot be suspended";
        // Returns once the thread is suspended, which SuspendThread alone does not wait for.
        CONTEXT context{};
        context.ContextFlags = CONTEXT_CONTROL;
        GetThreadContext(loader, &context);
        if (w.loader.Resting()) return ::testing::AssertionSuccess();
        ResumeThread(loader);
    }
    return ::testing::AssertionFailure() << "the loader was never held at rest";
}

// Lets a held loader go when it leaves scope, also when an assertion ends the test early: the
// window's end could never join a suspended loader.
class HeldLoader {
public:
    explicit HeldLoader(TestVideoWindow& w) : thread(w.loader.Handle()) {}
    ~HeldLoader() { LetGo(); }
    HeldLoader(const HeldLoader&) = delete;
    HeldLoader& operator=(const HeldLoader&) = delete;
    void LetGo() {
        if (thread != nullptr) ResumeThread(thread);
        thread = nullptr;
    }

private:
    HANDLE thread;
};

}  // namespace playertest
