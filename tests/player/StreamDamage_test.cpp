// Files damaged in the middle: a chunk of a legacy stream whose id is broken, a range of a Matroska
// file overwritten with zeros. The clip keeps its length, plays every frame the file still holds
// with one notice naming the frames lost, and a seek beyond the damage shows the frame sought.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "support/damaged_clips.h"
#include "support/loader_hold.h"
#include "support/playback_harness.h"
#include "support/video_test_clips.h"
#include "support/player_test_host.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;
using namespace KYV::PlayerNotification;
using playertest::Carrier;
using playertest::DamageNotice;
using playertest::OpenDamaged;
using playertest::PlaybackHarness;
using playertest::TextNotices;

namespace {

constexpr unsigned kFrames = 40;

// The clip damaged as its carrier's case says: the id of the 20th chunk of a legacy stream; the
// bytes of a Matroska file from the end of frame 19 to the end of frame 23 (block headers and
// payloads of frames 20 to 23).
playertest::DamagedClip WriteDamaged(const std::wstring& folder, Carrier carrier) {
    playertest::DamagedClip clip = playertest::WriteDamageableClip(folder, carrier, kFrames, 5);
    if (carrier == Carrier::Hwo) {
        playertest::DamageChunkId(clip, 20);
    } else {
        const auto end = [&](int frame) {
            return clip.starts[static_cast<size_t>(frame - 1)] +
                   clip.video.frames[static_cast<size_t>(frame - 1)].sample.size();
        };
        playertest::DamageBytes(clip, end(19), end(23), 0);
    }
    return clip;
}

const char* Name(Carrier carrier) { return carrier == Carrier::Hwo ? "HWO" : "Matroska"; }

// What the damaged clip shows: the frames that can be (the Matroska clip's frames 24 and 25 belong
// to the group whose key frame, 21, was lost), the notices, and the first frame after the damage
// that can be shown.
struct Shown {
    std::vector<int> frames;  // zero-based, in order
    std::vector<std::wstring> notices;
    int after = 0;  // one-based
};

Shown ShownOf(const playertest::DamagedClip& clip, playertest::TestVideoWindow& w) {
    const std::set<int> lost(clip.lost.begin(), clip.lost.end());
    const auto reference = playertest::ReferenceOfDamaged(*w.decoder, clip.video, lost);
    const std::vector<bool> showable = playertest::ShowableFrames(clip.video, lost, {}, reference);
    Shown shown;
    for (int f = 1; f <= static_cast<int>(kFrames); ++f)
        if (showable[static_cast<size_t>(f)]) shown.frames.push_back(f - 1);
    shown.notices = playertest::DamageNotices(lost, showable, static_cast<int>(kFrames));
    for (shown.after = clip.lost.back() + 1; !showable[static_cast<size_t>(shown.after)];) ++shown.after;
    return shown;
}

// Runs body(clip, h, w) on each carrier's damaged clip, written into a folder of its own and opened
// by OpenDamaged.
template <typename Body>
void OnEachCarrier(unsigned cacheMiB, const Body& body) {
    for (Carrier carrier : {Carrier::Hwo, Carrier::Matroska}) {
        SCOPED_TRACE(Name(carrier));
        kyvtest::TempFolder folder;
        const playertest::DamagedClip clip = WriteDamaged(folder.path(), carrier);
        PlaybackHarness h;
        body(clip, h, OpenDamaged(h, clip, cacheMiB));
    }
}

}  // namespace

