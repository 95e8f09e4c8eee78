// The sound beside a video through a Media Foundation media session: a WAVE file of the video's
// name, else an MP3 file, else the video file itself. The session reports its progress on a Media
// Foundation work-queue thread (Invoke); the helper turns those events into Win32 events on which
// its operations wait.
//
// A sound that cannot be built or run (no audio device, a topology error, an event with a failed
// status, a request left unanswered) never stops the video: the helper turns inert (waiters
// released, session shut down), every later call does nothing, and TakeFailure reports it once so
// the window can say so.
//
// The UI thread makes the requests (start, pause, stop, close), so none of them holds it for more
// than one short wait. A request the session has not answered by then stays outstanding: later
// requests go to the session without waiting, and the renderer is given up only once the answer is
// overdue (checked at each request and at each TakeFailure, which the window asks on its idle
// turns). A slow renderer thus keeps its sound, and one that never answers costs one short wait.
//
// Threads: Invoke runs on Media Foundation's thread and only signals the events and writes the
// atomic flags and the volume service pointer; everything else runs on the UI thread. The helper is
// reference counted: Media Foundation holds a reference while it waits to deliver the next event,
// so the object lives until that reference is released too (the event handles go with it).
#pragma once

#include <windows.h>
#include <mfidl.h>

#include <atomic>
#include <functional>

#include "common/kyv_string.h"
#include "common/kyv_time.h"
#include "player/SideAudio.h"

namespace KYV {

// The file whose sound plays beside the video: the path with the extension "wav" when that file
// exists, else "mp3" when that exists, else the path itself. exists is the file test (the file
// system's by default).
string ChooseSideAudioFile(const string& videoPath,
                           const std::function<bool(const string&)>& exists = nullptr);

class MMFAudioRendererHelper : public IMFAsyncCallback, public ISideAudio {
public:
    // The longest a request holds the calling thread while it waits for the session's answer.
    static constexpr DWORD kWaitMilliseconds = 100;
    // A request unanswered this long: the renderer is taken for gone.
    static constexpr DWORD kAnswerMilliseconds = 10000;

    explicit MMFAudioRendererHelper(const string& path);
    explicit MMFAudioRendererHelper(const wchar_t* path);
    // Drives a session made elsewhere as if Initialize had set its topology (hasAudioStream) or
    // found nothing; its events go through Invoke like the real session's. For tests of the event
    // handling with a session of their own: a request waits at most waitMs and counts as
    // unanswered after answerMs (the same as waitMs when not given).
    MMFAudioRendererHelper(IMFMediaSession* session, bool hasAudioStream, DWORD waitMs);
    MMFAudioRendererHelper(IMFMediaSession* session, bool hasAudioStream, DWORD waitMs, DWORD answerMs);

    // IUnknown and IMFAsyncCallback.
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetParameters(DWORD* flags, DWORD* queue) override;
    // The session's next event: handled, then the next one is asked for, unless the session
    // closed or the event failed. S_OK always, E_UNEXPECTED for a null result.
    STDMETHODIMP Invoke(IMFAsyncResult* result) override;

    // Runs destroy; a failure is traced. Only Release deletes the object.
    ~MMFAudioRendererHelper() override;

    bool IsReady() const override { return topology_ready.load() && volume_ready.load(); }
    bool HasStream() const override { return has_audio_stream.load(); }
    bool IsEndOfAudioStream() const override { return end_of_stream.load(); }
    void MarkEnded() override { end_of_stream.store(true); }
    bool IsInert() const { return session == nullptr; }
    // The file the session was built for (empty for a session made elsewhere).
    const string& ChosenFile() const { return chosen_file; }

    // Starts the session at the position and waits a short while for its confirmation. A failure,
    // or an answer overdue, turns the helper inert.
    void Play(const Time& position) override;
    // Pauses a running session, waiting a short while for the confirmation; nothing before the
    // first start, when already paused or at the end of the sound.
    void Pause() override;
    void Stop();
    // Whether a request is still waiting for the session's answer.
    bool IsAnswerOutstanding() const { return outstanding; }
    Time GetSessionTime() override;
    // Throws exception "There was an error getting the AudioHelper's MF clock.".
    void GetSessionClock(IMFClock** clock);
    MFCLOCK_STATE GetState();
    // Throw null_pointer_exception "Audio volume control is NULL" before the topology is ready,
    // exception on a failed call.
    void SetVolume(float volume) override;
    float GetVolume() override;
    void SetMute(bool mute) override;
    bool IsMute() const override;

