// The Media Foundation helper against a session of the test's own: its COM identity, the events
// that Invoke receives (the table), the requests answered or not, volume and muting before and
// after the topology is ready, failures that turn it inert instead of blocking or throwing, and the
// choice of the file whose sound plays.
#include <gtest/gtest.h>

#include <thread>

#include "common/kyv_error.h"
#include "player/MMFAudioRendererHelper.h"
#include "support/audio_test_support.h"
#include "support/fake_media_foundation.h"

using namespace KYV;
using playertest::FakeMediaEvent;
using playertest::FakeSession;
using playertest::LockedTraceRecorder;

namespace {

// A helper on the fake session, released by the test through Dispose.
struct Helper {
    // The default wait of 0 ms lets a request succeed only if the fake session answers inside the
    // call itself, as the on_start, on_pause, on_stop and on_close handlers do; an unanswered
    // request times out at once and costs the tests no time.
    explicit Helper(FakeSession& session, bool audio = true, DWORD waitMs = 0)
        : helper(new MMFAudioRendererHelper(&session, audio, waitMs)) {}
    // Dispose instead of delete: the object is reference counted, and the session's pending
    // request may still hold it. Declare the session before the Helper, so that it still exists
    // when this runs.
    ~Helper() {
        if (helper != nullptr) helper->Dispose();
    }
    MMFAudioRendererHelper* operator->() { return helper; }
    MMFAudioRendererHelper* helper;
};

Time Seconds(double s) {
    Time t;
    t.SetTotalSeconds(s);
    return t;
}

}  // namespace

