// The frame cache grows as frames need pictures and reuses the pictures it has. A layout makes the
// picture of its first frame alone, which is drawn straight to the window: the back buffer is
// written once that frame is on screen; the pictures the cache grows into are written ahead by the
// window's picture maker and never by the loader, which decodes for the clock; a cache that grows
// while the clip plays keeps every frame in order, right and accounted for; and the refill after a
// seek takes the pictures the ring already has.
#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

#include "support/playback_harness.h"
#include "support/spare_made.h"
#include "support/player_test_host.h"
#include "support/reference_pictures.h"
#include "support/trace_recorder.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_resident_pages.h"
#include "ui/support/kyv_message_pump.h"

using namespace KYV;
using playertest::PlaybackHarness;

namespace {

constexpr int kFrames = 40;

// The pictures a window holds, by where they are.
struct Pictures {
    int slots = 0;      // in the ring's slots
    int spares = 0;     // written ahead, in no slot yet
    int drawn = 0;      // the two the shell draws from
    bool own = false;   // the window's own frame
    bool loader = false;  // the loader's, for the frame it decodes next (read while it rests)
    int total() const { return slots + spares + drawn + (own ? 1 : 0) + (loader ? 1 : 0); }
};

// The share of the back buffer's whole pages that have been written.
double BackBufferWritten(playertest::TestVideoWindow& w) {
    const dibsection& back = w.dib();
    if (!back.exists()) return 0.0;
    const size_t bytes = static_cast<size_t>(back.rowbytes()) * back.height();
    const size_t pages = kyvtest::WholePages(back.pixel_addr(), bytes).bytes();
    return pages > 0 ? static_cast<double>(kyvtest::ResidentBytes(back.pixel_addr(), bytes)) / pages : 0.0;
}

Pictures PicturesOf(playertest::TestVideoWindow& w) {
    Pictures p;
    resource_lock lock(w.frame_cache.Mutex());
    for (int i = 0; i < w.frame_cache.Size(); ++i)
        if (w.frame_cache[i].frame.exists()) ++p.slots;
    p.spares = playertest::SparesWaiting(w.frame_cache);
    for (const PreparedVideoSample& d : w.drawn_frames)
        if (d.frame.exists()) ++p.drawn;
    p.own = w.current_frame.frame.exists();
    p.loader = w.loader_pictures.Frame().frame.exists();
    return p;
}

class CacheGrowth : public testing::Test {
protected:
    // A looping clip whose cache holds 15 of its frames, opened paused; the loader waits for the
    // first draw, however long it takes.
    playertest::TestVideoWindow& Open() {
        video = playertest::WriteClip(folder.path(), L"growth", kFrames, 8);
        h.make_window = playertest::WindowHeldUntilItsFirstDraw;
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
        p.loop = true;
        p.cache_size_mb = 1;
        h.Open(p);
        unsigned long long bytes = 0;
        reference = playertest::ReferenceFrames(*h.Window().decoder, playertest::Samples(video), bytes);
        return h.Window();
    }
    // Until the loader has nothing to do: the cache full, and the picture for the frame after it
    // there (the loader's, or the spare the maker writes for it).
    void UntilRested(playertest::TestVideoWindow& w) {
        ASSERT_TRUE(h.RunUntil(
            [&] {
                if (h.drawn.empty() || !w.loader.Resting() ||
                    w.NumberOfVideoFramesCached() < w.MaxNumberOfVideoFramesCacheable())
                    return false;
                const Pictures p = PicturesOf(w);
                return p.loader || p.spares > 0;
            },
            1LL << 40, 30000))
            << w.NumberOfVideoFramesCached() << " cached";
    }
    // Every frame cached has its picture; the ring holds no more pictures than the frames it may
    // hold, the free slot at the head and the two behind the tail. Frames cached before the engine's
    // slots took some of the cache's room keep their pictures until the clock retires them, so
    // while they are more than the room they count instead.
    void ExpectRingPictures(playertest::TestVideoWindow& w) {
        resource_lock lock(w.frame_cache.Mutex());
        int slot = w.frame_cache.Tail();
        for (int i = 0; i < w.NumberOfVideoFramesCached(); ++i, w.frame_cache.AdvanceQueueMark(slot, 1))
            EXPECT_TRUE(w.frame_cache[slot].frame.exists() || i == 0) << "cached frame " << i << " in slot " << slot;
        int pictures = 0;
        for (int i = 0; i < w.frame_cache.Size(); ++i)
            if (w.frame_cache[i].frame.exists()) ++pictures;
        const int held = std::max(w.MaxNumberOfVideoFramesCacheable(), w.NumberOfVideoFramesCached());
        EXPECT_LE(pictures, held + 3) << w.NumberOfVideoFramesCached() << " cached, room for "
                                      << w.MaxNumberOfVideoFramesCacheable();
    }

    kyvtest::TempFolder folder;
    playertest::FractalVideo video;
    std::vector<std::vector<uint8_t>> reference;
    PlaybackHarness h;
};

}  // namespace

