// Moves on whole clips of every carrier: go-to, End and steps show the very frame they land on,
// decoded from its group's key frame, whatever the reader does when it is positioned (land on a key
// frame at or before the time, or on the very frame asked for), and nothing of a whole file is ever
// taken for damage.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "devkit/media/SampleVideo.h"
#include "support/damaged_clips.h"
#include "support/exact_landing.h"
#include "support/playback_harness.h"
#include "support/player_moves.h"
#include "support/player_test_host.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;
using playertest::Carrier;
using playertest::DamagedClip;
using playertest::PlaybackHarness;

namespace {

constexpr int kFrames = 40;
constexpr unsigned kKeyInterval = 5;  // key frames 1, 6, 11, ... 36

const char* CarrierName(Carrier carrier) {
    return carrier == Carrier::Hwo ? "HWO" : carrier == Carrier::Matroska ? "Matroska" : "image sequence";
}

using playertest::KeyDown;
using playertest::KeyUp;
using playertest::Move;

// A jump that lands on the very frame asked for.
Move GoTo(int frame) { return playertest::GoTo(frame, frame); }

// Opens the whole clip at path, whose frames these are, paused, and makes the moves in turn: each
// lands where it says with that frame's own picture, and the account of the clip learns no damage,
// nor do the notices tell any.
void MakeMoves(const std::wstring& path, const std::vector<std::vector<uint8_t>>& samples, bool exactLanding,
               const std::vector<Move>& steps) {
    PlaybackHarness h;
    auto& w = h.OpenFile(path, [](auto& p) { p.loop = false; });
    h.step = 0.25 / w.PlayerVideoFrameRate();
    const auto settle = [&] {
        ASSERT_TRUE(h.RunUntil([&] { return !w.needs_idle_events(); }, 200000, 60000))
            << playertest::Joined(h.notifications);
        for (int i = 0; i < 4; ++i) h.Turn();
    };
    settle();
    std::unique_ptr<playertest::ExactLanding> exact;
    if (exactLanding) {
        w.enable_video_frames_loader_thread(false);
        exact = std::make_unique<playertest::ExactLanding>(*w.content.video.reader);
        w.content.video.reader = exact.get();
    }
    const auto reference = playertest::ReferenceOfSamples(*w.decoder, samples);
    for (const Move& step : steps) {
        SCOPED_TRACE(testing::Message() << step.what << " to " << step.lands);
        step.act(w);
        settle();
        EXPECT_EQ(w.CurrentPhysicalVideoFrame(), step.lands);
        EXPECT_TRUE(playertest::ShowsPicture(h, step.lands - 1, reference))
            << "drawn as frame " << (h.drawn.empty() ? 0 : h.drawn.back().frame_number + 1);
    }
    EXPECT_TRUE(w.content.account.Damage().empty())
        << "first run of damage at frame " << w.content.account.Damage().front().first;
    EXPECT_EQ(playertest::TextNotices(w), std::vector<std::wstring>{});
    EXPECT_EQ(w.NumberOfVideoFrames(), static_cast<int>(samples.size()));
    // The reader goes back where it came from before the window goes.
    if (exact) {
        w.enable_video_frames_loader_thread(false);
        w.content.video.reader = &exact->inner;
    }
    EXPECT_FALSE(w.ErrorOccurred());
}

// The same on a clip of 40 frames with a key frame every 5 in the carrier.
void MakeMoves(Carrier carrier, bool exactLanding, const std::vector<Move>& steps,
               bool dependentIFrames = false) {
    kyvtest::TempFolder folder;
    const DamagedClip clip =
        playertest::WriteDamageableClip(folder.path(), carrier, kFrames, kKeyInterval, 25, dependentIFrames);
    MakeMoves(clip.video.path, playertest::SamplesAsRead(clip, {}), exactLanding, steps);
}

const std::vector<Move>& Moves() {
    // Go-to frames inside groups (the last of one, the third of another, the third of the one
    // before), End (9/10 of the clip: frame 36, a key frame) and steps back into the group before
    // it and forward again.
    static const std::vector<Move> steps = {GoTo(37),
                                            GoTo(12),
                                            GoTo(8),
                                            KeyUp("End", VK_END, 36),
                                            KeyDown("Left", VK_LEFT, 35),
                                            KeyDown("Left", VK_LEFT, 34),
                                            KeyDown("Right", VK_RIGHT, 35),
                                            KeyDown("Right", VK_RIGHT, 36),
                                            GoTo(40),
                                            GoTo(1)};
    return steps;
}

}  // namespace

TEST(CarrierMoves, GoToEndAndStepsShowTheFrameTheyLandOnOnEveryCarrier) {
    for (Carrier carrier : {Carrier::Hwo, Carrier::XmlSequence, Carrier::Matroska}) {
        SCOPED_TRACE(CarrierName(carrier));
        MakeMoves(carrier, false, Moves());
    }
    // Groups with I-frames that copy blocks through the colour-fill code of an earlier frame of
    // theirs: no key frames, though of the key frame's type.
    for (Carrier carrier : {Carrier::XmlSequence, Carrier::Matroska}) {
        SCOPED_TRACE(testing::Message() << CarrierName(carrier) << ", dependent I-frames");
        MakeMoves(carrier, false, Moves(), true);
    }
}

// The sample generator's image sequence of the moving test pattern (its groups hold frames of
// every kind), at 320 x 180 and 10 frames a second.
TEST(CarrierMoves, TheSampleGeneratorsImageSequenceShowsTheFrameEachMoveLandsOn) {
    kyvtest::TempFolder folder;
    KYV::devkit::SampleVideoOptions o = KYV::devkit::DefaultSampleVideoOptions();
    o.container = KYV::devkit::SampleContainer::XmlSequence;
    o.path = folder.path(L"seq.xml");
    o.stream.frameCount = kFrames;
    o.stream.keyFrameInterval = kKeyInterval;
    o.stream.width = 320;
    o.stream.height = 184;  // the coded size: the displayed 180 rounded up to the largest block
    o.stream.displayWidth = 320;
    o.stream.displayHeight = 180;
    o.stream.rate = KYV::Ratio<unsigned int>(10, 1);
    const std::vector<KYV::string> written = KYV::devkit::WriteSampleVideo(o);
    std::vector<std::vector<uint8_t>> samples;
    for (size_t i = 1; i < written.size(); ++i) samples.push_back(playertest::ReadBytes(written[i]));
    ASSERT_EQ(samples.size(), static_cast<size_t>(kFrames));
    MakeMoves(written[0], samples, false, Moves());
}

TEST(CarrierMoves, AReaderThatLandsOnTheFrameAskedForIsDecodedFromItsKeyFrame) {
    for (Carrier carrier : {Carrier::Hwo, Carrier::XmlSequence}) {
        SCOPED_TRACE(CarrierName(carrier));
        MakeMoves(
            carrier, true,
            {GoTo(37), GoTo(12), GoTo(8), KeyUp("End", VK_END, 36), KeyDown("Left", VK_LEFT, 35), GoTo(24)});
    }
}
