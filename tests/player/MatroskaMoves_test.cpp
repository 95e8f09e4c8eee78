// Moves in a Matroska clip, with its Cues and without them (a recording cut before its Cues): Go
// to Frame decodes from the last key frame at or before its target, never from the clip's start
// nor from an earlier group of the cluster, and shows the target's own picture.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "common/kyv_reader_budget.h"
#include "common/kyv_reader_work.h"
#include "media/KYVDecoderEx.h"
#include "support/playback_harness.h"
#include "support/player_fixture_files.h"
#include "support/player_test_host.h"
#include "support/damaged_clips.h"
#include "support/matroska_damage.h"
#include "support/reference_pictures.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;
using playertest::PlaybackHarness;

namespace {

constexpr unsigned int kFrames = 100;
constexpr unsigned int kGroup = 10;

// The frames a move decoded: those the engine was handed since before, up to the target (the
// loader, running again after the move, goes on behind it).
std::vector<unsigned long long> DecodedBy(const std::vector<unsigned long long>& taken, size_t before,
                                          int target) {
    std::vector<unsigned long long> decoded;
    for (size_t i = before; i < taken.size(); ++i)
        if (taken[i] <= static_cast<unsigned long long>(target)) decoded.push_back(taken[i]);
    return decoded;
}

// The frames from the target's key frame (groups of group frames) to the target.
std::vector<unsigned long long> GroupUpTo(int target, unsigned int group) {
    std::vector<unsigned long long> frames;
    for (unsigned long long n = (target - 1) / group * group + 1;
         n <= static_cast<unsigned long long>(target); ++n)
        frames.push_back(n);
    return frames;
}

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
        const std::vector<unsigned long long> decoded = DecodedBy(engine->Taken(), before, target);
        w.enable_video_frames_loader_thread(false);
        EXPECT_EQ(decoded, GroupUpTo(target, kGroup));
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

TEST(MatroskaMovesWithoutCues, AMoveBeyondADamagedClusterHeaderDecodesOneGroup) {
    kyvtest::TempFolder folder;
    // 30 s at 25 fps: clusters of up to 10 s, the second one's ID spoilt, no Cues.
    constexpr unsigned int kLong = 750;
    playertest::FractalVideoRecipe recipe;
    recipe.stream = playertest::SmallStream(64, 32, kLong, kGroup);
    recipe.carrier = playertest::Carrier::Matroska;
    recipe.cues = false;
    const playertest::FractalVideo video = playertest::WriteFractalVideo(folder.path(), L"spoilt", recipe);
    std::vector<unsigned char> bytes = playertest::ReadBytes(video.path);
    const std::vector<playertest::matroska::Element> clusters = playertest::matroska::Clusters(bytes);
    ASSERT_GE(clusters.size(), 3u);
    bytes[clusters[1].start + 3] = 0x00;
    playertest::WriteBytes(video.path, bytes);

    PlaybackHarness h;
    DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
    p.loop = false;
    h.Open(p);
    auto& w = h.Window();
    std::vector<std::vector<uint8_t>> samples;
    for (const auto& frame : video.frames) samples.push_back(frame.sample);
    unsigned long long reference_bytes = 0;
    const auto reference = playertest::ReferenceFrames(*w.decoder, samples, reference_bytes);
    w.enable_video_frames_loader_thread(false);
    auto* engine = new CountingEngine(*w.content.video.stream);
    delete w.decoder;
    w.decoder = engine;
    // Into the last cluster, past the damage, and back into the first.
    for (const int target : {700, 676, 30}) {
        SCOPED_TRACE(target);
        const size_t before = engine->Taken().size();
        w.SeekToVideoFrameHighLevel(target);
        const std::vector<unsigned long long> decoded = DecodedBy(engine->Taken(), before, target);
        w.enable_video_frames_loader_thread(false);
        EXPECT_EQ(decoded, GroupUpTo(target, kGroup));
        EXPECT_EQ(w.CurrentPhysicalVideoFrame(), target);
        EXPECT_TRUE(playertest::ShowsReference(w, w.current_frame.frame, reference, target - 1));
    }
}

namespace {

// A reader whose positioning at or beyond a time first does the work of a walk that runs on (a
// damaged file's, counted as the walk counts it), many moves' worth, before it lands as the
// reader it wraps; earlier places it lands on at once.
class RunawayPlacing : public IMediaStreamReader {
public:
    RunawayPlacing(IMediaStreamReader& inner, double fromSeconds) : inner(inner), m_from(fromSeconds) {}
    IMediaStream& GetMediaStream() override { return inner.GetMediaStream(); }
    IMediaSample* GetNextSample() override { return inner.GetNextSample(); }
    bool FailureReachedEndOfBytes() const override { return inner.FailureReachedEndOfBytes(); }
    unsigned long long FramesPassedOverBeforeKeyFrame() const override {
        return inner.FramesPassedOverBeforeKeyFrame();
    }
    bool EndFollowsDamage() const override { return inner.EndFollowsDamage(); }
    void SetPosition(Time time) override {
        if (time.TotalSeconds() + 1e-9 >= m_from) {
            for (uint64_t done = 0; done < 16 * ReaderWorkBudget::kFrameConstant; done += 4096)
                CountReaderWork(4096);
            ++walked_through;
        }
        inner.SetPosition(time);
    }