TEST_F(CacheGrowth, TheFirstFrameWritesItsOwnPictureAndNoOther) {
    const playertest::LockedTraceRecorder trace;
    playertest::TestVideoWindow& w = Open();
    // Laid out, the first frame decoded, nothing drawn yet.
    const Pictures first = PicturesOf(w);
    EXPECT_EQ(first.slots, 1);
    EXPECT_EQ(first.spares, 0);
    EXPECT_EQ(first.drawn, 0);
    EXPECT_FALSE(first.own);
    EXPECT_EQ(w.passes.Passes(), 0) << "the loader went before the first draw";
    EXPECT_EQ(trace.Count(KYV::PictureMaker::kSpareMadeTrace), 0);
    ASSERT_TRUE(w.dib().exists());
    EXPECT_EQ(BackBufferWritten(w), 0.0) << "the layout wrote the back buffer";
    ASSERT_TRUE(h.RunUntil([&] { return !h.drawn.empty(); }));
    dibsection onScreen;
    ASSERT_TRUE(w.GetLastDrawnFrame(onScreen));
    EXPECT_TRUE(playertest::ShowsReference(w, onScreen, reference, 0));
    EXPECT_EQ(BackBufferWritten(w), 0.0) << "the first frame was drawn through the back buffer";

    UntilRested(w);
    ExpectRingPictures(w);
    // Once the first frame is on screen the back buffer is written, and the draws after go
    // through it.
    EXPECT_EQ(BackBufferWritten(w), 1.0);
    EXPECT_TRUE(w.back_buffer_written);
    // The ring's other pictures are the maker's: the loader wrote none itself.
    EXPECT_EQ(w.passes.PicturesMade(), 0);
    const int made = trace.Count(KYV::PictureMaker::kSpareMadeTrace);
    EXPECT_GE(made, w.NumberOfVideoFramesCached() - 1);
    EXPECT_LE(made, w.MaxNumberOfVideoFramesCacheable() + 4);
}

TEST_F(CacheGrowth, TheLoaderGoesOnOnlyOnceTheTurnThatDrewTheFirstFrameIsOver) {
    const playertest::LockedTraceRecorder trace;
    playertest::TestVideoWindow& w = Open();
    // One turn at a time, up to the one that drew the first frame: until it is over, the loader
    // neither feeds nor has pictures made, so the frame's turn writes no memory of theirs.
    for (int turn = 0; turn < 10000 && h.drawn.empty(); ++turn) h.Turn();
    ASSERT_FALSE(h.drawn.empty());
    EXPECT_FALSE(w.first_frame_drawn.load()) << "the draw itself let the loader go";
    EXPECT_EQ(w.passes.Passes(), 0);
    EXPECT_EQ(trace.Count(KYV::PictureMaker::kSpareMadeTrace), 0);
    // The turns after it let it go, and it fills the cache.
    ASSERT_TRUE(h.RunUntil([&] { return w.first_frame_drawn.load(); }, 1LL << 40, 30000));
    UntilRested(w);
    EXPECT_GT(w.passes.Passes(), 0);
    ExpectRingPictures(w);
}

TEST_F(CacheGrowth, ACacheGrowingWhileTheClipPlaysKeepsEveryFrameRightAndInOrder) {
    playertest::TestVideoWindow& w = Open();
    h.keep_pictures = true;
    h.step = 1.0 / 25;
    w.Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 2 * kFrames; }, 1LL << 40, 60000));
    for (size_t i = 0; i < h.advanced.size(); ++i) EXPECT_EQ(h.advanced[i], static_cast<int>(i % kFrames)) << i;
    int compared = 0;
    for (const playertest::DrawnFrame& d : h.drawn) {
        ASSERT_FALSE(d.picture.empty());
        KYV::dibsection picture;
        picture.create32(w.VideoFrameWidth(), w.VideoFrameHeight());
        std::copy(d.picture.begin(), d.picture.end(), picture.pixel_addr());
        EXPECT_TRUE(playertest::ShowsReference(w, picture, reference, d.frame_number));
        ++compared;
    }
    EXPECT_GE(compared, 2 * kFrames);
    EXPECT_TRUE(w.content.account.Damage().empty());
    EXPECT_EQ(w.passes.PicturesMade(), 0);
    ExpectRingPictures(w);
}

TEST_F(CacheGrowth, TheRefillAfterASeekTakesThePicturesTheRingHas) {
    playertest::TestVideoWindow& w = Open();
    UntilRested(w);
    const Pictures before = PicturesOf(w);
    const playertest::LockedTraceRecorder trace;
    // Beyond the cache: the loader stops, the cache empties and refills from frame 30 on.
    w.SeekToVideoFrameHighLevel(30);
    ASSERT_EQ(w.NumberOfVideoFramesCached(), 0);
    UntilRested(w);
    EXPECT_EQ(w.NumberOfVideoFramesCached(), w.MaxNumberOfVideoFramesCacheable());
    // Fifteen frames refilled into the pictures there were, at most the one spare made again.
    EXPECT_LE(trace.Count(KYV::PictureMaker::kSpareMadeTrace), 1) << "the refill wrote new pictures";
    EXPECT_EQ(w.passes.PicturesMade(), 0);
    EXPECT_LE(PicturesOf(w).total(), before.total() + 1);
    ExpectRingPictures(w);
}
