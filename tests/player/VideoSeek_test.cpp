// Seeking and single steps: a short forward jump inside the cache, slow seeks while playing and
// while paused, steps at the clip's edges and a step back served from a retired slot. After each,
// the frame shown equals the reference decode of that frame.
#include <gtest/gtest.h>

#include <atomic>

#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "ui/support/kyv_message_pump.h"

using namespace KYV;
using namespace KYV::PlayerNotification;
using playertest::PlaybackHarness;

namespace {

// A window whose copies into the cache, once held back, let one frame through at once and take up
// to a second each after it, until the loader is told to stop: a test can stop the loader while a
// refill has delivered its first frame only, however busy the machine (else the loader may have
// met the clip's end or filled the cache, and so ended the refill, before the test looks).
class HeldBackCopyWindow : public playertest::TestVideoWindow {
public:
    void copy(KYV::IMediaSample& decoded, KYV::PreparedVideoSample& target) override {
        if (held_back.load() && copies.fetch_add(1) > 0)
            for (int ms = 0; ms < 1000 && held_back.load() && loader_running(); ++ms) Sleep(1);
        VovudivOvavaWindow::copy(decoded, target);
    }
    void HoldBack(bool hold) {
        copies = 0;
        held_back = hold;
    }

private:
    std::atomic<bool> held_back{false};
    std::atomic<int> copies{0};
};

class VideoSeek : public testing::Test {
protected:
    void SetUp() override {
        video = playertest::WriteClip(folder.path(), L"seek", kFrames, 4);
        OpenClip();
        std::vector<std::vector<uint8_t>> samples;
        for (const auto& f : video.frames) samples.push_back(f.sample);
        unsigned long long bytes = 0;
        reference = playertest::ReferenceFrames(*h.Window().decoder, samples, bytes);
    }
    // Opens the clip afresh, paused on its first frame.
    void OpenClip() {
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
        p.loop = false;
        p.cache_size_mb = 1;  // 16 frames of 64 KiB: 15 cached, half the clip
        h.Open(p);
        h.step = 1.0 / 25;
    }
    playertest::TestVideoWindow& W() { return h.Window(); }
    // Plays until n frames have been drawn by the clock.
    void PlayFrames(size_t n) {
        W().Play();
        ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= n; }));
    }
    // The arrow keys' preparation: paused, loader stopped, no refill.
    void PrepareStep() {
        if (!W().IsPaused()) W().Pause();
        W().enable_video_frames_loader_thread(false);
        W().refilling = false;
        kyvtest::PumpMessages();  // the shell's redraw after the pause
    }
    ::testing::AssertionResult Shows(const dibsection& picture, int zeroBased) {
        GdiFlush();
        const int width =
            static_cast<int>(W().content.video.stream->GetPixelWidth() * W().CurrentZoomScale());
        if (zeroBased < 0 || zeroBased >= kFrames)
            return ::testing::AssertionFailure() << "frame " << zeroBased;
        if (playertest::SamePixels(picture.pixel_addr(), picture.rowbytes(), picture.width(),
                                   picture.height(), reference[static_cast<size_t>(zeroBased)], width))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "picture differs from frame " << zeroBased;
    }
    // The frame a draw outside the clock's gets (a repaint's, the magnifier's), checked against
    // its reference decode: its zero-based number.
    int DrawPending() {
        dibsection* picture = nullptr;
        const PreparedVideoSample* sample = W().GetCurrentPendingFrame(&picture);
        if (sample == nullptr) return -2;
        EXPECT_TRUE(Shows(*picture, sample->frame_number));
        return sample->frame_number;
    }

    static constexpr int kFrames = 30;
    kyvtest::TempFolder folder;
    playertest::FractalVideo video;
    PlaybackHarness h;
    std::vector<std::vector<uint8_t>> reference;
};

}  // namespace

