// Damage at the end of a clip on every carrier (its last frames damaged, the file cut in its last
// frame, the last frame file missing, empty or cut): the frames lost there are told once, as damage
// anywhere is, or as the cut that ends the file early, never passed over without a word; the clip
// then ends at its last whole frame, which a move to the end lands on.
#include <gtest/gtest.h>

#include <algorithm>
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
using playertest::TellingWindow;

namespace {

constexpr int kFrames = 40;
constexpr unsigned kKeyInterval = 5;  // key frames 1, 6, 11, ... 36

// The frames from first to kFrames, a Matroska block each, damaged with their element headers
// whole: from the track number to the frame's last byte zeroed.
void DamageLastBlocks(DamagedClip& clip, int first) {
    for (int f = first; f <= kFrames; ++f) {
        const size_t at = clip.starts[static_cast<size_t>(f - 1)];
        playertest::DamageBytes(clip, at - 4, at + clip.video.frames[static_cast<size_t>(f - 1)].sample.size(), 0);
    }
}

// The one-file clip cut in the middle of its last frame's bytes.
void CutInLastFrame(DamagedClip& clip) {
    std::vector<unsigned char> bytes = playertest::ReadBytes(clip.video.path);
    bytes.resize(clip.starts[kFrames - 1] + clip.video.frames[kFrames - 1].sample.size() / 2);
    playertest::WriteBytes(clip.video.path, bytes);
}

std::wstring EndsEarly(int after) { return L"The file ends early, after frame " + std::to_wstring(after); }

struct Case {
    const char* what;
    Carrier carrier;
    unsigned rate;  // frames a second: Matroska at 2 holds its frames in several clusters
    std::function<void(DamagedClip&)> damage;
    std::set<int> lost;                 // frames whose bytes are gone
    std::set<int> undecodable;          // frames read whole that cannot be decoded
    std::vector<std::wstring> notices;  // what the window tells
    int length;                         // the clip's frames once played through
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"HWO, the last chunk's id", Carrier::Hwo, 25, [](DamagedClip& c) { playertest::DamageChunkId(c, 40); },
         {40}, {}, {playertest::DamageNotice(40, 40)}, 39},
        {"HWO, the last two chunks' ids", Carrier::Hwo, 25,
         [](DamagedClip& c) {
             playertest::DamageChunkId(c, 39);
             playertest::DamageChunkId(c, 40);
         },
         {39, 40}, {}, {playertest::DamageNotice(39, 40)}, 38},
        {"HWO, cut in the last chunk", Carrier::Hwo, 25, CutInLastFrame, {40}, {}, {EndsEarly(39)}, 39},
        {"Matroska, the last block damaged", Carrier::Matroska, 25, [](DamagedClip& c) { DamageLastBlocks(c, 40); },
         {40}, {}, {playertest::DamageNotice(40, 40)}, 39},
        {"Matroska of several clusters, the last block damaged", Carrier::Matroska, 2,
         [](DamagedClip& c) { DamageLastBlocks(c, 40); }, {40}, {}, {playertest::DamageNotice(40, 40)}, 39},
        {"Matroska of several clusters, the last two blocks damaged", Carrier::Matroska, 2,
         [](DamagedClip& c) { DamageLastBlocks(c, 39); }, {39, 40}, {}, {playertest::DamageNotice(39, 40)}, 38},
        {"Matroska, the last frame one no decoder takes", Carrier::Matroska, 25,
         [](DamagedClip& c) { playertest::MakeUndecodable(c, 40); }, {}, {40},
         {playertest::UndecodableNotice(40, 40)}, 40},
        {"Matroska, cut in the last block", Carrier::Matroska, 25, CutInLastFrame, {40}, {}, {EndsEarly(39)}, 39},
        {"image sequence, the last file missing", Carrier::XmlSequence, 25,
         [](DamagedClip& c) { playertest::DeleteFrameFile(c, 40); }, {40}, {}, {EndsEarly(39)}, 39},
        {"image sequence, the last file empty", Carrier::XmlSequence, 25,
         [](DamagedClip& c) { playertest::CutFrameFile(c, 40, 0); }, {40}, {}, {EndsEarly(39)}, 39},
        {"image sequence, the last file cut to half", Carrier::XmlSequence, 25,
         [](DamagedClip& c) { playertest::CutFrameFile(c, 40, c.video.frames[kFrames - 1].sample.size() / 2); },
         {}, {40}, {playertest::UndecodableNotice(40, 40)}, 40},
    };
    return cases;
}

