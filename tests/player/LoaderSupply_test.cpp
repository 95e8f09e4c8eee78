// The loader's measure of its supply through its own face: the average of recent frames, the
// slower of the loader's way and the engine's decoding, the rate of one group's frames in order,
// and a layout's forgetting.
#include "player/LoaderSupply.h"

#include <gtest/gtest.h>

#include <cmath>

#include "player/PlaybackLead.h"

using namespace KYV;

TEST(LoaderSupplyPart, NothingIsKnownBeforeTheLoadersFirstFrame) {
    LoaderSupply supply;
    EXPECT_EQ(supply.Rate(), 0.0);
    EXPECT_EQ(supply.ChainRate(), 0.0);
    // The engine's decoding alone says nothing of what the loader publishes.
    supply.NoteDecoding(0.01, 1);
    EXPECT_EQ(supply.Rate(), 0.0);
    EXPECT_EQ(supply.ChainRate(), 0.0);
    // A frame that took no measurable time is a frame all the same: a microsecond.
    supply.NoteFrame(0.0);
    EXPECT_NEAR(supply.Rate(), 100.0, 1e-9) << "the engine's decoding is the slower";
    supply.Reset();
    supply.NoteFrame(-1.0);
    EXPECT_NEAR(supply.Rate(), 1e6, 1e-3);
}

TEST(LoaderSupplyPart, TheFirstEightFramesWeighAlikeThenTheNewestAnEighth) {
    LoaderSupply supply;
    supply.NoteFrame(0.1);
    EXPECT_NEAR(supply.Rate(), 10.0, 1e-9) << "the first frame is the measure";
    supply.NoteFrame(0.02);
    EXPECT_NEAR(supply.Rate(), 1.0 / 0.06, 1e-9) << "the second weighs as much as the first";
    supply.NoteFrame(0.09);
    EXPECT_NEAR(supply.Rate(), 1.0 / 0.07, 1e-9);
    for (int i = 0; i < 5; ++i) supply.NoteFrame(0.07);
    EXPECT_NEAR(supply.Rate(), 1.0 / 0.07, 1e-9) << "eight frames averaged";
    supply.NoteFrame(0.15);
    EXPECT_NEAR(supply.Rate(), 1.0 / 0.08, 1e-9) << "the ninth weighs an eighth";
    supply.NoteFrame(0.08);
    EXPECT_NEAR(supply.Rate(), 1.0 / 0.08, 1e-9);
    // The engine's decoding likewise, and a time of 0 tells nothing.
    supply.NoteDecoding(0.4, 1);
    EXPECT_NEAR(supply.ChainRate(), 2.5, 1e-9);
    supply.NoteDecoding(0.0, 1);
    supply.NoteDecoding(-0.3, 1);
    EXPECT_NEAR(supply.ChainRate(), 2.5, 1e-9);
    supply.NoteDecoding(1.2, 1);
    EXPECT_NEAR(supply.ChainRate(), 1.0 / 0.8, 1e-9);
    for (int i = 0; i < 6; ++i) supply.NoteDecoding(0.8, 1);
    supply.NoteDecoding(1.6, 1);
    EXPECT_NEAR(supply.ChainRate(), 1.0 / 0.9, 1e-9) << "the ninth decode weighs an eighth";
}

// A 3840x2160 clip at 30 fps: the first frame measured after an opening is decoded beside the
// opening's writings of fresh memory (the first frame's copy, the spares) and takes 60 ms; the
// frames after it take 20 ms, a supply of 50 frames a second. Measured on the first frames, the
// supply is above the rate: the clock waits for its cushion, not for the frames a slow supply
// brings in the longest wait.
TEST(LoaderSupplyPart, AnOpeningsOneSlowFrameDoesNotPutTheSupplyBelowTheRate) {
    const double rate = 30.0;
    const int target = 60;
    LoaderSupply supply;
    supply.NoteFrame(0.06);
    supply.NoteDecoding(0.06, 1);
    for (int i = 0; i < 3; ++i) {
        supply.NoteFrame(0.02);
        supply.NoteDecoding(0.02, 1);
    }
    EXPECT_GE(supply.Rate(), rate);
    EXPECT_GE(supply.ChainRate(), rate);
    const int cushion = static_cast<int>(std::ceil(rate * kLeadCushionSeconds));
    EXPECT_EQ(ClockStartLead(target, supply.Rate(), rate, supply.ChainRate()), cushion);
}

TEST(LoaderSupplyPart, TheSupplyIsTheSlowerOfTheLoaderAndItsWorkersAndOneGroupComesAtOneWorkers) {
    struct Case {
        double frame, decode;
        long long workers;
        double rate, chain;
    };
    const Case cases[] = {
        {0.01, 0.08, 4, 50.0, 12.5},  // four workers deliver a frame every 20 ms
        {0.01, 0.08, 1, 12.5, 12.5},  // one: every 80 ms
        {0.05, 0.08, 8, 20.0, 12.5},  // the loader's own way is the slower
        {0.2, 0.08, 2, 5.0, 5.0},     // and slower than one worker too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.frame << " s a frame, " << c.decode << " s a decode, " << c.workers << " workers");
        LoaderSupply supply;
        supply.NoteFrame(c.frame);
        supply.NoteDecoding(c.decode, c.workers);
        EXPECT_NEAR(supply.Rate(), c.rate, 1e-9);
        EXPECT_NEAR(supply.ChainRate(), c.chain, 1e-9);
    }
}

TEST(LoaderSupplyPart, ALayoutForgetsWhatWasMeasured) {
    LoaderSupply supply;
    supply.NoteFrame(0.5);
    supply.NoteDecoding(0.5, 1);
    supply.Reset();
    EXPECT_EQ(supply.Rate(), 0.0);
    EXPECT_EQ(supply.ChainRate(), 0.0);
    // The averages start again from the next frame, not from what was forgotten.
    supply.NoteFrame(0.01);
    supply.NoteDecoding(0.02, 1);
    EXPECT_NEAR(supply.Rate(), 50.0, 1e-9);
    EXPECT_NEAR(supply.ChainRate(), 50.0, 1e-9);
}