    IMediaStreamReader& inner;
    int walked_through = 0;  // positionings whose work ran to its end

private:
    double m_from;
};

}  // namespace

TEST(MatroskaMovesWithoutCues, AMoveWhosePlacingRunsOnIsGivenUpAndToldAndTheWindowStays) {
    kyvtest::TempFolder folder;
    playertest::FractalVideoRecipe recipe;
    recipe.stream = playertest::SmallStream(64, 32, kFrames, kGroup);
    recipe.carrier = playertest::Carrier::Matroska;
    recipe.cues = false;
    const playertest::FractalVideo video = playertest::WriteFractalVideo(folder.path(), L"runaway", recipe);

    PlaybackHarness h;
    DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
    p.loop = false;
    h.Open(p);
    auto& w = h.Window();
    std::vector<std::vector<uint8_t>> samples;
    for (const auto& frame : video.frames) samples.push_back(frame.sample);
    unsigned long long bytes = 0;
    const auto reference = playertest::ReferenceFrames(*w.decoder, samples, bytes);
    w.enable_video_frames_loader_thread(false);
    w.SeekToVideoFrameHighLevel(12);
    w.enable_video_frames_loader_thread(false);
    ASSERT_EQ(w.CurrentPhysicalVideoFrame(), 12);

    // Places from frame 41 on run away (frame n is due at (n - 1) / 25 s).
    RunawayPlacing runaway(*w.content.video.reader, 40.0 / 25.0);
    w.content.video.reader = &runaway;
    w.SeekToVideoFrameHighLevel(90);
    w.enable_video_frames_loader_thread(false);
    // The work was stopped at the move's budget, the move given up and told, and the window shows
    // the frame it showed before.
    EXPECT_EQ(runaway.walked_through, 0);
    EXPECT_EQ(w.CurrentPhysicalVideoFrame(), 12);
    EXPECT_TRUE(playertest::ShowsReference(w, w.current_frame.frame, reference, 11));
    const std::vector<std::wstring> notices = playertest::TextNotices(w);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(L"Frame 90 cannot be reached"), std::wstring::npos) << notices[0];
    EXPECT_FALSE(w.ErrorOccurred());

    // Moves that need no such work go on as before.
    w.SeekToVideoFrameHighLevel(30);
    w.enable_video_frames_loader_thread(false);
    EXPECT_EQ(w.CurrentPhysicalVideoFrame(), 30);
    EXPECT_TRUE(playertest::ShowsReference(w, w.current_frame.frame, reference, 29));
    w.content.video.reader = &runaway.inner;
    EXPECT_FALSE(w.ErrorOccurred());
}
