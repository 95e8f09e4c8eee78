// The playback clock on virtual time: frames due after a stall, the lag across the clip's wrap,
// refilling and its clock reset, the redraws of slow clips while the controls are in use, and
// pausing with and without room in the cache.
#include <gtest/gtest.h>

#include "player/PlaybackLead.h"
#include "player/WindowStatistics.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "ui/support/kyv_message_pump.h"

using namespace KYV;
using namespace KYV::PlayerNotification;
using playertest::PlaybackHarness;

namespace {

class PlaybackClock : public testing::Test {
protected:
    void Open(int frames, bool loop = false) {
        video = playertest::WriteClip(folder.path(), L"clock", static_cast<unsigned>(frames), 4);
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
        p.loop = loop;
        h.Open(p);
    }
    // Plays until the refill is over and the whole clip (or the ring) is cached.
    void PlayFilled() {
        h.Window().Play();
        const int want =
            std::min(h.Window().MaxNumberOfVideoFramesCacheable(), h.Window().NumberOfVideoFrames());
        ASSERT_TRUE(kyvtest::PumpUntil([&] { return h.Window().NumberOfVideoFramesCached() >= want; }));
        ASSERT_TRUE(h.RunUntil([&] { return !h.Window().IsRefillingVideoFrameCache(); }));
    }
    int Pairs() const {
        int pairs = 0;
        for (size_t i = 0; i + 1 < h.notifications.size(); ++i)
            if (h.notifications[i] == kFrameDue && h.notifications[i + 1] == kFrameAdvanced) ++pairs;
        return pairs;
    }

    kyvtest::TempFolder folder;
    playertest::FractalVideo video;
    PlaybackHarness h;
};

// A window whose loader reports a chosen supply rate, and nothing of its groups' own (which the
// supply then stands for).
class SuppliedWindow : public playertest::TestVideoWindow {
public:
    explicit SuppliedWindow(double rate) : rate(rate) {}
    double measured_frame_supply_rate() const override { return rate; }
    double measured_chain_supply_rate() const override { return 0.0; }
    double rate;
};

}  // namespace

TEST_F(PlaybackClock, ARefillEndsOnceTheCacheHoldsALeadTheSupplyKeeps) {
    const double rates[] = {0.0, 12.5, 25.0, 100.0, 250.0, 1e9};  // the clip plays at 25 fps
    for (double rate : rates) {
        SCOPED_TRACE(testing::Message() << "supply " << rate);
        h.make_window = [rate] { return std::make_unique<SuppliedWindow>(rate); };
        Open(40, true);  // looping: the target is the whole ring whichever frame the redraws show
        auto& w = h.Window();
        w.Play();
        w.enable_video_frames_loader_thread(false);
        w.frame_cache.Clear();
        w.refilling = true;
        const int target = std::min(w.MaxNumberOfVideoFramesCacheable(), w.NumberOfVideoFramesLeft());
        ASSERT_GE(target, 20);
        const int lead = ClockStartLead(target, rate, w.PlayerVideoFrameRate());
        // An unknown supply waits for the whole target, a known one for a part of it: the less,
        // the faster it is.
        if (rate <= 0.0)
            EXPECT_EQ(lead, target);
        else
            EXPECT_LT(lead, target);
        if (rate > 25.0) {
            EXPECT_EQ(lead, ClockStartLead(target, 25.0, w.PlayerVideoFrameRate()));
        }
        h.notifications.clear();
        h.counts.clear();
        for (int cached = 0; cached < lead; ++cached) {
            w.handle_idle_event();
            EXPECT_TRUE(w.IsRefillingVideoFrameCache()) << cached << " cached";
            w.frame_cache.MoveHead(1);
        }
        const int shown = w.CurrentLogicalVideoFrame();
        h.time.Advance(3.0);  // time spent refilling does not count
        w.handle_idle_event();
        EXPECT_FALSE(w.IsRefillingVideoFrameCache());
        ASSERT_FALSE(h.notifications.empty());
        EXPECT_EQ(h.notifications.back(), kRedraw);
        EXPECT_EQ(h.counts[kCacheRefilling], lead);  // one per turn while refilling
        EXPECT_EQ(w.clock.BaseFrame(), shown);
        EXPECT_EQ(w.next_video_frame_to_draw(), shown);
        h.Close();
    }
}

