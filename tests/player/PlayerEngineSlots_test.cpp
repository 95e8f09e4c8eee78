// The output slots of the player's decoding engine, and their growth to the groups of pictures fed.
#include <gtest/gtest.h>

#include "player/PlayerEngineSlots.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "ui/support/kyv_message_pump.h"

TEST(PlayerEngineSlots, WorkersTimesTheLongestGroupWithinTheBudget) {
    constexpr unsigned long long MiB = 1048576;
    constexpr unsigned long long frame = 8355840;  // 1920 x 1088 x 4
    struct Case {
        int workers, group;
        unsigned long long frameBytes, budget;
        unsigned short slots;
    };
    const Case cases[] = {
        {4, 8, frame, 768 * MiB, 32},   // 4 x 8
        {4, 1, frame, 768 * MiB, 8},    // key frames only: twice the workers
        {4, 2, frame, 768 * MiB, 8},
        {1, 8, frame, 768 * MiB, 8},
        {4, 60, frame, 768 * MiB, 96},  // 768 MiB holds 96 frames of 8,355,840 bytes
        {4, 60, frame, 40 * MiB, 8},    // a budget below twice the workers: twice the workers
        {8, 100000, 1, ~0ULL, 65535},   // the engine's 16-bit count
        {4, 8, 0, 0, 32},               // frame size unknown: no bound
        {0, 8, frame, 768 * MiB, 8},    // at least one worker
    };
    for (const Case& c : cases)
        EXPECT_EQ(KYV::PlayerEngineSlots(c.workers, c.group, c.frameBytes, c.budget), c.slots)
            << c.workers << " workers, group " << c.group << ", budget " << c.budget;
}

TEST(PlayerEngineSlots, TheEngineGrowsToHoldTheLongestGroupForEveryWorker) {
    kyvtest::TempFolder folder;
    const playertest::FractalVideo video = playertest::WriteClip(folder.path(), L"groups", 60, 12);
    playertest::PlaybackHarness h;
    KYV::DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
    p.threads = 3;
    h.Open(p);
    auto& w = h.Window();
    EXPECT_EQ(w.decoder->GetNumberOfSlots(), 6u);  // nothing fed yet
    w.Play();
    ASSERT_TRUE(kyvtest::PumpUntil([&] { return w.decoder->GetNumberOfSlots() >= 36; }));
    w.Pause();
    ASSERT_TRUE(h.RunUntil([&] { return !w.needs_idle_events(); }));
    EXPECT_EQ(w.decoder->GetNumberOfSlots(), 36u);  // 3 workers x groups of 12
    // A new zoom's engine starts with them.
    w.SetCurrentZoomScale(1.0);
    EXPECT_EQ(w.decoder->GetNumberOfSlots(), 36u);
}

TEST(PlayerEngineSlots, TheSlotsGrowOnceTheCacheHasBeenFull) {
    // A clip longer than the cache (1 MiB: 15 frames of at least 64 KiB as the budget counts
    // them, one slot kept free): the first fill runs with twice the workers' slots, and the slots grow to the groups
    // fed once the cache is full.
    kyvtest::TempFolder folder;
    const playertest::FractalVideo video = playertest::WriteClip(folder.path(), L"groups", 60, 12);
    playertest::PlaybackHarness h;
    KYV::DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
    p.threads = 3;
    p.cache_size_mb = 1;
    h.Open(p);
    auto& w = h.Window();
    const int room = w.MaxNumberOfVideoFramesCacheable();
    ASSERT_EQ(room, 15);
    // 3 workers x groups of 12, as far as the cache's budget holds decoded frames.
    Init_decode_info_typeEX info;
    unsigned long long frameBytes = 0;
    w.decoder->BuildInitDecodeInfo(info, frameBytes);
    const size_t grown = KYV::PlayerEngineSlots(3, 12, frameBytes, 1048576);
    ASSERT_GT(grown, 6u);
    bool grewEarly = false;
    // The slots are read before the frames cached: paused, the count only grows, so slots that
    // grew were read after the cache was full.
    ASSERT_TRUE(h.RunUntil([&] {
        const size_t slots = w.decoder->GetNumberOfSlots();
        const int cached = w.NumberOfVideoFramesCached();
        if (slots != 6u && cached < room) grewEarly = true;
        return slots == grown;
    }));
    EXPECT_FALSE(grewEarly);
    EXPECT_EQ(w.NumberOfVideoFramesCached(), room);
}
