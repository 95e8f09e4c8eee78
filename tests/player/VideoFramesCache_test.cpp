// The frame cache: marks around the ring, the count, clearing with and without native-size copies,
// the copy operators, the number of frames a layout holds for a memory budget, and the pictures the
// loader takes from it, with its word on the spare to follow.
#include <windows.h>
#include <psapi.h>

#include <memory>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "player/VideoFramesCache.h"
#include "support/playback_harness.h"
#include "support/spare_made.h"
#include "support/synthetic_stream.h"
#include "tests/common/support/kyv_held_disposal.h"

using namespace KYV;

namespace {

void Fill(dibsection& picture, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    RECT all{0, 0, picture.width(), picture.height()};
    FillRect(picture.dc(), &all, brush);
    DeleteObject(brush);
    GdiFlush();
}

COLORREF At(const dibsection& picture, int x, int y) {
    GdiFlush();
    const uint8_t* p = picture.pixel_addr() + y * picture.rowbytes() + 4 * x;
    return RGB(p[2], p[1], p[0]);
}

// Every slot given its picture at width x height (and the native-size copy when kept), no frame
// held: the ring as it stands once frames have needed all its slots (the player gives a slot its
// picture only when a frame needs one).
void PictureInEverySlot(VideoFramesCache& cache, int width, int height, int unscaledWidth, int unscaledHeight) {
    for (int i = 0; i < cache.Size(); ++i) {
        cache[i].frame.create32(width, height);
        if (cache.KeepsUnscaled()) cache[i].unscaled_frame.create32(unscaledWidth, unscaledHeight);
        cache[i].frame_number = -1;
    }
}

}  // namespace

// The UI thread takes the cache's lock several times a frame: it must be a lock of the process, not a
// kernel object that every take goes to the kernel (and under Wine to its server) for.
static_assert(std::is_same_v<decltype(std::declval<VideoFramesCache&>().Mutex()), InProcessMutex&>,
              "the frame cache's lock is an in-process mutex");

// A loader's thread publishes frames under the cache's lock while this thread, as the clock does,
// shows and retires them under it: every frame comes out once, in order, and the ring never holds
// more than its free slot allows.
TEST(VideoFramesCache, LoaderAndClockTakeTheLockInTurn) {
    VideoFramesCache cache;
    cache.Resize(4);
    constexpr int kFrames = 2000;
    std::thread loader([&] {
        for (int n = 0; n < kFrames;) {
            resource_lock lock(cache.Mutex());
            if (cache.Count() == cache.Size() - 1) continue;
            cache.NewestFrame().frame_number = n++;
            cache.MoveHead(1);
        }
    });
    int next = 0;
    bool inOrder = true, withinRing = true;
    while (next < kFrames) {
        resource_lock lock(cache.Mutex());
        const int count = cache.Count();
        withinRing = withinRing && count >= 0 && count <= cache.Size() - 1;
        if (count == 0) continue;
        inOrder = inOrder && cache.OldestFrame().frame_number == next;
        ++next;
        cache.MoveTail(1);
    }
    loader.join();
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(withinRing);
    EXPECT_EQ(cache.Count(), 0);
}

TEST(VideoFramesCache, MarksMoveAroundTheRing) {
    VideoFramesCache cache;
    cache.Resize(5);
    struct Case {
        int from, delta, to;
    };
    const Case cases[] = {{0, -1, 4}, {1, -1, 0}, {4, 1, 0}, {2, 7, 4}, {2, -7, 0}, {3, 5, 3}, {0, -11, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " by " << c.delta);
        int mark = c.from;
        EXPECT_EQ(cache.AdvanceQueueMark(mark, c.delta), c.to);
        EXPECT_EQ(mark, c.to);
    }
}