TEST(StreamDamage, TheClipKeepsItsLengthAndPlaysEveryFrameLeftWithANoticeAtTheDamage) {
    // The whole clip fits the frame cache; or a cache of 1 MiB holds 16 frames of 64 KiB: 15 cached.
    for (bool fits : {true, false}) {
        SCOPED_TRACE(fits ? "whole clip cached" : "small cache");
        OnEachCarrier(fits ? 0 : 1, [](const playertest::DamagedClip& clip, PlaybackHarness& h, auto& w) {
            ASSERT_FALSE(clip.lost.empty());
            const Shown model = ShownOf(clip, w);
            w.Play();
            // The notice comes with the last frame before the damage, not before it.
            const int before = clip.lost.front() - 1;
            ASSERT_TRUE(
                h.RunUntil([&] { return !h.drawn.empty() && h.drawn.back().frame_number == before - 2; },
                           200000, 60000));
            EXPECT_TRUE(TextNotices(w).empty());
            ASSERT_TRUE(h.RunUntil([&] { return h.drawn.back().frame_number == before - 1; }, 200000, 60000));
            EXPECT_EQ(TextNotices(w), model.notices);
            ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }, 200000, 60000))
                << playertest::Joined(h.notifications);
            for (int i = 0; i < 8; ++i) h.Turn();
            // Every frame the file still holds that can be shown, once each, in order; then the
            // end, told once.
            EXPECT_EQ(h.ShownSince(), model.frames);
            // The first frame after the damage comes at its own time, after the lost frames' time.
            EXPECT_TRUE(playertest::DrawnAtTheirTimes(h, 1));
            EXPECT_EQ(h.counts[kNoFramesLeft], 1);
            EXPECT_EQ(w.NumberOfVideoFrames(), static_cast<int>(kFrames));
            EXPECT_EQ(w.CurrentPhysicalVideoFrame(), static_cast<int>(kFrames));
            EXPECT_FALSE(w.needs_idle_events());
            EXPECT_EQ(TextNotices(w), model.notices);
            EXPECT_FALSE(w.ErrorOccurred());
        });
    }
}

TEST(StreamDamage, TheLastFrameBeforeTheDamageBringsItsWholeNoticeHoweverLateTheLoaderGoesOn) {
    // The Matroska clip's frames 24 and 25 belong to the group whose key frame was lost: they are
    // the damage's, and its notice names them with the frames lost, however far the loader has got
    // when the clock draws the last frame before the damage. Here it got no further than filling
    // the small cache up to that frame: paused, it rests with the cache full and is held there
    // while the clock plays the cache out.
    kyvtest::TempFolder folder;
    const playertest::DamagedClip clip = WriteDamaged(folder.path(), Carrier::Matroska);
    PlaybackHarness h;
    auto& w = OpenDamaged(h, clip, 1);
    const Shown model = ShownOf(clip, w);
    ASSERT_EQ(model.notices.size(), 2u) << "frames lost, then frames that cannot be shown without them";
    const int before = clip.lost.front() - 1;
    const int room = w.MaxNumberOfVideoFramesCacheable();
    const int start = before - room;  // the cache's room then reaches the frame before the damage
    ASSERT_GT(start, 1);
    w.SeekToVideoFrameHighLevel(start);
    ASSERT_TRUE(h.RunUntil([&] { return w.loader.Resting() && w.NumberOfVideoFramesCached() >= room; },
                           200000, 60000))
        << w.NumberOfVideoFramesCached() << " of " << room << " cached";
    ASSERT_EQ(w.CurrentPhysicalVideoFrame(), start);
    ASSERT_TRUE(playertest::HoldLoaderAtRest(h, w));
    playertest::HeldLoader held(w);
    {
        KYV::resource_lock lock(w.frame_cache.Mutex());
        int newest = w.frame_cache.Head();
        w.frame_cache.AdvanceQueueMark(newest, -1);
        ASSERT_EQ(w.frame_cache[newest].frame_number, before - 1);
    }
    const size_t from = h.drawn.size();
    w.Play();
    const bool reached = h.RunUntil(
        [&] { return h.drawn.size() > from && h.drawn.back().frame_number == before - 1; }, 200000, 60000);
    const std::vector<std::wstring> told = TextNotices(w);
    held.LetGo();
    ASSERT_TRUE(reached);
    EXPECT_EQ(told, model.notices);
    // Played on to the end: the frames that can be shown, once each, and the same notices.
    ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }, 200000, 60000))
        << playertest::Joined(h.notifications);
    for (int i = 0; i < 8; ++i) h.Turn();
    std::vector<int> expected;
    for (int f : model.frames)
        if (f >= start) expected.push_back(f);
    std::vector<int> shown = h.ShownSince(from);
    // A repaint of the frame paused on may come first.
    if (!shown.empty() && shown.front() == start - 1) shown.erase(shown.begin());
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(TextNotices(w), model.notices);
    EXPECT_FALSE(w.ErrorOccurred());
}

