// Moves in a Matroska clip, with its Cues and without them (a recording cut before its Cues): Go
// to Frame decodes from the last key frame at or before its target, never from the clip's start
// nor from an earlier group of the cluster, and shows the target's own picture.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "media/KYVDecoderEx.h"
#include "support/playback_harness.h"
#include "support/player_fixture_files.h"
#include "support/player_test_host.h"
#include "support/reference_pictures.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;
using playertest::PlaybackHarness;

namespace {

constexpr unsigned int kFrames = 100;
constexpr unsigned int kGroup = 10;

// The window's engine, recording the number of every frame it is handed to decode.
class CountingEngine : public KYVDecoderEx {
public:
    explicit CountingEngine(VELOMAVideoMediaStream& stream) : KYVDecoderEx(stream, 2, 8, nullptr) {}

    bool SetNextSample(IMediaSample& sample) override {
        const unsigned long long number = sample.GetNumber();
        if (!KYVDecoderEx::SetNextSample(sample)) return false;
        std::lock_guard<std::mutex> lock(m_mutex);  // the loader's thread and the UI thread feed it
        m_taken.push_back(number);
        return true;
    }
    std::vector<unsigned long long> Taken() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_taken;
    }

private:
    std::mutex m_mutex;
    std::vector<unsigned long long> m_taken;
};

class MatroskaMoves : public testing::TestWithParam<bool> {};

// Opens the clip, with its Cues or without them, and makes the moves.
void Moves(bool cues) {
    kyvtest::TempFolder folder;
    // One cluster of ten groups: a cue (when there is one) names the cluster, not the group.
    playertest::FractalVideoRecipe recipe;
    recipe.stream = playertest::SmallStream(64, 32, kFrames, kGroup);
    recipe.carrier = playertest::Carrier::Matroska;
    recipe.cues = cues;
    const playertest::FractalVideo video = playertest::WriteFractalVideo(folder.path(), L"moves", recipe);
    ASSERT_EQ(video.frames.size(), kFrames);

    PlaybackHarness h;
    DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
    p.loop = false;
    h.Open(p);
    auto& w = h.Window();
    ASSERT_EQ(w.NumberOfVideoFrames(), static_cast<int>(kFrames));
    std::vector<std::vector<uint8_t>> samples;
    for (const auto& frame : video.frames) samples.push_back(frame.sample);
    unsigned long long bytes = 0;
    const auto reference = playertest::ReferenceFrames(*w.decoder, samples, bytes);

    w.enable_video_frames_loader_thread(false);
    auto* engine = new CountingEngine(*w.content.video.stream);
    delete w.decoder;
    w.decoder = engine;
    // About 10 %, 90 % and 50 % of the clip, a group's first frame, and back near an earlier move.
    for (const int target : {12, 90, 50, 61, 15}) {
        SCOPED_TRACE(target);
        const size_t before = engine->Taken().size();
        w.SeekToVideoFrameHighLevel(target);
        // What the move decoded; the loader, running again after it, goes on behind the target.
        std::vector<unsigned long long> decoded;
        const std::vector<unsigned long long> taken = engine->Taken();
        for (size_t i = before; i < taken.size(); ++i)
            if (taken[i] <= static_cast<unsigned long long>(target)) decoded.push_back(taken[i]);
        w.enable_video_frames_loader_thread(false);
        const unsigned long long key = (target - 1) / kGroup * kGroup + 1;
        std::vector<unsigned long long> expected;
        for (unsigned long long n = key; n <= static_cast<unsigned long long>(target); ++n)
            expected.push_back(n);
        EXPECT_EQ(decoded, expected);
        EXPECT_EQ(w.CurrentPhysicalVideoFrame(), target);
        EXPECT_TRUE(playertest::ShowsReference(w, w.current_frame.frame, reference, target - 1));
    }
}

}  // namespace

TEST_P(MatroskaMoves, GoToFrameDecodesFromTheTargetsKeyFrameAndShowsIt) {
    // The product's errors are wide texts: named, not "unknown exception".
    try {
        Moves(GetParam());
    } catch (const KYV::exception& e) {
        ADD_FAILURE() << testing::PrintToString(std::wstring(e.describe().c_str()));
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutCues, MatroskaMoves, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Cues" : "NoCues");
                         });