TEST(VideoFramesCache, CountFollowsHeadAndTailAroundTheRing) {
    VideoFramesCache cache;
    cache.Resize(4);
    EXPECT_EQ(cache.Count(), 0);
    cache.MoveHead(3);
    EXPECT_EQ(cache.Count(), 3);  // head just behind the tail: full (size - 1)
    cache.MoveTail(2);
    EXPECT_EQ(cache.Count(), 1);
    cache.MoveHead(2);  // head wraps to 1, tail at 2
    EXPECT_EQ(cache.Head(), 1);
    EXPECT_EQ(cache.Count(), 3);
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(cache.Head(), 0);
    EXPECT_EQ(cache.Tail(), 0);
}

TEST(VideoFramesCache, ClearKeepsNativeCopiesOnlyWhileTheyAreKept) {
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        VideoFramesCache cache;
        cache.Resize(3);
        cache.SetKeepUnscaled(true);
        PictureInEverySlot(cache, 16, 8, 32, 16);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(cache[i].unscaled_frame.exists());
            EXPECT_EQ(cache[i].frame_number, -1);
        }
        cache[1].frame_number = 7;
        cache.SetKeepUnscaled(keep);
        cache.Clear();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(cache[i].unscaled_frame.exists(), keep);
            EXPECT_TRUE(cache[i].frame.exists());  // the pictures stay
        }
        EXPECT_EQ(cache[1].frame_number, 7);
    }
}

TEST(VideoFramesCache, SlotsKeepTheirPicturesWhenTheRingGrows) {
    VideoFramesCache cache;
    cache.Resize(2);
    PictureInEverySlot(cache, 8, 8, 0, 0);
    Fill(cache[0].frame, RGB(10, 20, 30));
    const uint8_t* before = cache[0].frame.pixel_addr();
    cache.Resize(300);
    EXPECT_EQ(cache.Size(), 300);
    EXPECT_EQ(cache[0].frame.pixel_addr(), before);
    EXPECT_EQ(At(cache[0].frame, 3, 3), RGB(10, 20, 30));
    EXPECT_FALSE(cache[299].frame.exists());
    EXPECT_EQ(cache[299].frame_number, -1);
    cache.Resize(1);
    EXPECT_EQ(cache.Size(), 1);
    EXPECT_FALSE(cache.IsEmpty());
    cache.Resize(0);
    EXPECT_TRUE(cache.IsEmpty());
}

// A ring that goes (a window closed, the program ending) leaves its pictures, slots and spares alike,
// to the disposal thread: the thread that deletes it goes on to the engine behind it without
// waiting for hundreds of megabytes of pages to be given back. Held, the disposal thread has freed
// none of them when the deletion returns; let go, it frees every one.
TEST(VideoFramesCache, ARingThatGoesLeavesItsPicturesToTheDisposalThread) {
    kyvtest::HeldDisposal held;
    std::vector<HDC> pictures;
    {
        VideoFramesCache cache;
        cache.Resize(3);
        cache.SetKeepUnscaled(true);
        PictureInEverySlot(cache, 16, 8, 32, 16);
        auto spare = std::make_unique<PreparedVideoSample>();
        spare->frame.create32(16, 8);
        pictures.push_back(spare->frame.dc());
        cache.AddSpare(std::move(spare));
        for (int i = 0; i < cache.Size(); ++i) {
            pictures.push_back(cache[i].frame.dc());
            pictures.push_back(cache[i].unscaled_frame.dc());
        }
    }
    ASSERT_EQ(pictures.size(), 7u);
    for (HDC picture : pictures) EXPECT_EQ(GetObjectType(picture), static_cast<DWORD>(OBJ_MEMDC));
    held.LetGo();
    WaitForDisposals();
    for (HDC picture : pictures) EXPECT_EQ(GetObjectType(picture), 0u);
}

