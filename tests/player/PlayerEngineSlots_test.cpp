// The output slots of the player's decoding engine, and their growth to the groups of pictures fed.
#include <gtest/gtest.h>

#include <algorithm>

#include "player/FrameCacheBudget.h"
#include "player/PlayerEngineSlots.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/trace_recorder.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "ui/support/kyv_message_pump.h"

using namespace KYV::PlayerNotification;

TEST(PlayerEngineSlots, MoreSlotsOnlyWhereTheyHoldTheGroupsOfMoreWorkers) {
    constexpr unsigned long long MiB = 1048576;
    constexpr unsigned long long frame = 8355840;  // 1920 x 1088 x 4
    struct Case {
        const char* what;
        int workers, group;
        unsigned long long frameBytes, allowance;
        unsigned short slots;
    };
    const Case cases[] = {
        {"4 workers x groups of 8", 4, 8, frame, 384 * MiB, 32},
        {"key frames only: the engine's own, twice the workers", 4, 1, frame, 384 * MiB, 8},
        {"the own slots hold a group of 2 for every worker", 4, 2, frame, 384 * MiB, 8},
        {"... but not groups of 3", 4, 3, frame, 384 * MiB, 12},
        {"one worker decodes one group at a time: its own two", 1, 8, frame, 384 * MiB, 2},
        {"groups of 60 for 4 workers would take 240 slots: no second worker's group fits", 4, 60, frame,
         384 * MiB, 8},
        {"the allowance holds two workers' groups of 60", 4, 60, frame, 112 * frame, 120},
        {"three workers' groups of 8", 4, 8, frame, 16 * frame, 24},
        {"one worker's group of 8 beyond the own: no more worker fed", 4, 8, frame, 7 * frame, 8},
        {"no allowance at all", 4, 8, frame, 0, 8},
        {"the engine's 16-bit count", 8, 100000, 1, ~0ULL, 65535},
        {"frame size unknown: no bound", 4, 8, 0, 0, 32},
        {"at least one worker", 0, 8, frame, 384 * MiB, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KYV::PlayerEngineSlots(c.workers, c.group, c.frameBytes, c.allowance), c.slots) << c.what;
}

TEST(PlayerEngineSlots, NoMoreGroupsThanTheClipHolds) {
    constexpr unsigned long long frame = 8355840;  // 1920 x 1088 x 4
    constexpr unsigned long long plenty = 1000 * frame;
    struct Case {
        const char* what;
        int workers, group, clip;
        unsigned short slots;
    };
    const Case cases[] = {
        {"120 frames in groups of 12 hold 10 groups: all 4 workers", 4, 12, 120, 48},
        {"a looping clip of 8, each pass a group: one pass, its own slots, no more than its frames", 8, 8, 8,
         8},
        {"... with 4 workers: their own", 4, 8, 8, 8},
        {"24 frames in groups of 8: three workers' groups", 8, 8, 24, 24},
        {"25 frames: still three whole groups", 8, 8, 25, 24},
        {"60 frames in groups of 12 for 3 workers", 3, 12, 60, 36},
        {"length unknown: no bound", 8, 8, 0, 64},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KYV::PlayerEngineSlots(c.workers, c.group, frame, plenty, c.clip), c.slots) << c.what;
}

TEST(PlayerEngineSlots, TheOwnSlotsAreNoMoreThanTheClipsFrames) {
    constexpr unsigned long long frame = 67108864;  // 4096 x 4096 x 4
    struct Case {
        const char* what;
        int workers, clip;
        unsigned short slots;
    };
    const Case cases[] = {
        {"8 frames, 8 workers: 8 slots, not 16", 8, 8, 8},
        {"3 frames, 4 workers: one a worker, as the engine wants", 4, 3, 4},
        {"12 frames, 8 workers", 8, 12, 12},
        {"a long clip: twice the workers", 8, 100, 16},
        {"one frame, one worker", 1, 1, 1},
        {"length unknown: twice the workers", 8, 0, 16},
    };
    // The engine's own slots (groups of one), with no allowance and with plenty.
    for (const Case& c : cases) {
        EXPECT_EQ(KYV::PlayerEngineSlots(c.workers, 1, frame, 0, c.clip), c.slots) << c.what;
        EXPECT_EQ(KYV::PlayerEngineSlots(c.workers, 1, frame, 1000 * frame, c.clip), c.slots) << c.what;
    }
}

namespace {

// A short looping clip, each pass a group of its own, of pictures large beside the budget's test
// clips, played with threads workers: the cache holds all of it, and slots for more passes would
// hold frames it already has; the engine never has more slots than its 8 frames.
void PlayShortClipOfLargePictures(int threads) {
    const playertest::TempClip video(L"few_large", 8, 8, 512, 512);
    playertest::PlaybackHarness h;
    auto& w = h.OpenFile(video.path, [threads](auto& p) {
        p.threads = threads;
        p.cache_size_mb = 64;
        p.loop = true;
    });
    Init_decode_info_typeEX info;
    unsigned long long slotBytes = 0;
    w.decoder->BuildInitDecodeInfo(info, slotBytes);
    ASSERT_GT(slotBytes, 0u);
    w.Play();
    h.step = 1.0 / 25;
    size_t most = 0;
    ASSERT_TRUE(h.RunUntil([&] {
        most = std::max(most, w.decoder->GetNumberOfSlots());
        return h.advanced.size() >= 96;
    }));
    EXPECT_GE(w.slot_growth.LongestGroupFed(), 8);  // the passes were fed as groups
    // The picture memory the engine holds: its own two slots a worker at most, not a pass a worker.
    EXPECT_EQ(most, 8u) << most * slotBytes << " bytes of slots";
}

}  // namespace

TEST(PlayerEngineSlots, AShortClipOfLargePicturesKeepsTheEnginesOwnSlots) {
    // With 4 workers their own two slots each; with 8, no more slots than the clip's 8 frames.
    for (const int threads : {4, 8}) {
        SCOPED_TRACE(threads);
        PlayShortClipOfLargePictures(threads);
    }
}

TEST(PlayerEngineSlots, TheEngineGrowsToHoldTheLongestGroupForEveryWorker) {
    const playertest::TempClip video(L"groups", 60, 12);
    playertest::PlaybackHarness h;
    auto& w = h.OpenFile(video.path, [](auto& p) { p.threads = 3; });
    EXPECT_EQ(w.decoder->GetNumberOfSlots(), 6u);  // nothing fed yet
    w.Play();
    ASSERT_TRUE(kyvtest::PumpUntil([&] { return w.decoder->GetNumberOfSlots() >= 36; }));
    w.Pause();
    ASSERT_TRUE(h.RunUntil([&] { return !w.needs_idle_events(); }));
    EXPECT_EQ(w.decoder->GetNumberOfSlots(), 36u);  // 3 workers x groups of 12
    // A new zoom's engine gets them, as the maker writes them.
    const playertest::LockedTraceRecorder trace;
    w.SetCurrentZoomScale(1.0);
    EXPECT_EQ(trace.MostAfter(KYV::PictureMaker::kSlotsAskedTrace), 36u);
    EXPECT_TRUE(kyvtest::PumpUntil([&] { return w.decoder->GetNumberOfSlots() == 36u; }))
        << w.decoder->GetNumberOfSlots();
}

// A window closing or a seek stops the maker within its writing of a growth, which then does not
// join: the loader started again has the slots it decided on written again.
TEST(PlayerEngineSlots, ALoaderStartedAgainHasTheSlotsItDecidedOnWritten) {
    const playertest::TempClip video(L"groups", 60, 12);
    playertest::PlaybackHarness h;
    auto& w = h.OpenFile(video.path, [](auto& p) { p.threads = 3; });
    ASSERT_TRUE(h.RunUntil([&] { return !w.needs_idle_events(); }));
    ASSERT_EQ(w.decoder->GetNumberOfSlots(), 6u);
    // As a loader stands after deciding on slots for groups of 12 whose writing was cut short.
    w.enable_video_frames_loader_thread(false);
    w.slot_growth.DecideFor(12);
    const playertest::LockedTraceRecorder trace;
    w.enable_video_frames_loader_thread(true);
    ASSERT_TRUE(kyvtest::PumpUntil([&] { return trace.MostAfter(KYV::PictureMaker::kSlotsAskedTrace) > 0; }));
    EXPECT_EQ(trace.MostAfter(KYV::PictureMaker::kSlotsAskedTrace), 36u);
    EXPECT_TRUE(kyvtest::PumpUntil([&] { return w.decoder->GetNumberOfSlots() == 36u; }))
        << w.decoder->GetNumberOfSlots();
}

namespace {

// Dispatches messages for ms milliseconds: the time a fault would need to show.
void PumpFor(unsigned long ms) {
    kyvtest::PumpUntil([] { return false; }, ms);
}

constexpr unsigned long long kBudgetMiB = 2;
constexpr unsigned long long kBudget = kBudgetMiB * 1048576;

// A clip of 60 frames in groups of keyInterval, longer than the ring of a 2 MiB cache (31 frames
// of 64 KiB as the budget counts them), opened with 3 workers.
struct GroupsClip {
    explicit GroupsClip(unsigned int keyInterval, bool loop = true) {
        video = playertest::WriteClip(folder.path(), L"groups", 60, keyInterval);
        h.OpenFile(video.path, [loop](auto& p) {
            p.threads = 3;
            p.cache_size_mb = kBudgetMiB;
            p.loop = loop;
        });
        Init_decode_info_typeEX info;
        h.Window().decoder->BuildInitDecodeInfo(info, slotBytes);
        frameBytes = KYV::FrameBudgetBytes(h.Window().width(), h.Window().height());
    }
    playertest::TestVideoWindow& Window() { return h.Window(); }
    size_t Slots() { return Window().decoder->GetNumberOfSlots(); }
    // The ring's pictures, counted under the cache's mutex.
    int Pictures() {
        auto& w = Window();
        KYV::resource_lock lock(w.frame_cache.Mutex());
        int pictures = 0;
        for (int i = 0; i < w.frame_cache.Size(); ++i)
            if (w.frame_cache[i].frame.exists()) ++pictures;
        return pictures;
    }
    // The slots beyond the engine's own and the frames of the ring, as the budget counts them: the
    // ring's pictures hold the frames cached, the free slot at the head and the two frames behind
    // the tail, one of which the rule's free slot pays for, and one picture may be on its way
    // between the loader and the head.
    bool WithinBudget(size_t slots, int pictures) const {
        const unsigned long long lent = slots > 6 ? (slots - 6) * slotBytes : 0;
        const unsigned long long frames = pictures > 3 ? static_cast<unsigned long long>(pictures - 3) : 0;
        return lent + frames * frameBytes <= kBudget;
    }

    kyvtest::TempFolder folder;
    playertest::FractalVideo video;
    playertest::PlaybackHarness h;
    unsigned long long slotBytes = 0, frameBytes = 0;
};

}  // namespace

TEST(PlayerEngineSlots, TheSlotsGrowOnceTheCacheHasBeenFullWithinItsBudget) {
    GroupsClip clip(12);
    auto& w = clip.Window();
    const int room = w.MaxNumberOfVideoFramesCacheable();
    ASSERT_EQ(room, 31);
    ASSERT_EQ(clip.Slots(), 6u);
    // Paused, the full cache keeps its frames: the slots cannot have their memory.
    ASSERT_TRUE(kyvtest::PumpUntil([&] { return w.NumberOfVideoFramesCached() >= room; }));
    PumpFor(300);
    EXPECT_EQ(clip.Slots(), 6u);
    // Playing, the cache gives up frames to the slots until 3 workers have their group of 12,
    // which half the budget pays for; slots and frames together stay within it all along.
    const size_t grown = KYV::PlayerEngineSlots(3, 12, clip.slotBytes, kBudget / 2);
    ASSERT_EQ(grown, 36u);
    w.Play();
    clip.h.step = 1.0 / 25;
    bool within = true;
    ASSERT_TRUE(clip.h.RunUntil([&] {
        const int pictures = clip.Pictures();
        const size_t slots = clip.Slots();
        if (!clip.WithinBudget(slots, pictures)) within = false;
        return slots == grown;
    })) << clip.Slots() << " slots";
    EXPECT_TRUE(within);
    EXPECT_LT(w.MaxNumberOfVideoFramesCacheable(), room);
    // And on, the cache keeping what is left of its budget.
    ASSERT_TRUE(clip.h.RunUntil([&] {
        if (!clip.WithinBudget(clip.Slots(), clip.Pictures())) within = false;
        return clip.h.advanced.size() >= 150;
    }));
    EXPECT_TRUE(within);
    EXPECT_EQ(clip.Slots(), grown);
}

TEST(PlayerEngineSlots, AStreamOfOneGroupKeepsTheEnginesOwnSlots) {
    // One key frame: one worker decodes every frame, whatever the slots. The whole clip fits the
    // cache, which stays full once loaded.
    const playertest::TempClip video(L"one_group", 60, 60);
    playertest::PlaybackHarness h;
    auto& w = h.OpenFile(video.path, [](auto& p) {
        p.threads = 3;
        p.loop = false;
    });
    ASSERT_TRUE(kyvtest::PumpUntil([&] { return w.NumberOfVideoFramesCached() >= 60; }));
    PumpFor(500);
    EXPECT_EQ(w.decoder->GetNumberOfSlots(), 6u);
    w.Play();
    h.step = 1.0 / 25;
    ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }));
    EXPECT_EQ(w.decoder->GetNumberOfSlots(), 6u);
}

