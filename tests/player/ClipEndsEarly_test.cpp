// Clips that end before the place their files give for their end, with no damaged bytes to pass
// over: a Matroska file cut at the end of a block, right after a cluster's header or between two
// clusters, an HWO file whose header counts more frames than it holds or whose last chunk is gone.
// Each is told once as a file that ends early, playing once or looping, and plays every frame it
// has; a file cut behind its last frame (its cues gone) has them all and tells nothing. A time code
// that goes back (a block's, the last cluster's) is damage at its frames, told as such; the clip's
// count never falls below the frames shown, and a move to the end lands on its last whole frame.
// A Matroska file without a duration counts its frames from its last block.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "support/damaged_clips.h"
#include "support/matroska_damage.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;
using namespace KYV::PlayerNotification;
using playertest::Carrier;
using playertest::DamagedClip;
using playertest::PlaybackHarness;
using playertest::TellingWindow;
namespace mkv = playertest::matroska;

namespace {

constexpr int kFrames = 40;
constexpr unsigned kKeyInterval = 5;  // key frames 1, 6, 11, ... 36
constexpr uint64_t kClusterTimecode = 0xE7;
constexpr size_t kHwoFrameCountOffset = 52;  // the legacy header's frame count, 32 bits little-endian

std::wstring EndsEarly(int after) { return L"The file ends early, after frame " + std::to_wstring(after); }

void CutAt(DamagedClip& clip, size_t size) {
    std::vector<unsigned char> bytes = playertest::ReadBytes(clip.video.path);
    if (size > bytes.size()) throw std::runtime_error("a cut past the file's end");
    bytes.resize(size);
    playertest::WriteBytes(clip.video.path, bytes);
}

size_t FrameEnd(const DamagedClip& clip, int frame) {
    return clip.starts[static_cast<size_t>(frame - 1)] +
           clip.video.frames[static_cast<size_t>(frame - 1)].sample.size();
}

// What a case leaves of its clip: the frames whose bytes are gone, and how that is told.
struct Outcome {
    std::set<int> lost;
    bool early = false;  // told as an early end (else as damage, or not at all when nothing is lost)
};

struct Case {
    const char* what;
    Carrier carrier;
    unsigned rate;  // frames a second: Matroska at 1 or 2 holds its frames in several clusters
    std::function<Outcome(DamagedClip&)> damage;
};

std::set<int> FramesFrom(int first) {
    std::set<int> frames;
    for (int f = first; f <= kFrames; ++f) frames.insert(f);
    return frames;
}

// The cluster of the several a clip holds that starts in its middle, and the first frame in it.
mkv::Element MiddleCluster(const DamagedClip& clip, int& firstFrame) {
    const std::vector<unsigned char> bytes = playertest::ReadBytes(clip.video.path);
    const std::vector<mkv::Element> clusters = mkv::Clusters(bytes);
    const std::vector<std::vector<int>> frames = mkv::FramesByCluster(clip);
    if (clusters.size() < 2) throw std::runtime_error("too few clusters");
    const size_t middle = clusters.size() / 2;
    firstFrame = frames[middle].front();
    return clusters[middle];
}

// The block of frame's relative time code set to the two bytes given (FF 00: 256 ticks back).
void SetBlockTime(DamagedClip& clip, int frame, unsigned char high, unsigned char low) {
    std::vector<unsigned char> bytes = playertest::ReadBytes(clip.video.path);
    const size_t at = clip.starts[static_cast<size_t>(frame - 1)];
    bytes[at - 3] = high;
    bytes[at - 2] = low;
    playertest::WriteBytes(clip.video.path, bytes);
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"Matroska, cut at the end of block 32", Carrier::Matroska, 25,
         [](DamagedClip& c) {
             CutAt(c, FrameEnd(c, 32));
             return Outcome{FramesFrom(33), true};
         }},
        {"Matroska of several clusters, cut right after a cluster's header", Carrier::Matroska, 1,
         [](DamagedClip& c) {
             int first = 0;
             const mkv::Element cluster = MiddleCluster(c, first);
             CutAt(c, cluster.data);
             return Outcome{FramesFrom(first), true};
         }},
        {"Matroska of several clusters, cut between two clusters", Carrier::Matroska, 1,
         [](DamagedClip& c) {
             int first = 0;
             const mkv::Element cluster = MiddleCluster(c, first);
             CutAt(c, cluster.start);
             return Outcome{FramesFrom(first), true};
         }},
        {"Matroska, cut right behind its last block", Carrier::Matroska, 25,
         [](DamagedClip& c) {
             CutAt(c, FrameEnd(c, kFrames));
             return Outcome{};
         }},
        {"Matroska, the last block's time code goes back", Carrier::Matroska, 25,
         [](DamagedClip& c) {
             SetBlockTime(c, kFrames, 0xFF, 0x00);
             return Outcome{{kFrames}, false};
         }},
        {"Matroska, a time code inside goes back", Carrier::Matroska, 25,
         [](DamagedClip& c) {
             SetBlockTime(c, 20, 0xFF, 0x00);
             return Outcome{{20}, false};
         }},
        {"Matroska of several clusters, the last cluster's time code goes back", Carrier::Matroska, 2,
         [](DamagedClip& c) {
             std::vector<unsigned char> bytes = playertest::ReadBytes(c.video.path);
             const mkv::Element last = mkv::Clusters(bytes).back();
             bool put = false;
             for (const mkv::Element& child : mkv::Children(bytes, last))
                 if (child.id == kClusterTimecode) put = mkv::PutUnsigned(bytes, child, 0);
             if (!put) throw std::runtime_error("no cluster time code");
             playertest::WriteBytes(c.video.path, bytes);
             return Outcome{FramesFrom(mkv::FramesByCluster(c).back().front()), false};
         }},
        {"Matroska without a duration", Carrier::Matroska, 25,
         [](DamagedClip& c) {
             mkv::RemoveDuration(c.video.path);
             return Outcome{};
         }},
        {"Matroska of several clusters without a duration or Cues", Carrier::Matroska, 1,
         [](DamagedClip& c) {
             mkv::RemoveDuration(c.video.path);
             playertest::TurnCuesIntoVoid(c.video.path);
             return Outcome{};
         }},
        {"Matroska of several clusters without a duration, cut between two clusters", Carrier::Matroska, 1,
         [](DamagedClip& c) {
             mkv::RemoveDuration(c.video.path);
             int first = 0;
             const mkv::Element cluster = MiddleCluster(c, first);
             CutAt(c, cluster.start);
             return Outcome{FramesFrom(first), true};
         }},
        {"HWO, the header counts 50 of its 40 frames", Carrier::Hwo, 25,
         [](DamagedClip& c) {
             std::vector<unsigned char> bytes = playertest::ReadBytes(c.video.path);
             bytes[kHwoFrameCountOffset] = kFrames + 10;
             playertest::WriteBytes(c.video.path, bytes);
             return Outcome{{}, false};
         }},
        {"HWO, the last chunk gone", Carrier::Hwo, 25,
         [](DamagedClip& c) {
             CutAt(c, c.starts[kFrames - 1] - 8);
             return Outcome{{kFrames}, true};
         }},
    };
    return cases;
}

