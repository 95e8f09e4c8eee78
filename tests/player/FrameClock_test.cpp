// The playback clock's count through its own face, on time the test moves: the start of a count,
// the frame a count stands for and the lag across a looping clip's wrap, a refill's lead at a told
// supply, a cache run dry under the clock, and what a reset (a seek, a step, Play) clears.
#include "player/FrameClock.h"

#include <gtest/gtest.h>

#include "player/PlaybackLead.h"

using namespace KYV;

namespace {

class TestTime : public IPlayerTimeSource {
public:
    double Now() const override { return seconds; }
    double seconds = 500.0;
};

class FrameClockPart : public testing::Test {
protected:
    FrameClockPart() { clock.SetTimeSource(&time); }
    // Resets at frame and starts the clock now.
    void StartAt(int frame) {
        clock.Reset(frame);
        ASSERT_TRUE(clock.Start());
    }

    TestTime time;
    FrameClock clock;
    const FrameClock::Clip clip{12, false, 25.0};
    const FrameClock::Clip looping{12, true, 25.0};
};

}  // namespace

TEST_F(FrameClockPart, AResetClockCountsFromItsFrameOnceTheFirstCountStartsIt) {
    clock.Reset(7);
    EXPECT_FALSE(clock.Started());
    // Time before the start is not counted.
    time.seconds += 3.0;
    EXPECT_TRUE(clock.Start());
    EXPECT_TRUE(clock.Started());
    EXPECT_FALSE(clock.Start()) << "a running clock starts once";
    EXPECT_EQ(clock.Count(clip), 7);
    struct Case {
        double seconds;  // since the start
        double rate;
        long long count;
    };
    const Case cases[] = {
        {0.039, 25.0, 7}, {0.041, 25.0, 8}, {1.0, 25.0, 32}, {1.0, 10.0, 17}, {2.55, 2.0, 12}};
    const double start = time.seconds;
    for (const Case& c : cases) {
        time.seconds = start + c.seconds;
        EXPECT_EQ(clock.Count({12, false, c.rate}), c.count) << c.seconds << " s at " << c.rate << " fps";
    }
    // A reset stops it: the next start counts from the new frame, now.
    clock.Reset(2);
    EXPECT_FALSE(clock.Started());
    time.seconds += 5.0;
    EXPECT_TRUE(clock.Start());
    EXPECT_EQ(clock.Count(clip), 2);
    EXPECT_EQ(clock.BaseFrame(), 2);
}

TEST_F(FrameClockPart, TheFrameOfACountAndItsLagAcrossTheWrap) {
    struct Case {
        int frames;
        bool loop;
        long long count;
        int current;    // on screen
        int frame;      // FrameAt
        long long lag;  // Lag
    };
    const Case cases[] = {
        // Once: the count stops at the last frame, a lag is its real size, nothing before frame 1.
        {12, false, 0, 0, 0, 0},
        {12, false, 5, 3, 5, 2},
        {12, false, 40, 10, 12, 2},
        {12, false, -3, 0, 0, 0},
        {0, false, 5, 0, 0, 0},
        // Looping: 1 to 12 in each pass, a count of 12 or 24 being frame 12; the lag runs across the
        // wrap; a frame on screen ahead of the count by most of a pass is taken as ahead.
        {12, true, 12, 11, 12, 1},
        {12, true, 13, 12, 1, 1},
        {12, true, 26, 11, 2, 3},
        {12, true, 24, 12, 12, 0},
        {12, true, 13, 3, 1, -2},
        {12, true, 17, 3, 5, 2},
        // Two frames cannot tell ahead from behind: always behind.
        {2, true, 3, 2, 1, 1},
    };
    for (const Case& c : cases) {
        const FrameClock::Clip at{c.frames, c.loop, 25.0};
        SCOPED_TRACE(testing::Message() << c.frames << (c.loop ? " looping" : " once") << ", count "
                                        << c.count << ", frame " << c.current << " on screen");
        EXPECT_EQ(FrameClock::FrameAt(at, c.count), c.frame);
        EXPECT_EQ(clock.Lag(at, c.count, c.current), c.lag);
    }
}

TEST_F(FrameClockPart, AOneFrameLoopLagsByTheFramesDueLessThoseDrawnSinceItsReset) {
    const FrameClock::Clip one{1, true, 25.0};
    StartAt(0);
    EXPECT_EQ(clock.Lag(one, 3, 1), 3);
    clock.Drew(3, 1);
    clock.Drew(2, 1);
    EXPECT_EQ(clock.Lag(one, 3, 1), 1);
    clock.Reset(1);
    EXPECT_EQ(clock.Lag(one, 3, 1), 2);
}

TEST_F(FrameClockPart, TheWaitRunsToTheNextFramePeriodAndIsNoneWhileAFrameIsDue) {
    StartAt(4);
    struct Case {
        double since;
        double wait;
    };
    // Frame 4 on screen: frame 5 is due a period after the start.
    const Case cases[] = {{0.0, 0.04}, {0.01, 0.03}, {0.0399, 0.0001}, {0.04001, 0.0}, {0.3, 0.0}};
    const double start = time.seconds;
    for (const Case& c : cases) {
        time.seconds = start + c.since;
        EXPECT_NEAR(clock.UntilDue(clip, 4, 4), c.wait, 1e-9) << c.since << " s after the start";
    }
    // A frame on screen that the count has not reached yet waits for the count's next period.
    time.seconds = start + 0.05;
    EXPECT_NEAR(clock.UntilDue(clip, 6, 6), 0.03, 1e-9);
}

