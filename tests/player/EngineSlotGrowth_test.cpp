// The growth of the engine's slots through its own face: the groups counted as a key frame ends
// them, a slot asked for once a full cache finds the window playing and a longer group fed (one at
// a time, or all at once after the cache ran dry), the slots decided on asked for again when a
// loader starts, and the engine's decoding noted over the workers whose groups the slots hold.
#include "player/EngineSlotGrowth.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/KYVDecoderEx.h"
#include "support/EngineTestSupport.h"
#include "support/trace_recorder.h"

using namespace KYV;

namespace {

constexpr int kClipFrames = 40;

// A window of a clip of kClipFrames whose engine has 2 workers and their own 4 slots.
class FakeWindow : public EngineSlotGrowth::Window {
public:
    FakeWindow() : s(enginetest::SmallStreamOptions(4, 4, 1)), engine(*s.stream, 2, 4, nullptr) {}

    KYVDecoderEx* Engine() const override { return without_engine ? nullptr : &engine; }
    int ClipFrames() const override { return kClipFrames; }
    int Workers() const override { return 2; }
    size_t OwnSlots() const override { return 4; }

    enginetest::SmallStream s;
    mutable KYVDecoderEx engine;
    bool without_engine = false;
};

struct Growth {
    Growth() {
        cache.SetBudgetMB(64);
        const FrameCache::Picture picture{32, 16, false, kClipFrames};
        cache.SetSize(cache.LayoutFrames(picture, 32, 16));
    }
    // Feeds groups of the lengths given, each begun by a key frame, and the key frame that ends
    // the last.
    void FeedGroups(const std::vector<int>& lengths) {
        for (const int length : lengths)
            for (int i = 0; i < length; ++i) part.CountFed(i == 0);
        part.CountFed(true);
    }
    // The most slots asked of the maker while asked runs.
    template <typename Asked>
    size_t SlotsAsked(Asked asked) {
        const playertest::LockedTraceRecorder trace;
        asked();
        return trace.MostAfter(PictureMaker::kSlotsAskedTrace);
    }

    FakeWindow window;
    FrameCache cache;
    PictureMaker maker;
    LoaderSupply supply;
    EngineSlotGrowth part{cache, maker, supply};
};

}  // namespace

