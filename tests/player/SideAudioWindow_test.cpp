// The video window's side audio against a fake sound: the gate that holds a due frame while the
// sound lags (and lets go once the sound's clock stands still for a second), volume and muting
// before and after the sound is ready, the notice when there is no sound, and the sound's end
// with the window.
#include <gtest/gtest.h>

#include <thread>

#include "support/audio_test_support.h"
#include "support/lock_taken_elsewhere.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "ui/support/kyv_message_pump.h"

using namespace KYV;
using namespace KYV::PlayerNotification;
using playertest::FakeSideAudio;
using playertest::FakeSideAudioScope;
using playertest::LockedTraceRecorder;
using playertest::PlaybackHarness;

namespace {

constexpr double kRate = 25.0;

class SideAudioWindow : public testing::Test {
protected:
    void Open(unsigned int frames, bool loop) {
        video = playertest::WriteClip(folder.path(), L"sound", frames, 5);
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
        p.loop = loop;
        h.Open(p);
        h.step = 1.0 / kRate;
    }
    // The notice of kind 6 now showing, empty when there is none.
    std::wstring Notice() {
        for (const TemporaryMessage& m : h.Window().notices.Messages())
            if (m.kind == TemporaryMessage::kText && m.age.elapsed() <= m.duration) return m.text;
        return L"";
    }
    int Drawn() const { return static_cast<int>(h.drawn.size()); }
    // Until the first frame is on screen and the window has taken the sound made after it.
    void ShowFirstFrame() {
        auto& w = h.Window();
        ASSERT_TRUE(h.RunUntil([&] { return Drawn() > 0 && !w.side_audio_due && !w.audio_opening; }));
    }
    // Waits, paused, until the whole clip is cached: no refill (with its redraws) comes later.
    void FillCache() {
        auto& w = h.Window();
        ASSERT_TRUE(h.RunUntil([&] {
            return w.NumberOfVideoFramesCached() >=
                       std::min(w.MaxNumberOfVideoFramesCacheable(), w.NumberOfVideoFrames()) &&
                   !w.IsRefillingVideoFrameCache();
        }));
        h.notifications.clear();
    }

    kyvtest::TempFolder folder;
    playertest::FractalVideo video;
    FakeSideAudio audio;
    FakeSideAudioScope scope{audio};
    PlaybackHarness h;
};

}  // namespace

TEST_F(SideAudioWindow, TheSoundStartsWithTheClipPausesAfterOpeningAndGoesWithTheWindow) {
    Open(10, false);
    ShowFirstFrame();
    ASSERT_FALSE(audio.plays.empty());
    EXPECT_EQ(audio.plays.front(), 0.0);
    EXPECT_GE(audio.pauses, 1);
    h.Close();
    EXPECT_EQ(audio.disposed, 1);
}

// Media Foundation takes its time to look at a file: the first frame is shown while the sound is
// still being made, and the window takes the sound once it is made, paused at the clip's start;
// the clock's start waits for a sound still being made.
// A paused window whose cache is full gets no idle turns, whichever comes first: the sound made
// once the window has gone quiet, or the first frame drawn after the sound was made.
TEST_F(SideAudioWindow, TheFirstFrameIsShownWhileTheSoundIsBeingMade) {
    kyvtest::Gate made;
    scope.HoldMaking(&made);
    Open(10, false);
    auto& w = h.Window();
    ASSERT_TRUE(h.RunUntil([&] { return Drawn() > 0 && !w.needs_idle_events(); }));
    // Nothing the window posted itself is left for the sound to find.
    kyvtest::PumpMessages();
    EXPECT_TRUE(w.audio_opening) << "the window waited for the sound";
    EXPECT_TRUE(audio.plays.empty());
    made.Open();
    // Messages alone, no idle turn: all a paused window whose cache is full gets from the shell.
    ASSERT_TRUE(kyvtest::PumpUntil([&] { return !w.audio_opening; })) << "the sound made was never taken";
    ASSERT_FALSE(audio.plays.empty());
    EXPECT_EQ(audio.plays.front(), 0.0);
    EXPECT_GE(audio.pauses, 1);
}

