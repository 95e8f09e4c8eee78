// Files damaged in the middle: a chunk of a legacy stream whose id is broken, a range of a Matroska
// file overwritten with zeros. The clip keeps its length, plays every frame the file still holds
// with one notice naming the frames lost, and a seek beyond the damage shows the frame sought.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/damaged_clips.h"
#include "support/playback_harness.h"
#include "support/video_test_clips.h"
#include "support/player_test_host.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;
using playertest::Carrier;
using playertest::PlaybackHarness;

namespace {

constexpr unsigned kFrames = 40;

std::vector<std::wstring> TextNotices(playertest::TestVideoWindow& w) {
    std::vector<std::wstring> texts;
    for (const TemporaryMessage& m : w.temporary_messages)
        if (m.kind == TemporaryMessage::kText) texts.push_back(m.text);
    return texts;
}

// The clip damaged as its carrier's case says: the id of the 20th chunk of a legacy stream; the
// bytes of a Matroska file from the end of frame 19 to the end of frame 23 (block headers and
// payloads of frames 20 to 23).
playertest::DamagedClip WriteDamaged(const std::wstring& folder, Carrier carrier) {
    playertest::DamagedClip clip = playertest::WriteDamageableClip(folder, carrier, kFrames, 5);
    if (carrier == Carrier::Hwo) {
        playertest::DamageChunkId(clip, 20);
    } else {
        const auto end = [&](int frame) {
            return clip.starts[static_cast<size_t>(frame - 1)] + clip.video.frames[static_cast<size_t>(frame - 1)].sample.size();
        };
        playertest::DamageBytes(clip, end(19), end(23), 0);
    }
    return clip;
}

std::wstring DamageNotice(const std::vector<int>& lost) {
    if (lost.size() == 1) return L"The file is damaged at frame " + std::to_wstring(lost.front());
    return L"The file is damaged at frames " + std::to_wstring(lost.front()) + L" to " + std::to_wstring(lost.back());
}

const char* Name(Carrier carrier) { return carrier == Carrier::Hwo ? "HWO" : "Matroska"; }

}  // namespace

TEST(StreamDamage, TheClipKeepsItsLengthAndPlaysEveryFrameLeftWithANoticeAtTheDamage) {
    struct Case {
        Carrier carrier;
        bool fits;  // the whole clip fits the frame cache
    };
    for (const Case& c : {Case{Carrier::Hwo, true}, Case{Carrier::Hwo, false}, Case{Carrier::Matroska, true},
                          Case{Carrier::Matroska, false}}) {
        SCOPED_TRACE(testing::Message() << Name(c.carrier) << (c.fits ? "" : ", small cache"));
        kyvtest::TempFolder folder;
        const playertest::DamagedClip clip = WriteDamaged(folder.path(), c.carrier);
        ASSERT_FALSE(clip.lost.empty());
        PlaybackHarness h;
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(clip.video.path);
        p.loop = false;
        if (!c.fits) p.cache_size_mb = 1;  // 16 frames of 64 KiB: 15 cached
        h.Open(p);
        auto& w = h.Window();
        h.step = 0.25 / w.PlayerVideoFrameRate();
        w.Play();
        // The notice comes with the last frame before the damage, not before it.
        const int before = clip.lost.front() - 1;
        ASSERT_TRUE(h.RunUntil([&] { return !h.drawn.empty() && h.drawn.back().frame_number == before - 2; },
                               200000, 60000));
        EXPECT_TRUE(TextNotices(w).empty());
        ASSERT_TRUE(h.RunUntil([&] { return h.drawn.back().frame_number == before - 1; }, 200000, 60000));
        EXPECT_EQ(TextNotices(w), std::vector<std::wstring>{DamageNotice(clip.lost)});
        ASSERT_TRUE(h.RunUntil([&] { return h.counts[3] > 0; }, 200000, 60000)) << playertest::Joined(h.notifications);
        for (int i = 0; i < 8; ++i) h.Turn();
        // Every frame the file still holds, once each, in order; then the end, told once.
        std::vector<int> shown, expected;
        for (const playertest::DrawnFrame& d : h.drawn)
            if (shown.empty() || shown.back() != d.frame_number) shown.push_back(d.frame_number);
        for (int f = 1; f <= static_cast<int>(kFrames); ++f)
            if (std::find(clip.lost.begin(), clip.lost.end(), f) == clip.lost.end()) expected.push_back(f - 1);
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(h.counts[3], 1);
        EXPECT_EQ(w.NumberOfVideoFrames(), static_cast<int>(kFrames));
        EXPECT_EQ(w.CurrentPhysicalVideoFrame(), static_cast<int>(kFrames));
        EXPECT_FALSE(w.needs_idle_events());
        EXPECT_EQ(TextNotices(w), std::vector<std::wstring>{DamageNotice(clip.lost)});
        EXPECT_FALSE(w.ErrorOccurred());
    }
}

