// The decoding engine's memory while the loader rests on a cache that holds the whole clip: the
// engine is fed no frame beyond the cache's room, so nothing waits in its slots, and it gives back
// the decoders of its idle workers (the chain under way keeps its own when the next frame follows
// on from it) and the buffers of its idle slots; a seek after the rest decodes on decoders made
// again and shows the reference decode of its frame.
#include <gtest/gtest.h>

#include <chrono>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/reference_pictures.h"
#include "support/trace_recorder.h"
#include "support/video_test_clips.h"

using namespace KYV;
using playertest::PlaybackHarness;

namespace {

// What a give-back's trace line tells.
struct Rest {
    unsigned int decodersGone = 0, buffersGone = 0, decodersKept = 0, buffersKept = 0;
};

std::vector<Rest> Rests(const playertest::LockedTraceRecorder& recorder) {
    std::vector<Rest> rests;
    for (const std::wstring& line : recorder.Lines()) {
        const size_t at = line.find(L"Decoding engine rests: ");
        if (at == std::wstring::npos) continue;
        Rest r;
        if (std::swscanf(line.c_str() + at,
                         L"Decoding engine rests: %u decoders and %u slot buffers given back, %u decoders and %u "
                         L"slot buffers kept",
                         &r.decodersGone, &r.buffersGone, &r.decodersKept, &r.buffersKept) == 4)
            rests.push_back(r);
    }
    return rests;
}

constexpr int kFrames = 8;

struct RestCase {
    const char* name;
    unsigned int keyInterval;  // 8: the clip is one group
    bool loop;
};

void PrintTo(const RestCase& c, std::ostream* os) { *os << c.name; }

class EngineRest : public testing::TestWithParam<RestCase> {
protected:
    void SetUp() override {
        video = playertest::WriteClip(folder.path(), L"rest", kFrames, GetParam().keyInterval);
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
        p.loop = GetParam().loop;
        p.threads = 4;
        p.cache_size_mb = 768;  // the whole clip
        h.Open(p);
        std::vector<std::vector<uint8_t>> samples;
        for (const auto& f : video.frames) samples.push_back(f.sample);
        unsigned long long bytes = 0;
        reference = playertest::ReferenceFrames(*h.Window().decoder, samples, bytes);
    }
    // Until the loader rests with the whole clip cached, or the clip read to its end.
    bool UntilRest() {
        playertest::TestVideoWindow& w = h.Window();
        return h.RunUntil(
            [&] {
                return w.loader_resting.load() &&
                       (w.NumberOfVideoFramesCached() >= w.NumberOfVideoFrames() || w.loader_reached_end.load());
            },
            1LL << 40, 30000);
    }

    kyvtest::TempFolder folder;
    playertest::FractalVideo video;
    std::vector<std::vector<uint8_t>> reference;  // of each frame, decoded on this thread
    PlaybackHarness h;
};

}  // namespace

TEST_P(EngineRest, AtRestTheEngineHoldsOnlyWhatTheNextFrameNeeds) {
    playertest::TestVideoWindow& w = h.Window();
    std::optional<playertest::LockedTraceRecorder> recorder;
    // Played through the clip more than once (looping, each pass's groups go to workers in turn) until
    // the loader rests on a clock that stands still, still playing, then paused; a clip that does not
    // loop is played to its end.
    w.Play();
    h.step = 1.0 / 25;
    if (GetParam().loop) {
        ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 3 * kFrames; }, 1LL << 40, 60000));
        h.step = 0;
        ASSERT_TRUE(UntilRest()) << w.NumberOfVideoFramesCached() << " cached";
        recorder.emplace();
        w.Pause();
        // The pause wakes the resting loader, which rests again, paused.
        ASSERT_TRUE(recorder->WaitForLine(L"Decoding engine rests: ", std::chrono::seconds(30)))
            << "the engine was never told to rest once paused";
    } else {
        recorder.emplace();
        ASSERT_TRUE(h.RunUntil([&] { return h.counts[PlayerNotification::kNoFramesLeft] > 0; }, 1LL << 40, 60000));
        h.step = 0;
    }
    ASSERT_TRUE(UntilRest()) << w.NumberOfVideoFramesCached() << " cached";
    // Nothing waits in the engine: the cache holds the pass it would decode.
    EXPECT_EQ(w.decoder->GetNumberOfSamplesInFlight(), 0u);
    const std::vector<Rest> rests = Rests(*recorder);
    ASSERT_FALSE(rests.empty()) << "the engine was never told to rest";
    const Rest& last = rests.back();
    EXPECT_EQ(last.buffersKept, 0u);
    // At most the decoder of the chain under way, whose next frame follows on from it.
    EXPECT_LE(last.decodersKept, 1u);
    unsigned int gone = 0;
    for (const Rest& r : rests) gone += r.decodersGone;
    EXPECT_GT(gone, 0u) << "no idle worker's decoder was given back";
}

TEST_P(EngineRest, ASeekAfterRestDecodesOnDecodersMadeAgain) {
    playertest::TestVideoWindow& w = h.Window();
    w.Play();
    h.step = 1.0 / 25;
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= kFrames; }, 1LL << 40, 60000));
    if (!w.IsPaused()) w.Pause();
    h.step = 0;
    ASSERT_TRUE(UntilRest());
    playertest::LockedTraceRecorder recorder;
    // The seeks of the arrow keys' preparation: paused, the loader stopped, each frame decoded.
    for (int target : {5, 2, 7}) {
        SCOPED_TRACE(target);
        w.enable_video_frames_loader_thread(false);
        w.refilling = false;
        w.SeekToVideoFrameHighLevel(target + 1);
        EXPECT_EQ(w.current_frame.frame_number, target);
        EXPECT_TRUE(playertest::ShowsReference(w, w.current_frame.frame, reference, target));
        w.enable_video_frames_loader_thread(true);
        ASSERT_TRUE(UntilRest());
    }
    // The decoders those seeks made went again at the rests after them.
    unsigned int gone = 0;
    for (const Rest& r : Rests(recorder)) gone += r.decodersGone;
    EXPECT_GT(gone, 0u);
}

const RestCase kRestCases[] = {
    {"looping, one group", 8, true},
    {"looping, groups of three", 3, true},
    {"played to its end, groups of three", 3, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, EngineRest, testing::ValuesIn(kRestCases));