TEST_F(PlaybackClock, APausedRefillWaitsForTheWholeCacheWhateverTheSupply) {
    h.make_window = [] { return std::make_unique<SuppliedWindow>(1e9); };
    Open(40, true);
    auto& w = h.Window();
    w.enable_video_frames_loader_thread(false);
    w.frame_cache.Clear();
    w.refilling = true;
    ASSERT_TRUE(w.IsPaused());
    const int target = std::min(w.MaxNumberOfVideoFramesCacheable(), w.NumberOfVideoFramesLeft());
    for (int cached = 0; cached < target; ++cached) {
        w.handle_idle_event();
        EXPECT_TRUE(w.IsRefillingVideoFrameCache()) << cached << " cached";
        w.frame_cache.MoveHead(1);
    }
    w.handle_idle_event();
    EXPECT_FALSE(w.IsRefillingVideoFrameCache());
    EXPECT_FALSE(w.needs_idle_events());
}

TEST_F(PlaybackClock, AFastLoaderStartsTheClockBeforeTheCacheIsFullAndKeepsFilling) {
    // A loader that supplies far faster than the clip's 25 frames a second. Told, not measured:
    // on a busy machine the real loader of small frames can fall below 25 a second, and what is
    // tested here is the start rule, not the machine.
    h.make_window = [] { return std::make_unique<SuppliedWindow>(1e9); };
    Open(40, true);
    auto& w = h.Window();
    const int target = w.MaxNumberOfVideoFramesCacheable();
    w.Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.counts[kRedraw] > 0; }));
    EXPECT_GE(w.NumberOfVideoFramesCached(), 2);
    EXPECT_EQ(h.advanced.size(), 0u);
    // Playing goes on while the loader fills the rest, and the cache ends up full.
    h.step = 1.0 / 25;
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 3; }));
    w.Pause();
    ASSERT_TRUE(kyvtest::PumpUntil([&] { return w.NumberOfVideoFramesCached() >= target; }));
}

TEST_F(PlaybackClock, VirtualTimeNeverRunsAheadOfTheLoader) {
    // A claimed supply far above the real one starts the clock on the clip's first pair, and turns
    // come far faster than the loader decodes: virtual time that ran on regardless would use up the
    // cache and refill again and again, as many times as the machine's load happens to make it.
    h.make_window = [] { return std::make_unique<SuppliedWindow>(1e9); };
    video = playertest::WriteClip(folder.path(), L"large", 60, 4, 512, 256);
    DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
    p.loop = false;
    h.Open(p);
    h.step = 1.0 / 25;
    h.Window().Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }));
    EXPECT_EQ(h.counts[kRedraw], 1) << playertest::Joined(h.notifications);  // the refill after Play alone
    EXPECT_TRUE(playertest::WellFormedPlay(h.notifications, 60, false)) << playertest::Joined(h.notifications);
    std::vector<int> frames(60);
    for (int i = 0; i < 60; ++i) frames[static_cast<size_t>(i)] = i;
    EXPECT_EQ(h.advanced, frames);
}

TEST_F(PlaybackClock, AStalledTurnDrawsOneLateFramePerTurnUntilCaughtUp) {
    Open(20);
    PlayFilled();
    h.Window().next_video_frame_to_draw();  // the clock starts now
    const int shown = h.Window().CurrentLogicalVideoFrame();
    h.notifications.clear();
    h.step = 0;
    h.time.Advance(0.100);  // 2.5 frame periods at 25 fps
    h.Window().handle_idle_event();
    EXPECT_EQ(double(*h.Window().statistics->Displayed().frame_lag), 2.0);
    EXPECT_EQ(Pairs(), 1);
    for (int i = 0; i < 5; ++i) h.Window().handle_idle_event();
    EXPECT_EQ(Pairs(), 2);  // frames are not skipped: one per turn, then nothing due
    EXPECT_EQ(h.Window().CurrentLogicalVideoFrame(), shown + 2);
    EXPECT_EQ(double(*h.Window().statistics->Displayed().frame_lag), 0.0);
}

