// Single steps by the arrow keys at any moment: right after opening, after a pause, while the cache
// refills (after opening, after a pause with room in the cache, after the cache ran dry while
// playing), in every order. Each press goes exactly one frame from the frame on screen, and the
// picture drawn afterwards is the reference decode of that frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/reference_pictures.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "ui/support/kyv_key_state_override.h"
#include "ui/support/kyv_message_pump.h"

using namespace KYV;
using playertest::PlaybackHarness;

namespace {

constexpr int kFrames = 30;

class VideoSteps : public testing::Test {
protected:
    void SetUp() override {
        video = playertest::WriteClip(folder.path(), L"steps", kFrames, 4);
        reference.clear();
    }
    void Open(bool loop) {
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
        p.loop = loop;
        p.cache_size_mb = 1;  // 16 frames of 64 KiB: 15 cached, half the clip
        h.Open(p);
        h.step = 1.0 / 25;
        if (reference.empty()) {
            unsigned long long bytes = 0;
            reference = playertest::ReferenceFrames(*h.Window().decoder, playertest::Samples(video), bytes);
        }
    }
    playertest::TestVideoWindow& W() { return h.Window(); }

    ::testing::AssertionResult Shows(const dibsection& picture, int zeroBased) {
        return playertest::ShowsReference(W(), picture, reference, zeroBased);
    }
    // The frame on screen (zero-based): the one drawn last; -1 before any.
    int OnScreen() const { return h.drawn.empty() ? -1 : h.drawn.back().frame_number; }

    // A press of the key as a person makes it: pressed and let go before the window reads it.
    void Press(int key) {
        kyvtest::KeyStateOverride keys;  // nothing held
        SendMessageW(W(), WM_KEYDOWN, static_cast<WPARAM>(key), MAKELPARAM(1, 0));
        SendMessageW(W(), WM_KEYUP, static_cast<WPARAM>(key), MAKELPARAM(1, 0xC000));
    }

    // Plays out one script of events (see the table of the test).
    void Run(const std::string& script, bool loop) {
        Open(loop);
        for (size_t i = 0; i < script.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "event " << i << " '" << script[i] << "'");
            switch (script[i]) {
                case 'o':  // the shell plays a file it opened
                    W().Play();
                    break;
                case 't':  // one turn of the main loop
                    h.Turn();
                    break;
                case 'f': {  // time passes while the loader brings a frame
                    const int before = W().NumberOfVideoFramesCached();
                    kyvtest::PumpUntil([&] {
                        return W().NumberOfVideoFramesCached() > before || W().passes.ReachedEnd() ||
                               !W().loader_running() ||
                               W().NumberOfVideoFramesCached() >= W().MaxNumberOfVideoFramesCacheable();
                    });
                    break;
                }
                case 'F':  // the refill under way ends
                    ASSERT_TRUE(h.RunUntil([&] { return !W().IsRefillingVideoFrameCache(); }));
                    break;
                case 'a':  // the clock draws two frames
                {
                    const size_t before = h.advanced.size();
                    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= before + 2; }));
                    break;
                }
                case 'd': {  // playing, the cache runs dry and a refill starts
                    W().enable_video_frames_loader_thread(false);
                    h.time_outruns_loader = true;
                    ASSERT_TRUE(h.RunUntil([&] { return W().IsRefillingVideoFrameCache(); }));
                    h.time_outruns_loader = false;
                    W().enable_video_frames_loader_thread(true);
                    break;
                }
                case 'm':  // waiting messages (paints)
                    kyvtest::PumpMessages();
                    break;
                case 'P': {  // Space
                    long long result = 0;
                    W().handle_keyboard_event(VK_SPACE, result);
                    break;
                }
                case 'R':
                case 'L': {
                    const bool forward = script[i] == 'R';
                    // Before the first picture the clip's first frame counts as shown: a pause
                    // then shows it.
                    const int from = std::max(OnScreen(), 0);
                    int expected = from + (forward ? 1 : -1);
                    if (expected < 0) expected = 0;
                    if (expected >= kFrames) expected = kFrames - 1;
                    Press(forward ? VK_RIGHT : VK_LEFT);
                    EXPECT_EQ(W().CurrentPhysicalVideoFrame(), expected + 1) << "from " << from;
                    EXPECT_TRUE(W().IsPaused());
                    ASSERT_TRUE(h.RunUntil([&] { return !W().needs_idle_events(); }));
                    kyvtest::PumpMessages();
                    EXPECT_EQ(OnScreen(), expected) << "from " << from;
                    dibsection shown;
                    ASSERT_TRUE(W().GetLastDrawnFrame(shown));
                    EXPECT_TRUE(Shows(shown, expected));
                    EXPECT_EQ(W().CurrentPhysicalVideoFrame(), expected + 1);
                    break;
                }
                default:
                    FAIL() << "no such event";
            }
        }
        h.Close();
    }

    kyvtest::TempFolder folder;
    playertest::FractalVideo video;
    PlaybackHarness h;
    std::vector<std::vector<uint8_t>> reference;
};

}  // namespace

TEST_F(VideoSteps, EachPressGoesOneFrameFromTheFrameOnScreen) {
    // o: played as opened; t: a turn; f: the loader brings a frame; F: the refill ends; a: the clock
    // draws two frames; d: the cache runs dry while playing; m: paints; P: Space; R, L: the arrows.
    // clang-format off
    const char* scripts[] = {
        // Opened paused: steps before, during and after the first refill.
        "R", "L", "mR", "tR", "ttRL", "fRRL", "FRLL", "FmRLRR",
        // Opened playing: a step during the first refill, right after it, after frames played.
        "oR", "otR", "ottRL", "oftRL", "oFRL", "oFtRL", "oFaRLL",
        // Paused at once, while the refill goes on, and after it.
        "oPR", "otPR", "otPmR", "ottPtRL", "oftPfRL", "oFPRL", "oFPtRL", "oFaPRLR", "oFaPtfRL", "oFaPFRLL",
        // Paused, played again and paused before the refill ends.
        "oFaPtPtPRL", "oFaPFPaPRL", "oFaPRPtRL", "oFaPRPaLR",
        // A refill after the cache ran dry while playing: steps during it and after it.
        "oFadRL", "oFadtRL", "oFadtfRL", "oFadFRL", "oFadPRL", "oFadtPfRL", "oFadFaPRL",
    };
    // clang-format on
    for (bool loop : {false, true}) {
        for (const char* script : scripts) {
            SCOPED_TRACE(testing::Message() << script << (loop ? ", looping" : ""));
            Run(script, loop);
            if (HasFatalFailure()) return;
        }
    }
}
