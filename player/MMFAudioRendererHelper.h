// The sound beside a video through a Media Foundation media session: a WAVE file of the video's
// name, else an MP3 file, else the video file itself. The session reports its progress on a Media
// Foundation work-queue thread (Invoke); the helper turns those events into Win32 events on which
// its operations wait.
//
// A sound that cannot be built or run (no audio device, a topology error, an event with a failed
// status, a wait that times out) never stops the video: the helper turns inert (waiters released,
// session shut down), every later call does nothing, and TakeFailure reports it once so the window
// can say so.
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
    static constexpr DWORD kWaitMilliseconds = 10000;

    explicit MMFAudioRendererHelper(const string& path);
    explicit MMFAudioRendererHelper(const wchar_t* path);
    // Drives a session made elsewhere as if Initialize had set its topology (hasAudioStream) or
    // found nothing; its events go through Invoke like the real session's. For tests of the event
    // handling with a session of their own; waits last waitMs.
    MMFAudioRendererHelper(IMFMediaSession* session, bool hasAudioStream, DWORD waitMs);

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

    // Starts the session at the position and waits for its confirmation. A failure or a time-out
    // turns the helper inert.
    void Play(const Time& position) override;
    // Pauses a running session and waits for the confirmation; nothing before the first start, when
    // already paused or at the end of the sound.
    void Pause() override;
    void Stop();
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

    // Closes the session (waiting for the confirmation), shuts it and Media Foundation down. Does
    // everything even when the close fails or is not confirmed, then throws that failure; a second
    // call does nothing.
    void destroy();

private:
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
    // Waits for the event or a failure; false after a failure or a time-out (then inert).
    bool wait_for(HANDLE event, const wchar_t* timeoutText);
    // The answer to a request the session took (requested), or the failure of the request itself.
    bool confirm(HRESULT requested, const wchar_t* failureText, HANDLE event, const wchar_t* timeoutText);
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
    string chosen_file;
};

}  // namespace KYV