TEST_F(VideoSeek, HighLevelPositionsBecomeFrames) {
    PrepareStep();
    struct Case {
        double position;
        int frame;
    };
    const Case cases[] = {{0.0, 1}, {1.0, kFrames}, {0.5, 16}, {0.25, 8}};  // 1 + 29 x 0.5 = 15.5 -> 16
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        W().SeekHighLevel(c.position);
        EXPECT_EQ(W().current_frame.frame_number, c.frame - 1);
        EXPECT_EQ(W().CurrentLogicalVideoFrame(), c.frame);
        EXPECT_TRUE(Shows(W().current_frame.frame, c.frame - 1));
        W().enable_video_frames_loader_thread(false);
    }
}

TEST_F(VideoSeek, AShortForwardJumpOnlyMovesTheTail) {
    PlayFrames(2);
    ASSERT_TRUE(kyvtest::PumpUntil([&] { return W().NumberOfVideoFramesCached() > 5; }));
    const int physical = W().CurrentPhysicalVideoFrame();
    const int tail = W().frame_cache.Tail();
    const int oldest = W().frame_cache.OldestFrame().frame_number;
    const int target = physical + 3;
    W().SeekToVideoFrameHighLevel(target);
    // Playing, the tail held the next frame to show; now it holds the target, which comes next.
    EXPECT_EQ(W().frame_cache.Tail(), (tail + (target - 1 - oldest)) % W().frame_cache.Size());
    EXPECT_TRUE(W().loader_running());
    EXPECT_EQ(W().CurrentLogicalVideoFrame(), target - 1);
    // The target waits for the clock: until then a draw shows the frame on screen.
    EXPECT_EQ(DrawPending(), physical - 1);
    h.advanced.clear();
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 2; }));
    EXPECT_EQ(h.advanced, std::vector<int>({target - 1, target}));
}

TEST_F(VideoSeek, ASlowSeekWhilePlayingRefillsFromTheTarget) {
    PlayFrames(2);
    W().SeekToVideoFrameHighLevel(25);
    EXPECT_TRUE(W().IsRefillingVideoFrameCache());
    EXPECT_FALSE(W().IsPaused());
    h.advanced.clear();
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 3; }));
    EXPECT_EQ(h.advanced, std::vector<int>({24, 25, 26}));
    ASSERT_FALSE(h.drawn.empty());
    // Between the clock's draws a draw shows the frame on screen, not the next one.
    EXPECT_EQ(DrawPending(), 26);
}

TEST_F(VideoSeek, ASlowSeekWhilePausedShowsTheTarget) {
    PlayFrames(3);
    W().Pause();
    for (int target : {25, 5, 1, 7, 12, kFrames}) {
        SCOPED_TRACE(target);
        W().SeekToVideoFrameHighLevel(target);
        EXPECT_TRUE(W().IsPaused());
        EXPECT_EQ(W().current_frame.frame_number, target - 1);
        EXPECT_EQ(DrawPending(), target - 1);  // paused: the window's own frame, not a cached one
    }
    // A seek to the frame shown does nothing.
    h.notifications.clear();
    W().SeekToVideoFrameHighLevel(kFrames);
    EXPECT_TRUE(h.notifications.empty());
}

TEST_F(VideoSeek, APausedSeekKeepsItsTargetWhileTheCacheRefills) {
    h.make_window = [] { return std::make_unique<HeldBackCopyWindow>(); };
    OpenClip();
    HeldBackCopyWindow& w = static_cast<HeldBackCopyWindow&>(W());
    PlayFrames(3);
    W().Pause();
    for (int target : {20, 5, 12}) {
        SCOPED_TRACE(target);
        w.HoldBack(true);
        W().SeekToVideoFrameHighLevel(target);
        ASSERT_TRUE(W().IsRefillingVideoFrameCache());
        // The loader has delivered some of the refill: the frames after the target.
        ASSERT_TRUE(kyvtest::PumpUntil([&] { return W().NumberOfVideoFramesCached() > 0; }));
        W().enable_video_frames_loader_thread(false);
        w.HoldBack(false);
        W().frame_cache.MoveHead(1 - W().NumberOfVideoFramesCached());
        ASSERT_EQ(W().frame_cache.OldestFrame().frame_number, target);
        h.drawn.clear();
        for (int turn = 0; turn < 10; ++turn) h.Turn();
        EXPECT_TRUE(W().IsRefillingVideoFrameCache());
        ASSERT_FALSE(h.drawn.empty());
        for (const playertest::DrawnFrame& d : h.drawn) EXPECT_EQ(d.frame_number, target - 1);
        EXPECT_EQ(W().CurrentPhysicalVideoFrame(), target);
        EXPECT_EQ(DrawPending(), target - 1);
        // A step from there shows the frame after the target.
        long long result = 0;
        W().handle_keydown_event(VK_RIGHT, result);
        EXPECT_EQ(W().CurrentPhysicalVideoFrame(), target + 1);
        EXPECT_TRUE(Shows(W().current_frame.frame, target));
        EXPECT_EQ(DrawPending(), target);
    }
}