TEST(StreamDamage, ASeekBeyondTheDamageShowsTheFrameSought) {
    for (bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "playing" : "paused");
        OnEachCarrier(1, [playing](const playertest::DamagedClip& clip, PlaybackHarness& h, auto& w) {
            unsigned long long bytes = 0;
            const auto reference =
                playertest::ReferenceFrames(*w.decoder, playertest::Samples(clip.video), bytes);
            const int width =
                static_cast<int>(w.content.video.stream->GetPixelWidth() * w.CurrentZoomScale());
            // Played through the damage once, so that the reader has met it, then back before it.
            w.Play();
            ASSERT_TRUE(h.RunUntil([&] { return !h.drawn.empty() && h.drawn.back().frame_number >= 25; },
                                   200000, 60000));
            if (!playing) w.Pause();
            w.SeekToVideoFrameHighLevel(3);
            ASSERT_TRUE(h.RunUntil(
                [&] { return !w.IsRefillingVideoFrameCache() && h.drawn.back().frame_number == 2; }, 200000,
                60000));
            const size_t from = h.drawn.size();
            w.SeekToVideoFrameHighLevel(30);
            // Playing, the refill's redraws show the frame on screen until the clock draws the
            // target: the first other picture is the target's.
            const auto moved = [&] {
                for (size_t i = from; i < h.drawn.size(); ++i)
                    if (h.drawn[i].frame_number != 2) return i;
                return h.drawn.size();
            };
            ASSERT_TRUE(h.RunUntil([&] { return moved() < h.drawn.size(); }, 200000, 60000));
            EXPECT_EQ(w.CurrentPhysicalVideoFrame(), 30);
            EXPECT_EQ(h.drawn[moved()].frame_number, 29);
            if (!playing) {
                EXPECT_EQ(moved(), from);  // paused, the target is shown at once
            }
            // The picture drawn, without the overlays.
            dibsection shown;
            ASSERT_TRUE(w.GetLastDrawnFrame(shown));
            GdiFlush();
            EXPECT_TRUE(playertest::SamePixels(shown.pixel_addr(), shown.rowbytes(), shown.width(),
                                               shown.height(), reference[29], width));
            if (playing) {
                // Playing on from there to the end.
                ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }, 200000, 60000));
                EXPECT_EQ(h.drawn.back().frame_number, static_cast<int>(kFrames) - 1);
            }
            EXPECT_EQ(w.NumberOfVideoFrames(), static_cast<int>(kFrames));
            EXPECT_FALSE(w.ErrorOccurred());
        });
    }
}

TEST(StreamDamage, ThePictureComingNextToTheDamageOrJumpingAcrossItBringsTheNotice) {
    OnEachCarrier(0, [](const playertest::DamagedClip& clip, PlaybackHarness& h, auto& w) {
        const Shown model = ShownOf(clip, w);
        // The paused window fills its cache with the whole clip: the reader has met the damage.
        ASSERT_TRUE(
            h.RunUntil([&] { return w.passes.ReachedEnd() && !w.needs_idle_events(); }, 200000, 60000));
        const int before = clip.lost.front() - 1, after = model.after;
        struct Case {
            int target;
            bool told;
        };
        // In order, each from where the one before left the picture.
        for (const Case& c : {Case{before - 5, false}, Case{before, true}, Case{before, false},
                              Case{after, true}, Case{after + 5, false}, Case{before - 3, true},
                              Case{after + 3, true}, Case{after, true}, Case{2, true}}) {
            SCOPED_TRACE(c.target);
            w.notices.Clear();
            const size_t from = h.drawn.size();
            w.SeekToVideoFrameHighLevel(c.target);
            if (c.target != h.drawn.back().frame_number + 1) {
                ASSERT_TRUE(h.RunUntil([&] { return h.drawn.size() > from; }, 200000, 60000));
            }
            for (int i = 0; i < 8; ++i) h.Turn();
            EXPECT_EQ(h.drawn.back().frame_number, c.target - 1);
            EXPECT_EQ(TextNotices(w), c.told ? model.notices : std::vector<std::wstring>{});
        }
    });
}

