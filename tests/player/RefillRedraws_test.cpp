// The redraws of a refill on virtual time: the picture on screen is drawn again only when what is
// shown over it changes (the refill animation steps twelve times a second), however many turns the
// shell's loop gives the clock meanwhile.
#include <gtest/gtest.h>

#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "ui/support/kyv_message_pump.h"

using namespace KYV;
using namespace KYV::PlayerNotification;
using playertest::PlaybackHarness;

namespace {

struct RefillCase {
    const char* name;
    bool playing;
    double step;  // virtual seconds per turn
    int turns;
    // The draws of the same picture allowed over the turns: the first, then one per step of the
    // animation (every 1/12 s), whichever way the turns fall across its steps.
    int fewest, most;
};

void PrintTo(const RefillCase& c, std::ostream* os) { *os << c.name; }

class RefillRedraws : public testing::TestWithParam<RefillCase> {
protected:
    // A window refilling from one cached frame, with its loader stopped so that the refill lasts,
    // and the picture on screen drawn once already.
    void OpenRefilling(bool playing) {
        video = playertest::WriteClip(folder.path(), L"refill", 40, 4);
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
        p.loop = true;
        h.Open(p);
        auto& w = h.Window();
        if (playing) {
            w.Play();
            ASSERT_TRUE(h.RunUntil([&] { return !w.IsRefillingVideoFrameCache(); }));
            h.step = 1.0 / 25;
            ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 2; }));
        } else {
            ASSERT_TRUE(kyvtest::PumpUntil([&] { return w.NumberOfVideoFramesCached() >= 4; }));
        }
        w.enable_video_frames_loader_thread(false);
        const int cached = w.NumberOfVideoFramesCached();
        ASSERT_GE(cached, 2);
        w.frame_cache.MoveHead(-(cached - 1));
        w.refilling = true;
        h.step = 0;
        // The picture on screen, drawn for the refill with the animation's step of this moment.
        h.time.Advance(0.5);
        w.handle_idle_event();
        kyvtest::PumpMessages();
        ASSERT_FALSE(h.drawn.empty());
        h.drawn.clear();
        h.notifications.clear();
        h.counts.clear();
    }

    kyvtest::TempFolder folder;
    playertest::FractalVideo video;
    PlaybackHarness h;
};

}  // namespace

TEST_P(RefillRedraws, TheSamePictureIsDrawnAgainOnlyWhenTheAnimationSteps) {
    const RefillCase& c = GetParam();
    OpenRefilling(c.playing);
    auto& w = h.Window();
    const int shown = w.CurrentLogicalVideoFrame() - 1;
    for (int turn = 0; turn < c.turns; ++turn) {
        h.time.Advance(c.step);
        w.handle_idle_event();
    }
    EXPECT_TRUE(w.IsRefillingVideoFrameCache());
    EXPECT_GE(static_cast<int>(h.drawn.size()), c.fewest);
    EXPECT_LE(static_cast<int>(h.drawn.size()), c.most);
    for (const playertest::DrawnFrame& d : h.drawn) EXPECT_EQ(d.frame_number, shown);
    // Every turn still tells the refill.
    EXPECT_EQ(h.counts[kCacheRefilling], c.turns);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, RefillRedraws,
    testing::Values(RefillCase{"PausedTimeStandsStill", false, 0.0, 600, 0, 0},
                    RefillCase{"PausedOneSecondInMillisecondTurns", false, 0.001, 1000, 11, 13},
                    RefillCase{"PlayingTimeStandsStill", true, 0.0, 600, 0, 0},
                    RefillCase{"PlayingOneSecondInMillisecondTurns", true, 0.001, 1000, 11, 13},
                    RefillCase{"PlayingOneSecondInTenthSecondTurns", true, 0.1, 10, 10, 10}),
    [](const testing::TestParamInfo<RefillCase>& info) { return std::string(info.param.name); });
