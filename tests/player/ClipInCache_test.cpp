// A clip of few frames that the cache holds whole: the loader feeds the decoding engine no frame
// beyond the cache's room, so the engine's slots never hold a second copy of the pass the cache
// holds, and at rest nothing waits in the engine; every frame is drawn in order, each its reference
// decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/reference_pictures.h"
#include "support/video_test_clips.h"

using namespace KYV;
using playertest::PlaybackHarness;

namespace {

constexpr int kFrames = 8;

struct FitCase {
    const char* name;
    unsigned int keyInterval;  // 8: the clip is one group
    bool loop;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class ClipInCache : public testing::TestWithParam<FitCase> {
protected:
    kyvtest::TempFolder folder;
    playertest::FractalVideo video;
    PlaybackHarness h;
};

}  // namespace

TEST_P(ClipInCache, TheEngineIsFedNoFrameBeyondTheCachesRoom) {
    video = playertest::WriteClip(folder.path(), L"fits", kFrames, GetParam().keyInterval);
    DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
    p.loop = GetParam().loop;
    p.threads = 4;
    p.cache_size_mb = 768;  // the whole clip
    h.Open(p);
    playertest::TestVideoWindow& w = h.Window();
    ASSERT_GE(w.MaxNumberOfVideoFramesCacheable(), kFrames);
    unsigned long long bytes = 0;
    const auto reference = playertest::ReferenceFrames(*w.decoder, playertest::Samples(video), bytes);
    h.keep_pictures = true;
    h.step = 1.0 / 25;
    w.Play();
    // At every turn the frames cached and those in the engine fit the cache's room: nothing is
    // decoded twice over.
    size_t most = 0;
    const auto held = [&] {
        const size_t now = static_cast<size_t>(w.NumberOfVideoFramesCached()) + w.decoder->GetNumberOfSamplesInFlight();
        most = std::max(most, now);
    };
    const size_t shown = GetParam().loop ? 3 * kFrames : kFrames;
    ASSERT_TRUE(h.RunUntil(
        [&] {
            held();
            return h.advanced.size() >= shown || h.counts[PlayerNotification::kNoFramesLeft] > 0;
        },
        1LL << 40, 60000));
    EXPECT_LE(most, static_cast<size_t>(w.MaxNumberOfVideoFramesCacheable()));
    // The clock stands still: the loader comes to rest with nothing in the engine.
    h.step = 0;
    ASSERT_TRUE(h.RunUntil(
        [&] {
            held();
            return w.loader.Resting() && (w.NumberOfVideoFramesCached() >= w.MaxNumberOfVideoFramesCacheable() ||
                                               w.NumberOfVideoFramesCached() >= kFrames || w.passes.ReachedEnd());
        },
        1LL << 40, 30000))
        << w.NumberOfVideoFramesCached() << " cached";
    EXPECT_EQ(w.decoder->GetNumberOfSamplesInFlight(), 0u);
    EXPECT_LE(most, static_cast<size_t>(w.MaxNumberOfVideoFramesCacheable()));
    // Every frame in order, each its own picture.
    ASSERT_GE(h.advanced.size(), static_cast<size_t>(kFrames));
    for (size_t i = 0; i < h.advanced.size(); ++i) EXPECT_EQ(h.advanced[i], static_cast<int>(i % kFrames)) << i;
    for (const playertest::DrawnFrame& d : h.drawn) {
        ASSERT_FALSE(d.picture.empty());
        dibsection picture;
        picture.create32(w.VideoFrameWidth(), w.VideoFrameHeight());
        std::copy(d.picture.begin(), d.picture.end(), picture.pixel_addr());
        EXPECT_TRUE(playertest::ShowsReference(w, picture, reference, d.frame_number));
    }
}

namespace {

// A window whose clock retires a frame right after the loader found the engine fed enough, once
// asked: the loader then counts a cache with room and nothing in flight.
class RetiringWindow : public playertest::TestVideoWindow {
public:
    std::atomic<bool> retire_once{false};

protected:
    bool engine_fed_enough() override {
        const bool enough = TestVideoWindow::engine_fed_enough();
        if (enough && retire_once.exchange(false)) {
            resource_lock lock(frame_cache.Mutex());
            frame_cache.MoveTail(1);
        }
        return enough;
    }
};

}  // namespace

TEST(ClipInCacheRace, AFrameRetiredAfterTheFeedingStoppedIsNoEnd) {
    kyvtest::TempFolder folder;
    const playertest::FractalVideo video = playertest::WriteClip(folder.path(), L"race", kFrames, kFrames);
    PlaybackHarness h;
    h.make_window = [] { return std::make_unique<RetiringWindow>(); };
    DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
    p.loop = true;
    p.threads = 2;
    p.cache_size_mb = 768;
    h.Open(p);
    auto& w = static_cast<RetiringWindow&>(h.Window());
    const auto rested = [&] {
        return h.RunUntil(
            [&] { return w.loader.Resting() && w.NumberOfVideoFramesCached() >= w.MaxNumberOfVideoFramesCacheable(); },
            1LL << 40, 30000);
    };
    // Paused, the cache full of the looping clip's frames, the loader resting.
    ASSERT_TRUE(rested());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        w.retire_once = true;
        w.frame_cache.Wake();
        ASSERT_TRUE(h.RunUntil([&] { return !w.retire_once.load(); }, 1LL << 40, 30000));
        // The frame that took the retired one's place is fed and cached; the stream goes on.
        ASSERT_TRUE(rested()) << w.NumberOfVideoFramesCached() << " cached";
        EXPECT_FALSE(w.passes.ReachedEnd());
        EXPECT_EQ(w.decoder->GetNumberOfSamplesInFlight(), 0u);
    }
}

const FitCase kFitCases[] = {
    {"looping, one group", 8, true},
    {"looping, groups of three", 3, true},
    {"played to its end, groups of three", 3, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, ClipInCache, testing::ValuesIn(kFitCases));