    bool TakeFailure(string& text) override;
    void Dispose() noexcept override;

    // Closes the session (waiting a short while for the confirmation), shuts it and Media
    // Foundation down. Does everything even when the close fails or is not confirmed, then throws
    // that failure; a second call does nothing.
    void destroy();

private:
    // destroy where nothing may be thrown (the destructor, Dispose): a failure is traced.
    void destroy_traced() noexcept;
    void Initialize(const string& path);
    // The handling of one event: S_OK, 1 when the session closed, or the failure.
    HRESULT ProcessMediaEvent(IMFMediaEvent* event, IUnknown* session);
    HRESULT CreateMediaSource(const string& path);
    HRESULT CreateTopology(IMFTopology** topology);
    HRESULT AddBranchToPartialTopology(IMFTopology* topology, IMFPresentationDescriptor* descriptor,
                                       DWORD index);
    HRESULT CreateSourceStreamNode(IMFPresentationDescriptor* descriptor, IMFStreamDescriptor* stream,
                                   IMFTopologyNode** node);
    HRESULT CreateOutputNode(IMFStreamDescriptor* stream, IMFTopologyNode** node);
    void create_events();
    // The requests the session answers with an event of their own.
    enum Request { kStart, kPause, kStop, kRequests };
    bool answered(Request request) const { return answers[request].load() >= requests[request]; }
    // After a request the session took: waits at most the short wait for its answer (none while an
    // earlier one is outstanding). False when unanswered so far, or after a failure (then inert).
    bool wait_for(Request request);
    // The answer to a request the session took (requested), or the failure of the request itself.
    bool confirm(HRESULT requested, const wchar_t* failureText, Request request);
    // An outstanding request answered meanwhile is settled; one overdue gives the renderer up.
    void settle();
    // Records a failure of the sound (first one wins) and releases every waiter.
    void record_failure(const string& text);
    // Shuts the session down without waiting for anything: what turning inert leaves.
    void turn_inert();
    // Releases the session, source, byte stream and volume service; Media Foundation stops.
    void release_session() noexcept;

    std::atomic<bool> has_audio_stream{false};
    std::atomic<long> ref_count{1};
    IMFMediaSession* session = nullptr;
    IMFByteStream* byte_stream = nullptr;
    IMFMediaSource* source = nullptr;
    std::atomic<IMFSimpleAudioVolume*> volume_control{nullptr};
    HANDLE close_complete_event = nullptr;
    HANDLE play_complete_event = nullptr;
    HANDLE pause_complete_event = nullptr;
    HANDLE stop_complete_event = nullptr;
    HANDLE session_ended_event = nullptr;
    // Manual reset: set by the first failure, so that every wait returns.
    HANDLE failure_event = nullptr;
    bool started = false;
    std::atomic<bool> topology_ready{false};
    std::atomic<bool> volume_ready{false};
    std::atomic<bool> end_of_stream{false};

    // The first failure claims failure_text, writes it, then sets failed.
    std::atomic<bool> failure_claimed{false};
    std::atomic<bool> failed{false};
    string failure_text;
    // Set by the first failure on the Media Foundation thread or by the UI thread taking it.
    std::atomic<bool> failure_reported{false};
    bool side_file = false;  // the chosen file is a WAVE or MP3 file beside the video
    bool media_foundation_started = false;
    DWORD wait_ms = kWaitMilliseconds;
    DWORD answer_ms = kAnswerMilliseconds;
    string chosen_file;

    // Requests made (UI thread) and answers received (Media Foundation's thread), by kind; the
    // events only wake a waiter, the counts tell what was answered.
    unsigned int requests[kRequests] = {};
    std::atomic<unsigned int> answers[kRequests] = {};
    // The oldest request unanswered after its wait, and the time since it was made.
    bool outstanding = false;
    Request outstanding_request = kStart;
    stopwatch outstanding_since;
};

}  // namespace KYV
