// Damage of an image sequence's files: a frame file missing, empty or cut costs that frame (and the
// frames of its group after it), the clip keeps its length and plays the frames after it, and the
// notices tell it; files missing up to the declared end are where the sequence was cut. And a clip
// of any carrier with nothing that can be shown tells its damage although no picture of it comes.
#include <gtest/gtest.h>

#include <functional>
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
constexpr unsigned kKeyInterval = 5;  // key frames 1, 6, 11, ... 36

std::vector<int> ZeroBased(const std::vector<bool>& showable, int last) {
    std::vector<int> frames;
    for (int f = 1; f <= last; ++f)
        if (showable[static_cast<size_t>(f)]) frames.push_back(f - 1);
    return frames;
}

}  // namespace

TEST(SequenceDamage, AFrameFileMissingEmptyOrCutCostsItsFramesAndTheClipPlaysOnAfterIt) {
    struct Case {
        const char* what;
        std::function<void(DamagedClip&)> damage;
        std::vector<std::wstring> notices;
        int length;  // the clip's frames once played through
    };
    const Case cases[] = {
        {"frame 20's file missing",
         [](DamagedClip& c) { playertest::DeleteFrameFile(c, 20); },
         {L"The file is damaged at frame 20"},
         kFrames},
        {"frame 20's file empty",
         [](DamagedClip& c) { playertest::CutFrameFile(c, 20, 0); },
         {L"The file is damaged at frame 20"},
         kFrames},
        // The frames of its group after it decode from a picture they were not made from.
        {"key frame 16's file missing",
         [](DamagedClip& c) { playertest::DeleteFrameFile(c, 16); },
         {L"The file is damaged at frame 16", L"Frames 17 to 20 cannot be decoded"},
         kFrames},
        {"frame 12's file cut to half",
         [](DamagedClip& c) { playertest::CutFrameFile(c, 12, c.video.frames[11].sample.size() / 2); },
         {L"Frames 12 to 15 cannot be decoded"},
         kFrames},
        {"the first file missing",
         [](DamagedClip& c) { playertest::DeleteFrameFile(c, 1); },
         {L"The file is damaged at frame 1", L"Frames 2 to 5 cannot be decoded"},
         kFrames},
        {"two files apart missing",
         [](DamagedClip& c) {
             playertest::DeleteFrameFile(c, 8);
             playertest::DeleteFrameFile(c, 30);
             c.lost = {8, 30};
         },
         {L"The file is damaged at frame 8", L"Frames 9 to 10 cannot be decoded",
          L"The file is damaged at frame 30"},
         kFrames},
        // Nothing after them: the sequence was cut there.
        {"the last three files missing",
         [](DamagedClip& c) {
             for (int f = 38; f <= 40; ++f) playertest::DeleteFrameFile(c, f);
             c.lost.clear();
         },
         {L"The file ends early, after frame 37"},
         37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kyvtest::TempFolder folder;
        DamagedClip clip =
            playertest::WriteDamageableClip(folder.path(), Carrier::XmlSequence, kFrames, kKeyInterval);
        c.damage(clip);
        PlaybackHarness h;
        h.keep_pictures = true;
        auto& w = playertest::OpenDamaged(h, clip, 1);
        const std::set<int> lost(clip.lost.begin(), clip.lost.end());
        const auto reference =
            playertest::ReferenceOfSamples(*w.decoder, playertest::SamplesAsRead(clip, lost));
        const std::vector<bool> showable = playertest::ShowableFrames(clip.video, lost, {}, reference);
        EXPECT_EQ(w.NumberOfVideoFrames(), kFrames);
        w.Play();
        ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }, 200000, 60000))
            << playertest::Joined(h.notifications);
        for (int i = 0; i < 4; ++i) h.Turn();
        EXPECT_EQ(h.ShownSince(), ZeroBased(showable, c.length));
        EXPECT_TRUE(playertest::DrawnPicturesAre(h, 0, reference));
        EXPECT_EQ(playertest::TextNotices(w), c.notices);
        EXPECT_EQ(w.NumberOfVideoFrames(), c.length);
        EXPECT_EQ(h.counts[kNoFramesLeft], 1);
        EXPECT_FALSE(w.ErrorOccurred());
    }
}

TEST(SequenceDamage, AClipWithNothingThatCanBeShownTellsItsDamageOnThePlaceholder) {
    struct Case {
        const char* what;
        Carrier carrier;
        std::function<void(DamagedClip&)> damage;
        std::vector<std::wstring> notices;
    };
    // One group of 12 frames: what costs its key frame costs the clip.
    const std::vector<std::wstring> undecodable{L"Frames 1 to 12 cannot be decoded"};
    const std::vector<std::wstring> lost{L"The file is damaged at frame 1", L"Frames 2 to 12 cannot be decoded"};
    const Case cases[] = {
        {"an image sequence whose first file is cut to half", Carrier::XmlSequence,
         [](DamagedClip& c) { playertest::CutFrameFile(c, 1, c.video.frames[0].sample.size() / 2); }, undecodable},
        {"an image sequence whose first frame no decoder takes", Carrier::XmlSequence,
         [](DamagedClip& c) { playertest::MakeUndecodable(c, 1); }, undecodable},
        {"an HWO clip whose first frame no decoder takes", Carrier::Hwo,
         [](DamagedClip& c) { playertest::MakeUndecodable(c, 1); }, undecodable},
        // The frames after the key frame lost are read whole, and decode from nothing.
        {"an image sequence whose first file is missing", Carrier::XmlSequence,
         [](DamagedClip& c) { playertest::DeleteFrameFile(c, 1); }, lost},
        {"an HWO clip whose first chunk's id is damaged", Carrier::Hwo,
         [](DamagedClip& c) { playertest::DamageChunkId(c, 1); }, lost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kyvtest::TempFolder folder;
        DamagedClip clip = playertest::WriteDamageableClip(folder.path(), c.carrier, 12, 12);
        c.damage(clip);
        PlaybackHarness h;
        auto& w = playertest::OpenDamaged(h, clip, 1);
        ASSERT_TRUE(h.RunUntil([&] { return !w.needs_idle_events(); }, 200000, 60000))
            << playertest::Joined(h.notifications);
        for (int i = 0; i < 4; ++i) h.Turn();
        ASSERT_FALSE(h.drawn.empty());
        EXPECT_EQ(h.drawn.back().frame_number, -1) << "the placeholder stays";
        EXPECT_EQ(playertest::TextNotices(w), c.notices);
        // Play finds nothing to show either, and says so once.
        w.Play();
        ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }, 200000, 60000));
        for (int i = 0; i < 4; ++i) h.Turn();
        EXPECT_EQ(playertest::TextNotices(w), c.notices);
        EXPECT_FALSE(w.ErrorOccurred());
    }
}
