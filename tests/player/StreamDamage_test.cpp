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
using namespace KYV::PlayerNotification;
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

// Opens the clip in h, not looping (with a frame cache of cacheMiB when not 0), virtual time a
// quarter of a frame each idle turn; the window.
playertest::TestVideoWindow& OpenDamaged(PlaybackHarness& h, const playertest::DamagedClip& clip,
                                         unsigned cacheMiB = 0) {
    auto& w = h.OpenFile(clip.video.path, [cacheMiB](auto& p) {
        p.loop = false;
        if (cacheMiB != 0) p.cache_size_mb = cacheMiB;
    });
    h.step = 0.25 / w.PlayerVideoFrameRate();
    return w;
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
            w.Play();
            // The notice comes with the last frame before the damage, not before it.
            const int before = clip.lost.front() - 1;
            ASSERT_TRUE(
                h.RunUntil([&] { return !h.drawn.empty() && h.drawn.back().frame_number == before - 2; },
                           200000, 60000));
            EXPECT_TRUE(TextNotices(w).empty());
            ASSERT_TRUE(h.RunUntil([&] { return h.drawn.back().frame_number == before - 1; }, 200000, 60000));
            EXPECT_EQ(TextNotices(w), std::vector<std::wstring>{DamageNotice(clip.lost)});
            ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }, 200000, 60000))
                << playertest::Joined(h.notifications);
            for (int i = 0; i < 8; ++i) h.Turn();
            // Every frame the file still holds, once each, in order; then the end, told once.
            const std::vector<int> shown = h.ShownSince();
            std::vector<int> expected;
            for (int f = 1; f <= static_cast<int>(kFrames); ++f)
                if (std::find(clip.lost.begin(), clip.lost.end(), f) == clip.lost.end())
                    expected.push_back(f - 1);
            EXPECT_EQ(shown, expected);
            EXPECT_EQ(h.counts[kNoFramesLeft], 1);
            EXPECT_EQ(w.NumberOfVideoFrames(), static_cast<int>(kFrames));
            EXPECT_EQ(w.CurrentPhysicalVideoFrame(), static_cast<int>(kFrames));
            EXPECT_FALSE(w.needs_idle_events());
            EXPECT_EQ(TextNotices(w), std::vector<std::wstring>{DamageNotice(clip.lost)});
            EXPECT_FALSE(w.ErrorOccurred());
        });
    }
}

TEST(StreamDamage, ASeekBeyondTheDamageShowsTheFrameSought) {
    for (bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "playing" : "paused");
        OnEachCarrier(1, [playing](const playertest::DamagedClip& clip, PlaybackHarness& h, auto& w) {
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
            EXPECT_TRUE(playertest::SamePixels(shown.pixel_addr(), shown.rowbytes(), shown.width(), shown.height(),
                                               reference[29], width));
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
        // The paused window fills its cache with the whole clip: the reader has met the damage.
        ASSERT_TRUE(h.RunUntil([&] { return w.loader_reached_end.load() && !w.needs_idle_events(); }, 200000, 60000));
        const int before = clip.lost.front() - 1, after = clip.lost.back() + 1;
        struct Case {
            int target;
            bool told;
        };
        // In order, each from where the one before left the picture.
        for (const Case& c : {Case{before - 5, false}, Case{before, true}, Case{before, false}, Case{after, true},
                              Case{after + 5, false}, Case{before - 3, true}, Case{after + 3, true},
                              Case{after, true}, Case{2, true}}) {
            SCOPED_TRACE(c.target);
            w.temporary_messages.clear();
            const size_t from = h.drawn.size();
            w.SeekToVideoFrameHighLevel(c.target);
            if (c.target != h.drawn.back().frame_number + 1) {
                ASSERT_TRUE(h.RunUntil([&] { return h.drawn.size() > from; }, 200000, 60000));
            }
            for (int i = 0; i < 8; ++i) h.Turn();
            EXPECT_EQ(h.drawn.back().frame_number, c.target - 1);
            EXPECT_EQ(TextNotices(w), c.told ? std::vector<std::wstring>{DamageNotice(clip.lost)}
                                             : std::vector<std::wstring>{});
        }
    });
}