TEST(VideoFramesCache, CopyOperatorsCopyPictureNumberAndTypeOnly) {
    struct Case {
        MediaSampleDependency from, to;
    };
    const Case cases[] = {{kStaticFrameDependency, kPFrameDependency},
                          {kIFrameDependency, kStaticFrameDependency},
                          {kPFrameDependency, kIFrameDependency}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.from << " onto " << c.to);
        PreparedVideoSample from, to;
        from.frame.create32(2, 2);
        to.frame.create32(2, 2);
        from.frame_type = c.from;
        to.frame_type = c.to;
        to << from;
        EXPECT_EQ(to.frame_type, c.from);
    }
    PreparedVideoSample from, to;
    from.frame.create32(8, 6);
    to.frame.create32(4, 10);
    to.unscaled_frame.create32(2, 2);
    Fill(from.frame, RGB(200, 0, 0));
    Fill(to.frame, RGB(0, 0, 200));
    from.frame_number = 41;
    to << from;
    EXPECT_EQ(to.frame_number, 41);
    EXPECT_TRUE(to.unscaled_frame.exists());
    EXPECT_EQ(At(to.frame, 3, 5), RGB(200, 0, 0));  // the source is cropped to the target's size
    EXPECT_EQ(At(to.frame, 3, 7), RGB(0, 0, 200));  // rows the source lacks stay as they were
}

namespace {

// A window over a stream description only: enough for the layout arithmetic.
struct LayoutWindow {
    LayoutWindow(unsigned int width, unsigned int height, int frames) {
        playertest::StreamShape shape;
        shape.displayWidth = width;
        shape.displayHeight = height;
        stream = playertest::MakeStream(shape);
        window.content.video.stream = stream.get();
        window.content.first_sample = 1;
        window.content.last_sample = frames;
    }
    std::unique_ptr<VELOMAVideoMediaStream> stream;
    playertest::TestVideoWindow window;
};

}  // namespace

TEST(VideoFramesCache, LayoutHoldsTheBudgetInFramesWithinTheClipAndTheCeiling) {
    struct Case {
        unsigned int nativeW, nativeH;
        int outW, outH, frames, budgetMb, limit;
        int expected, frameBytes;
    };
    const Case cases[] = {
        // 1920 x 1080: 6,220,800 bytes raised to 6,225,920; 768 MiB hold 129, one slot stays free.
        {1920, 1080, 1920, 1080, 5000, 768, 0, 128, 6225920},
        {1920, 1080, 1920, 1080, 10, 768, 0, 10, 6225920},  // the clip is shorter
        {64, 48, 64, 48, 5000, 768, 0, 1000, 65536},        // the hard ceiling
        {64, 48, 64, 48, 5000, 768, 17, 17, 65536},         // a limit
        {1920, 1080, 1920, 1080, 5000, 5, 0, 2, 6225920},   // below one frame: still two
        {1920, 1080, 1920, 1080, 5000, 12, 0, 2, 6225920},  // one frame and a bit: still two
        {1920, 1080, 1920, 1080, 1, 5, 0, 1, 6225920},      // ... but never more than the clip
        {1920, 1080, 1920, 1080, 5000, 0, 0, 2, 6225920},   // no budget at all
        // Output smaller than the stream both ways: the native copy counts as well.
        {1920, 1080, 960, 540, 5000, 768, 0, 102, 1572864 + 6225920},
        {1920, 1080, 960, 1080, 5000, 768, 0, 255, 3145728},  // only narrower: no copy
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.outW << "x" << c.outH << " budget " << c.budgetMb << " frames " << c.frames);
        LayoutWindow layout(c.nativeW, c.nativeH, c.frames);
        layout.window.cache.SetBudgetMB(c.budgetMb);
        int bytes = 0;
        EXPECT_EQ(layout.window.cache.FramesFor(layout.window.cache_picture(), c.outW, c.outH, c.limit, bytes),
                  c.expected);
        EXPECT_EQ(bytes, c.frameBytes);
    }
}