TEST_F(VideoSeek, APauseWhilePlayingKeepsTheFrameOnScreenAndTheArrowsStepFromIt) {
    struct Case {
        double rate;  // 0: the clip's own
        bool forward;
    };
    const Case cases[] = {{0.0, true}, {0.0, false}, {50.0, true}, {50.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.rate > 0 ? "double rate, " : "native rate, ")
                                        << (c.forward ? "right" : "left"));
        OpenClip();
        if (c.rate > 0) W().SetPlayerVideoFrameRate(c.rate);
        h.step = 1.0 / W().PlayerVideoFrameRate();
        PlayFrames(6);
        const int shown = h.drawn.back().frame_number;
        W().Pause();
        // The paused refill's turns and the pause's redraw show the frame that was on screen.
        h.drawn.clear();
        ASSERT_TRUE(h.RunUntil([&] { return !W().needs_idle_events(); }));
        kyvtest::PumpMessages();
        ASSERT_FALSE(h.drawn.empty());
        for (const playertest::DrawnFrame& d : h.drawn) EXPECT_EQ(d.frame_number, shown);
        EXPECT_EQ(W().CurrentPhysicalVideoFrame(), shown + 1);
        EXPECT_TRUE(Shows(W().current_frame.frame, shown));
        long long result = 0;
        W().handle_keydown_event(c.forward ? VK_RIGHT : VK_LEFT, result);
        const int expected = shown + (c.forward ? 1 : -1);
        h.drawn.clear();
        ASSERT_TRUE(h.RunUntil([&] { return !W().needs_idle_events(); }));
        kyvtest::PumpMessages();
        EXPECT_EQ(W().CurrentPhysicalVideoFrame(), expected + 1);
        EXPECT_TRUE(Shows(W().current_frame.frame, expected));
        ASSERT_FALSE(h.drawn.empty());
        EXPECT_EQ(h.drawn.back().frame_number, expected);
        dibsection onScreen;
        ASSERT_TRUE(W().GetLastDrawnFrame(onScreen));
        EXPECT_TRUE(Shows(onScreen, expected));
    }
}

TEST_F(VideoSeek, APauseWithAnEmptyCacheKeepsTheFrameOnScreen) {
    PlayFrames(3);
    // The loader falls behind: the clock uses up the cache and waits for a refill.
    h.time_outruns_loader = true;
    W().enable_video_frames_loader_thread(false);
    ASSERT_TRUE(h.RunUntil([&] { return W().IsRefillingVideoFrameCache(); }));
    ASSERT_EQ(W().NumberOfVideoFramesCached(), 0);
    ASSERT_FALSE(h.drawn.empty());
    const int shown = h.drawn.back().frame_number;
    ASSERT_GE(shown, 2);
    W().Pause();
    EXPECT_EQ(W().current_frame.frame_number, shown);
    EXPECT_EQ(DrawPending(), shown);
    // The refill that follows is played later: paused, the picture stays.
    W().enable_video_frames_loader_thread(true);
    h.drawn.clear();
    ASSERT_TRUE(h.RunUntil([&] { return !W().IsRefillingVideoFrameCache(); }));
    for (const playertest::DrawnFrame& d : h.drawn) EXPECT_EQ(d.frame_number, shown);
    EXPECT_EQ(W().CurrentPhysicalVideoFrame(), shown + 1);
    h.advanced.clear();
    PlayFrames(2);
    EXPECT_EQ(h.advanced, std::vector<int>({shown + 1, shown + 2}));
}

