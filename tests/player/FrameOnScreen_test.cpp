// Only the draw changes which frame is on screen. A read of the frame to draw outside the clock's
// draw (the magnifier's), a redraw while a jump waits for the clock (the refill of a seek, a
// repaint) and the redraws of a slow clip's controls all show the frame on screen, never the
// cache's next frame; the clock then draws each frame once, and a pause and a step go on from the
// frame the user saw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/reference_pictures.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "tests/common/support/kyv_resident_pages.h"
#include "ui/support/kyv_key_state_override.h"
#include "ui/support/kyv_message_pump.h"

using namespace KYV;
using namespace KYV::PlayerNotification;
using playertest::PlaybackHarness;

namespace {

constexpr int kFrames = 40;

// The virtual time of each frame the clock draws (notification 5).
class ClockTimes : public KYV::Listener {
public:
    explicit ClockTimes(const playertest::VirtualTime& time) : time(time) {}
    void OnNotify(KYV::Broadcaster&, int code, void*) override {
        if (code == kFrameAdvanced) seconds.push_back(time.seconds);
    }
    const playertest::VirtualTime& time;
    std::vector<double> seconds;
};

class FrameOnScreen : public testing::Test {
protected:
    void SetUp() override { video = playertest::WriteClip(folder.path(), L"screen", kFrames, 4); }
    void Open(double rate = 0.0) {
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
        p.loop = false;
        p.cache_size_mb = 1;  // 16 frames of 64 KiB: 15 cached
        h.Open(p);
        if (rate > 0.0) W().SetPlayerVideoFrameRate(rate);
        h.step = 0.25 / W().PlayerVideoFrameRate();
        if (reference.empty()) {
            unsigned long long bytes = 0;
            reference = playertest::ReferenceFrames(*W().decoder, playertest::Samples(video), bytes);
        }
    }
    playertest::TestVideoWindow& W() { return h.Window(); }
    ::testing::AssertionResult Shows(const dibsection& picture, int zeroBased) {
        return playertest::ShowsReference(W(), picture, reference, zeroBased);
    }
    // Plays until the clock has drawn n more frames.
    void PlayFrames(size_t n) {
        if (W().IsPaused()) W().Play();
        const size_t before = h.advanced.size();
        ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= before + n; }));
    }
    int OnScreen() const { return h.drawn.back().frame_number; }
    // The pictures drawn from the index on, a redraw of the same frame counted once.
    std::vector<int> PicturesFrom(size_t first) const {
        std::vector<int> pictures;
        for (size_t i = first; i < h.drawn.size(); ++i)
            if (pictures.empty() || pictures.back() != h.drawn[i].frame_number)
                pictures.push_back(h.drawn[i].frame_number);
        return pictures;
    }
    // The clock's draws since the index of h.lags that found more than one frame due: on virtual
    // time that never outruns the loader, each frame is drawn as soon as it is due.
    int LateFrames(size_t from) const {
        int late = 0;
        for (size_t i = from; i < h.lags.size(); ++i)
            if (h.lags[i] != 1) ++late;
        return late;
    }
    // The pictures after the leading ones of frame.
    static std::vector<int> AfterLeading(const std::vector<int>& pictures, int frame) {
        size_t i = 0;
        while (i < pictures.size() && pictures[i] == frame) ++i;
        return std::vector<int>(pictures.begin() + static_cast<long long>(i), pictures.end());
    }
    static std::vector<int> Run(int from, int to) {
        std::vector<int> run;
        for (int f = from; f <= to; ++f) run.push_back(f);
        return run;
    }
    // A press of the arrow, let go before the window reads it.
    void Press(int key) {
        kyvtest::KeyStateOverride keys;
        SendMessageW(W(), WM_KEYDOWN, static_cast<WPARAM>(key), MAKELPARAM(1, 0));
    }

    kyvtest::TempFolder folder;
    playertest::FractalVideo video;
    PlaybackHarness h;
    std::vector<std::vector<uint8_t>> reference;
};

}  // namespace