TEST(StreamDamage, AJumpWithinTheCacheAcrossTheDamageShowsTheFrameSought) {
    OnEachCarrier(0, [](const playertest::DamagedClip& clip, PlaybackHarness& h, auto& w) {
        const auto filled = [&] { return w.passes.ReachedEnd() && !w.needs_idle_events(); };
        const int before = clip.lost.front() - 1, after = ShownOf(clip, w).after;
        // Paused before the damage with the rest of the clip cached behind it, the lost frames missing.
        ASSERT_TRUE(h.RunUntil(filled, 200000, 60000));
        w.SeekToVideoFrameHighLevel(before - 3);
        ASSERT_TRUE(
            h.RunUntil([&] { return filled() && h.drawn.back().frame_number == before - 4; }, 200000, 60000));
        for (int target : {after + 3, after + 6}) {
            SCOPED_TRACE(target);
            ASSERT_GE(w.NumberOfVideoFramesCached(), target - w.CurrentPhysicalVideoFrame());
            w.SeekToVideoFrameHighLevel(target);
            for (int i = 0; i < 8; ++i) h.Turn();
            EXPECT_EQ(w.CurrentPhysicalVideoFrame(), target);
            EXPECT_EQ(h.drawn.back().frame_number, target - 1);
        }
    });
}

TEST(StreamDamage, APausedClipFillsTheCacheWithWhatIsLeftAndStopsAskingForIdleTurns) {
    OnEachCarrier(0, [](const playertest::DamagedClip& clip, PlaybackHarness& h, auto& w) {
        ASSERT_GE(w.MaxNumberOfVideoFramesCacheable(), static_cast<int>(kFrames));
        // The loader delivers every frame left and finds the end: the refill is complete then,
        // though the cache holds fewer frames than the clip counts.
        ASSERT_TRUE(h.RunUntil([&] { return w.passes.ReachedEnd(); }, 200000, 60000));
        for (int i = 0; i < 8; ++i) h.Turn();
        EXPECT_FALSE(w.needs_idle_events());
        EXPECT_FALSE(w.IsRefillingVideoFrameCache());
        EXPECT_EQ(w.NumberOfVideoFramesCached(), static_cast<int>(ShownOf(clip, w).frames.size()));
    });
}

TEST(StreamDamage, DamageWithNothingWholeAfterItEndsTheClipThereAndIsNamedAsDamage) {
    kyvtest::TempFolder folder;
    playertest::DamagedClip clip = playertest::WriteDamageableClip(folder.path(), Carrier::Hwo, kFrames, 5);
    playertest::DamageChunkId(clip, static_cast<int>(kFrames));  // the last chunk: nothing follows
    PlaybackHarness h;
    auto& w = OpenDamaged(h, clip);
    w.Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }, 200000, 60000))
        << playertest::Joined(h.notifications);
    for (int i = 0; i < 8; ++i) h.Turn();
    EXPECT_EQ(h.drawn.back().frame_number, static_cast<int>(kFrames) - 2);
    EXPECT_EQ(w.NumberOfVideoFrames(), static_cast<int>(kFrames) - 1);
    // Not a cut: the file's bytes go on past the chunk that failed.
    EXPECT_EQ(TextNotices(w), std::vector<std::wstring>{DamageNotice({static_cast<int>(kFrames)})});
    EXPECT_EQ(h.counts[kNoFramesLeft], 1);
    EXPECT_FALSE(w.needs_idle_events());
}