TEST(EngineSlotGrowthPart, OnlyAGroupThatAKeyFrameEndedCounts) {
    struct Case {
        const char* frames;  // K a key frame, P one that follows its predecessor
        int longest;
    };
    const Case cases[] = {
        {"", 1},           {"KPPPPPP", 1},   // one group, never ended: one worker decodes it all
        {"KPPK", 3},       {"KPPPPKPK", 5},  // the longest, not the latest
        {"KPKPPPPPPP", 2},                   // the group still being fed does not count
        {"KKKK", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        Growth g;
        for (const char* f = c.frames; *f != '\0'; ++f) g.part.CountFed(*f == 'K');
        EXPECT_EQ(g.part.LongestGroupFed(), c.longest);
    }
}

TEST(EngineSlotGrowthPart, AFullCacheWantsASlotOnlyWhilePlayingWithALongerGroupFed) {
    struct Case {
        const char* what;
        bool playing, engine, group;
        unsigned long first;
    };
    const Case cases[] = {
        {"playing, a group of 4 fed", true, true, true, EngineSlotGrowth::kGoOn},
        {"paused", false, true, true, EngineSlotGrowth::kUntilWoken},
        {"no engine", true, false, true, EngineSlotGrowth::kUntilWoken},
        {"no group ended", true, true, false, EngineSlotGrowth::kUntilWoken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Growth g;
        g.window.without_engine = !c.engine;
        g.part.SetPlaying(c.playing);
        if (c.group) g.FeedGroups({4});
        EXPECT_EQ(g.part.MayGrow(g.window), c.first == EngineSlotGrowth::kGoOn);
        EXPECT_EQ(g.part.CacheFull(g.window), c.first);
        // A slot wanted is the next pass's to add: the loader rests until something changes.
        EXPECT_EQ(g.part.CacheFull(g.window), EngineSlotGrowth::kUntilWoken);
        // Nothing asked of the maker without a slot wanted, and one slot beyond the engine's 4
        // with it.
        EXPECT_EQ(g.SlotsAsked([&] { g.part.Grow(g.window); }), c.first == EngineSlotGrowth::kGoOn ? 5u : 0u);
    }
}

TEST(EngineSlotGrowthPart, SlotsGrowOneAtATimeUntilEveryWorkerHoldsTheLongestGroup) {
    Growth g;
    g.part.SetPlaying(true);
    g.FeedGroups({4, 2});
    // Two workers, groups of 4: 8 slots, the engine's own 4 beside 4 the cache lends.
    EXPECT_EQ(g.part.SlotsFor(g.window, g.window.engine, 4), 8u);
    const int room = g.cache.Room();
    ASSERT_EQ(g.part.CacheFull(g.window), EngineSlotGrowth::kGoOn);
    EXPECT_EQ(g.SlotsAsked([&] { g.part.Grow(g.window); }), 5u);
    // The slot's memory comes out of the cache's budget.
    EXPECT_LE(g.cache.Room(), room);
    EXPECT_EQ(g.part.LentBytes(g.window, g.window.engine, 5), EngineSlotGrowth::FrameBytes(g.window.engine));
    // Not yet decided: the next slot is wanted once a frame was published.
    EXPECT_EQ(g.part.DecidedGroup(), 1);
    g.part.Published();
    EXPECT_EQ(g.part.CacheFull(g.window), EngineSlotGrowth::kGoOn);
}

TEST(EngineSlotGrowthPart, ACacheRunDryGrowsEverySlotAtOnceAndOnce) {
    Growth g;
    g.part.SetPlaying(true);
    g.FeedGroups({4});
    g.part.GrowAllAtOnce();
    // No full cache needed: the next pass asks for all of them.
    EXPECT_EQ(g.SlotsAsked([&] { g.part.Grow(g.window); }), 8u);
    EXPECT_FALSE(g.part.GrowsAllAtOnce());
    EXPECT_EQ(g.part.DecidedGroup(), 4);
    // Decided for the longest group: nothing more until a longer one comes.
    EXPECT_FALSE(g.part.MayGrow(g.window));
    g.FeedGroups({6});
    EXPECT_TRUE(g.part.MayGrow(g.window));
}

TEST(EngineSlotGrowthPart, ALoaderStartingAsksForTheSlotsDecidedOnThatTheEngineLacks) {
    Growth g;
    EXPECT_EQ(g.SlotsAsked([&] { g.part.LoaderStarts(g.window); }), 0u) << "the engine has its own";
    g.part.DecideFor(4);
    EXPECT_EQ(g.SlotsAsked([&] { g.part.LoaderStarts(g.window); }), 8u);
}

TEST(EngineSlotGrowthPart, DecodingIsNotedOverTheWorkersWhoseGroupsTheSlotsHold) {
    struct Case {
        const char* what;
        std::vector<int> groups;  // fed, each ended by a key frame
        double rate;              // frames a second for 0.1 s decodes
    };
    const Case cases[] = {
        {"no group ended: one worker", {}, 10.0},
        {"groups of 2 in 4 slots: both workers", {2}, 20.0},
        {"groups of 4 in 4 slots: one", {4}, 10.0},
        {"groups of 1: no more than the 2 workers", {1, 1}, 20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Growth g;
        if (c.groups.empty())
            g.part.CountFed(true);
        else
            g.FeedGroups(c.groups);
        g.supply.NoteFrame(1e-6);  // the loader's own way is no limit
        g.part.NoteDecoding(g.window, 0.1);
        EXPECT_NEAR(g.supply.Rate(), c.rate, 1e-9);
        // A decoding time of nothing tells nothing.
        g.part.NoteDecoding(g.window, 0.0);
        EXPECT_NEAR(g.supply.Rate(), c.rate, 1e-9);
    }
}