// The count is 4 after the two queries, so the two releases return 3 and 2. The request made at
// construction is the one that counts in session.requests at the end.
TEST(SideAudioHelper, ComIdentity) {
    FakeSession session;
    Helper h(session);
    // A pointer that is not null, so that what the calls write into it can be told from what was
    // there before. It is set again below to prove that a refused interface nulls it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(h->QueryInterface(IID_IMFAsyncCallback, nullptr), E_POINTER);
    ASSERT_EQ(h->QueryInterface(IID_IMFAsyncCallback, &out), S_OK);
    EXPECT_EQ(out, static_cast<IMFAsyncCallback*>(h.helper));
    ASSERT_EQ(h->QueryInterface(IID_IUnknown, &out), S_OK);
    // COM identity: IUnknown has to give the very pointer that the callback interface gives.
    EXPECT_EQ(out, static_cast<IMFAsyncCallback*>(h.helper));
    // Two references taken above, one of the test, one held by the pending request.
    EXPECT_EQ(h->Release(), 3u);
    EXPECT_EQ(h->Release(), 2u);
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(h->QueryInterface(IID_IMFMediaSession, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    DWORD flags = 0, queue = 0;
    EXPECT_EQ(h->GetParameters(&flags, &queue), E_NOTIMPL);
    // An Invoke without a result is refused and asks for no further event, so the count of
    // requests stays at the one from construction.
    EXPECT_EQ(h->Invoke(nullptr), E_UNEXPECTED);
    EXPECT_EQ(session.requests, 1);
}

// One event on a fresh helper: what it leaves.
struct EventCase {
    const char* name;
    MediaEventType type;
    HRESULT status;
    UINT32 topology_status;  // for MESessionTopologyStatus
    // Seen in the count of requests: construction makes the first, an event that keeps the loop
    // going makes it 2, one that ends the loop leaves it at 1.
    bool asks_next;          // the event loop goes on
    bool ready;
    bool end_of_stream;
    bool failure;  // reported once, the helper inert
};

class SideAudioEventTable : public testing::TestWithParam<EventCase> {};

// Each row gets a fresh helper and one event, so what is checked afterwards comes from that event
// alone. IsInert, TakeFailure and the session's shutdown must agree: a failure sets all three, any
// other event none.
TEST_P(SideAudioEventTable, InvokeHandlesTheEvent) {
    const EventCase& c = GetParam();
    FakeSession session;
    Helper h(session);
    FakeMediaEvent event(c.type, c.status);
    if (c.type == MESessionTopologyStatus) event.SetUINT32(MF_EVENT_TOPOLOGY_STATUS, c.topology_status);
    ASSERT_TRUE(session.Deliver(event));
    EXPECT_EQ(session.requests, c.asks_next ? 2 : 1);
    EXPECT_EQ(h->IsReady(), c.ready);
    EXPECT_EQ(h->IsEndOfAudioStream(), c.end_of_stream);
    string text;
    EXPECT_EQ(h->TakeFailure(text), c.failure);
    EXPECT_EQ(h->IsInert(), c.failure);
    EXPECT_EQ(session.shutdowns, c.failure ? 1 : 0);
    // Taking the failure clears it, so the second call answers false in the failing rows too.
    EXPECT_FALSE(h->TakeFailure(text)) << "reported once";
    if (c.failure) {
        // Inert: nothing reaches the session any more.
        h->Play(Seconds(1));
        h->SetVolume(0.5f);
        EXPECT_EQ(session.starts, 0);
        // 1.0 is the level the fake starts with; the 0.5 asked for has not reached it. Unlike a
        // helper that is not ready yet, an inert one ignores SetVolume without throwing.
        EXPECT_EQ(session.volume.level, 1.0f);
        EXPECT_FALSE(h->HasStream());
    }
}

// Two rows are easy to misread. InvalidPosition carries a failing status, yet counts as the end of
// the sound: the loop goes on and nothing is reported. Closed ends the loop without being a
// failure, since no event is awaited after it.
INSTANTIATE_TEST_SUITE_P(
    Events, SideAudioEventTable,
    testing::Values(EventCase{"Started", MESessionStarted, S_OK, 0, true, false, false, false},
                    EventCase{"Paused", MESessionPaused, S_OK, 0, true, false, false, false},
                    EventCase{"Stopped", MESessionStopped, S_OK, 0, true, false, false, false},
                    EventCase{"EndOfPresentation", MEEndOfPresentation, S_OK, 0, true, false, true, false},
                    EventCase{"TopologyReady", MESessionTopologyStatus, S_OK, MF_TOPOSTATUS_READY, true, true,
                              false, false},
                    EventCase{"TopologyStartedSource", MESessionTopologyStatus, S_OK,
                              MF_TOPOSTATUS_STARTED_SOURCE, true, false, false, false},
                    EventCase{"Closed", MESessionClosed, S_OK, 0, false, false, false, false},
                    EventCase{"InvalidPosition", MESessionStarted, MF_E_INVALID_POSITION, 0, true, false,
                              true, false},
                    EventCase{"NoAudioDevice", MESessionTopologySet, MF_E_NO_AUDIO_PLAYBACK_DEVICE, 0, false,
                              false, false, true},
                    EventCase{"ErrorEvent", MEError, E_FAIL, 0, false, false, false, true},
                    EventCase{"FailedStart", MESessionStarted, E_OUTOFMEMORY, 0, false, false, false, true},
                    EventCase{"Other", MESessionCapabilitiesChanged, S_OK, 0, true, false, false, false}),
    [](const testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

TEST(SideAudioHelper, AnUnreadableEventEndsTheLoopAndTurnsItInert) {
    FakeSession session;
    Helper h(session);
    FakeMediaEvent event(MESessionStarted, S_OK);
    // Reading the status fails, although the status given to the event is S_OK. Without a status
    // the helper cannot tell what happened, so it asks for no next event and reports a failure.
    event.status_result = E_FAIL;
    session.Deliver(event);
    EXPECT_EQ(session.requests, 1);
    string text;
    EXPECT_TRUE(h->TakeFailure(text));
    EXPECT_TRUE(h->IsInert());
}

TEST(SideAudioHelper, PlayWaitsForTheStartAndPassesThePosition) {
    FakeSession session;
    Helper h(session);
    // The answer arrives inside the session's start, before Play begins to wait, so even a wait of
    // 0 ms finds it there.
    session.on_start = [&] { session.Deliver(MESessionStarted); };
    LockedTraceRecorder trace;
    h->Play(Seconds(1.25));
    EXPECT_EQ(session.starts, 1);
    // Media Foundation counts time in units of 100 ns: 1.25 s * 10,000,000 = 12,500,000.
    EXPECT_EQ(session.start_position, 12500000);
    EXPECT_FALSE(h->IsInert());
    EXPECT_EQ(trace.Count(L"wait timed out"), 0);
}

TEST(SideAudioHelper, AStartOutsideTheSoundEndsItWithoutWaiting) {
    FakeSession session;
    // A wait of 10 s against the limit of 5 s below: had Play sat out its wait, the stopwatch
    // would show it.
    Helper h(session, true, 10000);
    // Needed for the end of the test: Dispose closes the session, and without this answer it would
    // wait for one with the same 10 s.
    session.on_close = [&] { session.Deliver(MESessionClosed); };
    session.on_start = [&] { session.Deliver(MESessionStarted, MF_E_INVALID_POSITION); };
    stopwatch watch;
    h->Play(Seconds(99));
    EXPECT_LT(watch.elapsed(), 5.0);
    EXPECT_TRUE(h->IsEndOfAudioStream());
    EXPECT_FALSE(h->IsInert());
    // At the end of the sound a pause asks nothing of the session; the next start clears the end.
    h->Pause();
    EXPECT_EQ(session.pauses, 0);
    // Replaces the handler that answered with the invalid position, so the second start succeeds
    // and the end of the sound is taken back.
    session.on_start = [&] { session.Deliver(MESessionStarted); };
    h->Play(Seconds(0));
    EXPECT_FALSE(h->IsEndOfAudioStream());
}

// Play gives the sound up before it returns: the session is shut down and the failure is kept for
// TakeFailure instead of being thrown. A helper built with a long fourth argument, as in
// SideAudioUnanswered, outlives the same missing answer.
TEST(SideAudioHelper, AnUnansweredStartTurnsItInertWithoutThrowing) {
    FakeSession session;
    Helper h(session, true, 0);
    LockedTraceRecorder trace;
    EXPECT_NO_THROW(h->Play(Seconds(0)));
    EXPECT_TRUE(h->IsInert());
    EXPECT_EQ(session.shutdowns, 1);
    EXPECT_EQ(trace.Count(L"wait timed out on session play"), 2);  // the time-out and the failure
    string text;
    ASSERT_TRUE(h->TakeFailure(text));
    EXPECT_EQ(text, L"wait timed out on session play");
}

TEST(SideAudioHelper, AFailedStartCallTurnsItInert) {
    FakeSession session;
    Helper h(session);
    // Here the call itself fails, so there is no event to wait for; the result is the same as for
    // a start left unanswered.
    session.start_result = E_FAIL;
    EXPECT_NO_THROW(h->Play(Seconds(0)));
    EXPECT_TRUE(h->IsInert());
}

TEST(SideAudioHelper, AFailureOnTheSessionThreadReleasesAWaitingPlay) {
    FakeSession session;
    Helper h(session, true, 10000);
    std::thread mediaFoundation;
    // The failure comes from a second thread while Play waits on the test's own. It has to end
    // that wait as well as turn the helper inert, or Play would last the full 10 s.
    session.on_start = [&] {
        mediaFoundation =
            std::thread([&] { session.Deliver(MESessionTopologySet, MF_E_NO_AUDIO_PLAYBACK_DEVICE); });
    };
    LockedTraceRecorder trace;
    stopwatch watch;
    h->Play(Seconds(0));
    // Joined before the checks, so that Deliver has returned; a std::thread destroyed while
    // joinable would also terminate the program.
    mediaFoundation.join();
    EXPECT_LT(watch.elapsed(), 5.0);
    EXPECT_TRUE(h->IsInert());
    EXPECT_EQ(trace.Count(L"wait timed out"), 0);
    string text;
    EXPECT_TRUE(h->TakeFailure(text));
    // The failure told is the HRESULT the event carried, written in hex, and not a time-out of the
    // waiting Play.
    EXPECT_NE(text.find(L"0xC00D4E84"), string::npos);
}

// Three things keep a pause from the session: no start so far, a clock that is not running, and
// the end of the sound. The fake's clock stays as it is set, so the test changes its state by
// hand.
TEST(SideAudioHelper, PauseOnlyARunningStartedSound) {
    FakeSession session;
    Helper h(session);
    session.on_pause = [&] { session.Deliver(MESessionPaused); };
    // The fake's clock says running from the beginning, so it is the missing start, not the clock,
    // that holds this pause back.
    h->Pause();  // never started
    EXPECT_EQ(session.pauses, 0);
    session.on_start = [&] { session.Deliver(MESessionStarted); };
    h->Play(Seconds(0));
    h->Pause();
    EXPECT_EQ(session.pauses, 1);
    EXPECT_FALSE(h->IsInert());
    session.clock.state = MFCLOCK_STATE_PAUSED;  // paused already
    h->Pause();
    EXPECT_EQ(session.pauses, 1);
    session.clock.state = MFCLOCK_STATE_RUNNING;
    session.Deliver(MEEndOfPresentation);
    h->Pause();
    EXPECT_EQ(session.pauses, 1);
}

// Unlike Pause, Stop needs no start before it: the first one goes to the session although nothing
// was played, and the clock's stopped state holds back the second.
TEST(SideAudioHelper, StopWaitsForTheStopUnlessStopped) {
    FakeSession session;
    Helper h(session);
    session.on_stop = [&] { session.Deliver(MESessionStopped); };
    h->Stop();
    EXPECT_EQ(session.stops, 1);
    EXPECT_FALSE(h->IsInert());
    session.clock.state = MFCLOCK_STATE_STOPPED;
    h->Stop();
    EXPECT_EQ(session.stops, 1);
}

TEST(SideAudioHelper, ThePresentationClockGivesTheSessionTime) {
    FakeSession session;
    Helper h(session);
    // In units of 100 ns: 25,000,000 / 10,000,000 = 2.5 s.
    session.clock.time = 25000000;
    EXPECT_DOUBLE_EQ(h->GetSessionTime().TotalSeconds(), 2.5);
    EXPECT_EQ(h->GetState(), MFCLOCK_STATE_RUNNING);
}

TEST(SideAudioHelper, VolumeAndMuteBeforeAndAfterTheTopologyIsReady) {
    FakeSession session;
    Helper h(session);
    EXPECT_FALSE(h->IsReady());
    // Until the topology is ready there is no volume service to ask, and the caller is told so by
    // an exception.
    EXPECT_THROW(h->SetVolume(0.25f), null_pointer_exception);
    EXPECT_THROW(h->IsMute(), null_pointer_exception);
    session.DeliverTopologyStatus(MF_TOPOSTATUS_READY);
    ASSERT_TRUE(h->IsReady());
    h->SetVolume(0.25f);
    EXPECT_EQ(session.volume.level, 0.25f);
    EXPECT_EQ(h->GetVolume(), 0.25f);
    EXPECT_FALSE(h->IsMute());
    h->SetMute(true);
    EXPECT_EQ(session.volume.mute, TRUE);
    EXPECT_TRUE(h->IsMute());
    // Errors of the volume service are thrown to the caller, whereas a failing Play throws nothing
    // and turns the helper inert.
    session.volume.result = E_FAIL;
    EXPECT_THROW(h->SetVolume(0.5f), exception);
    EXPECT_THROW(h->GetVolume(), exception);
    EXPECT_THROW(h->SetMute(false), exception);
    EXPECT_THROW(h->IsMute(), exception);
}

TEST(SideAudioHelper, ATopologyWithoutAVolumeServiceIsNotReady) {
    FakeSession session;
    // Set before the ready status is delivered, since that event is what makes the helper ready.
    // The status alone is not enough: without the volume service IsReady stays false.
    session.volume_available = false;
    Helper h(session);
    session.DeliverTopologyStatus(MF_TOPOSTATUS_READY);
    EXPECT_FALSE(h->IsReady());
}

// A helper made without audio is inert from construction and has shut its session down already.
// Its volume calls answer 0 and muted where one that is merely not ready would throw.
TEST(SideAudioHelper, WithoutSoundEveryCallAnswersAsSilence) {
    FakeSession session;
    Helper h(session, false);
    EXPECT_TRUE(h->IsInert());
    EXPECT_EQ(session.shutdowns, 1);
    h->Play(Seconds(0));
    h->Pause();
    h->SetVolume(0.5f);
    h->SetMute(false);
    EXPECT_EQ(session.starts + session.pauses, 0);
    EXPECT_EQ(h->GetVolume(), 0.0f);
    EXPECT_TRUE(h->IsMute());
    EXPECT_EQ(h->GetSessionTime().TotalSeconds(), 0.0);
    string text;
    EXPECT_FALSE(h->TakeFailure(text)) << "a video without sound is no failure";
}

// The second destroy, and the Dispose at the end of the scope, find the work done. The close is
// answered inside the call, so the wait of 0 ms suffices.
TEST(SideAudioHelper, DestroyClosesOnceAndWaitsForTheClose) {
    FakeSession session;
    Helper h(session);
    session.on_close = [&] { session.Deliver(MESessionClosed); };
    h->destroy();
    h->destroy();
    EXPECT_EQ(session.closes, 1);
    EXPECT_EQ(session.shutdowns, 1);
    EXPECT_TRUE(h->IsInert());
}

TEST(SideAudioHelper, AnUnconfirmedCloseThrowsFromDestroyButNeverFromDispose) {
    {
        FakeSession session;
        Helper h(session, true, 0);
        // Nothing answers the close, so the wait runs out. The shutdown must happen before the
        // exception leaves, or the session would stay open.
        EXPECT_THROW(h->destroy(), timeout_exception);
        EXPECT_EQ(session.shutdowns, 1) << "shut down all the same";
    }
    {
        FakeSession session;
        session.close_result = E_FAIL;
        LockedTraceRecorder trace;
        // A bare pointer, since Dispose is the call under test here. The failed close ends up in
        // the trace instead of in an exception.
        auto* helper = new MMFAudioRendererHelper(&session, true, 0);
        helper->Dispose();
        EXPECT_EQ(session.shutdowns, 1);
        EXPECT_EQ(trace.Count(L"Side audio not closed cleanly"), 1);
    }
}

// The session's request has to hold a reference of its own. Without it Dispose would free the
// object, and the late event would call Invoke on freed memory. MESessionClosed asks for no next
// event, so nothing is pending afterwards.
TEST(SideAudioHelper, TheObjectOutlivesTheSessionsReference) {
    FakeSession session;
    auto* helper = new MMFAudioRendererHelper(&session, true, 0);
    helper->Dispose();  // the test's reference is gone; the pending request still holds one
    ASSERT_TRUE(session.Pending());
    // The late answer reaches a live object, which goes with the last reference.
    EXPECT_TRUE(session.Deliver(MESessionClosed));
    EXPECT_FALSE(session.Pending());
}

// ---- The file whose sound plays ----

struct ChoiceCase {
    bool wav, mp3;
    const wchar_t* chosen;
};

// The choice depends on the exists callback alone, so none of these paths needs to be on disk.
TEST(SideAudioChoice, WaveThenMp3ThenTheVideoItself) {
    const ChoiceCase cases[] = {
        {true, true, L"C:\\v\\clip.wav"},
        {true, false, L"C:\\v\\clip.wav"},
        {false, true, L"C:\\v\\clip.mp3"},
        {false, false, L"C:\\v\\clip.mkv"},
    };
    for (const ChoiceCase& c : cases) {
        std::vector<string> asked;
        auto exists = [&](const string& path) {
            asked.push_back(path);
            return (c.wav && path == L"C:\\v\\clip.wav") || (c.mp3 && path == L"C:\\v\\clip.mp3");
        };
        EXPECT_EQ(ChooseSideAudioFile(L"C:\\v\\clip.mkv", exists), string(c.chosen));
        // The wave file is asked for first even when it does not exist; the order of the questions
        // is the order of preference.
        EXPECT_EQ(asked.front(), L"C:\\v\\clip.wav");
    }
    // A name without extension gets one; a video named .wav is itself.
    EXPECT_EQ(ChooseSideAudioFile(L"C:\\v\\clip", [](const string& p) { return p == L"C:\\v\\clip.mp3"; }),
              L"C:\\v\\clip.mp3");
    // Every path exists for this callback, yet the result is the video's own name.
    EXPECT_EQ(ChooseSideAudioFile(L"C:\\v\\clip.wav", [](const string&) { return true; }),
              L"C:\\v\\clip.wav");
    // A video in folders deeper than MAX_PATH has its sound beside it too.
    const std::wstring deep = L"C:\\" + std::wstring(300, L'd') + L"\\clip";
    // With .mkv the path has 3 + 300 + 5 + 4 = 312 characters, more than the 260 of MAX_PATH, so a
    // buffer of that size would cut it.
    EXPECT_EQ(ChooseSideAudioFile(deep + L".mkv", [&](const string& p) { return p == deep + L".mp3"; }),
              deep + L".mp3");
}
