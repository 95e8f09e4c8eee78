// The video window's frame cache through its own face, on pictures the tests tell it: the frames a
// layout holds of the picture shown within its budget, the native-size copies it keeps, its room
// lowered by the engine's extra slots until the next layout, what those slots may take, and the
// pictures a full ring lets go when its room is lowered.
// Frames of 64 x 48 and 128 x 96 count for 64 KiB each (rows of 3 bytes a pixel, raised to 64 KiB).
#include "player/FrameCache.h"

#include <gtest/gtest.h>

#include <vector>

using namespace KYV;

namespace {

constexpr unsigned long long kFrame = 65536;
constexpr unsigned long long kMiB = 1ull << 20;

// Lays the cache out as the window does for output frames of width x height.
int LayOut(FrameCache& cache, const FrameCache::Picture& picture, int width, int height) {
    const int frames = cache.LayoutFrames(picture, width, height);
    cache.SetSize(frames);
    cache.Allocate(picture, width, height);
    return frames;
}

}  // namespace

TEST(FrameCachePart, ALayoutHoldsWhatItsBudgetHoldsOfThePictureShown) {
    struct Case {
        FrameCache::Picture picture;
        int width, height, budgetMB;
        int room;       // the frames it may hold; one slot more stays free
        bool unscaled;  // native-size copies kept
    };
    const Case cases[] = {
        // 1 MiB holds 16 frames, one slot stays free.
        {{64, 48, true, 100}, 64, 48, 1, 15, false},
        // Shown smaller than the stream both ways: a native copy beside each frame, 8 fit.
        {{128, 96, true, 100}, 64, 48, 1, 7, true},
        {{128, 96, false, 100}, 64, 48, 1, 15, false},     // copies not wanted
        {{128, 96, true, 100}, 128, 48, 1, 15, false},     // only lower: no copy
        {{64, 48, true, 5}, 64, 48, 1, 5, false},          // the clip is shorter
        {{64, 48, true, 100}, 64, 48, 0, 2, false},        // no budget: two frames still
        {{64, 48, true, 1}, 64, 48, 0, 1, false},          // ... never more than the clip
        {{64, 48, true, 5000}, 64, 48, 100, 1000, false},  // the ceiling
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.native_width << "x" << c.picture.native_height
                                        << " shown at " << c.width << "x" << c.height << ", "
                                        << c.picture.clip_frames << " frames, " << c.budgetMB << " MiB");
        FrameCache cache;
        cache.SetBudgetMB(c.budgetMB);
        EXPECT_EQ(FrameCache::KeepsUnscaled(c.picture, c.width, c.height), c.unscaled);
        EXPECT_EQ(LayOut(cache, c.picture, c.width, c.height), c.room);
        EXPECT_EQ(cache.Room(), c.room);
        EXPECT_EQ(cache.Ring().Size(), c.room + 1);
        EXPECT_EQ(cache.Ring().KeepsUnscaled(), c.unscaled);
        EXPECT_EQ(cache.SlotWidth(), c.width);
        EXPECT_EQ(cache.SlotHeight(), c.height);
    }
}

TEST(FrameCachePart, TheEnginesExtraSlotsLowerTheRoomUntilTheNextLayout) {
    const FrameCache::Picture picture{64, 48, true, 100};
    FrameCache cache;
    cache.SetBudgetMB(1);
    ASSERT_EQ(LayOut(cache, picture, 64, 48), 15);
    // Four frames' worth lent: 12 fit beside them, one slot free.
    cache.Lend(100, 4 * kFrame);
    EXPECT_EQ(cache.Room(), 11);
    EXPECT_EQ(cache.Ring().Size(), 16) << "the ring keeps its slots";
    // Less lent later never raises it; more lowers it, to two frames at least.
    cache.Lend(100, kFrame);
    EXPECT_EQ(cache.Room(), 11);
    cache.Lend(100, 2 * kMiB);
    EXPECT_EQ(cache.Room(), 2);
    // A layout sizes it from the whole budget again.
    LayOut(cache, picture, 64, 48);
    EXPECT_EQ(cache.Room(), 15);
}

TEST(FrameCachePart, TheBudgetBesideTheEnginesSlotsIsCountedInTheLayoutsFrames) {
    FrameCache cache;
    cache.SetBudgetMB(1);
    // Frames with native copies count for 128 KiB: 6 fit beside 256 KiB lent, one slot free.
    ASSERT_EQ(LayOut(cache, {128, 96, true, 100}, 64, 48), 7);
    EXPECT_EQ(cache.FramesBeside(100, 4 * kFrame), 5);
    // The engine may take what the clip's frames (and the free slot) leave of the budget, and at
    // least half of it.
    EXPECT_EQ(cache.EngineAllowance(100), kMiB / 2);
    EXPECT_EQ(cache.EngineAllowance(2), kMiB - 3 * 2 * kFrame);
    LayOut(cache, {64, 48, true, 100}, 64, 48);
    EXPECT_EQ(cache.FramesBeside(100, 4 * kFrame), 11);
    EXPECT_EQ(cache.EngineAllowance(5), kMiB - 6 * kFrame);
}

TEST(FrameCachePart, AFullRingLetsGoThePicturesItsLoweredRoomNoLongerNeeds) {
    // A ring of 16 slots with a picture in each (or in the cached frames' alone), its tail at slot 0
    // and cached frames from there: the pictures of free slots go, from the third behind the tail
    // backwards, until the room, the head's slot and the two behind the tail (the frame on screen
    // and the one before) have theirs.
    struct Case {
        unsigned long long lent;
        int cached;
        bool onlyCached;            // only the cached frames' slots have pictures
        bool within;                // the ring holds no more than the room allows
        std::vector<int> pictures;  // the slots that keep a picture
    };
    const std::vector<int> all{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const Case cases[] = {
        {0, 5, false, true, all},  // nothing lent: the room is the ring's
        {4 * kFrame, 5, false, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15}},  // room 11
        {2 * kMiB, 2, false, true, {0, 1, 2, 14, 15}},                                 // room 2
        // More frames cached than the room: they stay, and go only as the clock retires them.
        {4 * kFrame, 13, false, false, all},
        {4 * kFrame, 13, true, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    const FrameCache::Picture picture{64, 48, true, 100};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lent << " bytes lent, " << c.cached << " frames cached");
        FrameCache cache;
        cache.SetBudgetMB(1);
        ASSERT_EQ(LayOut(cache, picture, 64, 48), 15);
        VideoFramesCache& ring = cache.Ring();
        for (int i = 0; i < ring.Size(); ++i) {
            if (!c.onlyCached || i < c.cached) ring[i].frame.create32(64, 48);
            ring[i].frame_number = ring[i].frame.exists() ? i : -1;
        }
        ring.MoveHead(c.cached);
        if (c.lent != 0) cache.Lend(100, c.lent);
        EXPECT_EQ(cache.TrimPictures(), c.within);
        std::vector<int> kept;
        for (int i = 0; i < ring.Size(); ++i) {
            if (ring[i].frame.exists()) {
                kept.push_back(i);
                EXPECT_EQ(ring[i].frame_number, i);
            } else {
                EXPECT_EQ(ring[i].frame_number, -1) << "slot " << i;
            }
        }
        EXPECT_EQ(kept, c.pictures);
    }
}