TEST(StreamDamage, AJumpWithinTheCacheAcrossTheDamageShowsTheFrameSought) {
    OnEachCarrier(0, [](const playertest::DamagedClip& clip, PlaybackHarness& h, auto& w) {
        const auto filled = [&] { return w.loader_reached_end.load() && !w.needs_idle_events(); };
        const int before = clip.lost.front() - 1, after = clip.lost.back() + 1;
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
        ASSERT_TRUE(h.RunUntil([&] { return w.loader_reached_end.load(); }, 200000, 60000));
        for (int i = 0; i < 8; ++i) h.Turn();
        EXPECT_FALSE(w.needs_idle_events());
        EXPECT_FALSE(w.IsRefillingVideoFrameCache());
        EXPECT_EQ(w.NumberOfVideoFramesCached(), static_cast<int>(kFrames - clip.lost.size()));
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

namespace {

// Frames whose encoded bytes the decoder refuses, in the middle of a clip: the engine fails on them.
class UndecodableFrame : public testing::Test {
protected:
    static constexpr int kBad = 20;  // a predicted frame; 21 is a key frame

    void Open(bool smallCache) {
        clip = playertest::WriteDamageableClip(folder.path(), Carrier::Hwo, kFrames, 5);
        // The don't-display flag becomes 2, which no decoder takes.
        playertest::DamageBytes(clip, clip.starts[kBad - 1], clip.starts[kBad - 1] + 1, 2);
        OpenDamaged(h, clip, smallCache ? 1 : 0);  // 1 MiB: 16 frames of 64 KiB, 15 cached
        std::vector<std::vector<uint8_t>> samples = playertest::Samples(clip.video);
        samples.erase(samples.begin() + (kBad - 1));  // the reference decoder refuses it as well
        unsigned long long bytes = 0;
        const auto decoded = playertest::ReferenceFrames(*W().decoder, samples, bytes);
        // Frames after the damaged one up to the next key frame decode from the frame before it,
        // as the player's decoders do once they have passed over it.
        reference.assign(decoded.begin(), decoded.begin() + (kBad - 1));
        reference.push_back({});
        reference.insert(reference.end(), decoded.begin() + (kBad - 1), decoded.end());
    }
    playertest::TestVideoWindow& W() { return h.Window(); }
    // The picture last drawn is the reference decode of the zero-based frame.
    ::testing::AssertionResult ShowsFrame(int zeroBased) {
        dibsection shown;
        if (!W().GetLastDrawnFrame(shown)) return ::testing::AssertionFailure() << "nothing drawn";
        GdiFlush();
        const int width = static_cast<int>(W().content.video.stream->GetPixelWidth() * W().CurrentZoomScale());
        if (h.drawn.empty() || h.drawn.back().frame_number != zeroBased)
            return ::testing::AssertionFailure() << "drawn " << (h.drawn.empty() ? -1 : h.drawn.back().frame_number);
        if (!playertest::SamePixels(shown.pixel_addr(), shown.rowbytes(), shown.width(), shown.height(),
                                    reference[static_cast<size_t>(zeroBased)], width))
            return ::testing::AssertionFailure() << "picture differs from frame " << zeroBased;
        return ::testing::AssertionSuccess();
    }
    // Turns until the window rests (paused and no idle turns wanted), then a few more.
    void Settle() {
        ASSERT_TRUE(h.RunUntil([&] { return W().IsPaused() && !W().needs_idle_events(); }, 200000, 60000))
            << playertest::Joined(h.notifications);
        for (int i = 0; i < 8; ++i) h.Turn();
    }
    std::vector<int> ShownSince(size_t from) const { return h.ShownSince(from); }
    static std::vector<int> Run(int first, int last) {
        std::vector<int> frames;
        for (int f = first; f <= last; ++f) frames.push_back(f);
        return frames;
    }
    std::vector<std::wstring> Notices() { return TextNotices(W()); }
    static std::wstring Notice() { return L"Frame " + std::to_wstring(kBad) + L" cannot be decoded"; }

    kyvtest::TempFolder folder;
    playertest::DamagedClip clip;
    PlaybackHarness h;
    std::vector<std::vector<uint8_t>> reference;  // by zero-based frame; empty for the damaged one
};

}  // namespace

TEST_F(UndecodableFrame, PlaybackShowsEveryFrameBeforeItAndStopsOnTheLastWithANotice) {
    for (bool smallCache : {false, true}) {
        SCOPED_TRACE(smallCache ? "small cache" : "the clip fits the cache");
        if (smallCache) h.Close();
        Open(smallCache);
        W().Play();
        Settle();
        EXPECT_EQ(ShownSince(0), Run(0, kBad - 2));
        EXPECT_TRUE(ShowsFrame(kBad - 2));
        EXPECT_EQ(W().CurrentPhysicalVideoFrame(), kBad - 1);
        EXPECT_EQ(Notices(), std::vector<std::wstring>{Notice()});
        EXPECT_FALSE(W().ErrorOccurred());
        EXPECT_EQ(W().NumberOfVideoFrames(), static_cast<int>(kFrames));
        EXPECT_EQ(h.counts[kNoFramesLeft], 0);
    }
}

TEST_F(UndecodableFrame, PlayFromTheStopGoesOnAfterTheFrame) {
    Open(true);
    W().Play();
    Settle();
    const size_t from = h.drawn.size();
    W().Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }, 200000, 60000))
        << playertest::Joined(h.notifications);
    // The frame on screen (redrawn while the cache refills from the frame after it), then every
    // frame after the undecodable one.
    std::vector<int> expected = Run(kBad, static_cast<int>(kFrames) - 1);
    expected.insert(expected.begin(), kBad - 2);
    ASSERT_GT(from, 0u);
    EXPECT_EQ(ShownSince(from - 1), expected);
    EXPECT_TRUE(ShowsFrame(static_cast<int>(kFrames) - 1));
    EXPECT_FALSE(W().ErrorOccurred());
}