TEST_F(PlaybackClock, LagAcrossTheWrap) {
    struct Case {
        bool loop;
        int reset;      // the frame the clock restarts at
        int periods;    // frame periods gone by since
        int next, lag;  // the frame due and the frames due that the clock has not drawn
    };
    // N = 12. A looping clip counts 1 to 12 in each pass, a sum of 0 or 12 being frame 12; one that
    // does not loop stops at 12 and never wraps, and a lag is its real size.
    const Case cases[] = {
        {true, 0, 0, 12, 0},  {true, 0, 1, 1, 1},    {true, 11, 1, 12, 1}, {true, 11, 2, 1, 2},
        {true, 10, 5, 3, 5},  {true, 2, 7, 9, 7},  {false, 0, 0, 0, 0},  {false, 0, 1, 1, 1},
        {false, 11, 1, 12, 1}, {false, 11, 3, 12, 1}, {false, 2, 7, 9, 7},  {false, 2, 23, 12, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.loop ? "looping" : "once") << ", reset at " << c.reset << ", "
                                        << c.periods << " periods");
        Open(12, c.loop);
        auto& w = h.Window();
        w.reset_clock(c.reset);
        w.next_video_frame_to_draw();  // the clock starts now
        h.time.Advance(c.periods / 25.0 + 1e-9);
        EXPECT_EQ(w.next_video_frame_to_draw(), c.next);
        EXPECT_EQ(w.clock.Lag(w.clock_clip(), w.clock_sum(), w.CurrentLogicalVideoFrame()), c.lag);
        h.Close();
    }
}

TEST_F(PlaybackClock, ShortClipsPlayEveryFrameOncePerPassAndEnd) {
    for (int n = 1; n <= 5; ++n) {
        for (bool loop : {false, true}) {
            for (double rate : {0.0, 50.0}) {
                SCOPED_TRACE(testing::Message() << n << " frames, " << (loop ? "looping" : "once") << ", "
                                                << (rate > 0 ? "double" : "native") << " rate");
                // Frames 2 to n + 1 of a longer stream of key frames (a clip starts at a key
                // frame): a stream of one frame opens as an image.
                video = playertest::WriteClip(folder.path(), L"short" + std::to_wstring(n),
                                              static_cast<unsigned>(n + 2), 1);
                DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
                p.loop = loop;
                p.frame_rate = rate;
                p.start_time.SetTotalSeconds(0.05);  // inside frame 2
                p.end_time.SetTotalSeconds(0.04 * (n + 1));
                h.Open(p);
                auto& w = h.Window();
                ASSERT_EQ(w.NumberOfVideoFrames(), n);
                h.step = 0.25 / w.PlayerVideoFrameRate();  // four turns a frame period
                const size_t frames = static_cast<size_t>(loop ? 3 * n : n);
                w.Play();
                ASSERT_TRUE(h.RunUntil(
                    [&] { return loop ? h.advanced.size() >= frames : h.counts[kNoFramesLeft] > 0; }, 100000,
                    60000))
                    << playertest::Joined(h.notifications);
                for (int i = 0; i < 8; ++i) h.Turn();  // a clip that has ended stays ended
                // The pictures shown, a redraw of the same frame counted once: in order, each
                // pass from the first frame to the last.
                const std::vector<int> shown = h.ShownSince();
                ASSERT_FALSE(shown.empty());
                for (size_t i = 0; i < shown.size(); ++i)
                    EXPECT_EQ(shown[i], static_cast<int>(i % static_cast<size_t>(n))) << "picture " << i;
                if (!loop) {
                    EXPECT_EQ(shown.size(), static_cast<size_t>(n));
                    EXPECT_EQ(w.CurrentLogicalVideoFrame(), n);
                    EXPECT_FALSE(w.needs_idle_events());
                }
                EXPECT_EQ(h.counts[kNoFramesLeft], loop ? 0 : 1);
                h.Close();
            }
        }
    }
}

TEST_F(PlaybackClock, ARefillAnnouncesItselfThenResetsTheClock) {
    Open(20);
    PlayFilled();
    auto& w = h.Window();
    w.enable_video_frames_loader_thread(false);
    w.frame_cache.Clear();
    h.notifications.clear();
    // Nothing cached and the loader not at the end: the cache has run dry.
    w.refilling = false;
    w.handle_idle_event();
    EXPECT_TRUE(w.IsRefillingVideoFrameCache());
    EXPECT_TRUE(h.notifications.empty());
    w.handle_idle_event();
    EXPECT_EQ(h.notifications, std::vector<int>({kCacheRefilling}));  // nothing cached yet: no redraw
    w.frame_cache.MoveHead(1);
    h.notifications.clear();
    w.handle_idle_event();
    EXPECT_EQ(h.notifications, std::vector<int>({kFrameDue, kCacheRefilling}));
    w.frame_cache.MoveHead(w.MaxNumberOfVideoFramesCacheable() - 1);
    h.notifications.clear();
    const int shown = w.CurrentLogicalVideoFrame();
    h.time.Advance(5.0);  // time spent refilling does not count
    w.handle_idle_event();
    EXPECT_FALSE(w.IsRefillingVideoFrameCache());
    EXPECT_EQ(h.notifications, std::vector<int>({kRedraw}));
    EXPECT_EQ(w.clock.BaseFrame(), shown);
    EXPECT_EQ(w.next_video_frame_to_draw(), shown);
}

