// Side audio through Wine's own Media Foundation, on a machine without a sound device: a video with
// a WAVE or MP3 file beside it (made by ffmpeg at build time, or by the sample generator's WAVE
// writer) opens, plays to its end and says that it plays without sound, and never waits out a
// time-out; a video without a side file plays without a notice, a fractal Matroska file included;
// a side file that holds no sound leaves the window's base answers.
#include <gtest/gtest.h>

#include "devkit/media/SampleVideo.h"
#include "player/MMFAudioRendererHelper.h"
#include "support/audio_test_support.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;
using namespace KYV::PlayerNotification;
using playertest::LockedTraceRecorder;
using playertest::PlaybackHarness;

namespace {

constexpr unsigned int kFrames = 25;

class SideAudioWine : public testing::Test {
protected:
    // A clip of kFrames frames named "clip", with the side files given (copied from the build's).
    void WriteClip(bool wav, bool mp3) {
        video = playertest::WriteClip(folder.path(), L"clip", kFrames, 5);
        if (wav) CopyBuilt(L"tone.wav", L"clip.wav");
        if (mp3) CopyBuilt(L"tone.mp3", L"clip.mp3");
    }
    void CopyBuilt(const std::wstring& built, const std::wstring& name) {
        const std::vector<unsigned char> bytes = playertest::ReadBytes(playertest::BuiltFixture(built));
        ASSERT_FALSE(bytes.empty()) << "no built fixture " << built.size();
        playertest::WriteBytes(folder.path(name), bytes);
    }
    // Opens path without looping and plays it to notification 3.
    void PlayToTheEnd(const std::wstring& path, unsigned int frames) {
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(path);
        p.loop = false;
        h.Open(p);
        h.step = 1.0 / 25;
        h.Window().Play();
        ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }));
        EXPECT_EQ(h.Window().CurrentLogicalVideoFrame(), static_cast<int>(frames));
        EXPECT_TRUE(playertest::WellFormedPlay(h.notifications, static_cast<int>(frames), false))
            << playertest::Joined(h.notifications);
    }
    // A sample video of 20 frames of 64 x 48 at 25 per second.
    devkit::SampleVideoOptions SampleOptions(devkit::SampleContainer container, const std::wstring& name) {
        devkit::SampleVideoOptions options = devkit::DefaultSampleVideoOptions();
        options.container = container;
        options.path = folder.path(name);
        options.stream.width = 64;
        options.stream.height = 48;
        options.stream.frameCount = 20;
        options.stream.rate = Ratio<unsigned int>(25, 1);
        return options;
    }
    MMFAudioRendererHelper* Helper() {
        return dynamic_cast<MMFAudioRendererHelper*>(h.Window().content.audio);
    }
    bool NoticeShown() {
        for (const TemporaryMessage& m : h.Window().notices.Messages())
            if (m.kind == TemporaryMessage::kText && m.text == VovudivOvavaWindow::kNoAudioNotice)
                return true;
        return false;
    }
    void ExpectSilentBaseAnswers() {
        auto& w = h.Window();
        EXPECT_FALSE(w.IsNormalAudioAvailable());
        EXPECT_EQ(w.GetAudioVolume(), 0.5);
        EXPECT_TRUE(w.IsAudioMute());
        w.SetAudioVolume(0.2);
        w.MuteAudio(false);
        EXPECT_EQ(w.GetAudioVolume(), 0.5);
    }

    kyvtest::TempFolder folder;
    playertest::FractalVideo video;
    PlaybackHarness h;
};

}  // namespace

TEST_F(SideAudioWine, AWaveSideFilePlaysTheVideoToItsEndAndSaysThereIsNoSound) {
    WriteClip(true, true);
    LockedTraceRecorder trace;
    PlayToTheEnd(video.path, kFrames);
    ASSERT_NE(Helper(), nullptr);
    EXPECT_EQ(Helper()->ChosenFile(), folder.path(L"clip.wav")) << "WAVE before MP3";
    EXPECT_TRUE(NoticeShown());
    EXPECT_GE(trace.Count(L"No audio device: playing without sound: "), 1);
    EXPECT_EQ(trace.Count(L"wait timed out"), 0);
    ExpectSilentBaseAnswers();
}

TEST_F(SideAudioWine, AnMp3SideFileIsTakenWithoutAWaveFile) {
    WriteClip(false, true);
    LockedTraceRecorder trace;
    PlayToTheEnd(video.path, kFrames);
    ASSERT_NE(Helper(), nullptr);
    EXPECT_EQ(Helper()->ChosenFile(), folder.path(L"clip.mp3"));
    EXPECT_TRUE(NoticeShown());
    EXPECT_EQ(trace.Count(L"wait timed out"), 0);
}

TEST_F(SideAudioWine, TheSampleGeneratorsToneBesideAnHwoStream) {
    devkit::SampleVideoOptions options = SampleOptions(devkit::SampleContainer::Hwo, L"toned.hwo");
    options.tone = true;
    ASSERT_EQ(devkit::WriteSampleVideo(options).size(), 2u);
    LockedTraceRecorder trace;
    PlayToTheEnd(options.path, 20);
    EXPECT_EQ(Helper()->ChosenFile(), folder.path(L"toned.wav"));
    EXPECT_TRUE(NoticeShown());
    EXPECT_EQ(trace.Count(L"wait timed out"), 0);
}

TEST_F(SideAudioWine, WithoutASideFileTheVideoItselfIsAskedAndNothingIsSaid) {
    WriteClip(false, false);
    LockedTraceRecorder trace;
    PlayToTheEnd(video.path, kFrames);
    ASSERT_NE(Helper(), nullptr);
    EXPECT_EQ(Helper()->ChosenFile(), video.path);
    EXPECT_FALSE(NoticeShown());
    EXPECT_EQ(trace.Count(L"wait timed out"), 0);
    ExpectSilentBaseAnswers();
}

TEST_F(SideAudioWine, AFractalMatroskaFileWithoutASideFilePlays) {
    const devkit::SampleVideoOptions options =
        SampleOptions(devkit::SampleContainer::Matroska, L"sample.mkv");
    ASSERT_EQ(devkit::WriteSampleVideo(options).size(), 1u);
    LockedTraceRecorder trace;
    PlayToTheEnd(options.path, 20);
    EXPECT_FALSE(NoticeShown());
    EXPECT_EQ(trace.Count(L"wait timed out"), 0);
    h.Close();  // closes the session and Media Foundation with the window
}

TEST_F(SideAudioWine, ASideFileWithoutSoundLeavesTheBaseAnswers) {
    WriteClip(false, false);
    CopyBuilt(L"nonfractal.mkv", L"clip.wav");  // a video stream only, under the WAVE name
    PlayToTheEnd(video.path, kFrames);
    ASSERT_NE(Helper(), nullptr);
    EXPECT_TRUE(Helper()->IsInert());
    EXPECT_FALSE(Helper()->HasStream());
    ExpectSilentBaseAnswers();
    EXPECT_TRUE(NoticeShown()) << "a side file exists, yet nothing plays it";
}
