// Clips whose first frames are damaged open on their first frame that can be shown, with the
// notice; the clip keeps its length, a file with any whole frame is not refused, and steps and
// Play go on from there.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "support/damaged_clips.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;
using namespace KYV::PlayerNotification;
using playertest::Carrier;
using playertest::DamagedClip;
using playertest::PlaybackHarness;

namespace {

constexpr int kFrames = 40;

struct Case {
    const char* what;
    Carrier carrier;
    std::function<void(DamagedClip&)> damage;
    std::set<int> lost, undecodable;  // as the model takes them
    int opensOn;
    std::vector<std::wstring> notices;
};

}  // namespace

TEST(DamagedOpening, AClipWhoseFirstFramesAreDamagedOpensOnItsFirstFrameThatCanBeShown) {
    const Case cases[] = {
        {"HWO, the first frame undecodable",
         Carrier::Hwo,
         [](DamagedClip& c) { playertest::MakeUndecodable(c, 1); },
         {},
         {1},
         6,
         {L"Frames 1 to 5 cannot be decoded"}},
        {"HWO, the first chunk's id damaged",
         Carrier::Hwo,
         [](DamagedClip& c) { playertest::DamageChunkId(c, 1); },
         {1},
         {},
         6,
         {L"The file is damaged at frame 1", L"Frames 2 to 5 cannot be decoded"}},
        // Frames read whole after the first damage, then damage again that takes the first key frame.
        {"HWO, the ids of the first two chunks and of the first key frame and the one before it damaged",
         Carrier::Hwo,
         [](DamagedClip& c) {
             for (int f : {1, 2, 5, 6}) playertest::DamageChunkId(c, f);
             c.lost = {1, 2, 5, 6};
         },
         {1, 2, 5, 6},
         {},
         11,
         {L"The file is damaged at frames 1 to 2", L"Frames 3 to 4 cannot be decoded",
          L"The file is damaged at frames 5 to 6", L"Frames 7 to 10 cannot be decoded"}},
        // The Matroska reader's recovery passes over the first frame's block and goes on after it.
        {"Matroska, the first frame's block zeroed",
         Carrier::Matroska,
         [](DamagedClip& c) {
             playertest::DamageBytes(c, c.starts[0] - 8, c.starts[0] + c.video.frames[0].sample.size(), 0);
         },
         {1},
         {},
         6,
         {L"The file is damaged at frame 1", L"Frames 2 to 5 cannot be decoded"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kyvtest::TempFolder folder;
        DamagedClip clip = playertest::WriteDamageableClip(folder.path(), c.carrier, kFrames, 5);
        c.damage(clip);
        PlaybackHarness h;
        h.keep_pictures = true;
        auto& w = playertest::OpenDamaged(h, clip, 1);
        ASSERT_TRUE(h.RunUntil([&] { return !w.needs_idle_events(); }, 200000, 60000));
        const auto reference = playertest::ReferenceOfDamaged(*w.decoder, clip.video, c.lost);
        ASSERT_FALSE(h.drawn.empty());
        EXPECT_EQ(h.ShownSince(), std::vector<int>{c.opensOn - 1});
        EXPECT_TRUE(playertest::ShowsPicture(h, c.opensOn - 1, reference));
        EXPECT_EQ(w.CurrentPhysicalVideoFrame(), c.opensOn);
        EXPECT_EQ(w.NumberOfVideoFrames(), kFrames);
        EXPECT_EQ(playertest::TextNotices(w), c.notices);
        // A step forward shows the next frame; Play goes on to the end from there.
        long long result = 0;
        w.handle_keydown_event(VK_RIGHT, result);
        for (int i = 0; i < 4; ++i) h.Turn();
        EXPECT_TRUE(playertest::ShowsPicture(h, c.opensOn, reference));
        const size_t from = h.drawn.size();
        w.Play();
        ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }, 200000, 60000))
            << playertest::Joined(h.notifications);
        std::vector<int> rest;
        for (int f = c.opensOn + 2; f <= kFrames; ++f) rest.push_back(f - 1);
        std::vector<int> shown = h.ShownSince(from);
        if (!shown.empty() && shown.front() == c.opensOn) shown.erase(shown.begin());  // the refill's redraw
        EXPECT_EQ(shown, rest);
        EXPECT_TRUE(playertest::DrawnPicturesAre(h, 0, reference));
        // Back to the start: the first frame that can be shown.
        w.Pause();
        w.SeekHighLevel(0.0);
        for (int i = 0; i < 8; ++i) h.Turn();
        EXPECT_EQ(w.CurrentPhysicalVideoFrame(), c.opensOn);
        EXPECT_FALSE(w.ErrorOccurred());
    }
}

TEST(DamagedOpening, AOneGroupMatroskaClipWhoseFirstBlockIsDamagedOpensAndTellsIt) {
    // The clip's only key frame is lost: nothing after it can be decoded, and the reader has no
    // key frame to start at. The clip opens all the same, shows no frame, and tells both.
    kyvtest::TempFolder folder;
    DamagedClip clip = playertest::WriteDamageableClip(folder.path(), Carrier::Matroska, kFrames, kFrames);
    // From the block's track number to its frame's end: its ID and size stay whole.
    playertest::DamageBytes(clip, clip.starts[0] - 4, clip.starts[0] + clip.video.frames[0].sample.size(), 0);
    PlaybackHarness h;
    h.make_window = [] { return std::make_unique<playertest::TellingWindow>(); };
    auto& w = playertest::OpenDamaged(h, clip, 1);
    ASSERT_TRUE(h.RunUntil([&] { return !w.needs_idle_events(); }, 200000, 60000));
    for (int i = 0; i < 4; ++i) h.Turn();
    ASSERT_FALSE(h.drawn.empty());
    EXPECT_EQ(h.drawn.back().frame_number, -1);  // the placeholder
    EXPECT_EQ(w.NumberOfVideoFrames(), kFrames);
    const std::vector<std::wstring>& told = static_cast<playertest::TellingWindow&>(w).told;
    EXPECT_EQ(
        std::set<std::wstring>(told.begin(), told.end()),
        (std::set<std::wstring>{playertest::DamageNotice(1, 1), playertest::UndecodableNotice(2, kFrames)}));
    EXPECT_FALSE(w.ErrorOccurred());
}