TEST(StreamDamage, ASeekBeyondTheDamageShowsTheFrameSought) {
    for (Carrier carrier : {Carrier::Hwo, Carrier::Matroska}) {
        for (bool playing : {false, true}) {
            SCOPED_TRACE(testing::Message() << Name(carrier) << (playing ? ", playing" : ", paused"));
            kyvtest::TempFolder folder;
            const playertest::DamagedClip clip = WriteDamaged(folder.path(), carrier);
            PlaybackHarness h;
            DovivozEravereWindowCreationParameters p = playertest::OpenParameters(clip.video.path);
            p.loop = false;
            p.cache_size_mb = 1;
            h.Open(p);
            auto& w = h.Window();
            h.step = 0.25 / w.PlayerVideoFrameRate();
            unsigned long long bytes = 0;
            const auto reference = playertest::ReferenceFrames(*w.decoder, playertest::Samples(clip.video), bytes);
            const int width = static_cast<int>(w.content.video.stream->GetPixelWidth() * w.CurrentZoomScale());
            // Played through the damage once, so that the reader has met it, then back before it.
            w.Play();
            ASSERT_TRUE(h.RunUntil([&] { return !h.drawn.empty() && h.drawn.back().frame_number >= 25; }, 200000, 60000));
            if (!playing) w.Pause();
            w.SeekToVideoFrameHighLevel(3);
            ASSERT_TRUE(h.RunUntil([&] { return !w.IsRefillingVideoFrameCache() && h.drawn.back().frame_number == 2; },
                                   200000, 60000));
            const size_t from = h.drawn.size();
            w.SeekToVideoFrameHighLevel(30);
            ASSERT_TRUE(h.RunUntil([&] { return h.drawn.size() > from; }, 200000, 60000));
            EXPECT_EQ(w.CurrentPhysicalVideoFrame(), 30);
            EXPECT_EQ(h.drawn[from].frame_number, 29);
            // The picture drawn, without the overlays.
            dibsection shown;
            ASSERT_TRUE(w.GetLastDrawnFrame(shown));
            GdiFlush();
            EXPECT_TRUE(playertest::SamePixels(shown.pixel_addr(), shown.rowbytes(), shown.width(), shown.height(),
                                               reference[29], width));
            if (playing) {
                // Playing on from there to the end.
                ASSERT_TRUE(h.RunUntil([&] { return h.counts[3] > 0; }, 200000, 60000));
                EXPECT_EQ(h.drawn.back().frame_number, static_cast<int>(kFrames) - 1);
            }
            EXPECT_EQ(w.NumberOfVideoFrames(), static_cast<int>(kFrames));
            EXPECT_FALSE(w.ErrorOccurred());
        }
    }
}

TEST(StreamDamage, APausedClipFillsTheCacheWithWhatIsLeftAndStopsAskingForIdleTurns) {
    for (Carrier carrier : {Carrier::Hwo, Carrier::Matroska}) {
        SCOPED_TRACE(Name(carrier));
        kyvtest::TempFolder folder;
        const playertest::DamagedClip clip = WriteDamaged(folder.path(), carrier);
        PlaybackHarness h;
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(clip.video.path);
        p.loop = false;
        h.Open(p);
        auto& w = h.Window();
        ASSERT_GE(w.MaxNumberOfVideoFramesCacheable(), static_cast<int>(kFrames));
        h.step = 0.25 / w.PlayerVideoFrameRate();
        // The loader delivers every frame left and finds the end: the refill is complete then,
        // though the cache holds fewer frames than the clip counts.
        ASSERT_TRUE(h.RunUntil([&] { return w.loader_reached_end.load(); }, 200000, 60000));
        for (int i = 0; i < 8; ++i) h.Turn();
        EXPECT_FALSE(w.needs_idle_events());
        EXPECT_FALSE(w.IsRefillingVideoFrameCache());
        EXPECT_EQ(w.NumberOfVideoFramesCached(), static_cast<int>(kFrames - clip.lost.size()));
    }
}

TEST(StreamDamage, DamageWithNothingWholeAfterItEndsTheClipThereAndIsNamedAsDamage) {
    kyvtest::TempFolder folder;
    playertest::DamagedClip clip = playertest::WriteDamageableClip(folder.path(), Carrier::Hwo, kFrames, 5);
    playertest::DamageChunkId(clip, static_cast<int>(kFrames));  // the last chunk: nothing follows
    PlaybackHarness h;
    DovivozEravereWindowCreationParameters p = playertest::OpenParameters(clip.video.path);
    p.loop = false;
    h.Open(p);
    auto& w = h.Window();
    h.step = 0.25 / w.PlayerVideoFrameRate();
    w.Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.counts[3] > 0; }, 200000, 60000)) << playertest::Joined(h.notifications);
    for (int i = 0; i < 8; ++i) h.Turn();
    EXPECT_EQ(h.drawn.back().frame_number, static_cast<int>(kFrames) - 2);
    EXPECT_EQ(w.NumberOfVideoFrames(), static_cast<int>(kFrames) - 1);
    // Not a cut: the file's bytes go on past the chunk that failed.
    EXPECT_EQ(TextNotices(w), std::vector<std::wstring>{DamageNotice({static_cast<int>(kFrames)})});
    EXPECT_EQ(h.counts[3], 1);
    EXPECT_FALSE(w.needs_idle_events());
}