TEST_F(FrameOnScreen, AReadOutsideTheDrawGetsTheFrameOnScreenAndMovesNothing) {
    struct Case {
        const char* name;
        bool refill;  // the cache ran dry and refills
        int jump;     // frames of a jump inside the cache while playing (0: none)
    };
    const Case cases[] = {{"playing", false, 0}, {"refilling", true, 0}, {"after a jump", false, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        PlayFrames(3);
        ASSERT_TRUE(kyvtest::PumpUntil([&] { return W().NumberOfVideoFramesCached() > 8; }));
        if (c.refill) {
            W().enable_video_frames_loader_thread(false);
            h.time_outruns_loader = true;
            ASSERT_TRUE(h.RunUntil([&] { return W().IsRefillingVideoFrameCache(); }));
            h.time_outruns_loader = false;
            W().enable_video_frames_loader_thread(true);
            ASSERT_TRUE(kyvtest::PumpUntil([&] { return W().NumberOfVideoFramesCached() > 0; }));
        }
        const int shown = OnScreen();
        if (c.jump > 0) W().SeekToVideoFrameHighLevel(shown + 1 + c.jump);
        // The magnifier's reads: on a Shift+click, when it is shown, when its settings change.
        for (int read = 0; read < 3; ++read) {
            dibsection* picture = nullptr;
            const PreparedVideoSample* sample = W().GetCurrentPendingFrame(&picture);
            ASSERT_NE(sample, nullptr);
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(sample->frame_number, shown) << "read " << read;
            EXPECT_TRUE(Shows(*picture, shown)) << "read " << read;
        }
        dibsection onScreen;
        ASSERT_TRUE(W().GetLastDrawnFrame(onScreen));
        EXPECT_TRUE(Shows(onScreen, shown));
        if (c.jump == 0) {
            // The pause keeps the frame the user saw; the arrow goes on from it.
            W().Pause();
            EXPECT_EQ(W().CurrentPhysicalVideoFrame(), shown + 1);
            Press(VK_RIGHT);
            EXPECT_EQ(W().CurrentPhysicalVideoFrame(), shown + 2);
            EXPECT_TRUE(Shows(W().current_frame.frame, shown + 1));
        } else {
            // Playing on, the clock draws the target next, once.
            const size_t first = h.drawn.size();
            PlayFrames(3);
            EXPECT_EQ(PicturesFrom(first), Run(shown + c.jump, shown + c.jump + 2));
        }
        h.Close();
    }
}

TEST_F(FrameOnScreen, ARedrawWhileASeekWaitsForTheClockShowsTheFrameOnScreen) {
    struct Case {
        const char* name;
        int ahead;  // the target's distance from the frame on screen
    };
    // Inside the cache (only the tail moves) and beyond it (the cache refills from the target).
    const Case cases[] = {{"inside the cache", 4}, {"beyond the cache", 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        PlayFrames(3);
        ASSERT_TRUE(kyvtest::PumpUntil([&] { return W().NumberOfVideoFramesCached() > 8; }));
        const int shown = OnScreen();
        const int target = shown + 1 + c.ahead;  // one-based
        const size_t first = h.drawn.size();
        const size_t lagsFrom = h.lags.size();
        ClockTimes times(h.time);
        W().Subscribe(&times);
        W().SeekToVideoFrameHighLevel(target);
        // Repaints and the refill's turns until the clock draws the target.
        const size_t clockBefore = h.advanced.size();
        for (int turn = 0; turn < 100000 && h.advanced.size() == clockBefore; ++turn) {
            InvalidateRect(W(), nullptr, FALSE);
            kyvtest::PumpMessages();
            h.Turn();
        }
        PlayFrames(2);
        // Before the clock's draw of the target only the frame on screen was drawn; from there on
        // the clock drew each frame once, in order.
        EXPECT_EQ(AfterLeading(PicturesFrom(first), shown), Run(target - 1, target + 1));
        int targetDraws = 0;
        for (size_t i = first; i < h.drawn.size(); ++i)
            if (h.drawn[i].frame_number == target - 1) ++targetDraws;
        EXPECT_EQ(targetDraws, 1) << "the target was drawn before the clock's draw of it";
        EXPECT_EQ(LateFrames(lagsFrom), 0) << "the redraws put the current frame back";
        // After the target each frame comes one frame period after the one before.
        W().Unsubscribe(&times);
        ASSERT_GE(times.seconds.size(), 3u);
        const double period = 1.0 / W().PlayerVideoFrameRate();
        for (size_t i = 1; i < times.seconds.size(); ++i)
            EXPECT_NEAR(times.seconds[i] - times.seconds[i - 1], period, h.step + 1e-9) << "frame " << i;
        h.Close();
    }
}

TEST_F(FrameOnScreen, BelowFourteenFramesASecondTheControlsRedrawShowTheFrameOnScreen) {
    struct Case {
        double rate;
        int jump;  // a jump inside the cache just before (0: none)
    };
    const Case cases[] = {{10.0, 0}, {10.0, 4}, {5.0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " fps, jump " << c.jump);
        Open(c.rate);
        W().controls_auto_hide = true;  // the controls are in use while the input clock is young
        W().input_idle.reset();
        PlayFrames(3);
        ASSERT_TRUE(kyvtest::PumpUntil([&] { return W().NumberOfVideoFramesCached() > 8; }));
        const int shown = OnScreen();
        const int next = shown + 1 + c.jump;  // zero-based: the frame the clock draws next
        if (c.jump > 0) W().SeekToVideoFrameHighLevel(next + 1);
        size_t draw = h.drawn.size();
        const size_t firstNotification = h.notifications.size();
        const size_t lagsFrom = h.lags.size();
        const size_t clockFrom = h.advanced.size();
        h.step = 0.002;
        ASSERT_TRUE(h.RunUntil([&] {
            W().input_idle.reset();
            return h.advanced.size() >= clockFrom + 3;
        }));
        // Each 4 drew one picture: the clock's (followed by 5) the frames from the next one on,
        // once each; the redraws between them the frame on screen, at first the one from before.
        std::vector<int> clock;
        int redraws = 0;
        for (size_t i = firstNotification; i < h.notifications.size(); ++i) {
            if (h.notifications[i] != kFrameDue) continue;
            ASSERT_LT(draw, h.drawn.size());
            const int frame = h.drawn[draw++].frame_number;
            if (i + 1 < h.notifications.size() && h.notifications[i + 1] == kFrameAdvanced) {
                clock.push_back(frame);
            } else {
                ++redraws;
                EXPECT_EQ(frame, clock.empty() ? shown : clock.back()) << "redraw " << redraws;
            }
        }
        EXPECT_GE(redraws, 3);  // every 1/30 s
        EXPECT_EQ(clock, Run(next, next + 2));
        EXPECT_EQ(LateFrames(lagsFrom), 0) << "the redraws put the current frame back";
        h.Close();
    }
}

TEST_F(FrameOnScreen, ALayoutsFirstFrameIsDrawnFromTheOnePictureWrittenForIt) {
    // Before a layout's first frame only the picture that frame goes into is made: its draw makes
    // no picture of its own, and the other picture comes once the frame is on screen. An opening
    // decodes its first frame into the cache's first slot, whose picture goes to the screen
    // itself, written only once the frame is on screen: the frame is drawn from the decoding
    // engine's pixels, which the picture takes afterwards. The window's own picture waits for a
    // pause, a step or a save, and a paused first draw makes it from the frame on screen. A later
    // layout copies its first frame into the picture it wrote for it.
    struct Case {
        const char* name;
        bool zoom;  // a layout at another zoom after the opening's first frame
        bool play;  // played at once, before the first frame is drawn
    };
    const Case cases[] = {
        {"opening", false, false}, {"opening, playing at once", false, true}, {"new zoom while paused", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        if (c.play) W().Play();
        if (c.zoom) {
            ASSERT_TRUE(h.RunUntil([&] { return !h.drawn.empty(); }));
            const double zoom = W().CurrentZoomScale();
            W().SetCurrentZoomScale(zoom >= 2.0 ? zoom / 2.0 : zoom * 2.0);
            ASSERT_NE(W().CurrentZoomScale(), zoom);
        }
        const int width = W().VideoFrameWidth(), height = W().VideoFrameHeight();
        auto pictures = [&] {
            std::vector<const uint8_t*> made;
            for (const PreparedVideoSample& p : W().drawn_frames)
                if (p.frame.exists() && p.frame.width() == width && p.frame.height() == height)
                    made.push_back(p.frame.pixel_addr());
            return made;
        };
        const size_t before = h.drawn.size();
        const uint8_t* written = nullptr;
        if (c.zoom) {
            ASSERT_EQ(pictures().size(), 1u) << "before the first draw";
            written = W().pending_frame().frame.pixel_addr();
            ASSERT_EQ(pictures().front(), written);
        } else {
            EXPECT_EQ(pictures().size(), 0u) << "a picture was written for a copy of the first frame";
            ASSERT_GT(W().NumberOfVideoFramesCached(), 0);
            written = W().frame_cache.OldestFrame().frame.pixel_addr();
            ASSERT_NE(written, nullptr);
            EXPECT_FALSE(W().current_frame.frame.exists()) << "the opening wrote a picture of its own";
            EXPECT_NE(W().frame_cache.OldestFrame().kept, nullptr) << "the first frame left the engine";
            EXPECT_EQ(kyvtest::ResidentBytes(written, size_t(width) * height * 4), 0u)
                << "the first frame was copied before its draw";
        }
        h.capture = true;
        ASSERT_TRUE(h.RunUntil([&] { return h.drawn.size() > before; }));
        h.capture = false;
        EXPECT_EQ(h.drawn[before].frame_number, 0);
        EXPECT_EQ(h.drawn[before].source, written);
        EXPECT_EQ(W().shown_frame().frame.pixel_addr(), written) << "the first draw made a picture";
        if (!c.zoom) {
            // What reached the screen, and what the frame on screen reads as.
            dibsection drawn, onScreen;
            drawn.create32(width, height);
            ASSERT_EQ(h.drawn[before].pixels.size(), size_t(width) * height * 4);
            std::copy(h.drawn[before].pixels.begin(), h.drawn[before].pixels.end(), drawn.pixel_addr());
            EXPECT_TRUE(Shows(drawn, 0));
            ASSERT_TRUE(W().GetLastDrawnFrame(onScreen));
            EXPECT_TRUE(Shows(onScreen, 0));
            // Paused, the window's own frame is the one on screen; playing, it waits for a pause.
            EXPECT_EQ(W().current_frame.frame.exists(), !c.play);
            if (!c.play) {
                EXPECT_TRUE(Shows(W().current_frame.frame, 0));
            }
        }
        // Playing, the clock draws the next frames from both pictures in turn.
        PlayFrames(3);
        EXPECT_EQ(pictures().size(), 2u);
        EXPECT_EQ(PicturesFrom(before), Run(0, OnScreen()));
        EXPECT_GE(OnScreen(), 2);
        if (!c.zoom) {
            dibsection onScreen;
            ASSERT_TRUE(W().GetLastDrawnFrame(onScreen));
            EXPECT_TRUE(Shows(onScreen, OnScreen()));
        }
        h.Close();
    }
}