// The case's clip, written and damaged, and a harness whose window writes its notices down.
class ClipEndDamage : public testing::TestWithParam<size_t> {
protected:
    void SetUp() override {
        clip = playertest::WriteDamageableClip(folder.path(), c.carrier, kFrames, kKeyInterval, c.rate);
        c.damage(clip);
        h.make_window = [] { return std::make_unique<TellingWindow>(); };
    }

    const Case& c = Cases()[GetParam()];
    kyvtest::TempFolder folder;
    DamagedClip clip;
    PlaybackHarness h;
};

}  // namespace

TEST_P(ClipEndDamage, TheFramesLostAtTheEndAreToldOnceAndAMoveToTheEndLandsOnTheLastWholeFrame) {
    SCOPED_TRACE(c.what);
    h.keep_pictures = true;
    auto& w = playertest::OpenDamaged(h, clip, 1);
    const auto reference =
        playertest::ReferenceOfSamples(*w.decoder, playertest::SamplesAsRead(clip, c.lost, c.undecodable));
    std::vector<int> shown;
    for (int f = 1; f <= kFrames; ++f)
        if (c.lost.count(f) == 0 && c.undecodable.count(f) == 0) shown.push_back(f - 1);

    // Played to its end: every frame left, in order, and the end told once.
    w.Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }, 200000, 60000))
        << playertest::Joined(h.notifications);
    for (int i = 0; i < 4; ++i) h.Turn();
    EXPECT_EQ(h.ShownSince(), shown);
    EXPECT_TRUE(playertest::DrawnPicturesAre(h, 0, reference));
    EXPECT_EQ(w.NumberOfVideoFrames(), c.length);
    const std::vector<std::wstring>& told = static_cast<TellingWindow&>(w).told;
    EXPECT_EQ(told, c.notices);
    EXPECT_EQ(playertest::TextNotices(w), c.notices);

    // Back to the start and on to the end: the clip's last frame is its last whole one, and what
    // the notices tell stays one line each.
    w.Pause();
    w.SeekToVideoFrameHighLevel(1);
    for (int i = 0; i < 8; ++i) h.Turn();
    w.SeekToVideoFrameHighLevel(kFrames);
    ASSERT_TRUE(h.RunUntil([&] { return !w.needs_idle_events(); }, 200000, 60000));
    for (int i = 0; i < 4; ++i) h.Turn();
    EXPECT_EQ(w.CurrentPhysicalVideoFrame(), shown.back() + 1);
    EXPECT_TRUE(playertest::ShowsPicture(h, shown.back(), reference));
    EXPECT_EQ(std::set<std::wstring>(told.begin(), told.end()),
              std::set<std::wstring>(c.notices.begin(), c.notices.end()));
    EXPECT_EQ(playertest::TextNotices(w), c.notices);
    EXPECT_FALSE(w.ErrorOccurred());
}

TEST_P(ClipEndDamage, ALoopingClipTellsTheFramesLostAtItsEndOnceAndPlaysTheRestEachPass) {
    SCOPED_TRACE(c.what);
    auto& w = h.OpenFile(clip.video.path, [](auto& p) {
        p.loop = true;
        p.cache_size_mb = 1;
    });
    h.step = 0.25 / w.PlayerVideoFrameRate();
    std::vector<int> pass;
    for (int f = 1; f <= kFrames; ++f)
        if (c.lost.count(f) == 0 && c.undecodable.count(f) == 0) pass.push_back(f - 1);
    // Two passes and into the third: each shows the frames left, in order.
    w.Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 2 * pass.size() + 1; }, 400000, 60000))
        << playertest::Joined(h.notifications);
    const std::vector<int> shown = h.ShownSince();
    ASSERT_GE(shown.size(), 2 * pass.size());
    for (size_t i = 0; i < 2 * pass.size(); ++i) ASSERT_EQ(shown[i], pass[i % pass.size()]) << "picture " << i;
    EXPECT_EQ(w.NumberOfVideoFrames(), c.length);
    // One line each, however often the picture comes to the damage again.
    EXPECT_EQ(playertest::TextNotices(w), c.notices);
    const std::vector<std::wstring>& told = static_cast<TellingWindow&>(w).told;
    EXPECT_EQ(std::set<std::wstring>(told.begin(), told.end()),
              std::set<std::wstring>(c.notices.begin(), c.notices.end()));
    EXPECT_FALSE(w.ErrorOccurred());
}

INSTANTIATE_TEST_SUITE_P(EveryCarrier, ClipEndDamage, testing::Range<size_t>(0, 11));