TEST_F(UndecodableFrame, ASeekPastItPlaysOn) {
    for (int target : {30, kBad + 1}) {
        for (bool playing : {false, true}) {
            SCOPED_TRACE(testing::Message() << "to " << target << (playing ? ", playing" : ", paused"));
            h.Close();
            Open(true);
            W().Play();
            Settle();  // stopped before it
            if (playing) W().Play();
            const size_t from = h.drawn.size();
            W().SeekToVideoFrameHighLevel(target);
            if (!playing) {
                ASSERT_TRUE(h.RunUntil([&] { return h.drawn.size() > from; }, 200000, 60000));
                EXPECT_TRUE(ShowsFrame(target - 1));
                W().Play();
            }
            ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }, 200000, 60000))
                << playertest::Joined(h.notifications);
            const std::vector<int> shown = ShownSince(from);
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(std::vector<int>(shown.end() - (kFrames - target + 1), shown.end()),
                      Run(target - 1, static_cast<int>(kFrames) - 1));
            EXPECT_TRUE(ShowsFrame(static_cast<int>(kFrames) - 1));
            EXPECT_FALSE(W().ErrorOccurred());
        }
    }
}

TEST_F(UndecodableFrame, StepsAndSeeksOntoItStayOnTheFrameBeforeIt) {
    Open(true);
    struct Case {
        const char* what;
        int from;  // the frame shown first
        std::function<void(playertest::TestVideoWindow&)> act;
    };
    const Case cases[] = {
        {"a step forward", kBad - 1, [](playertest::TestVideoWindow& w) { w.single_step_video_frame(true, true, true); }},
        {"a step back", kBad + 1, [](playertest::TestVideoWindow& w) { w.single_step_video_frame(false, true, true); }},
        {"a seek to it", 5, [](playertest::TestVideoWindow& w) { w.SeekToVideoFrameHighLevel(kBad); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        W().temporary_messages.clear();
        W().SeekToVideoFrameHighLevel(c.from);
        W().enable_video_frames_loader_thread(false);
        W().refilling = false;
        ASSERT_TRUE(h.RunUntil([&] { return !h.drawn.empty() && h.drawn.back().frame_number == c.from - 1; }, 200000,
                               60000));
        EXPECT_TRUE(Notices().empty());
        c.act(W());
        for (int i = 0; i < 8; ++i) h.Turn();
        EXPECT_EQ(W().CurrentPhysicalVideoFrame(), kBad - 1);
        EXPECT_TRUE(ShowsFrame(kBad - 2));
        EXPECT_EQ(Notices(), std::vector<std::wstring>{Notice()});
        EXPECT_FALSE(W().ErrorOccurred());
    }
}
