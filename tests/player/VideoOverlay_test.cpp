// Frames with their overlays: the statistics in the four corners over an unchanged picture, the
// refill animation, the control rectangles of hidden controls, one CSV row per drawn frame, and a
// screenshot of a playing window with all four corners.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "player/WindowStatistics.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "ui/support/kyv_message_pump.h"
#include "ui/support/kyv_window_capture.h"

using namespace KYV;
using namespace KYV::PlayerNotification;
using playertest::PlaybackHarness;

namespace {

constexpr int kWidth = 320, kHeight = 192;

// Pixels of the region that differ between the drawn client area and the reference frame.
int Differences(const std::vector<uint8_t>& drawn, const std::vector<uint8_t>& reference,
                const RECT& region) {
    int differ = 0;
    for (int y = region.top; y < region.bottom; ++y)
        for (int x = region.left; x < region.right; ++x) {
            const uint8_t* a = &drawn[(size_t(y) * kWidth + x) * 4];
            const uint8_t* b = &reference[(size_t(y) * kWidth + x) * 4];
            if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) ++differ;
        }
    return differ;
}

class VideoOverlay : public testing::Test {
protected:
    void Open(bool logStatistics) {
        video = playertest::WriteClip(folder.path(), L"overlay", 20, 5, kWidth, kHeight, 1);
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
        p.loop = false;
        p.log_statistics = logStatistics;
        h.Open(p);
        h.step = 1.0 / 25;
        // The controls stay hidden: no input for longer than they show after it.
        h.time.Advance(DovivozEravereWindow::kDurationControlsVisibleDuringIdle + 1.0);
        unsigned long long bytes = 0;
        reference = playertest::ReferenceFrames(*h.Window().decoder, playertest::Samples(video), bytes);
    }
    void ShowAllCorners() {
        auto& w = h.Window();
        w.IncludeStatistic(2, StatisticsDisplay::UpperLeft);   // Frame
        w.IncludeStatistic(3, StatisticsDisplay::UpperRight);  // Timecode
        w.IncludeStatistic(13, StatisticsDisplay::LowerLeft);  // Frame type
        w.IncludeStatistic(6, StatisticsDisplay::LowerRight);  // Frames cached
        w.ShowStatistics(true);
    }

    kyvtest::TempFolder folder;
    playertest::FractalVideo video;
    PlaybackHarness h;
    std::vector<std::vector<uint8_t>> reference;
};

}  // namespace

TEST_F(VideoOverlay, StatisticsCoverTheFourCornersAndLeaveThePictureElsewhere) {
    Open(false);
    ShowAllCorners();
    h.capture = true;
    h.Window().Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 4; }));
    const RECT corners[4] = {{10, 10, kWidth / 2, 40},
                             {kWidth / 2, 10, kWidth - 10, 40},
                             {10, kHeight - 40, kWidth / 2, kHeight - 10},
                             {kWidth / 2, kHeight - 40, kWidth - 10, kHeight - 10}};
    const RECT middle{10, 50, kWidth - 10, kHeight - 50};
    const RECT margin{0, 0, kWidth, 10};
    for (const playertest::DrawnFrame& d : h.drawn) {
        SCOPED_TRACE(d.frame_number);
        const auto& frame = reference[static_cast<size_t>(d.frame_number)];
        for (const RECT& corner : corners) EXPECT_GT(Differences(d.pixels, frame, corner), 20);
        EXPECT_EQ(Differences(d.pixels, frame, middle), 0);
        EXPECT_EQ(Differences(d.pixels, frame, margin), 0);
    }
    // Hidden controls can be hit nowhere.
    for (const RECT& r : h.Window().drawn_controls.rectangles) EXPECT_EQ(r.left, -1);
    EXPECT_EQ(double(*h.Window().statistics->Displayed().frame), h.Window().CurrentPhysicalVideoFrame());

    // A paused window repaints its frame with the overlays: the screenshot for people.
    h.Window().Pause();
    kyvtest::PumpMessages();
    kyvtest::CapturedImage image;
    kyvtest::CaptureClientArea(h.Window(), image);
    EXPECT_GT(image.count_not(RECT{10, 10, kWidth / 2, 40}, RGB(0, 0, 0)), 0);
    EXPECT_TRUE(kyvtest::SaveScreenshot(h.Window(), L"player_statistics_corners"));
}

