// The lead the frame cache must hold before the clock starts.
#include <gtest/gtest.h>

#include <algorithm>

#include "player/PlaybackLead.h"

TEST(PlaybackLead, ASupplyFasterThanPlayingWaitsForTheCushionWhateverTheCache) {
    struct Case {
        int target;
        double supply, play;
        int lead;
    };
    const Case cases[] = {
        {120, 400, 60, 9},   // 0.15 s at 60 fps
        {700, 400, 60, 9},   // a cache of 700 frames waits no longer than one of 120
        {1000, 61, 60, 9},
        {120, 60, 60, 9},    // as fast as playing: the cache holds its level
        {40, 250, 25, 4},    // 3.75 frames at 25 fps
        {120, 1e9, 1, 2},    // never fewer than the first two frames
        {5, 1e9, 60, 5},     // never more than the target
    };
    for (const Case& c : cases)
        EXPECT_EQ(KYV::ClockStartLead(c.target, c.supply, c.play), c.lead)
            << c.target << " frames, supply " << c.supply << ", play " << c.play;
}

TEST(PlaybackLead, ASlowerSupplyCoversWhatPlayingTheTargetOutrunsItByWithinHalfASecondOfSupply) {
    struct Case {
        int target;
        double supply, play;
        int lead;
    };
    const Case cases[] = {
        {120, 54, 60, 21},    // 12 short, and the cushion: 0.39 s of the supply
        {120, 50, 60, 25},    // 20 short and 9, but 0.5 s of the supply is 25 frames
        {120, 30, 60, 15},    // 60 short and 9, but 0.5 s of the supply is 15 frames
        {700, 54, 60, 27},    // 70 short and 9: bounded at 27
        {1000, 54, 60, 27},   // the same, however large the cache
        {1000, 30, 30, 5},    // as fast as playing: the cushion alone, 4.5 frames at 30 fps
        {120, 6, 60, 3},      // 108 short: 3 frames, half a second of the supply
        {1000, 1, 60, 2},     // one frame a second: the first pair
        {120, 0, 60, 120},    // nothing measured yet: the whole target (the clock bounds it in time)
        {120, 400, 0, 120},   // no clock rate
        {2, 1e9, 60, 2},
        {1, 1e9, 60, 1},      // a target below two frames is the target
        {0, 400, 60, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KYV::ClockStartLead(c.target, c.supply, c.play), c.lead)
            << c.target << " frames, supply " << c.supply << ", play " << c.play;
}

TEST(PlaybackLead, AKnownSupplyNeverWaitsLongerThanTheBoundWhateverTheCache) {
    // Every cache size and supply: the lead is gathered within kLeadMostSeconds of the supply (or is
    // the first pair), and a faster supply never waits for more frames than a slower one needs time.
    for (int target : {3, 10, 129, 500, 1000})
        for (double supply : {0.5, 3.0, 12.5, 24.0, 29.9, 59.0, 61.0, 400.0}) {
            const int lead = KYV::ClockStartLead(target, supply, 60.0);
            EXPECT_LE(lead, target);
            EXPECT_GE(lead, 2);
            EXPECT_LE(lead / supply, std::max(KYV::kLeadMostSeconds + 1.0 / supply, 2.0 / supply) + 1e-9)
                << target << " frames, supply " << supply;
        }
}

TEST(PlaybackLead, TheFramesInOrderFromOneGroupBoundTheLeadWhateverTheThreads) {
    // A 3840 x 2160 clip at 30 fps whose frame one thread decodes in 0.25 s: the frames in order
    // come at 4 a second from one group however many threads decode the other groups, so the lead
    // is what 4 a second bring in kLeadMostSeconds with 8 threads as with 1. An unknown rate of the
    // group (0) leaves the supply's, and a group's rate above the supply's is the supply's.
    struct Case {
        int target;
        double supply, play, chain;
        int lead;
    };
    const Case cases[] = {
        {60, 4, 30, 4, 2},      // one thread: 2 frames, half a second of the supply
        {60, 16, 30, 4, 2},     // four threads: 28 short and 5, but half a second in order is 2
        {60, 32, 30, 4, 2},     // eight threads, faster than playing: the cushion of 5, bounded too
        {120, 50, 60, 20, 10},  // 20 short and 9, but half a second in order is 10
        {120, 50, 60, 0, 25},   // the group's rate unknown: the supply's bound
        {120, 50, 60, 400, 25}, // a group faster than the supply: the supply's bound
        {120, 400, 60, 400, 9}, // fast in every way: the cushion
    };
    for (const Case& c : cases)
        EXPECT_EQ(KYV::ClockStartLead(c.target, c.supply, c.play, c.chain), c.lead)
            << c.target << " frames, supply " << c.supply << ", play " << c.play << ", in order " << c.chain;
}
