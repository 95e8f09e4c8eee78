// What the notices of damage name: the frames a damaged chunk size costs (its own only, the frames
// after it keeping their numbers and pictures), damage that reaches the clip's end (every frame
// from it to the end, as damage, not as a file that ends early), and damage the picture never
// crosses (told as soon as it is learned).
#include <gtest/gtest.h>

#include <functional>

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

// Frame numbers are one-based in the damage helpers, the notices and the seeks, but zero-based in
// the lists of shown frames, so frame 40 is shown as 39.
constexpr int kFrames = 40;

// Plays the opened clip to its end; the frames shown.
std::vector<int> PlayToTheEnd(PlaybackHarness& h) {
    h.Window().Play();
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value: a run that never ends is recorded as a failure and the frames shown so far
    // are still compared.
    EXPECT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }, 200000, 60000))
        << playertest::Joined(h.notifications);
    // A few turns past the end, so that a picture drawn late would still be in the list.
    for (int i = 0; i < 4; ++i) h.Turn();
    return h.ShownSince();
}

// Takes one-based frames and gives zero-based ones: AllBut({20}) is 0 to 18, then 20 to 39.
// Entries of lost above last change nothing.
std::vector<int> AllBut(const std::set<int>& lost, int last = kFrames) {
    std::vector<int> frames;
    for (int f = 1; f <= last; ++f)
        if (lost.count(f) == 0) frames.push_back(f - 1);
    return frames;
}

}  // namespace

TEST(DamageNotices, ADamagedChunkSizeCostsItsOwnFrameAndTheFramesAfterItKeepTheirNumbers) {
    struct Case {
        const char* what;
        // A function, since the two larger deltas depend on the chunk lengths of a clip that is
        // written only inside the loop.
        std::function<long long(const DamagedClip&)> delta;
    };
    // The second size ends chunk 20 where chunk 22 begins; the third ends it 30 bytes into chunk
    // 22. A reader that trusted either would lose frame 21 too.
    const Case cases[] = {
        {"12 bytes short", [](const DamagedClip&) { return -12LL; }},
        {"over the next chunk",
         [](const DamagedClip& c) { return static_cast<long long>(playertest::ChunkBytes(c, 21)); }},
        {"into the middle of the chunk after the next",
         [](const DamagedClip& c) { return static_cast<long long>(playertest::ChunkBytes(c, 21) + 30); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so damage does not add up, and declared before the harness, so
        // that it is destroyed after it.
        kyvtest::TempFolder folder;
        DamagedClip clip = playertest::WriteDamageableClip(folder.path(), Carrier::Hwo, kFrames, 5);
        playertest::DamageChunkSize(clip, 20, c.delta(clip));
        PlaybackHarness h;
        auto& w = playertest::OpenDamaged(h, clip, 1);
        EXPECT_EQ(PlayToTheEnd(h), AllBut({20}));
        // The whole list is compared, so a second notice fails the test as much as a missing one.
        EXPECT_EQ(playertest::TextNotices(w), std::vector<std::wstring>{playertest::DamageNotice(20, 20)});
        // Damage inside the clip leaves its length alone, unlike damage that reaches the end.
        EXPECT_EQ(w.NumberOfVideoFrames(), kFrames);
        // A frame after it is the frame of its place in the file.
        const auto reference = playertest::ReferenceOfDamaged(*w.decoder, clip.video, {20});
        w.Pause();
        // Playback stopped at the end, so this goes back to one-based frame 30, which is index 29
        // in the picture check below.
        w.SeekToVideoFrameHighLevel(30);
        for (int i = 0; i < 8; ++i) h.Turn();
        EXPECT_TRUE(playertest::ShowsPicture(h, 29, reference));
        EXPECT_FALSE(w.ErrorOccurred());
    }
}

TEST(DamageNotices, DamageThatReachesTheEndNamesEveryFrameFromItToTheEndAsDamage) {
    struct Case {
        const char* what;
        Carrier carrier;
        std::function<void(DamagedClip&)> damage;
        // One-based; every frame after it, up to kFrames, is expected to be lost.
        int lastWhole;
    };
    const Case cases[] = {
        {"HWO, the last four chunks' ids", Carrier::Hwo,
         [](DamagedClip& c) {
             for (int f = 37; f <= kFrames; ++f) playertest::DamageChunkId(c, f);
         },
         36},
        {"Matroska, its tail zeroed", Carrier::Matroska,
         [](DamagedClip& c) {
             // Index 28 is frame 29, so zeroing starts right behind its data and takes the headers
             // of the later blocks along with their frames.
             const size_t from = c.starts[28] + c.video.frames[28].sample.size();
             playertest::DamageBytes(c, from, c.starts[39] + c.video.frames[39].sample.size(), 0);
         },
         29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kyvtest::TempFolder folder;
        DamagedClip clip = playertest::WriteDamageableClip(folder.path(), c.carrier, kFrames, 5);
        c.damage(clip);
        PlaybackHarness h;
        auto& w = playertest::OpenDamaged(h, clip, 1);
        std::set<int> lost;
        for (int f = c.lastWhole + 1; f <= kFrames; ++f) lost.insert(f);
        EXPECT_EQ(PlayToTheEnd(h), AllBut(lost, c.lastWhole));
        // The clip now counts only its whole frames, 36 or 29, yet the notice below still runs to
        // frame 40.
        EXPECT_EQ(w.NumberOfVideoFrames(), c.lastWhole);
        EXPECT_EQ(playertest::TextNotices(w),
                  std::vector<std::wstring>{playertest::DamageNotice(c.lastWhole + 1, kFrames)});
        EXPECT_FALSE(w.ErrorOccurred());
    }
}

TEST(DamageNotices, DamageThePictureNeverCrossesIsToldOnceItIsLearned) {
    kyvtest::TempFolder folder;
    DamagedClip clip = playertest::WriteDamageableClip(folder.path(), Carrier::Hwo, kFrames, 5);
    // Only frame 1 stays whole, so no later picture exists whose arrival could trigger the notice.
    for (int f = 2; f <= kFrames; ++f) playertest::DamageChunkId(clip, f);
    for (bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "played" : "paused on the first frame");
        PlaybackHarness h;
        auto& w = playertest::OpenDamaged(h, clip);
        if (playing) w.Play();
        // Waits for the window to rest rather than for the end of playback, as the paused case
        // never plays.
        ASSERT_TRUE(h.RunUntil([&] { return !w.needs_idle_events(); }, 200000, 60000))
            << playertest::Joined(h.notifications);
        for (int i = 0; i < 4; ++i) h.Turn();
        EXPECT_EQ(h.ShownSince(), std::vector<int>{0});
        EXPECT_EQ(w.NumberOfVideoFrames(), 1);
        EXPECT_EQ(playertest::TextNotices(w),
                  std::vector<std::wstring>{playertest::DamageNotice(2, kFrames)});
        // Drawn with the picture after it was learned.
        ASSERT_FALSE(h.drawn.empty());
        // The list of shown frames holds frame 0 once, while this counts every drawing, so the
        // same picture must have been drawn again.
        EXPECT_GE(h.drawn.size(), 2u);
    }
}