TEST(VideoFramesCache, LayoutMakesOneFreeSlotBeyondTheFrames) {
    LayoutWindow layout(64, 48, 30);
    int bytes = 0;
    const int frames = layout.window.cache.FramesFor(layout.window.cache_picture(), 64, 48, 0, bytes);
    layout.window.SetVideoFrameCacheSize(frames);
    EXPECT_EQ(layout.window.frame_cache.Size(), frames + 1);
    EXPECT_EQ(layout.window.MaxNumberOfVideoFramesCacheable(), frames);
    layout.window.cache.Allocate(layout.window.cache_picture(), 32, 24);
    EXPECT_TRUE(layout.window.UnscaledFramesAvailable());
    // The pictures come when frames first need them.
    for (int i = 0; i < layout.window.frame_cache.Size(); ++i) {
        EXPECT_FALSE(layout.window.frame_cache[i].frame.exists()) << "slot " << i;
        EXPECT_FALSE(layout.window.frame_cache[i].unscaled_frame.exists()) << "slot " << i;
    }
    layout.window.cache.Allocate(layout.window.cache_picture(), 64, 24);
    EXPECT_FALSE(layout.window.UnscaledFramesAvailable());
    // A second sizing drops the scaled pictures of the old layout.
    layout.window.SetVideoFrameCacheSize(3);
    EXPECT_EQ(layout.window.frame_cache.Size(), 4);
    EXPECT_FALSE(layout.window.frame_cache[0].frame.exists());
    EXPECT_EQ(layout.window.frame_cache[0].frame_number, -1);
}

TEST(VideoFramesCache, ALayoutCommitsNoMemoryForFramesThatHaveNotCome) {
    LayoutWindow layout(1920, 1080, 5000);
    layout.window.cache.SetBudgetMB(256);
    // Wine reports no private usage: there the committed memory of the address space is counted.
    auto privateBytes = [] {
        PROCESS_MEMORY_COUNTERS_EX counters{};
        GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                             sizeof counters);
        if (counters.PrivateUsage != 0) return static_cast<double>(counters.PrivateUsage);
        double committed = 0;
        MEMORY_BASIC_INFORMATION info{};
        for (const char* at = nullptr; VirtualQuery(at, &info, sizeof info) == sizeof info;
             at = static_cast<const char*>(info.BaseAddress) + info.RegionSize)
            if (info.State == MEM_COMMIT) committed += static_cast<double>(info.RegionSize);
        return committed;
    };
    const double before = privateBytes();
    int bytes = 0;
    const int frames = layout.window.cache.FramesFor(layout.window.cache_picture(), 1920, 1080, 0, bytes);
    ASSERT_EQ(frames, 42);  // 256 MiB / 6,225,920 = 43, one free
    layout.window.SetVideoFrameCacheSize(frames);
    layout.window.cache.Allocate(layout.window.cache_picture(), 1920, 1080);
    // Not one of the 43 slots' 32-bit pictures (it was all of them, 360 MB).
    const double used = privateBytes() - before;
    EXPECT_LT(used, 1920.0 * 1080.0 * 4.0) << used;
}

namespace {

// The loader's side of the ring, reachable without opening a file.
class RetiringWindow : public VovudivOvavaWindow {
public:
    using VovudivOvavaWindow::frame_cache;
    using VovudivOvavaWindow::loader_pictures;
    using VovudivOvavaWindow::picture_maker;
};

}  // namespace