TEST_F(PlaybackClock, TheRedrawsOfARefillWhilePlayingShowTheFrameOnScreen) {
    Open(20);
    h.capture = true;
    PlayFilled();
    auto& w = h.Window();
    h.step = 0.25 / w.PlayerVideoFrameRate();
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 3; }));
    // The loader stops, and the cache seems to hold one frame, the next one: too few to play on,
    // so the cache refills, redrawing on each turn.
    w.enable_video_frames_loader_thread(false);
    // Nor has it met the clip's end: a loader at the end has cached all there is, and ends a refill.
    w.passes.SetReachedEnd(false);
    const int hidden = w.NumberOfVideoFramesCached() - 1;
    ASSERT_GT(hidden, 2);
    w.frame_cache.MoveHead(-hidden);
    const playertest::DrawnFrame shown = h.drawn.back();
    ASSERT_EQ(w.frame_cache.OldestFrame().frame_number, shown.frame_number + 1);
    w.refilling = true;
    h.notifications.clear();
    h.drawn.clear();
    for (int turn = 0; turn < 6; ++turn) h.Turn();
    EXPECT_TRUE(w.IsRefillingVideoFrameCache());
    ASSERT_FALSE(h.drawn.empty()) << playertest::Joined(h.notifications);
    for (const playertest::DrawnFrame& d : h.drawn) {
        EXPECT_EQ(d.frame_number, shown.frame_number);
        EXPECT_TRUE(d.pixels == shown.pixels);
    }
    EXPECT_EQ(w.CurrentLogicalVideoFrame(), shown.frame_number + 1);
    // Refilled (the hidden frames back), the clock goes on with the next frame: none is drawn
    // twice or skipped.
    w.frame_cache.MoveHead(hidden);
    w.enable_video_frames_loader_thread(true);
    h.advanced.clear();
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 3; }));
    EXPECT_EQ(h.advanced, std::vector<int>({shown.frame_number + 1, shown.frame_number + 2, shown.frame_number + 3}));
    std::vector<int> pictures;
    for (const playertest::DrawnFrame& d : h.drawn)
        if (pictures.empty() || pictures.back() != d.frame_number) pictures.push_back(d.frame_number);
    EXPECT_EQ(pictures, std::vector<int>({shown.frame_number, shown.frame_number + 1, shown.frame_number + 2,
                                          shown.frame_number + 3}));
}

TEST_F(PlaybackClock, SlowClipsRedrawTheControlsBetweenFrames) {
    struct Case {
        double rate;
        bool controlsInUse;
        bool redraws;
    };
    const Case cases[] = {{10, true, true}, {10, false, false}, {30, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " fps, controls " << c.controlsInUse);
        Open(40);
        h.Window().SetPlayerVideoFrameRate(c.rate);
        h.Window().controls_auto_hide = c.controlsInUse;
        h.Window().input_idle.reset();
        PlayFilled();
        h.Window().next_video_frame_to_draw();
        h.notifications.clear();
        h.step = 0.002;
        // Two frame periods: 0.2 s at 10 fps. Keep the controls in use by touching the input clock
        // every turn, as a user moving the mouse would.
        ASSERT_TRUE(h.RunUntil([&] {
            if (c.controlsInUse) h.Window().input_idle.reset();
            return Pairs() >= 2;
        }));
        int redraws = 0;
        for (size_t i = 0; i < h.notifications.size(); ++i)
            if (h.notifications[i] == kFrameDue &&
                (i + 1 >= h.notifications.size() || h.notifications[i + 1] != kFrameAdvanced))
                ++redraws;
        if (c.redraws) {
            // Every 1/30 s: about six in 0.2 s.
            EXPECT_GE(redraws, 4);
            EXPECT_LE(redraws, 7);
        } else {
            EXPECT_EQ(redraws, 0);
        }
        h.Close();
    }
}

