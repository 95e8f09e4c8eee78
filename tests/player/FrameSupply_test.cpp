// The loader's measure of how fast it supplies frames, which the start of playback waits on: the
// copy into the prepared frame is part of a frame's way, and a new layout (a zoom) is measured
// afresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "ui/support/kyv_message_pump.h"

namespace {

// A window whose copy into the prepared frame takes at least copy_ms milliseconds, and at least
// first_writing_ms for a frame whose decode wrote a picture buffer of its decoder for the first time.
class SlowCopyWindow : public playertest::TestVideoWindow {
public:
    void copy(KYV::IMediaSample& decoded, KYV::PreparedVideoSample& target) override {
        int ms = copy_ms.load();
        if (decoded.IsAttributeAvailable(KYV::kSampleDecodeWroteFresh) &&
            static_cast<bool>(decoded.GetAttributeValue(KYV::kSampleDecodeWroteFresh))) {
            ++first_writings;
            ms = std::max(ms, first_writing_ms.load());
        }
        if (ms > 0) Sleep(static_cast<DWORD>(ms));
        VovudivOvavaWindow::copy(decoded, target);
    }
    std::atomic<int> copy_ms{0};
    std::atomic<int> first_writing_ms{0};
    std::atomic<int> first_writings{0};
};

constexpr int kCopyMs = 40;
// No frame whose copy takes kCopyMs can come faster than this.
constexpr double kMostFramesPerSecond = 1000.0 / kCopyMs;

class FrameSupply : public testing::Test {
protected:
    SlowCopyWindow& Open(int copyMs, int firstWritingMs = 0) {
        video = playertest::WriteClip(folder.path(), L"supply", 40, 8);
        h.make_window = [copyMs, firstWritingMs] {
            auto w = std::make_unique<SlowCopyWindow>();
            w->copy_ms = copyMs;
            w->first_writing_ms = firstWritingMs;
            return w;
        };
        KYV::DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
        p.loop = true;
        h.Open(p);
        return static_cast<SlowCopyWindow&>(h.Window());
    }
    // Waits until the loader has published n frames since the cache was last emptied: the rate
    // is noted right after a frame is published, so n - 1 of them are in it.
    void WaitForPublished(SlowCopyWindow& w, int n) {
        ASSERT_TRUE(kyvtest::PumpUntil([&] { return w.NumberOfVideoFramesCached() >= n; }, 60000))
            << w.NumberOfVideoFramesCached() << " cached";
    }

    kyvtest::TempFolder folder;
    playertest::FractalVideo video;
    playertest::PlaybackHarness h;
};

}  // namespace

TEST_F(FrameSupply, TheCopyIsPartOfAFramesWay) {
    SlowCopyWindow& w = Open(kCopyMs);
    // Paused, the loader fills the cache; the layout put the first frame in it.
    WaitForPublished(w, 4);
    const double rate = w.measured_frame_supply_rate();
    EXPECT_GT(rate, 0.0);
    EXPECT_LE(rate, kMostFramesPerSecond);
}

TEST_F(FrameSupply, AZoomMeasuresTheNewFramesAfresh) {
    SlowCopyWindow& w = Open(0);
    ASSERT_TRUE(w.CanZoom());
    WaitForPublished(w, 8);
    ASSERT_GT(w.measured_frame_supply_rate(), 0.0);
    // The copy at the new zoom is slow: whatever the rate of the old frames, the new one is
    // measured on the new frames alone.
    w.copy_ms = kCopyMs;
    w.SetCurrentZoomScale(1.0);
    ASSERT_EQ(w.CurrentZoomScale(), 1.0);
    WaitForPublished(w, 3);
    const double rate = w.measured_frame_supply_rate();
    EXPECT_GT(rate, 0.0);
    EXPECT_LE(rate, kMostFramesPerSecond);
}

TEST_F(FrameSupply, AFrameThatWaitedForItsDecodersFirstWritingIsNotMeasured) {
    // Each decoder writes its two picture buffers for the first time once, and a new buffer costs
    // far more than the writing on some machines: the frames that waited for it tell nothing of
    // the frames to come, and measured, they would hold the clock's start back for frames it does
    // not need.
    SlowCopyWindow& w = Open(0, 400);
    WaitForPublished(w, 8);
    EXPECT_GE(w.first_writings.load(), 1) << "no decode said it wrote its decoder's buffer first";
    EXPECT_GT(w.measured_frame_supply_rate(), kMostFramesPerSecond);
}
