// A sound renderer that never answers: starting and pausing it never holds the window for longer
// than one short wait, the silence is told once, and the video plays on without sound.
#include <gtest/gtest.h>

#include <algorithm>

#include "player/MMFAudioRendererHelper.h"
#include "support/audio_test_support.h"
#include "support/fake_media_foundation.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;
using namespace KYV::PlayerNotification;
using playertest::FakeSession;
using playertest::LockedTraceRecorder;
using playertest::PlaybackHarness;

namespace {

// Far above the one short wait a call may take, far below the wait for an answer that a call
// must not take: a call that blocks until the renderer is given up lasts many times this.
constexpr double kBlockedSeconds = 2.0;

// The helper's calls with the longest time one of them took, on whichever thread made it.
class TimedSideAudio : public ISideAudio {
public:
    explicit TimedSideAudio(MMFAudioRendererHelper* helper) : helper(helper) {}
    void Play(const Time& position) override {
        timed([&] { helper->Play(position); });
    }
    void Pause() override {
        timed([&] { helper->Pause(); });
    }
    bool HasStream() const override { return helper->HasStream(); }
    bool IsReady() const override { return helper->IsReady(); }
    bool IsEndOfAudioStream() const override { return helper->IsEndOfAudioStream(); }
    void MarkEnded() override { helper->MarkEnded(); }
    Time GetSessionTime() override { return helper->GetSessionTime(); }
    bool TakeFailure(string& text) override { return helper->TakeFailure(text); }
    void Dispose() noexcept override {
        helper->Dispose();
        delete this;
    }

    static inline double longest = 0.0;
    static inline int calls = 0;

private:
    template <class Call>
    void timed(Call&& call) {
        stopwatch watch;
        call();
        longest = std::max(longest, watch.elapsed());
        ++calls;
    }
    MMFAudioRendererHelper* helper;
};

// The session every window opened in the scope gets: it takes every request and answers none.
class SilentRendererScope {
public:
    SilentRendererScope() {
        s_session = &session;
        TimedSideAudio::longest = 0.0;
        TimedSideAudio::calls = 0;
        m_previous = SetSideAudioFactory(&make);
    }
    ~SilentRendererScope() {
        SetSideAudioFactory(m_previous);
        s_session = nullptr;
    }
    FakeSession session;

private:
    static ISideAudio* make(const string&) {
        auto* helper = new MMFAudioRendererHelper(s_session, true, MMFAudioRendererHelper::kWaitMilliseconds);
        s_session->DeliverTopologyStatus(MF_TOPOSTATUS_READY);
        return new TimedSideAudio(helper);
    }
    static inline FakeSession* s_session = nullptr;
    SideAudioFactory m_previous;
};

}  // namespace

TEST(SideAudioUnanswered, AHelperCallWaitsOneShortWaitAtMost) {
    FakeSession session;  // answers nothing
    auto* helper = new MMFAudioRendererHelper(&session, true, MMFAudioRendererHelper::kWaitMilliseconds);
    session.DeliverTopologyStatus(MF_TOPOSTATUS_READY);
    LockedTraceRecorder trace;
    Time start;
    for (int i = 0; i < 3; ++i) {
        stopwatch watch;
        EXPECT_NO_THROW(helper->Play(start));
        EXPECT_LT(watch.elapsed(), kBlockedSeconds) << "play " << i;
        watch.reset();
        EXPECT_NO_THROW(helper->Pause());
        EXPECT_LT(watch.elapsed(), kBlockedSeconds) << "pause " << i;
    }
    EXPECT_GE(session.starts, 1);
    helper->Dispose();
}

Time Seconds(double s) {
    Time t;
    t.SetTotalSeconds(s);
    return t;
}

TEST(SideAudioUnanswered, AnAnswerAfterTheShortWaitKeepsTheSound) {
    FakeSession session;
    auto* helper = new MMFAudioRendererHelper(&session, true, 10, 3600000);
    helper->Play(Seconds(0));
    EXPECT_TRUE(helper->IsAnswerOutstanding());
    EXPECT_FALSE(helper->IsInert());
    // A pause after a start the session has not confirmed yet still goes to the session.
    helper->Pause();
    EXPECT_EQ(session.pauses, 1);
    ASSERT_TRUE(session.Deliver(MESessionStarted));
    ASSERT_TRUE(session.Deliver(MESessionPaused));
    string text;
    EXPECT_FALSE(helper->TakeFailure(text));
    EXPECT_FALSE(helper->IsAnswerOutstanding());
    EXPECT_FALSE(helper->IsInert());
    // Answered, the session is waited for again.
    session.on_start = [&] { session.Deliver(MESessionStarted); };
    helper->Play(Seconds(1));
    EXPECT_FALSE(helper->IsAnswerOutstanding());
    EXPECT_EQ(session.starts, 2);
    helper->Dispose();
}

TEST(SideAudioUnanswered, ARequestUnansweredPastItsTimeGivesTheSoundUpOnce) {
    struct Case {
        bool start_answered_late;  // the start is answered, the pause made meanwhile is not
        const wchar_t* failure;
    };
    const Case cases[] = {{false, L"wait timed out on session play"},
                          {true, L"wait timed out on session pause"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start_answered_late ? "pause unanswered" : "start unanswered");
        FakeSession session;
        LockedTraceRecorder trace;
        auto* helper = new MMFAudioRendererHelper(&session, true, 10, 300);
        helper->Play(Seconds(0));
        helper->Pause();
        string text;
        if (c.start_answered_late) {
            ASSERT_TRUE(session.Deliver(MESessionStarted));
            EXPECT_FALSE(helper->TakeFailure(text));  // the pause's time starts now
        }
        Sleep(400);
        ASSERT_TRUE(helper->TakeFailure(text));
        EXPECT_EQ(text, c.failure);
        EXPECT_TRUE(helper->IsInert());
        EXPECT_EQ(session.shutdowns, 1);
        EXPECT_FALSE(helper->TakeFailure(text)) << "told once";
        helper->Play(Seconds(1));
        EXPECT_EQ(session.starts, 1) << "nothing reaches a session given up";
        helper->Dispose();
    }
}

TEST(SideAudioUnanswered, TheWindowPlaysOnSilentAndSaysSoOnce) {
    kyvtest::TempFolder folder;
    SilentRendererScope renderer;
    LockedTraceRecorder trace;
    const playertest::FractalVideo video = playertest::WriteClip(folder.path(), L"mute", 30, 5);
    DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
    p.loop = false;
    PlaybackHarness h;
    h.Open(p);
    auto& w = h.Window();
    h.step = 1.0 / 25;
    // Play, pause and play again, a seek while playing: each starts or pauses the sound.
    w.Play();
    ASSERT_TRUE(h.RunUntil([&] { return w.CurrentLogicalVideoFrame() >= 5; }));
    w.Pause();
    w.Play();
    w.SeekToVideoFrameHighLevel(10);
    ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }));
    EXPECT_EQ(w.CurrentLogicalVideoFrame(), 30);
    EXPECT_GE(TimedSideAudio::calls, 4);
    EXPECT_LT(TimedSideAudio::longest, kBlockedSeconds);
    EXPECT_EQ(trace.Count(VovudivOvavaWindow::kNoAudioNotice), 1);
    EXPECT_FALSE(w.IsNormalAudioAvailable());
}