// Media Foundation's first look at a file loads its libraries: the way to the first picture
// (the file's opening, the first frame's decode and draw) does not share the processors with it.
// Begun only once the first frame is on screen, the sound is then made and taken on messages
// alone, with no idle turn after the draw: all a paused window whose cache is full gets.
TEST_F(SideAudioWindow, TheSoundIsMadeOnlyOnceTheFirstFrameIsOnScreen) {
    Open(10, false);
    auto& w = h.Window();
    // Opened and laid out, its first frame decoded: nothing of the sound begun.
    EXPECT_FALSE(w.audio_opening) << "the sound was being made before the first frame";
    EXPECT_TRUE(w.side_audio_due);
    EXPECT_TRUE(audio.plays.empty());
    ASSERT_TRUE(h.RunUntil([&] { return Drawn() > 0; }));
    ASSERT_TRUE(kyvtest::PumpUntil([&] { return !w.side_audio_due && !w.audio_opening && w.back_buffer_written; }))
        << "begun: " << !w.side_audio_due << ", taken: " << !w.audio_opening
        << ", back buffer written: " << w.back_buffer_written;
    ASSERT_FALSE(audio.plays.empty());
    EXPECT_EQ(audio.plays.front(), 0.0);
}

// The sound is made only once the window says, just before it waits, that the clock's start waits
// for it: the sound is still being made when the wait begins, however busy the machine.
TEST_F(SideAudioWindow, TheClockStartWaitsForASoundStillBeingMade) {
    kyvtest::Gate made;
    scope.HoldMaking(&made);
    LockedTraceRecorder trace;
    Open(10, false);
    auto& w = h.Window();
    // The sound begun after the first frame, and held in its making.
    ASSERT_TRUE(h.RunUntil([&] { return Drawn() > 0 && w.audio_opening; }));
    ASSERT_FALSE(w.audio_opening->Made());
    bool waited = false;
    std::thread maker([&] {
        waited = trace.WaitForLine(VovudivOvavaWindow::kSideAudioWaitTrace, std::chrono::seconds(10));
        made.Open();
    });
    w.Play();
    const bool played = h.RunUntil([&] { return audio.plays.size() >= 2; }, 2000000, 30000);
    maker.join();
    EXPECT_TRUE(waited) << "the clock started without waiting for the sound";
    ASSERT_TRUE(played);
    EXPECT_EQ(trace.Count(VovudivOvavaWindow::kSideAudioWaitTrace), 1);
    EXPECT_FALSE(w.audio_opening);
    // Paused at the clip's start when taken, then started where the clip stands.
    EXPECT_EQ(audio.plays.front(), 0.0);
}

TEST_F(SideAudioWindow, ADueFrameWaitsForSoundMoreThanAFifteenthBehind) {
    Open(60, false);
    auto& w = h.Window();
    double lag = 0.0;
    audio.follow = [&] { return (w.CurrentPhysicalVideoFrame() - 1) / kRate + lag; };
    FillCache();
    w.Play();
    ASSERT_TRUE(h.RunUntil([&] { return w.CurrentLogicalVideoFrame() >= 50; }));
    ASSERT_EQ(w.CurrentPhysicalVideoFrame(), 50);

    // 0.2 s behind at frame 50 (video 1.96 s, threshold 1.81 s): the frame waits, turn after turn.
    LockedTraceRecorder trace;
    lag = -0.2;
    const int drawn = Drawn();
    int idleTurns = 0;
    h.RunUntil([&] { return ++idleTurns > 20; });  // 20 turns of at most 0.8 s
    EXPECT_EQ(Drawn(), drawn);
    EXPECT_EQ(w.CurrentPhysicalVideoFrame(), 50);
    EXPECT_GE(trace.Count(L"Audio not caught up, 1.760000 less than 1.810000"), 1);
    EXPECT_EQ(audio.marked_ended, 0);

    // 0.1 s behind: it goes on.
    lag = -0.1;
    ASSERT_TRUE(h.RunUntil([&] { return Drawn() > drawn; }));
    EXPECT_EQ(w.CurrentPhysicalVideoFrame(), 51);
}