class ClipEndsEarly : public testing::TestWithParam<size_t> {
protected:
    void SetUp() override {
        clip = playertest::WriteDamageableClip(folder.path(), c.carrier, kFrames, kKeyInterval, c.rate);
        outcome = c.damage(clip);
        // The HWO header that counts too many: no bytes lost, the frames it lacks are told.
        counted = c.carrier == Carrier::Hwo && outcome.lost.empty() && !outcome.early;
        for (int f = 1; f <= kFrames; ++f)
            if (outcome.lost.count(f) == 0) shown.push_back(f - 1);
        length = counted ? kFrames : shown.back() + 1;
        if (counted)
            notices = {EndsEarly(kFrames)};
        else if (outcome.early)
            notices = {EndsEarly(length)};
        else if (!outcome.lost.empty())
            notices = {playertest::DamageNotice(*outcome.lost.begin(), *outcome.lost.rbegin())};
        h.make_window = [] { return std::make_unique<TellingWindow>(); };
    }

    // What was told is the case's notices: the early end once, the damage whenever the picture
    // comes next to it (the frame before it, the frame after it).
    void ExpectTold(const std::vector<std::wstring>& told) const {
        EXPECT_EQ(std::set<std::wstring>(told.begin(), told.end()),
                  std::set<std::wstring>(notices.begin(), notices.end()));
        if (outcome.early || counted) {
            EXPECT_EQ(told.size(), 1u);
        }
    }