TEST_F(FrameClockPart, ARefillWaitsForTheToldSuppliesLeadThenNoLongerThanItsBound) {
    struct Case {
        double supply, chain;
    };
    // A supply as fast as playing, one half as fast, one a tenth as fast, and none measured yet.
    const Case cases[] = {{25.0, 25.0}, {12.5, 12.5}, {2.5, 2.5}, {0.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "supply " << c.supply << ", chain " << c.chain);
        clock.Reset(0);
        const int target = 40;
        const int lead = ClockStartLead(target, c.supply, clip.rate, c.chain);
        // Nothing cached: the lead, untimed however long the cache stays empty.
        EXPECT_EQ(clock.RefillLead(clip, 0, target, c.supply, c.chain), lead);
        time.seconds += 10.0;
        EXPECT_EQ(clock.RefillLead(clip, 0, target, c.supply, c.chain), lead);
        // A frame to show: the lead for kLeadMostSeconds, then the next frame alone.
        EXPECT_EQ(clock.RefillLead(clip, 1, target, c.supply, c.chain), lead);
        time.seconds += kLeadMostSeconds - 0.01;
        EXPECT_EQ(clock.RefillLead(clip, 1, target, c.supply, c.chain), lead);
        time.seconds += 0.02;
        EXPECT_EQ(clock.RefillLead(clip, 1, target, c.supply, c.chain), std::min(lead, 2));
        // A cache emptied again, or a reset (a seek, Play), times the lead anew.
        EXPECT_EQ(clock.RefillLead(clip, 0, target, c.supply, c.chain), lead);
        EXPECT_EQ(clock.RefillLead(clip, 1, target, c.supply, c.chain), lead);
        time.seconds += 1.0;
        clock.Reset(5);
        EXPECT_EQ(clock.RefillLead(clip, 1, target, c.supply, c.chain), lead);
    }
    // The bound's next frame is never more than the target.
    clock.Reset(0);
    EXPECT_EQ(clock.RefillLead(clip, 1, 1, 0.0, 0.0), 1);
    time.seconds += 1.0;
    EXPECT_EQ(clock.RefillLead(clip, 1, 1, 0.0, 0.0), 1);
}

TEST_F(FrameClockPart, OnlyARunningClockWithAWorkingLoaderSlowerThanTheRatePlaysAtItsSupply) {
    struct Case {
        bool started, loaderRunning;
        double supply;
        bool plays;
    };
    const Case cases[] = {
        {true, true, 24.9, true},   {true, true, 25.0, false},  {true, true, 0.0, true},
        {true, false, 10.0, false}, {false, true, 10.0, false},
    };
    for (const Case& c : cases) {
        clock.Reset(3);
        if (c.started) clock.Start();
        EXPECT_EQ(clock.PlaysAtSupply(clip, c.loaderRunning, c.supply), c.plays)
            << (c.started ? "running" : "stopped") << ", loader " << (c.loaderRunning ? "working" : "stopped")
            << ", supply " << c.supply;
    }
}

TEST_F(FrameClockPart, AFrameLaterThanItsPeriodAfterTheCacheRanDryIsLateAndRestartsTheCount) {
    StartAt(10);
    EXPECT_FALSE(clock.HasRun());
    // Dry at count 11, the frame on screen one behind it.
    time.seconds += 0.041;
    ASSERT_EQ(clock.Count(looping), 11);
    clock.RunDry(11, 1);
    EXPECT_TRUE(clock.Starved());
    EXPECT_TRUE(clock.HasRun());
    // Due by the time since then: two periods on, frame 11 (next in the cache) lags by three,
    // whatever the count reads across the wrap; frames lost after the one on screen were due before.
    time.seconds += 0.08;
    const long long count = clock.Count(looping);
    EXPECT_EQ(count, 13);
    EXPECT_EQ(clock.DueLag(looping, count, 10, 10), 3);
    EXPECT_EQ(clock.DueLag(looping, count, 12, 10), 1);
    EXPECT_EQ(clock.DueLag(looping, count, 2, 12), 1)
        << "frames 1 and 2 lost after frame 12, across the wrap";
    EXPECT_EQ(clock.DueLag(looping, count + 12, 10, 10), 15) << "a whole pass later is late, not on time";
    // Drawn at that lag: late, counted, and the count restarts at the frame on screen from now.
    clock.Drew(3, 11);
    EXPECT_FALSE(clock.Starved());
    EXPECT_EQ(clock.FramesLate(), 1);
    EXPECT_EQ(clock.BaseFrame(), 11);
    EXPECT_EQ(clock.Count(looping), 11);
    time.seconds += 0.041;
    EXPECT_EQ(clock.Count(looping), 12);
    // Within its period it is on time, and the count runs on.
    clock.RunDry(12, 0);
    clock.Drew(1, 12);
    EXPECT_EQ(clock.FramesLate(), 1);
    EXPECT_EQ(clock.BaseFrame(), 11);
    // A late frame on a cache that did not run dry is the clock's own to catch up with.
    clock.Drew(5, 13);
    EXPECT_EQ(clock.FramesLate(), 1);
    EXPECT_EQ(clock.BaseFrame(), 11);
}

TEST_F(FrameClockPart, AResetEndsADryRunAndStopsTheClock) {
    StartAt(4);
    time.seconds += 0.2;
    clock.RunDry(clock.Count(clip), 0);
    clock.Reset(6);
    EXPECT_FALSE(clock.Starved());
    EXPECT_FALSE(clock.HasRun());
    EXPECT_FALSE(clock.Started());
    EXPECT_FALSE(clock.PlaysAtSupply(clip, true, 1.0));
    // The lag is the count's again, not the dry run's.
    ASSERT_TRUE(clock.Start());
    EXPECT_EQ(clock.DueLag(clip, clock.Count(clip), 6, 6), 0);
}