TEST_F(SideAudioWindow, ASoundClockThatNeverStartsHoldsTheVideoForOneSecondOnly) {
    Open(30, false);
    auto& w = h.Window();
    // No refill adds to the time a frame stays on screen.
    FillCache();
    audio.seconds = 0.0;  // never moves
    w.Play();
    int heldAt = -1;
    double heldSince = 0.0, heldFor = 0.0;
    ASSERT_TRUE(h.RunUntil([&] {
        if (heldAt != w.CurrentPhysicalVideoFrame()) {
            heldAt = w.CurrentPhysicalVideoFrame();
            heldSince = h.time.seconds;
        }
        heldFor = std::max(heldFor, h.time.seconds - heldSince);
        return h.counts[kNoFramesLeft] > 0;
    }));
    // Held about a second at one frame, then played to the end without sound.
    EXPECT_GE(heldFor, 1.0);
    EXPECT_LT(heldFor, 1.5);
    EXPECT_EQ(audio.marked_ended, 1);
    EXPECT_EQ(w.CurrentLogicalVideoFrame(), 30);
    EXPECT_EQ(Notice(), VovudivOvavaWindow::kNoAudioNotice);
    // The first frame was shown while the cache filled: Play, the clock's other 29 frames one pair
    // each, then only "no frames left".
    std::vector<int> expected{kPlaying};
    for (int i = 0; i < 29; ++i) expected.insert(expected.end(), {kFrameDue, kFrameAdvanced});
    ASSERT_GT(h.notifications.size(), expected.size());
    EXPECT_EQ(std::vector<int>(h.notifications.begin(), h.notifications.begin() + expected.size()), expected)
        << playertest::Joined(h.notifications);
    for (size_t i = expected.size(); i < h.notifications.size(); ++i)
        EXPECT_EQ(h.notifications[i], kNoFramesLeft);
}

TEST_F(SideAudioWindow, NoWaitingAtTheSoundsEndAfterTheFirstLoopOrWithoutReadySound) {
    struct Case {
        const char* name;
        bool ended, wrapped, ready;
    };
    for (const Case c : {Case{"ended", true, false, true}, Case{"looped", false, true, true},
                         Case{"not ready", false, false, false}}) {
        SCOPED_TRACE(c.name);
        audio = FakeSideAudio();
        Open(40, true);
        auto& w = h.Window();
        audio.seconds = 0.0;
        audio.ready = c.ready;
        w.Play();
        ASSERT_TRUE(h.RunUntil([&] { return w.CurrentLogicalVideoFrame() >= 5; }));
        audio.ended = c.ended;
        w.content.wrapped = c.wrapped;
        const int drawn = Drawn();
        // Frame after frame is drawn (refills aside): nothing holds it, and the sound is never given up.
        for (int i = 0; i < 10; ++i) h.RunUntil([&] { return Drawn() > drawn + i; });
        EXPECT_EQ(Drawn(), drawn + 10);
        EXPECT_EQ(audio.marked_ended, 0);
        h.Close();
    }
}

TEST_F(SideAudioWindow, VolumeAndMuteReachTheSoundOnlyOnceItIsReady) {
    audio.ready = false;
    Open(10, false);
    ShowFirstFrame();
    auto& w = h.Window();
    EXPECT_FALSE(w.IsNormalAudioAvailable());
    w.SetAudioVolume(0.3);
    w.MuteAudio(true);
    EXPECT_TRUE(audio.volume_calls.empty());
    EXPECT_TRUE(audio.mute_calls.empty());
    EXPECT_EQ(w.GetAudioVolume(), 0.5);
    EXPECT_TRUE(w.IsAudioMute());

    audio.ready = true;
    ASSERT_TRUE(w.IsNormalAudioAvailable());
    EXPECT_DOUBLE_EQ(w.GetAudioVolume(), 0.75);
    EXPECT_FALSE(w.IsAudioMute());
    w.SetAudioVolume(0.3);
    EXPECT_EQ(audio.volume_calls, (std::vector<float>{0.3f}));
    w.ToggleAudioMuting();
    EXPECT_EQ(audio.mute_calls, (std::vector<bool>{true}));
    EXPECT_TRUE(w.IsAudioMute());

    audio.has_stream = false;  // a sound without a stream is no sound
    EXPECT_FALSE(w.IsNormalAudioAvailable());
    EXPECT_EQ(w.GetAudioVolume(), 0.5);
}

