// The lead the frame cache must hold before the clock starts.
#include <gtest/gtest.h>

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

TEST(PlaybackLead, ASlowerSupplyCoversWhatPlayingTheTargetOutrunsItBy) {
    struct Case {
        int target;
        double supply, play;
        int lead;
    };
    const Case cases[] = {
        {120, 30, 60, 69},    // half of 120 short, and the cushion
        {120, 54, 60, 21},    // 12 short
        {700, 54, 60, 79},    // 70 short
        {120, 6, 60, 117},    // 108 short
        {120, 1, 60, 120},    // all of it, at most
        {120, 0, 60, 120},    // nothing measured yet: the whole target
        {120, 400, 0, 120},   // no clock rate
        {2, 1e9, 60, 2},
        {1, 1e9, 60, 1},      // a target below two frames is the target
        {0, 400, 60, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KYV::ClockStartLead(c.target, c.supply, c.play), c.lead)
            << c.target << " frames, supply " << c.supply << ", play " << c.play;
}
