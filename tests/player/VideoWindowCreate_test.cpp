// Opening a video window: the player frame rate and the title, the statistics set once, a one-frame
// file refused as a still image, the statistics log's place, and the first layout starting the loader,
// which loads once the first frame is on screen.
#include <gtest/gtest.h>

#include "player/WindowStatistics.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;
using playertest::PlaybackHarness;

// The harness reads these two by number, so that the shell's tests that share it are compiled
// without the statistic table.
static_assert(playertest::kFrameLagStatistic == DovivozEravereStatRecorder::kFrameLag);
static_assert(playertest::kFrameBlitTimeStatistic == DovivozEravereStatRecorder::kFrameBlitTime);

TEST(VideoWindowCreate, PlayerFrameRateAndTitle) {
    const playertest::TempClip video(L"rate", 6, 3);
    struct Case {
        double requested, rate;
        const wchar_t* title;
    };
    const Case cases[] = {{0.0, 25.0, L" (25.00 fps)"},
                          {29.97, 29.97, L" (29.97 fps)"},
                          {25.0000004, 25.0, L" (25.00 fps)"},
                          {24.0000001, 24.0, L" (24.00 fps)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        PlaybackHarness h;
        auto& w = h.OpenFile(video.path, [&](auto& p) { p.frame_rate = c.requested; });
        EXPECT_EQ(w.PlayerVideoFrameRate(), c.rate);
        const std::wstring title = w.title();
        ASSERT_GE(title.size(), wcslen(c.title));
        EXPECT_EQ(title.substr(title.size() - wcslen(c.title)), c.title);
        EXPECT_EQ(double(*w.statistics->Displayed().frame_rate), c.rate);
        EXPECT_NEAR(double(*w.statistics->Displayed().frame_budgeted_time), 1000.0 / c.rate, 1e-9);
        EXPECT_EQ(double(*w.statistics->Displayed().frames), 6.0);
        EXPECT_EQ(w.VideoFrameStatistics().size(), 6u);
        EXPECT_FALSE(w.CanSaveVideoFrame() && !w.IsPaused());
    }
}

TEST(VideoWindowCreate, AOneFrameFileIsAStillImage) {
    const playertest::TempClip video(L"still", 1, 1);
    playertest::StartGdiplus();
    playertest::TestVideoWindow w;
    EXPECT_THROW(w.Create(playertest::OpenParameters(video.path)), video_is_image);
}

TEST(VideoWindowCreate, TheFirstLayoutStartsTheLoaderOfAPausedWindow) {
    const playertest::TempClip video(L"first", 12, 4);
    PlaybackHarness h;
    auto& w = h.OpenFile(video.path);
    EXPECT_TRUE(w.IsPaused());
    EXPECT_TRUE(w.loader_running());
    EXPECT_EQ(w.current_frame.frame_number, 0);  // the clip's first frame is on show
    EXPECT_EQ(w.CurrentLogicalVideoFrame(), 0);  // ... and not yet drawn by the clock
    EXPECT_TRUE(w.needs_idle_events());          // the cache refills while paused
}

TEST(VideoWindowCreate, TheLoaderLoadsNothingBeforeTheFirstFrameIsDrawn) {
    // The first frame comes from the layout; the frames after it wait until it is on screen.
    const playertest::TempClip video(L"first_draw", 30, 5);
    PlaybackHarness h;
    h.make_window = playertest::WindowHeldUntilItsFirstDraw;
    auto& w = h.OpenFile(video.path);
    ASSERT_TRUE(w.loader_running());
    Sleep(300);  // no message is dispatched, so nothing is drawn
    EXPECT_EQ(w.NumberOfVideoFramesCached(), 1);
    EXPECT_TRUE(h.drawn.empty());
    // The paint draws the paused window's frame, and the loader fills the cache.
    ASSERT_TRUE(h.RunUntil([&] { return w.NumberOfVideoFramesCached() >= 10; }, 1LL << 40, 60000));
    ASSERT_FALSE(h.drawn.empty());
    EXPECT_EQ(h.drawn.front().frame_number, 0);
}

TEST(VideoWindowCreate, ALoaderWhoseFirstFrameNobodyDrawsStartsAllTheSame) {
    const playertest::TempClip video(L"undrawn", 30, 5);
    PlaybackHarness h;
    auto& w = h.OpenFile(video.path);
    // No message is dispatched: the loader waits its while and starts.
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (w.NumberOfVideoFramesCached() < 10 && GetTickCount64() < deadline) Sleep(5);
    EXPECT_GE(w.NumberOfVideoFramesCached(), 10);
    EXPECT_TRUE(h.drawn.empty());
}

TEST(VideoWindowCreate, TheStatisticsLogLiesInTheTemporaryFolder) {
    const playertest::TempClip video(L"log clip", 6, 3);
    PlaybackHarness h;
    h.OpenFile(video.path, [](auto& p) { p.log_statistics = true; });
    const std::wstring path = h.Window().StatisticsLogPath();
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring start = std::wstring(temp) + L"VELOMA\\logs\\stats\\stats_log clip.hwo_";
    ASSERT_GE(path.size(), start.size());
    EXPECT_EQ(path.substr(0, start.size()), start);
    // "_YYYYMMDD_HHMMSS.csv" after the name.
    const std::wstring stamp = path.substr(start.size());
    ASSERT_EQ(stamp.size(), 19u);
    EXPECT_EQ(stamp[8], L'_');
    EXPECT_EQ(stamp.substr(15), L".csv");
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    h.Close();
    DeleteFileW(path.c_str());
}