TEST_F(SideAudioWindow, ASoundThatFailsShowsTheNoticeForFiveSecondsAndIsTraced) {
    audio.failure = L"no audio path for 'sound.wav' (0xC00D4E84)";
    LockedTraceRecorder trace;
    Open(20, false);
    ShowFirstFrame();
    auto& w = h.Window();
    EXPECT_EQ(Notice(), VovudivOvavaWindow::kNoAudioNotice);
    EXPECT_EQ(trace.Count(L"No audio device: playing without sound: no audio path for 'sound.wav'"), 1);
    // Shown for 5 s of the window's clock, then gone; the video plays on to its end.
    h.time.Advance(4.9);
    EXPECT_EQ(Notice(), VovudivOvavaWindow::kNoAudioNotice);
    h.time.Advance(0.2);
    EXPECT_EQ(Notice(), L"");
    h.notifications.clear();
    w.Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }));
    EXPECT_EQ(w.CurrentLogicalVideoFrame(), 20);
    // The first frame was on screen before Play: the clock plays the other 19.
    EXPECT_TRUE(playertest::WellFormedPlay(h.notifications, 19, false))
        << playertest::Joined(h.notifications);
}

TEST_F(SideAudioWindow, AFailureWhilePlayingShowsTheNoticeOnTheNextTurn) {
    Open(20, false);
    auto& w = h.Window();
    audio.follow = [&] { return (w.CurrentPhysicalVideoFrame() - 1) / kRate; };
    w.Play();
    ASSERT_TRUE(h.RunUntil([&] { return w.CurrentLogicalVideoFrame() >= 3; }));
    EXPECT_EQ(Notice(), L"");
    audio.failure = L"audio session event 1 failed";
    h.RunUntil([&] { return !Notice().empty(); }, 10);
    EXPECT_EQ(Notice(), VovudivOvavaWindow::kNoAudioNotice);
}

TEST_F(SideAudioWindow, ASideFileThatFailedToLoadIsShownAsANotice) {
    audio.has_stream = false;
    folder.write(L"sound.srt", std::string("1\r\n00:60:00,000 --> 01:00:00,000\r\nbroken\r\n"));
    Open(10, false);
    ASSERT_TRUE(h.TakeInSideLists());
    const std::wstring notice = Notice();
    EXPECT_NE(notice.find(L"data error"), std::wstring::npos);
    ASSERT_EQ(h.Window().content.side_file_errors.size(), 1u);
    EXPECT_EQ(notice, h.Window().content.side_file_errors[0]);
}

// Both side files failing and no sound: the three notices come together and each is shown.
TEST_F(SideAudioWindow, EveryNoticeOfTheOpeningIsShown) {
    audio.failure = L"no audio path for 'sound.wav' (0xC00D4E84)";
    folder.write(L"sound.srt", std::string("1\r\n00:60:00,000 --> 01:00:00,000\r\nbroken\r\n"));
    folder.write(L"sound.narration", std::string("text before any entry\r\n"));
    Open(10, false);
    ASSERT_TRUE(h.TakeInSideLists());
    ShowFirstFrame();
    auto& w = h.Window();
    ASSERT_EQ(w.content.side_file_errors.size(), 2u);
    std::vector<std::wstring> shown;
    for (const TemporaryMessage& m : w.notices.Messages())
        if (m.kind == TemporaryMessage::kText && m.age.elapsed() <= m.duration) shown.push_back(m.text);
    EXPECT_EQ(shown, (std::vector<std::wstring>{w.content.side_file_errors[0], w.content.side_file_errors[1],
                                                VovudivOvavaWindow::kNoAudioNotice}));
    EXPECT_NE(shown[0].find(L"sound.srt, line 2: "), std::wstring::npos) << shown[0];
    EXPECT_NE(shown[1].find(L"sound.narration, line 1: "), std::wstring::npos) << shown[1];
}

TEST_F(SideAudioWindow, TheSoundIsPausedWithoutTheCacheLockHeld) {
    Open(40, false);
    auto& w = h.Window();
    FillCache();
    // Pausing the sound may wait for its session: the loader must be able to take the cache's lock
    // meanwhile. Another thread tries it at each pause; the loader itself may hold it for a moment,
    // so the try waits a while: only a lock held across the pause makes it give up.
    int pausesUnderLock = 0;
    audio.on_pause = [&] {
        if (!playertest::TakenElsewhereWithin(w.frame_cache.Mutex(), 5000)) ++pausesUnderLock;
    };
    const int before = audio.pauses;
    long long result = 0;
    w.SeekToVideoFrameHighLevel(3);  // a short jump inside the cache
    w.handle_keydown_event(VK_RIGHT, result);
    w.handle_keydown_event(VK_RIGHT, result);
    w.handle_keydown_event(VK_LEFT, result);
    EXPECT_GE(audio.pauses - before, 4);
    EXPECT_EQ(pausesUnderLock, 0);
    audio.on_pause = nullptr;
}
