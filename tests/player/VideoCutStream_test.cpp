// A Matroska stream that starts with frames whose key frame was cut off: the window's clip starts at
// the stream's first key frame, and opening, seeking to the clip start and playing never hand the
// engine a frame that depends on frames the file lacks; every picture drawn is the reference decode
// of its frame.
#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>

#include "media/KYVDecoderEx.h"
#include "support/playback_harness.h"
#include "support/player_fixture_files.h"
#include "support/player_test_host.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;
using namespace KYV::PlayerNotification;
using playertest::PlaybackHarness;

namespace {

// The window's engine, recording the number and key-frame flag of every frame it takes.
class RecordingEngine : public KYVDecoderEx {
public:
    explicit RecordingEngine(VELOMAVideoMediaStream& stream) : KYVDecoderEx(stream, 2, 8, nullptr) {}

    bool SetNextSample(IMediaSample& sample) override {
        const std::pair<unsigned long long, bool> frame(sample.GetNumber(), sample.IsKeyFrame());
        if (!KYVDecoderEx::SetNextSample(sample)) return false;
        std::lock_guard<std::mutex> lock(m_mutex);  // the loader's thread and the UI thread feed it
        m_taken.push_back(frame);
        return true;
    }
    std::vector<std::pair<unsigned long long, bool>> Taken() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_taken;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<unsigned long long, bool>> m_taken;
};

class VideoCutStream : public testing::TestWithParam<bool> {};

}  // namespace

TEST_P(VideoCutStream, OpensSeeksAndPlaysFromTheFirstKeyFrameOnly) {
    kyvtest::TempFolder folder;
    // 16 frames with a key frame every 4th, the first two cut off: 14 frames in the file, of
    // which the first two depend on a frame it does not hold; its key frames are its 3rd, 7th
    // and 11th.
    playertest::FractalVideoRecipe recipe;
    recipe.stream = playertest::SmallStream(64, 32, 16, 4);
    recipe.stream.zoom = 2;
    recipe.carrier = playertest::Carrier::Matroska;
    recipe.cutFrames = 2;
    recipe.cues = GetParam();
    const playertest::FractalVideo video = playertest::WriteFractalVideo(folder.path(), L"cut", recipe);
    ASSERT_EQ(video.frames.size(), 14u);

    PlaybackHarness h;
    h.capture = true;
    DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
    p.loop = false;
    h.Open(p);
    h.step = 1.0 / 25;
    auto& w = h.Window();
    EXPECT_EQ(w.NumberOfVideoFrames(), 12);

    // The clip's frames from its key frame on, decoded in order by one decoder.
    std::vector<std::vector<uint8_t>> samples;
    for (size_t i = 2; i < video.frames.size(); ++i) samples.push_back(video.frames[i].sample);
    unsigned long long bytes = 0;
    const auto reference = playertest::ReferenceFrames(*w.decoder, samples, bytes);

    // From here on the engine records what it is handed: a seek into the clip's second group,
    // one back to the start, then the whole clip played.
    w.enable_video_frames_loader_thread(false);
    auto* engine = new RecordingEngine(*w.content.video.stream);
    delete w.decoder;
    w.decoder = engine;
    w.SeekToVideoFrameHighLevel(7);
    w.SeekToVideoFrameHighLevel(1);
    const size_t drawnBefore = h.advanced.size();
    w.Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] >= 1; }));

    const std::vector<std::pair<unsigned long long, bool>> taken = engine->Taken();
    ASSERT_FALSE(taken.empty());
    EXPECT_TRUE(taken.front().second) << "first frame handed: " << taken.front().first;
    for (const auto& frame : taken) {
        EXPECT_GE(frame.first, 1u);
        EXPECT_LE(frame.first, 12u);
    }
    // The paused seek shows the clip's first frame; playing goes on through the others in order.
    std::vector<int> played(h.advanced.begin() + static_cast<long long>(drawnBefore), h.advanced.end());
    std::vector<int> rest(11);
    for (int i = 0; i < 11; ++i) rest[static_cast<size_t>(i)] = i + 1;
    EXPECT_EQ(played, rest);
    EXPECT_EQ(w.CurrentLogicalVideoFrame(), 12);

    // Every picture drawn, at opening too, is its frame's.
    const int width = w.width(), height = w.height();
    const int decodedWidth = static_cast<int>(w.content.video.stream->GetPixelWidth() * w.CurrentZoomScale());
    ASSERT_FALSE(h.drawn.empty());
    for (const playertest::DrawnFrame& d : h.drawn) {
        ASSERT_GE(d.frame_number, 0);
        ASSERT_LT(d.frame_number, 12);
        ASSERT_FALSE(d.pixels.empty());
        EXPECT_TRUE(playertest::SamePixels(d.pixels.data(), 4LL * width, width, height,
                                           reference[static_cast<size_t>(d.frame_number)], decodedWidth))
            << "frame " << d.frame_number;
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutCues, VideoCutStream, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Cues" : "NoCues");
                         });