TEST(VideoFramesCache, TheLoaderTakesAnyRetiredFramesPicturesBeforeItsOwn) {
    // A ring of 10 slots with the tail at 6: the slots behind it are 5, 4, 3 ... Each case names
    // the frames cached from the tail on and the slots behind the tail that still hold a retired
    // frame; the loader's own picture, maybe untouched memory, goes into the free slot whose
    // picture it takes, which no longer holds a frame.
    struct Case {
        const char* what;
        int cached;
        std::vector<int> retired;  // slots holding a frame the clock retired
        int taken;                 // the slot whose picture the loader takes; -1: none
    };
    const Case cases[] = {
        {"the newest retired frame, three behind the tail", 3, {5, 4, 3}, 3},
        {"taken already: an older one", 3, {1, 0}, 1},
        {"the oldest free slot before the head", 3, {0}, 0},
        {"the frame on screen and the one before it stay", 3, {5, 4}, -1},
        {"the head's slot is published into next", 3, {9}, -1},
        {"no retired frame", 3, {}, -1},
        {"a ring too full to spare one", 7, {}, -1},
    };
    constexpr int kTail = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameCache part;
        VideoFramesCache& cache = part.Ring();
        PreparedVideoSample loader;
        cache.Resize(10);
        PictureInEverySlot(cache, 8, 4, 8, 4);
        cache.MoveTail(kTail);
        cache.MoveHead(kTail + c.cached);
        for (int i = 0; i < c.cached; ++i) cache[(kTail + i) % 10].frame_number = 100 + i;
        for (int slot : c.retired) cache[slot].frame_number = slot;
        loader.frame.create32(8, 4);
        std::vector<const uint8_t*> before;
        for (int i = 0; i < 10; ++i) before.push_back(cache[i].frame.pixel_addr());
        const uint8_t* own = loader.frame.pixel_addr();

        part.TakeRetiredPictures(loader);

        if (c.taken < 0) {
            EXPECT_EQ(loader.frame.pixel_addr(), own);
            for (int i = 0; i < 10; ++i) EXPECT_EQ(cache[i].frame.pixel_addr(), before[i]) << "slot " << i;
            for (int slot : c.retired) EXPECT_EQ(cache[slot].frame_number, slot);
            continue;
        }
        EXPECT_EQ(loader.frame.pixel_addr(), before[c.taken]);
        EXPECT_EQ(cache[c.taken].frame.pixel_addr(), own);
        EXPECT_EQ(cache[c.taken].frame_number, -1);
        for (int i = 0; i < 10; ++i)
            if (i != c.taken) {
                EXPECT_EQ(cache[i].frame.pixel_addr(), before[i]) << "slot " << i;
            }
        // The frames cached are untouched.
        for (int i = 0; i < c.cached; ++i) EXPECT_EQ(cache[(kTail + i) % 10].frame_number, 100 + i);
    }
}

TEST(VideoFramesCache, EveryPictureTheLoaderTakesSaysWhetherASpareShouldFollow) {
    // A ring of 3 frames with no retired frame to take from. A spare the loader asked for again
    // while it was being made (it found none meanwhile) and now takes for the frame that fills the
    // cache is wanted no more: the maker would write a picture that nothing uses.
    struct Case {
        const char* what;
        int cached;
        bool spare;         // a spare waits
        bool wantedBefore;  // the loader's word before this take
        bool wantedAfter;
    };
    const Case cases[] = {
        {"the spare asked for twice fills the cache", 2, true, true, false},
        {"a spare with room after it", 1, true, false, true},
        {"none there", 2, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RetiringWindow w;
        VideoFramesCache& cache = w.frame_cache;
        w.SetVideoFrameCacheSize(3);
        PictureMaker::Layout layout;
        layout.width = 8;
        layout.height = 4;
        // Held off the cache until the word is looked at: the maker's looks are under its mutex.
        resource_lock lock(cache.Mutex());
        w.picture_maker.Start(cache, layout);
        cache.MoveHead(c.cached);
        if (c.spare) {
            auto spare = std::make_unique<PreparedVideoSample>();
            spare->frame.create32(8, 4);
            cache.AddSpare(std::move(spare));
        }
        cache.WantSpare(c.wantedBefore);

        EXPECT_EQ(w.loader_pictures.Take(), c.spare);

        EXPECT_EQ(w.loader_pictures.Frame().frame.exists(), c.spare);
        EXPECT_EQ(playertest::SparesWaiting(cache), 0);
        EXPECT_EQ(cache.SpareToMake(), c.wantedAfter);
        lock.unlock();
        w.picture_maker.Stop();
    }
}
