// The frame loader's thread through its own face: the start work after the first draw (or the
// wait's limit), then the passes with the rests they ask for on the wake event, a change seen
// before a rest looked at first, errors told with the loader going on, and a stop that wakes,
// joins and stops what ran beside it.
#include "player/FrameLoader.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

using namespace KYV;

namespace {

// Waits for done without a limit short enough to matter under load.
bool WaitFor(const std::function<bool()>& done) {
    for (int ms = 0; ms < 60000; ++ms) {
        if (done()) return true;
        Sleep(1);
    }
    return done();
}

class FakeWindow : public FrameLoader::Window {
public:
    FakeWindow() : wake(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
    ~FakeWindow() override { CloseHandle(wake); }

    void LoaderStarting() override { note("starting"); }
    void LoaderStopped() override { note("stopped"); }
    void WakeForStop() override {
        note("woken for a stop");
        SetEvent(wake);
    }
    HANDLE WakeEvent() const override { return wake; }
    bool FirstFrameDrawn() const override {
        const bool answer = drawn.load();
        if (!answer) asked_undrawn = true;
        return answer;
    }
    void FeedBesideKept() override {
        note(drawn.load() ? "fed" : "fed before the first draw");
        if (start_throws) throw L"feeding";
    }
    void CopyKept() override {
        note("copied");
        if (start_throws) throw L"copying";
    }
    unsigned long Pass() override {
        const int pass = ++passes;
        rest_limit_at_pass = loader->RestLimitMs();
        return pass_does ? pass_does(pass) : FrameLoader::kRestsUntilWoken;
    }
    void Failed(const string& text) override {
        std::lock_guard<std::mutex> lock(m);
        failures.push_back(text);
        // As the window does: its loader is told to stop.
        if (stop_on_failure) loader->TellStop();
    }

    std::vector<std::string> Log() const {
        std::lock_guard<std::mutex> lock(m);
        return log;
    }
    std::vector<string> Failures() const {
        std::lock_guard<std::mutex> lock(m);
        return failures;
    }

    HANDLE wake;
    FrameLoader* loader = nullptr;
    std::atomic<bool> drawn{true};
    // The loader asked while nothing was drawn.
    mutable std::atomic<bool> asked_undrawn{false};
    bool start_throws = false;
    bool stop_on_failure = false;
    std::function<unsigned long(int)> pass_does;
    std::atomic<int> passes{0};
    std::atomic<unsigned long> rest_limit_at_pass{0};

private:
    void note(const char* what) {
        std::lock_guard<std::mutex> lock(m);
        log.push_back(what);
    }

    mutable std::mutex m;
    std::vector<std::string> log;
    std::vector<string> failures;
};

struct Loader {
    Loader() { window.loader = &part; }
    ~Loader() { part.Stop(); }
    FakeWindow window;
    FrameLoader part{window};
};

using Log = std::vector<std::string>;

}  // namespace

TEST(FrameLoaderPart, StartsWhatRunsBesideThenItsStartWorkAndPassesAndAStopJoins) {
    Loader l;
    l.part.Start();
    ASSERT_TRUE(WaitFor([&] { return l.part.Resting(); }));
    EXPECT_TRUE(l.part.Running());
    EXPECT_EQ(l.window.Log(), (Log{"starting", "fed", "copied"}));
    EXPECT_EQ(l.window.passes.load(), 1);
    EXPECT_EQ(l.part.RestLimitMs(), static_cast<unsigned long>(INFINITE));
    EXPECT_TRUE(l.part.Stop());
    EXPECT_FALSE(l.part.Running());
    EXPECT_EQ(l.window.Log(), (Log{"starting", "fed", "copied", "woken for a stop", "stopped"}));
    // Nothing to join: what ran beside it stops all the same.
    EXPECT_FALSE(l.part.Stop());
    EXPECT_EQ(l.window.Log().back(), "stopped");
    EXPECT_EQ(l.window.Log().size(), 6u);
}

TEST(FrameLoaderPart, ARestingLoaderPassesAgainOnlyWhenWoken) {
    Loader l;
    l.part.Start();
    ASSERT_TRUE(WaitFor([&] { return l.part.Resting(); }));
    ASSERT_EQ(l.window.passes.load(), 1);
    SetEvent(l.window.wake);
    ASSERT_TRUE(WaitFor([&] { return l.window.passes.load() == 2 && l.part.Resting(); }));
    // It rests on the event alone: the wake-up was spent.
    EXPECT_EQ(WaitForSingleObject(l.window.wake, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(FrameLoaderPart, AChangeSeenDuringAPassIsLookedAtBeforeResting) {
    Loader l;
    // The first pass's change sets the event while it runs: the loader passes again at once.
    l.window.pass_does = [&](int pass) {
        if (pass == 1) SetEvent(l.window.wake);
        return FrameLoader::kRestsUntilWoken;
    };
    l.part.Start();
    ASSERT_TRUE(WaitFor([&] { return l.part.Resting(); }));
    EXPECT_EQ(l.window.passes.load(), 2);
}

TEST(FrameLoaderPart, APassRestsAsLongAsItAsksWithoutSayingItRests) {
    Loader l;
    l.window.pass_does = [&](int pass) {
        if (pass == 1) return 5ul;
        if (pass == 2) return FrameLoader::kGoesOn;
        return FrameLoader::kRestsUntilWoken;
    };
    l.part.Start();
    ASSERT_TRUE(WaitFor([&] { return l.part.Resting(); }));
    // The second pass came after a rest of 5 ms; the third at once after the second.
    EXPECT_EQ(l.window.passes.load(), 3);
    EXPECT_EQ(l.window.rest_limit_at_pass.load(), 5ul);
}

TEST(FrameLoaderPart, TheStartWorkWaitsForTheFirstDrawUpToItsLimit) {
    struct Case {
        const char* what;
        double wait;
        bool drawn_later;
        Log log;
    };
    const Case cases[] = {
        {"drawn while it waits", 600.0, true, {"starting", "fed", "copied"}},
        {"the limit passes first", 0.0, false, {"starting", "fed before the first draw", "copied"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loader l;
        l.window.drawn = false;
        l.part.SetFirstDrawWait(c.wait);
        l.part.Start();
        if (c.drawn_later) {
            // Drawn once the loader waits for it.
            ASSERT_TRUE(WaitFor([&] { return l.window.asked_undrawn.load(); }));
            l.window.drawn = true;
            SetEvent(l.window.wake);  // as the draw does
        }
        ASSERT_TRUE(WaitFor([&] { return l.part.Resting(); }));
        EXPECT_EQ(l.window.Log(), c.log);
    }
}

TEST(FrameLoaderPart, AStopEndsTheWaitForTheFirstDraw) {
    Loader l;
    l.window.drawn = false;
    l.part.SetFirstDrawWait(600.0);
    l.part.Start();
    EXPECT_TRUE(l.part.Stop());
    EXPECT_EQ(l.window.Log().back(), "stopped");
    EXPECT_EQ(l.window.passes.load(), 0);
}

TEST(FrameLoaderPart, EveryErrorIsToldAndTheLoaderGoesOnUntilToldToStop) {
    Loader l;
    l.window.start_throws = true;
    l.window.pass_does = [&](int pass) -> unsigned long {
        if (pass == 1) throw L"a pass";
        if (pass == 2) l.window.stop_on_failure = true;
        throw L"the last pass";
    };
    l.part.Start();
    ASSERT_TRUE(WaitFor([&] { return !l.part.Running(); }));
    const std::vector<string> failures = l.window.Failures();
    ASSERT_EQ(failures.size(), 4u);
    EXPECT_NE(failures[0].find(L"feeding"), string::npos);
    EXPECT_NE(failures[1].find(L"copying"), string::npos);
    EXPECT_NE(failures[2].find(L"a pass"), string::npos);
    EXPECT_NE(failures[3].find(L"the last pass"), string::npos);
    EXPECT_EQ(l.window.passes.load(), 2);
    // A loader that stopped itself is joined, and what ran beside it stops.
    EXPECT_TRUE(l.part.Stop());
    EXPECT_EQ(l.window.Log().back(), "stopped");
}