TEST_F(PlaybackClock, RedrawsBetweenTheFramesOfASlowClipShowTheFrameOnScreen) {
    for (double rate : {10.0, 5.0}) {
        SCOPED_TRACE(testing::Message() << rate << " fps");
        Open(40);
        auto& w = h.Window();
        w.SetPlayerVideoFrameRate(rate);
        w.controls_auto_hide = true;
        w.input_idle.reset();
        PlayFilled();
        w.next_video_frame_to_draw();
        h.notifications.clear();
        h.drawn.clear();
        h.step = 0.002;
        ASSERT_TRUE(h.RunUntil([&] {
            w.input_idle.reset();  // the controls stay in use
            return Pairs() >= 4;
        }));
        // Each 4 drew one picture: the clock's (followed by 5) the frame due, the redraws between
        // them the frame the clock drew last.
        std::vector<int> clock;
        int redraws = 0;
        size_t draw = 0;
        for (size_t i = 0; i < h.notifications.size(); ++i) {
            if (h.notifications[i] != kFrameDue) continue;
            ASSERT_LT(draw, h.drawn.size());
            const int frame = h.drawn[draw++].frame_number;
            if (i + 1 < h.notifications.size() && h.notifications[i + 1] == kFrameAdvanced) {
                clock.push_back(frame);
            } else if (!clock.empty()) {
                ++redraws;
                EXPECT_EQ(frame, clock.back()) << "redraw " << redraws;
            }
        }
        EXPECT_EQ(draw, h.drawn.size());
        EXPECT_GE(redraws, 3);  // every 1/30 s: some in each of the three periods
        ASSERT_EQ(clock.size(), 4u);
        for (size_t i = 1; i < clock.size(); ++i) EXPECT_EQ(clock[i], clock[i - 1] + 1);
        EXPECT_EQ(w.CurrentLogicalVideoFrame(), clock.back() + 1);
        h.Close();
    }
}

TEST_F(PlaybackClock, PauseWithAFullCacheStopsTheTurnsAndWithRoomRefillsFirst) {
    Open(40);
    PlayFilled();
    auto& w = h.Window();
    // Full ring: no idle turns any more, the tail's frame is the one shown.
    w.Pause();
    EXPECT_FALSE(w.needs_idle_events());
    EXPECT_EQ(w.current_frame.frame_number, w.frame_cache.OldestFrame().frame_number);
    w.Play();
    h.step = 1.0 / 25;
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 3; }));
    w.enable_video_frames_loader_thread(false);  // keep room in the ring
    const int kept = w.current_frame.frame_number;
    (void)kept;
    w.Pause();
    EXPECT_TRUE(w.IsRefillingVideoFrameCache());
    EXPECT_TRUE(w.needs_idle_events());
    w.enable_video_frames_loader_thread(true);
    ASSERT_TRUE(h.RunUntil([&] { return !w.needs_idle_events(); }));
    EXPECT_EQ(w.NumberOfVideoFramesCached(),
              std::min(w.MaxNumberOfVideoFramesCacheable(), w.NumberOfVideoFramesLeft()));
}

TEST_F(PlaybackClock, PauseWithAnEmptyCacheKeepsTheFrameShown) {
    Open(20);
    PlayFilled();
    auto& w = h.Window();
    h.step = 1.0 / 25;
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 2; }));
    w.enable_video_frames_loader_thread(false);
    // The frame on screen is the one drawn last; the cache's oldest is the next one.
    ASSERT_FALSE(h.drawn.empty());
    const int shown = h.drawn.back().frame_number;
    w.frame_cache.Clear();
    w.Pause();
    EXPECT_EQ(w.current_frame.frame_number, shown);
    EXPECT_GE(shown, 0);
}

TEST_F(PlaybackClock, PausedOnTheLastFrameStaysThereUntilPlayed) {
    Open(20);
    auto& w = h.Window();
    h.step = 1.0 / 25;
    w.SeekToVideoFrameHighLevel(20);  // paused since opening
    ASSERT_TRUE(w.IsPaused());
    h.notifications.clear();
    ASSERT_TRUE(h.RunUntil([&] { return !w.needs_idle_events(); }, 20000, 60000)) << playertest::Joined(h.notifications);
    for (int i = 0; i < 8; ++i) h.Turn();
    EXPECT_EQ(h.counts[kNoFramesLeft], 0);
    EXPECT_FALSE(w.IsRefillingVideoFrameCache());
    EXPECT_TRUE(w.IsPaused());
    EXPECT_EQ(w.CurrentPhysicalVideoFrame(), 20);
    for (const playertest::DrawnFrame& d : h.drawn) EXPECT_EQ(d.frame_number, 19);
    // Played from there, the clip ends at once, and says so once.
    w.Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }, 20000, 60000));
    for (int i = 0; i < 8; ++i) h.Turn();
    EXPECT_EQ(h.counts[kNoFramesLeft], 1);
    EXPECT_FALSE(w.needs_idle_events());
}