TEST_F(VideoSeek, TheLastDrawnFrameIsTheOneOnScreen) {
    PlayFrames(3);
    dibsection shown;
    ASSERT_TRUE(W().GetLastDrawnFrame(shown));
    EXPECT_TRUE(Shows(shown, h.drawn.back().frame_number));
    // At the end of the clip the last frame stays on screen, also through a repaint.
    ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }));
    ASSERT_EQ(h.drawn.back().frame_number, kFrames - 1);
    ASSERT_TRUE(W().GetLastDrawnFrame(shown));
    EXPECT_TRUE(Shows(shown, kFrames - 1));
    h.drawn.clear();
    InvalidateRect(W(), nullptr, FALSE);
    kyvtest::PumpMessages();
    ASSERT_FALSE(h.drawn.empty());
    for (const playertest::DrawnFrame& d : h.drawn) EXPECT_EQ(d.frame_number, kFrames - 1);
    EXPECT_EQ(W().CurrentPhysicalVideoFrame(), kFrames);
    EXPECT_EQ(h.counts[kNoFramesLeft], 1);
}

TEST_F(VideoSeek, AResizeWhilePlayingAtAnotherRateKeepsTheFrame) {
    W().SetPlayerVideoFrameRate(50.0);  // twice the native rate
    h.step = 1.0 / 50;
    PlayFrames(12);
    const int shown = h.drawn.back().frame_number;
    MoveWindow(W(), 0, 0, W().width() + 16, W().height() + 16, TRUE);
    h.advanced.clear();
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 2; }));
    EXPECT_GE(h.advanced.front(), shown);
    EXPECT_LE(h.advanced.front(), shown + 2);
    EXPECT_EQ(h.advanced[1], h.advanced[0] + 1);
}

TEST_F(VideoSeek, AResizeWhilePlayingKeepsTheFrameOnScreenAndGoesOnWithTheNext) {
    struct Case {
        double rate;
        size_t played;  // frames the clock drew before the resize
    };
    // Frames on a key frame (every fourth from frame 0), just after one and in the middle of a
    // group, at the native rate and at twice it.
    const Case cases[] = {{25, 5}, {25, 6}, {25, 11}, {50, 5}, {50, 7}, {50, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " fps, resized after " << c.played << " frames");
        OpenClip();
        W().SetPlayerVideoFrameRate(c.rate);
        h.step = 0.25 / c.rate;
        PlayFrames(c.played);
        const int shown = h.drawn.back().frame_number;
        const size_t before = h.drawn.size();
        MoveWindow(W(), 0, 0, W().width() + 16, W().height() + 16, TRUE);
        ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }));
        // The first picture after the resize is the frame that was on screen; from there on each
        // frame comes once, in order, to the clip's end.
        ASSERT_GT(h.drawn.size(), before);
        EXPECT_EQ(h.drawn[before].frame_number, shown);
        std::vector<int> pictures;
        for (const playertest::DrawnFrame& d : h.drawn)
            if (pictures.empty() || pictures.back() != d.frame_number) pictures.push_back(d.frame_number);
        std::vector<int> every(kFrames);
        for (int i = 0; i < kFrames; ++i) every[static_cast<size_t>(i)] = i;
        EXPECT_EQ(pictures, every);
        EXPECT_EQ(h.counts[kNoFramesLeft], 1);
    }
}