TEST(PlayerEngineSlots, PlayFromACacheEmptiedByAStepGrowsNothingAtOnce) {
    GroupsClip clip(12);
    auto& w = clip.Window();
    const int room = w.MaxNumberOfVideoFramesCacheable();
    ASSERT_TRUE(kyvtest::PumpUntil([&] { return w.NumberOfVideoFramesCached() >= room; }));
    // A step back from a frame that a seek decoded finds nothing behind the tail: it decodes on
    // the spot and leaves the cache empty and the loader stopped.
    w.SeekToVideoFrameHighLevel(40);
    long long result = 0;
    w.handle_keydown_event(VK_LEFT, result);
    ASSERT_EQ(w.CurrentLogicalVideoFrame(), 39);
    ASSERT_FALSE(w.loader_running());
    ASSERT_EQ(w.NumberOfVideoFramesCached(), 0);
    // Play's first turn finds nothing cached: the loader has not run dry under the clock, so the
    // slots wait for a full cache as always.
    w.Play();
    w.handle_idle_event();
    EXPECT_FALSE(w.slot_growth.GrowsAllAtOnce());
    clip.h.step = 1.0 / 25;
    bool grewEarly = false;
    ASSERT_TRUE(clip.h.RunUntil([&] {
        if (clip.Slots() != 6u && clip.h.counts[kRedraw] == 0) grewEarly = true;
        return clip.h.advanced.size() >= 20;
    }));
    EXPECT_FALSE(grewEarly);
}

