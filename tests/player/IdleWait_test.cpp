// How long the shell's loop may wait between the clock's turns, on virtual time: playing, until the
// next frame is due; refilling, until the animation's next step, or until the loader's wake event
// says a frame came; paused with a full cache, for good. Playing, the frames the loader caches
// ahead wake no turn.
#include <gtest/gtest.h>

#include <cmath>

#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "ui/support/kyv_message_pump.h"

using namespace KYV;
using playertest::PlaybackHarness;

namespace {

constexpr double kRate = 25.0;  // the clips' frames per second

class IdleWait : public testing::Test {
protected:
    void Open(int frames) {
        video = playertest::WriteClip(folder.path(), L"wait", static_cast<unsigned>(frames), 4);
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
        p.loop = true;
        h.Open(p);
    }
    // Playing with the refill over; the clock starts at the turn that ended it.
    void PlayFilled() {
        auto& w = h.Window();
        w.Play();
        ASSERT_TRUE(h.RunUntil([&] { return !w.IsRefillingVideoFrameCache(); }));
    }
    // Refilling from one cached frame with the loader stopped; the picture on screen drawn.
    void RefillFromOneFrame() {
        auto& w = h.Window();
        ASSERT_TRUE(kyvtest::PumpUntil([&] { return w.NumberOfVideoFramesCached() >= 2; }));
        w.enable_video_frames_loader_thread(false);
        w.frame_cache.MoveHead(-(w.NumberOfVideoFramesCached() - 1));
        w.refilling = true;
        w.handle_idle_event();
        kyvtest::PumpMessages();
        h.drawn.clear();
    }

    kyvtest::TempFolder folder;
    playertest::FractalVideo video;
    PlaybackHarness h;
};

}  // namespace

TEST_F(IdleWait, PlayingTheLoopMayWaitUntilTheNextFrameIsDue) {
    Open(40);
    PlayFilled();
    auto& w = h.Window();
    const double start = h.time.seconds;  // the clock's start
    struct Case {
        double since;  // seconds since the clock's start
        double wait;
    };
    const Case cases[] = {{0.0, 0.04}, {0.01, 0.03}, {0.0399, 0.0001}, {0.04001, 0.0}, {0.1, 0.0}};
    for (const Case& c : cases) {
        h.time.seconds = start + c.since;
        EXPECT_NEAR(w.IdleWaitSeconds(), c.wait, 1e-9) << c.since << " s after the start";
    }
    // The frames due 0.1 s after the start are drawn one a turn, and then the wait runs to the next.
    int turns = 0;
    for (; turns < 5 && w.IdleWaitSeconds() == 0.0; ++turns) w.handle_idle_event();
    EXPECT_GE(turns, 2);
    EXPECT_EQ(w.clock.Lag(w.clock_clip(), w.clock_sum(), w.CurrentLogicalVideoFrame()), 0);
    EXPECT_NEAR(w.IdleWaitSeconds(), 0.12 - 0.1, 1e-9);
}

TEST_F(IdleWait, PlayingTheFramesTheLoaderCachesAheadWakeNoTurn) {
    Open(40);
    PlayFilled();
    auto& w = h.Window();
    HANDLE wake = w.IdleWakeEvent();
    ASSERT_NE(wake, nullptr);
    // The clock draws four frames with the loader stopped (joined: whatever it said is said) and
    // more frames than that cached.
    ASSERT_TRUE(kyvtest::PumpUntil([&] { return w.NumberOfVideoFramesCached() >= 5; }));
    w.enable_video_frames_loader_thread(false);
    WaitForSingleObject(wake, 0);
    const int cached = w.NumberOfVideoFramesCached();
    h.time.Advance(0.5 / kRate);  // the turns come half way between two frames' times
    for (int frame = 0; frame < 4; ++frame) {
        h.time.Advance(1.0 / kRate);
        w.handle_idle_event();
    }
    ASSERT_EQ(w.NumberOfVideoFramesCached(), cached - 4);
    // The loader fills the four slots while the clock waits for the next frame, and is joined
    // again once it has.
    w.enable_video_frames_loader_thread(true);
    ASSERT_TRUE(kyvtest::PumpUntil([&] { return w.NumberOfVideoFramesCached() >= cached; }));
    w.enable_video_frames_loader_thread(false);
    ASSERT_FALSE(w.IsRefillingVideoFrameCache());
    EXPECT_EQ(WaitForSingleObject(wake, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST_F(IdleWait, PausedWithAFullCacheNoTurnIsWanted) {
    Open(20);
    auto& w = h.Window();
    ASSERT_TRUE(h.RunUntil([&] { return !w.needs_idle_events(); }));
    EXPECT_TRUE(std::isinf(w.IdleWaitSeconds()));
}

TEST_F(IdleWait, RefillingTheWaitEndsWhenTheAnimationSteps) {
    Open(40);
    RefillFromOneFrame();
    auto& w = h.Window();
    for (int step = 0; step < 3; ++step) {
        const double wait = w.IdleWaitSeconds();
        ASSERT_GT(wait, 0.0);
        ASSERT_LE(wait, 1.0 / 12 + 1e-9);
        // Nothing to draw just before the step, one picture at it.
        h.time.Advance(wait - 1e-6);
        w.handle_idle_event();
        EXPECT_EQ(h.drawn.size(), static_cast<size_t>(step)) << "before step " << step;
        h.time.Advance(2e-6);
        w.handle_idle_event();
        EXPECT_EQ(h.drawn.size(), static_cast<size_t>(step + 1)) << "at step " << step;
    }
    EXPECT_TRUE(w.IsRefillingVideoFrameCache());
}

TEST_F(IdleWait, RefillingWithNothingCachedOnlyTheLoaderEndsTheWait) {
    Open(40);
    auto& w = h.Window();
    ASSERT_TRUE(kyvtest::PumpUntil([&] { return w.NumberOfVideoFramesCached() >= 2; }));
    w.enable_video_frames_loader_thread(false);
    w.frame_cache.Clear();
    w.refilling = true;
    EXPECT_TRUE(std::isinf(w.IdleWaitSeconds()));
    HANDLE wake = w.IdleWakeEvent();
    ASSERT_NE(wake, nullptr);
    WaitForSingleObject(wake, 0);  // whatever the loader said before it stopped
    EXPECT_EQ(WaitForSingleObject(wake, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // The loader's first frame sets the event.
    w.enable_video_frames_loader_thread(true);
    ASSERT_EQ(WaitForSingleObject(wake, 30000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_GE(w.NumberOfVideoFramesCached(), 1);
    // With a frame to show, the wait runs to the animation's next step.
    w.handle_idle_event();
    EXPECT_LE(w.IdleWaitSeconds(), 1.0 / 12 + 1e-9);
}
