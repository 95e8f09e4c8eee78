// The lead the frame cache must hold before the clock starts.
#include <gtest/gtest.h>

#include "player/PlaybackLead.h"

TEST(PlaybackLead, CoversTheRestOfTheFillOrWaitsForAllOfIt) {
    struct Case {
        int target;
        double supply, play;
        int lead;
    };
    const Case cases[] = {
        {120, 400, 60, 16},   // 60 x 120 / 460 = 15.65: 16 frames last while the other 104 come
        {120, 1300, 60, 6},   // 7200 / 1360 = 5.29
        {700, 400, 60, 92},   // 42000 / 460 = 91.3
        {40, 250, 25, 4},     // 1000 / 275 = 3.64
        {120, 1e9, 60, 2},    // never fewer than the first two frames
        {120, 60, 60, 120},   // a supply no faster than the clock keeps no lead
        {120, 30, 60, 120},
        {120, 0, 60, 120},    // nothing measured yet
        {120, 400, 0, 120},   // no clock rate
        {2, 1e9, 60, 2},
        {1, 1e9, 60, 1},      // a target below two frames is the target
        {0, 400, 60, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KYV::ClockStartLead(c.target, c.supply, c.play), c.lead)
            << c.target << " frames, supply " << c.supply << ", play " << c.play;
}