TEST(PlayerEngineSlots, ACacheRunDryUnderTheClockGrowsTheSlotsOnceAtOnce) {
    GroupsClip clip(12);
    auto& w = clip.Window();
    // A full cache: the loader has fed a whole group of 12, ended by the next key frame.
    ASSERT_TRUE(kyvtest::PumpUntil(
        [&] { return w.NumberOfVideoFramesCached() >= w.MaxNumberOfVideoFramesCacheable(); }));
    w.Play();
    clip.h.step = 1.0 / 25;
    ASSERT_TRUE(clip.h.RunUntil([&] { return clip.h.advanced.size() >= 3; }));
    // The loader falls behind the clock, here for good: stopped, it leaves the clock to use up
    // the cache whatever the machine's load lets the loader do.
    w.enable_video_frames_loader_thread(false);
    clip.h.time_outruns_loader = true;
    clip.h.step = 0.5;
    ASSERT_TRUE(clip.h.RunUntil([&] { return w.IsRefillingVideoFrameCache(); }));
    ASSERT_EQ(w.NumberOfVideoFramesCached(), 0);
    EXPECT_TRUE(w.slot_growth.GrowsAllAtOnce());
    const size_t before = clip.Slots();
    ASSERT_LT(before, 36u);
    // The loader's first pass asks for all the slots before it publishes a frame; one at a time
    // they would have needed a full cache.
    const playertest::LockedTraceRecorder trace;
    w.enable_video_frames_loader_thread(true);
    ASSERT_TRUE(clip.h.RunUntil([&] { return !w.IsRefillingVideoFrameCache(); }));
    EXPECT_EQ(trace.MostAfter(KYV::PictureMaker::kSlotsAskedTrace), 36u) << "from " << before;
    EXPECT_TRUE(kyvtest::PumpUntil([&] { return clip.Slots() == 36u; })) << clip.Slots();
    // The request is answered: it does not stand for every later growth.
    EXPECT_FALSE(w.slot_growth.GrowsAllAtOnce());
    EXPECT_TRUE(clip.WithinBudget(clip.Slots(), clip.Pictures()));
}