TEST_F(VideoOverlay, TheRefillAnimationShowsWhileTheCacheRefills) {
    playertest::SharedHost().resize(kWidth, kHeight);  // the animation sits in the parent's middle
    Open(false);
    auto& w = h.Window();
    h.capture = true;
    w.Play();
    // Frames drawn on notification 4 while refilling carry the animation; the clock's do not.
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 3; }));
    const RECT centre{kWidth / 2 - 30, kHeight / 2 - 30, kWidth / 2 + 30, kHeight / 2 + 30};
    // The clock's frames, drawn after the refill, show the picture alone.
    const auto& last = h.drawn.back();
    EXPECT_EQ(Differences(last.pixels, reference[static_cast<size_t>(last.frame_number)], centre), 0);
    playertest::SharedHost().resize(640, 480);
    // Force a refill draw: the cache emptied under a playing window.
    w.enable_video_frames_loader_thread(false);
    w.refilling = true;
    ASSERT_GT(w.NumberOfVideoFramesCached(), 0);
    w.frame_cache.MoveHead(1 - w.NumberOfVideoFramesCached());  // one frame left: far from full
    h.drawn.clear();
    playertest::SharedHost().resize(kWidth, kHeight);
    h.Turn();
    while (h.drawn.empty()) h.Turn();
    playertest::SharedHost().resize(640, 480);
    const auto& d = h.drawn.front();
    EXPECT_GT(Differences(d.pixels, reference[static_cast<size_t>(d.frame_number)], centre), 50);
    const RECT away{0, 0, kWidth, 40};
    EXPECT_EQ(Differences(d.pixels, reference[static_cast<size_t>(d.frame_number)], away), 0);
}

TEST_F(VideoOverlay, AStepOfTheRefillAnimationRedrawsItsRectangleAlone) {
    playertest::SharedHost().resize(kWidth, kHeight);  // the animation sits in the parent's middle
    Open(false);
    auto& w = h.Window();
    h.capture = true;
    h.step = 0;
    // Paused, refilling from one cached frame with the loader stopped: the refill lasts, and the
    // picture on screen with the animation over it is drawn.
    ASSERT_TRUE(kyvtest::PumpUntil([&] { return w.NumberOfVideoFramesCached() >= 2; }));
    w.enable_video_frames_loader_thread(false);
    w.frame_cache.MoveHead(1 - w.NumberOfVideoFramesCached());
    w.refilling = true;
    w.handle_idle_event();
    kyvtest::PumpMessages();
    h.drawn.clear();
    // The animation's next step, over a screen marked where nothing is to be drawn again.
    ASSERT_EQ(h.screen.width(), kWidth);
    std::memset(h.screen.pixel_addr(), 0x5A, static_cast<size_t>(h.screen.rowbytes()) * kHeight);
    h.time.Advance(1.0 / WaitingGraphic::kStepsPerSecond);
    w.handle_idle_event();
    const RECT area = w.refill_graphic_area();
    playertest::SharedHost().resize(640, 480);
    ASSERT_EQ(h.drawn.size(), 1u);
    ASSERT_EQ(area.right - area.left, 42);
    ASSERT_TRUE(area.left >= 0 && area.top >= 0 && area.right <= kWidth && area.bottom <= kHeight);
    const auto& d = h.drawn.front();
    // Inside, the picture with the animation over it; outside, the marks stay.
    EXPECT_GT(Differences(d.pixels, reference[static_cast<size_t>(d.frame_number)], area), 50);
    int insideAsPicture = 0, outsideDrawn = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = &d.pixels[(size_t(y) * kWidth + x) * 4];
            const uint8_t* r = &reference[static_cast<size_t>(d.frame_number)][(size_t(y) * kWidth + x) * 4];
            const bool inside = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
            if (!inside && (p[0] != 0x5A || p[1] != 0x5A || p[2] != 0x5A)) ++outsideDrawn;
            if (inside && p[0] == r[0] && p[1] == r[1] && p[2] == r[2]) ++insideAsPicture;
        }
    EXPECT_EQ(outsideDrawn, 0);
    EXPECT_GT(insideAsPicture, 0);  // between the squares, the picture
}

TEST_F(VideoOverlay, TheStatisticsLogHasOneRowPerDrawnFrame) {
    Open(true);
    const std::wstring path = h.Window().StatisticsLogPath();
    ASSERT_FALSE(path.empty());
    EXPECT_NE(path.find(L"VELOMA\\logs\\stats\\stats_overlay.hwo_"), std::wstring::npos)
        << std::string(path.begin(), path.end());
    ShowAllCorners();
    h.Window().Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }));
    const size_t draws = h.drawn.size();
    h.Close();
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::string line;
    size_t lines = 0;
    while (std::getline(in, line)) ++lines;
    EXPECT_EQ(lines, draws + 1);  // the header, then one row per drawn frame
    DeleteFileW(path.c_str());
}