    const Case& c = Cases()[GetParam()];
    kyvtest::TempFolder folder;
    DamagedClip clip;
    Outcome outcome;
    bool counted = false;
    std::vector<int> shown;  // zero-based
    int length = 0;
    std::vector<std::wstring> notices;
    PlaybackHarness h;
};

}  // namespace

TEST_P(ClipEndsEarly, PlayedOnceTheFramesLeftShowAndTheEndIsToldOnceAndAMoveToTheEndLandsOnTheLast) {
    SCOPED_TRACE(c.what);
    h.keep_pictures = true;
    auto& w = playertest::OpenDamaged(h, clip, 1);
    const auto reference =
        playertest::ReferenceOfSamples(*w.decoder, playertest::SamplesAsRead(clip, outcome.lost));
    w.Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }, 200000, 60000))
        << playertest::Joined(h.notifications);
    for (int i = 0; i < 4; ++i) h.Turn();
    EXPECT_EQ(h.ShownSince(), shown);
    EXPECT_TRUE(playertest::DrawnPicturesAre(h, 0, reference));
    EXPECT_EQ(w.NumberOfVideoFrames(), length);
    const std::vector<std::wstring>& told = static_cast<TellingWindow&>(w).told;
    ExpectTold(told);

    // Back to the start and on to the end: the move lands on the last whole frame, and nothing is
    // told again.
    w.Pause();
    w.SeekToVideoFrameHighLevel(1);
    for (int i = 0; i < 8; ++i) h.Turn();
    w.SeekToVideoFrameHighLevel(kFrames);
    ASSERT_TRUE(h.RunUntil([&] { return !w.needs_idle_events(); }, 200000, 60000));
    for (int i = 0; i < 4; ++i) h.Turn();
    EXPECT_EQ(w.CurrentPhysicalVideoFrame(), shown.back() + 1);
    EXPECT_TRUE(playertest::ShowsPicture(h, shown.back(), reference));
    ExpectTold(told);
    EXPECT_EQ(w.NumberOfVideoFrames(), length);
    EXPECT_FALSE(w.ErrorOccurred());
}

TEST_P(ClipEndsEarly, LoopingEachPassShowsTheFramesLeftAndTheEndIsToldOnce) {
    SCOPED_TRACE(c.what);
    auto& w = h.OpenFile(clip.video.path, [](auto& p) {
        p.loop = true;
        p.cache_size_mb = 1;
    });
    h.step = 0.25 / w.PlayerVideoFrameRate();
    w.Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 2 * shown.size() + 1; }, 400000, 60000))
        << playertest::Joined(h.notifications);
    const std::vector<int> seen = h.ShownSince();
    ASSERT_GE(seen.size(), 2 * shown.size());
    for (size_t i = 0; i < 2 * shown.size(); ++i)
        ASSERT_EQ(seen[i], shown[i % shown.size()]) << "picture " << i;
    EXPECT_EQ(w.NumberOfVideoFrames(), length);
    ExpectTold(static_cast<TellingWindow&>(w).told);
    EXPECT_FALSE(w.ErrorOccurred());
}

INSTANTIATE_TEST_SUITE_P(EveryShape, ClipEndsEarly, testing::Range<size_t>(0, Cases().size()));