TEST_F(VideoSeek, StepsAtTheEdgesAndInBetween) {
    PrepareStep();
    struct Step {
        bool forward;
        int from, to;  // one-based frames shown before and after
    };
    const Step steps[] = {{false, 1, 1}, {true, 1, 2}, {false, 2, 1}, {true, 1, 2}, {true, 2, 3},
                          {true, 3, 4},  {true, 4, 5}, {false, 5, 4}, {false, 4, 3}};
    W().seek_to_video_frame(1, true);
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << (s.forward ? "forward from " : "back from ") << s.from);
        ASSERT_EQ(W().CurrentPhysicalVideoFrame(), s.from);
        W().single_step_video_frame(s.forward, true, true);
        EXPECT_EQ(W().CurrentPhysicalVideoFrame(), s.to);
        EXPECT_EQ(W().current_frame.frame_number, s.to - 1);
        EXPECT_TRUE(Shows(W().current_frame.frame, s.to - 1));
    }
    W().seek_to_video_frame(kFrames, true);
    W().single_step_video_frame(true, true, true);
    EXPECT_EQ(W().CurrentPhysicalVideoFrame(), kFrames);
    // A frame number beyond the clip wraps.
    W().seek_to_video_frame(kFrames + 3, true);
    EXPECT_EQ(W().CurrentPhysicalVideoFrame(), 3);
    EXPECT_TRUE(Shows(W().current_frame.frame, 2));
}

TEST_F(VideoSeek, AForwardStepAfterTheLoaderDecodedAheadKeepsThePictureChain) {
    PlayFrames(3);
    ASSERT_TRUE(kyvtest::PumpUntil(
        [&] { return W().passes.ReachedEnd() || W().NumberOfVideoFramesCached() > 8; }));
    PrepareStep();
    // The ring is emptied under the loader's feet: the next frame must be decoded from before it.
    W().frame_cache.Clear();
    const int from = W().CurrentPhysicalVideoFrame();
    for (int i = 1; i <= 4; ++i) {
        W().single_step_video_frame(true, true, true);
        EXPECT_EQ(W().CurrentPhysicalVideoFrame(), from + i);
        EXPECT_TRUE(Shows(W().current_frame.frame, from + i - 1));
    }
}

TEST_F(VideoSeek, AStepBackIsServedFromARetiredSlot) {
    // The last frames are played with the loader stopped: a full ring would have given the slot
    // of the frame before the one shown to the newest frame.
    PlayFrames(3);
    ASSERT_TRUE(kyvtest::PumpUntil([&] { return W().NumberOfVideoFramesCached() >= 6; }));
    W().enable_video_frames_loader_thread(false);
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 6; }));
    PrepareStep();
    // Two frames left in the ring: the slots behind the tail are retired ones.
    W().frame_cache.MoveHead(2 - W().NumberOfVideoFramesCached());
    const int shown = W().CurrentPhysicalVideoFrame();
    // The pause kept the frame shown: the tail holds the next one, the slot behind it the one shown.
    ASSERT_EQ(W().frame_cache.OldestFrame().frame_number, shown);
    const int tail = W().frame_cache.Tail();
    W().decoder->Flush();
    // The frame the loader read to feed next stays the loader's: the step reads nothing.
    const IMediaSample* readAhead = W().fetched_sample.get();
    W().single_step_video_frame(false, true, true);
    EXPECT_EQ(W().frame_cache.Tail(), (tail + W().frame_cache.Size() - 1) % W().frame_cache.Size());
    EXPECT_EQ(W().CurrentPhysicalVideoFrame(), shown - 1);
    EXPECT_EQ(W().fetched_sample.get(), readAhead);
    EXPECT_TRUE(Shows(W().current_frame.frame, shown - 2));
    // Back again with the previous slot's frame gone: decoded from two frames before the target.
    int before = W().frame_cache.Tail();
    before = (before + W().frame_cache.Size() - 1) % W().frame_cache.Size();
    W().frame_cache[before].frame_number = -1;
    W().single_step_video_frame(false, true, true);
    EXPECT_EQ(W().CurrentPhysicalVideoFrame(), shown - 2);
    EXPECT_TRUE(Shows(W().current_frame.frame, shown - 3));
    EXPECT_EQ(W().NumberOfVideoFramesCached(), 0);
}
