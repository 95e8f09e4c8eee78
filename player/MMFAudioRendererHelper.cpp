/*
 * Plays the sound that goes with a video, from a side file or from the video itself, through a
 * Media Foundation session. Construction chooses the file and builds a path from source to audio
 * renderer; Play, Pause and Stop then send requests and wait a bounded time for the answers. These
 * arrive on the session's threads in Invoke, where ProcessMediaEvent counts them and sets the
 * events that wait_for watches. A failure may be recorded from either side, but the session is
 * released only by the calling methods, through turn_inert or destroy. Once it is gone, the
 * playing and volume methods return early.
 */
#include "player/MMFAudioRendererHelper.h"

#include <mfapi.h>
#include <mferror.h>
#include <propidl.h>

#include "common/kyv_error.h"
#include "common/kyv_filelib.h"
#include "common/kyv_trace.h"
#include "player/DovivozEravere.h"

namespace KYV {

namespace {

// Sets the caller's pointer to null as well, so that cleanup can run over pointers that were never
// filled, and so that a variable can be used again for the next request.
template <typename T>
void release(T*& pointer) {
    if (pointer != nullptr) pointer->Release();
    pointer = nullptr;
}

// The failure of a request left unanswered, by request (start, pause, stop).
constexpr const wchar_t* kTimeoutTexts[] = {
    L"wait timed out on session play", L"wait timed out on session pause", L"wait timed out on session stop"};

// The code is written as eight hexadecimal digits: E_FAIL appears as (0x80004005).
string hresult_text(const wchar_t* what, HRESULT hr) {
    string text;
    text.format(L"%s (0x%08X)", what, static_cast<unsigned int>(hr));
    return text;
}

}  // namespace

// A wav wins over an mp3 when both are there. With neither, the video's own path comes back, and
// Initialize recognises that case by comparing the result with the path it gave. An empty exists
// function means that the disk is asked.
string ChooseSideAudioFile(const string& videoPath, const std::function<bool(const string&)>& exists) {
    auto present = [&](const string& path) { return exists ? exists(path) : file_exists(path); };
    // Side paths of any length: a video in deep folders has its sound beside it as well.
    for (const wchar_t* extension : {L"wav", L"mp3"}) {
        const string candidate = SideFilePath(videoPath, extension);
        if (present(candidate)) return candidate;
    }
    return videoPath;
}

// ---- Construction and lifetime ----

MMFAudioRendererHelper::MMFAudioRendererHelper(const string& path) { Initialize(path); }

MMFAudioRendererHelper::MMFAudioRendererHelper(const wchar_t* path) {
    Initialize(string(path != nullptr ? path : L""));
}

MMFAudioRendererHelper::MMFAudioRendererHelper(IMFMediaSession* given, bool hasAudioStream, DWORD waitMs)
    : MMFAudioRendererHelper(given, hasAudioStream, waitMs, waitMs) {}

// Works on a session made elsewhere, so no file is chosen and no topology is built. waitMs bounds
// how long one call blocks for its answer; answerMs bounds how long a request may stay unanswered
// after that before it counts as a failure.
MMFAudioRendererHelper::MMFAudioRendererHelper(IMFMediaSession* given, bool hasAudioStream, DWORD waitMs,
                                               DWORD answerMs)
    : wait_ms(waitMs), answer_ms(answerMs) {
    create_events();
    session = given;
    // This object's own reference, given back by release_session; the caller keeps its own.
    session->AddRef();
    has_audio_stream = hasAudioStream;
    const HRESULT hr = session->BeginGetEvent(this, session);
    if (FAILED(hr) || !hasAudioStream) {
        if (FAILED(hr)) record_failure(hresult_text(L"no events from the audio session", hr));
        turn_inert();
    }
}

MMFAudioRendererHelper::~MMFAudioRendererHelper() {
    destroy_traced();
    // The handles live as long as the object: the session may still report after a close that
    // was not confirmed in time.
    for (HANDLE* h : {&close_complete_event, &play_complete_event, &pause_complete_event,
                      &stop_complete_event, &session_ended_event, &failure_event}) {
        if (*h != nullptr) CloseHandle(*h);
        *h = nullptr;
    }
}

// Gives up one reference after closing. The object may outlive this call while the session still
// holds it as its callback, so the caller must not use it afterwards.
void MMFAudioRendererHelper::Dispose() noexcept {
    destroy_traced();
    Release();
}

// destroy throws when the close fails or is not confirmed, and neither the destructor nor the
// noexcept Dispose may let that out. After Dispose the destructor comes here again; destroy then
// finds no session and returns.
void MMFAudioRendererHelper::destroy_traced() noexcept {
    try {
        destroy();
    } catch (const exception& e) {
        trace(L"Side audio not closed cleanly: %s\n", e.describe().c_str());
    } catch (...) {
        trace(L"Side audio not closed cleanly\n");
    }
}

void MMFAudioRendererHelper::create_events() {
    struct Made {
        HANDLE* handle;
        const wchar_t* failure;
    };
    // Each of these resets itself when one wait takes it, so an answer wakes a single wait.
    const Made events[] = {
        {&close_complete_event, L"Creation of close complete event failed"},
        {&play_complete_event, L"Creation of play complete event failed"},
        {&pause_complete_event, L"Creation of pause complete event failed"},
        {&stop_complete_event, L"Creation of stop complete event failed"},
        {&session_ended_event, L"Creation of session ended event failed"},
    };
    for (const Made& e : events) {
        *e.handle = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (*e.handle == nullptr) KYV_THROW(null_pointer_exception, e.failure);
    }
    // Reset by hand, and no code here resets it: once a failure is recorded, later waits return at
    // once instead of running to their time limit.
    failure_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (failure_event == nullptr) KYV_THROW(null_pointer_exception, L"Creation of failure event failed");
}

// Does not throw when Media Foundation refuses a step: the object is left without a session and
// the playing calls do nothing. What went wrong is recorded when a side file was chosen or an
// audio stream was found; a video that merely has no sound passes silently.
void MMFAudioRendererHelper::Initialize(const string& path) {
    // The events exist before the session can report anything.
    create_events();
    chosen_file = ChooseSideAudioFile(path);
    side_file = chosen_file != path;

    HRESULT hr = MFStartup(MF_VERSION, MFSTARTUP_FULL);
    if (FAILED(hr)) {
        if (side_file) record_failure(hresult_text(L"Media Foundation did not start", hr));
        return;
    }
    media_foundation_started = true;
    hr = MFCreateMediaSession(nullptr, &session);
    // Events are requested before the topology is set, so that the session's report on the
    // topology finds a listener.
    if (SUCCEEDED(hr)) hr = session->BeginGetEvent(this, session);
    if (FAILED(hr)) {
        if (side_file) record_failure(hresult_text(L"no Media Foundation session", hr));
        turn_inert();
        // turn_inert does nothing when the session was never created, so MFStartup is balanced
        // here. If turn_inert has already released everything, this second call finds nothing
        // left.
        release_session();
        return;
    }

    IMFTopology* topology = nullptr;
    // Names the step under way, so that the failure text says how far the setup came.
    const wchar_t* step = L"no media source";
    hr = CreateMediaSource(chosen_file);
    if (SUCCEEDED(hr)) {
        step = L"no topology";
        hr = CreateTopology(&topology);
    }
    // Every call succeeded but no stream was audio: hr is still a success code, and the recorded
    // text ends in 0x00000000 or another success value.
    if (SUCCEEDED(hr) && !has_audio_stream) step = L"no audio stream";
    if (SUCCEEDED(hr) && has_audio_stream) {
        step = L"topology refused";
        // Success means only that the session took the topology. Whether it can be played is
        // reported later by MESessionTopologyStatus, which also brings the volume control.
        hr = session->SetTopology(0, topology);
    }
    release(topology);
    if (FAILED(hr) || !has_audio_stream) {
        if (side_file || has_audio_stream) {
            string text;
            text.format(L"no audio path for '%s': %s (0x%08X)", chosen_file.c_str(), step,
                        static_cast<unsigned int>(hr));
            // Recorded before turn_inert, which clears has_audio_stream: record_failure reads that
            // flag to decide whether the failure deserves a notice.
            record_failure(text);
        }
        turn_inert();
    }
}

// Opens the path in two steps, first as a byte stream and then as a media source over it. The
// stream is kept in a member because release_session has to close it itself. Both steps let the
// content decide the format, so a misleading extension does not matter.
HRESULT MMFAudioRendererHelper::CreateMediaSource(const string& path) {
    IMFSourceResolver* resolver = nullptr;
    IUnknown* object = nullptr;
    MF_OBJECT_TYPE type = MF_OBJECT_INVALID;
    HRESULT hr = MFCreateSourceResolver(&resolver);
    if (SUCCEEDED(hr))
        hr = resolver->CreateObjectFromURL(
            path.c_str(),
            MF_RESOLUTION_BYTESTREAM | MF_RESOLUTION_CONTENT_DOES_NOT_HAVE_TO_MATCH_EXTENSION_OR_MIME_TYPE,
            nullptr, &type, &object);
    if (SUCCEEDED(hr))
        hr = object != nullptr ? object->QueryInterface(IID_PPV_ARGS(&byte_stream)) : E_NOINTERFACE;
    // Also empties the variable, which the second request fills again.
    release(object);
    if (SUCCEEDED(hr))
        hr = resolver->CreateObjectFromByteStream(
            byte_stream, path.c_str(),
            MF_RESOLUTION_MEDIASOURCE | MF_RESOLUTION_CONTENT_DOES_NOT_HAVE_TO_MATCH_EXTENSION_OR_MIME_TYPE,
            nullptr, &type, &object);
    if (SUCCEEDED(hr)) hr = object != nullptr ? object->QueryInterface(IID_PPV_ARGS(&source)) : E_NOINTERFACE;
    release(object);
    release(resolver);
    return hr;
}

// Connects each stream that can be rendered as sound and deselects the others, so that the source
// does not deliver them. With video as stream 0 and audio as stream 1, stream 0 is deselected and
// stream 1 gets a branch. A refused branch is no error; a failing deselection ends the loop. The
// caller releases the topology, also after a failure.
HRESULT MMFAudioRendererHelper::CreateTopology(IMFTopology** topology) {
    IMFPresentationDescriptor* descriptor = nullptr;
    DWORD count = 0;
    HRESULT hr = MFCreateTopology(topology);
    if (SUCCEEDED(hr)) hr = source->CreatePresentationDescriptor(&descriptor);
    if (SUCCEEDED(hr)) hr = descriptor->GetStreamDescriptorCount(&count);
    for (DWORD i = 0; SUCCEEDED(hr) && i < count; ++i) {
        if (FAILED(AddBranchToPartialTopology(*topology, descriptor, i))) {
            hr = descriptor->DeselectStream(i);
        }
    }
    release(descriptor);
    return hr;
}

HRESULT MMFAudioRendererHelper::AddBranchToPartialTopology(IMFTopology* topology,
                                                           IMFPresentationDescriptor* descriptor,
                                                           DWORD index) {
    IMFStreamDescriptor* stream = nullptr;
    IMFTopologyNode* sourceNode = nullptr;
    IMFTopologyNode* outputNode = nullptr;
    BOOL selected = FALSE;
    HRESULT hr = descriptor->GetStreamDescriptorByIndex(index, &selected, &stream);
    // A stream that is not selected gets no branch and still counts as success, so CreateTopology
    // leaves it as it is.
    if (SUCCEEDED(hr) && selected) {
        // The output node comes first because making it checks the stream's kind: a video stream
        // fails here before anything has been added to the topology.
        hr = CreateOutputNode(stream, &outputNode);
        if (SUCCEEDED(hr)) hr = CreateSourceStreamNode(descriptor, stream, &sourceNode);
        if (SUCCEEDED(hr)) hr = topology->AddNode(sourceNode);
        if (SUCCEEDED(hr)) hr = topology->AddNode(outputNode);
        // The source is joined straight to the renderer. The session puts in the decoder and
        // converters when it resolves this partial topology.
        if (SUCCEEDED(hr)) hr = sourceNode->ConnectOutput(0, outputNode, 0);
    }
    release(outputNode);
    release(sourceNode);
    release(stream);
    return hr;
}

HRESULT MMFAudioRendererHelper::CreateSourceStreamNode(IMFPresentationDescriptor* descriptor,
                                                       IMFStreamDescriptor* stream, IMFTopologyNode** node) {
    HRESULT hr = MFCreateTopologyNode(MF_TOPOLOGY_SOURCESTREAM_NODE, node);
    if (SUCCEEDED(hr)) hr = (*node)->SetUnknown(MF_TOPONODE_SOURCE, source);
    if (SUCCEEDED(hr)) hr = (*node)->SetUnknown(MF_TOPONODE_PRESENTATION_DESCRIPTOR, descriptor);
    if (SUCCEEDED(hr)) hr = (*node)->SetUnknown(MF_TOPONODE_STREAM_DESCRIPTOR, stream);
    return hr;
}

// Fails for anything but audio, which is how AddBranchToPartialTopology learns to leave a stream
// out. Success sets has_audio_stream, the flag that Initialize and the playing methods go by.
HRESULT MMFAudioRendererHelper::CreateOutputNode(IMFStreamDescriptor* stream, IMFTopologyNode** node) {
    IMFMediaTypeHandler* handler = nullptr;
    IMFActivate* activate = nullptr;
    GUID major = GUID_NULL;
    HRESULT hr = stream->GetMediaTypeHandler(&handler);
    if (SUCCEEDED(hr)) hr = handler->GetMajorType(&major);
    // Only sound is rendered: video and other streams are deselected.
    if (SUCCEEDED(hr) && major != MFMediaType_Audio) hr = E_FAIL;
    // Only an activation object: the session creates the renderer itself from it.
    if (SUCCEEDED(hr)) hr = MFCreateAudioRendererActivate(&activate);
    if (SUCCEEDED(hr)) hr = MFCreateTopologyNode(MF_TOPOLOGY_OUTPUT_NODE, node);
    if (SUCCEEDED(hr)) hr = (*node)->SetObject(activate);
    if (SUCCEEDED(hr)) has_audio_stream = true;
    release(activate);
    release(handler);
    return hr;
}

// ---- IUnknown and the callback ----

STDMETHODIMP MMFAudioRendererHelper::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IMFAsyncCallback || iid == IID_IUnknown) {
        *object = static_cast<IMFAsyncCallback*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) MMFAudioRendererHelper::AddRef() { return static_cast<ULONG>(++ref_count); }

STDMETHODIMP_(ULONG) MMFAudioRendererHelper::Release() {
    // Kept in a local variable, since the member is gone once the object has deleted itself.
    const long count = --ref_count;
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

// Not implementing this is allowed and leaves Media Foundation to its default way of calling back.
STDMETHODIMP MMFAudioRendererHelper::GetParameters(DWORD*, DWORD*) { return E_NOTIMPL; }

// Runs on a Media Foundation thread, once for each event requested. It takes the event, handles it
// and asks for the next, so the loop lives only as long as each call renews the request.
STDMETHODIMP MMFAudioRendererHelper::Invoke(IMFAsyncResult* result) {
    if (result == nullptr) return E_UNEXPECTED;
    // The session travels as the request's state, so this thread never reads the member that the
    // UI thread releases.
    IUnknown* state = nullptr;
    IMFMediaEventGenerator* generator = nullptr;
    IMFMediaEvent* event = nullptr;
    HRESULT hr = result->GetState(&state);
    if (SUCCEEDED(hr)) hr = state != nullptr ? state->QueryInterface(IID_PPV_ARGS(&generator)) : E_POINTER;
    if (SUCCEEDED(hr)) hr = generator->EndGetEvent(result, &event);
    if (SUCCEEDED(hr)) {
        const HRESULT processed = ProcessMediaEvent(event, state);
        // Compared with S_OK rather than tested for success: the closed session returns 1, which
        // would pass as success but must end the loop. A failed event ends it too; hr stays good
        // then, because ProcessMediaEvent has already recorded that failure.
        if (processed == S_OK) hr = generator->BeginGetEvent(this, state);
    }
    // A session that was shut down has nothing more to say; any other break of the event loop
    // would leave every later wait without an answer.
    if (FAILED(hr) && hr != MF_E_SHUTDOWN) record_failure(hresult_text(L"audio session events stopped", hr));
    release(event);
    release(generator);
    release(state);
    return S_OK;
}

// Returns S_OK to keep the events coming. Any other value, including the success code 1, stops
// them.
HRESULT MMFAudioRendererHelper::ProcessMediaEvent(IMFMediaEvent* event, IUnknown* events) {
    MediaEventType type = MEUnknown;
    HRESULT status = S_OK;
    HRESULT hr = event->GetType(&type);
    if (SUCCEEDED(hr)) hr = event->GetStatus(&status);
    if (FAILED(hr)) {
        record_failure(hresult_text(L"unreadable audio session event", hr));
        return hr;
    }
    if (FAILED(status)) {
        if (status == MF_E_INVALID_POSITION) {
            // A start outside the sound: it has ended, and the start is answered.
            end_of_stream = true;
            // Counted before the event is set: wait_for checks the answer again when it wakes, and
            // an event ahead of its count could send it back to waiting.
            ++answers[kStart];
            SetEvent(play_complete_event);
            return S_OK;
        }
        string text;
        text.format(L"audio session event %d failed (0x%08X)", static_cast<int>(type),
                    static_cast<unsigned int>(status));
        record_failure(text);
        return status;
    }
    switch (type) {
        case MESessionStarted:
            end_of_stream = false;
            ++answers[kStart];
            SetEvent(play_complete_event);
            break;
        case MESessionPaused:
            ++answers[kPause];
            SetEvent(pause_complete_event);
            break;
        case MESessionStopped:
            ++answers[kStop];
            SetEvent(stop_complete_event);
            break;
        case MEEndOfPresentation:
            // Makes Pause a no-op from here on, until MESessionStarted clears it.
            end_of_stream = true;
            break;
        case MESessionTopologyStatus: {
            UINT32 topologyStatus = 0;
            // The other topology states are passed over: the volume service is asked for once the
            // topology is ready.
            if (FAILED(event->GetUINT32(MF_EVENT_TOPOLOGY_STATUS, &topologyStatus)) ||
                topologyStatus != MF_TOPOSTATUS_READY)
                break;
            IMFSimpleAudioVolume* volume = nullptr;
            if (SUCCEEDED(MFGetService(events, MR_POLICY_VOLUME_SERVICE, IID_PPV_ARGS(&volume))) &&
                volume != nullptr) {
                // Exchanged atomically because other threads read this pointer. A further ready
                // report replaces the control, and the one before it is released here.
                IMFSimpleAudioVolume* old = volume_control.exchange(volume);
                if (old != nullptr) old->Release();
                volume_ready = true;
            }
            // Set even when no volume control was found; volume_ready tells the two cases apart.
            topology_ready = true;
            break;
        }
        case MESessionClosed:
            SetEvent(close_complete_event);
            return 1;
        default:
            break;
    }
    return S_OK;
}

// ---- Failures ----

void MMFAudioRendererHelper::record_failure(const string& text) {
    bool expected = false;
    // The first failure wins, and the claim is never given back: its text is written once, and
    // later failures only set the event again. The session is not released here, since this may be
    // running on the session's own thread; the next call from the player does that.
    if (failure_claimed.compare_exchange_strong(expected, true)) {
        failure_text = text;
        // Only a sound that exists is worth a notice: a video without one is no failure.
        if (!side_file && !has_audio_stream) failure_reported = true;
        // Stored after the text and the notice flag. The release here pairs with the acquiring
        // load in TakeFailure, so a thread that sees failed also sees the finished text.
        failed.store(true, std::memory_order_release);
        trace(L"Side audio failed: %s\n", text.c_str());
    }
    if (failure_event != nullptr) SetEvent(failure_event);
}

// Hands out the failure at most once, and leaves text alone when it returns false. Settling first
// lets a request that has been unanswered for too long become a failure here, even if nothing else
// is called. The object turns inert also when the failure is not worth a notice.
bool MMFAudioRendererHelper::TakeFailure(string& text) {
    settle();
    if (!failed.load(std::memory_order_acquire)) return false;
    turn_inert();
    if (failure_reported.exchange(true)) return false;
    text = failure_text;
    return true;
}

// True only when the session took the request and answered it in time. False may also mean that
// the answer is still to come, in which case the object stays usable.
bool MMFAudioRendererHelper::confirm(HRESULT requested, const wchar_t* failureText, Request request) {
    if (SUCCEEDED(requested)) return wait_for(request);
    record_failure(hresult_text(failureText, requested));
    turn_inert();
    return false;
}

bool MMFAudioRendererHelper::wait_for(Request request) {
    // Counted even when this call will not wait, so that settle can tell later whether this
    // request is still open.
    ++requests[request];
    // A session that has not answered an earlier request is not waited for again: it answers in
    // order, or not at all.
    if (!outstanding) {
        HANDLE handles[2] = {request == kStart   ? play_complete_event
                             : request == kPause ? pause_complete_event
                                                 : stop_complete_event,
                             failure_event};
        stopwatch waited;
        // The count decides, not the event: an event may still be set from an earlier answer that
        // came late, and waking on it proves nothing about this request.
        while (!answered(request)) {
            const double left = wait_ms - waited.elapsed() * 1000.0;
            if (left <= 0.0) break;
            // Rounded up to whole milliseconds: 0.4 ms left becomes 1. Cut down to 0, the wait
            // would return at once and the loop would spin until the time ran out.
            const DWORD r = WaitForMultipleObjects(2, handles, FALSE, static_cast<DWORD>(left + 0.999));
            // A timeout goes round as well, for a last look at the answer before the time left
            // ends the loop.
            if (r == WAIT_OBJECT_0 || r == WAIT_TIMEOUT) continue;
            if (r != WAIT_OBJECT_0 + 1)
                record_failure(hresult_text(L"waiting for the audio session failed",
                                            HRESULT_FROM_WIN32(GetLastError())));
            // Reached through the failure event or a wait that itself failed. An answer can no
            // longer be relied on, so the session is dropped.
            turn_inert();
            return false;
        }
        if (answered(request)) return true;
        // From now on the player is not held up again: later requests are sent and counted without
        // waiting, until settle finds the answers or gives up.
        outstanding = true;
        outstanding_request = request;
        outstanding_since.reset();
        trace(L"Side audio: the session has not answered yet\n");
    }
    settle();
    return false;
}

// Follows up a request that wait_for stopped waiting for, without blocking. It runs at the start
// of Play, Pause, Stop and TakeFailure, so an overdue answer is noticed at the next of these
// calls.
void MMFAudioRendererHelper::settle() {
    if (!outstanding) return;
    if (answered(outstanding_request)) {
        // Answered late: a request made meanwhile has its own time from now on.
        for (int r = 0; r < kRequests; ++r) {
            if (answered(static_cast<Request>(r))) continue;
            outstanding_request = static_cast<Request>(r);
            outstanding_since.reset();
            return;
        }
        outstanding = false;
        trace(L"Side audio: the session answered late\n");
        return;
    }
    if (outstanding_since.elapsed() * 1000.0 < answer_ms) return;
    const wchar_t* text = kTimeoutTexts[outstanding_request];
    outstanding = false;
    trace(L"%s\n", text);
    // Recorded before turning inert, while has_audio_stream still tells that there was a sound to
    // lose.
    record_failure(string(text));
    turn_inert();
}

// Ends the sound for good without throwing; with no session left it does nothing, so it can be
// called repeatedly. It belongs to the calling side, never to Invoke, because it releases members
// the calling methods use without a lock.
void MMFAudioRendererHelper::turn_inert() {
    if (session == nullptr) return;
    trace(L"Side audio turned inert\n");
    outstanding = false;
    has_audio_stream = false;
    topology_ready = false;
    volume_ready = false;
    // Nothing waits for the close: the session is shut down at once.
    session->Close();
    release_session();
}

// Each step checks its own member, so this also clears a setup that stopped halfway, and a second
// run does nothing.
void MMFAudioRendererHelper::release_session() noexcept {
    IMFSimpleAudioVolume* volume = volume_control.exchange(nullptr);
    if (volume != nullptr) volume->Release();
    if (source != nullptr) source->Shutdown();
    release(source);
    if (session != nullptr) session->Shutdown();
    release(session);
    if (byte_stream != nullptr) byte_stream->Close();
    release(byte_stream);
    // Last, because the objects shut down above still need the platform, and only when this object
    // started it.
    if (media_foundation_started) MFShutdown();
    media_foundation_started = false;
    started = false;
}

// The orderly close, which waits for the session's confirmation, unlike turn_inert. Throws when
// the close was refused or not confirmed.
void MMFAudioRendererHelper::destroy() {
    if (session == nullptr) return;
    has_audio_stream = false;
    topology_ready = false;
    volume_ready = false;
    bool closeFailed = false, timedOut = false;
    if (FAILED(session->Close())) {
        closeFailed = true;
    } else {
        // A session that has left a request unanswered is not waited for at all.
        HANDLE handles[2] = {close_complete_event, failure_event};
        // The failure event ends the wait too, since a broken event loop could never report the
        // close; that is not counted as a timeout.
        timedOut = WaitForMultipleObjects(2, handles, FALSE, outstanding ? 0 : wait_ms) == WAIT_TIMEOUT;
    }
    // Before the throws below, so that everything is released whatever the close came to.
    release_session();
    if (closeFailed) KYV_THROW(exception, L"There was an error when closing");
    if (timedOut) KYV_THROW(timeout_exception, L"wait timed out on session close");
}

// ---- Playing ----

void MMFAudioRendererHelper::Play(const Time& position) {
    settle();
    // A failure recorded on the session's thread takes effect here, on the caller's.
    if (failed.load(std::memory_order_acquire)) turn_inert();
    if (session == nullptr || !has_audio_stream) return;
    PROPVARIANT start;
    PropVariantInit(&start);
    start.vt = VT_I8;
    // The position is in units of 100 nanoseconds: 1.5 seconds is 15,000,000.
    start.hVal.QuadPart = static_cast<LONGLONG>(position.Total100Nanoseconds());
    const HRESULT hr = session->Start(&GUID_NULL, &start);
    PropVariantClear(&start);
    // Started once the session took the request: a pause that follows an unanswered start is
    // still sent, or the sound would start later under a paused picture.
    if (SUCCEEDED(hr)) started = true;
    confirm(hr, L"There was an error when playing", kStart);
}

// Without a session or an audio stream the sound counts as muted. With them, asking before the
// topology is ready throws, as the control arrives only then; the other volume methods do the
// same.
bool MMFAudioRendererHelper::IsMute() const {
    if (session == nullptr || !has_audio_stream) return true;
    IMFSimpleAudioVolume* volume = volume_control.load();
    if (volume == nullptr) KYV_THROW(null_pointer_exception, L"Audio volume control is NULL");
    BOOL mute = FALSE;
    if (FAILED(volume->GetMute(&mute))) KYV_THROW(exception, L"Retrieving mute status failed");
    return mute == TRUE;
}

void MMFAudioRendererHelper::Pause() {
    settle();
    if (failed.load(std::memory_order_acquire)) turn_inert();
    if (session == nullptr || !has_audio_stream) return;
    // A clock that cannot be read yet is not paused.
    IMFClock* clock = nullptr;
    MFCLOCK_STATE state = MFCLOCK_STATE_INVALID;
    if (SUCCEEDED(session->GetClock(&clock)) && clock != nullptr) {
        if (FAILED(clock->GetState(0, &state))) state = MFCLOCK_STATE_INVALID;
    }
    release(clock);
    // No request is sent when the clock is already paused, nothing was started or the sound has
    // ended, which also spares the caller a wait for an answer.
    if (state == MFCLOCK_STATE_PAUSED || !started || end_of_stream) return;
    confirm(session->Pause(), L"There was an error when pausing", kPause);
}

void MMFAudioRendererHelper::Stop() {
    settle();
    if (failed.load(std::memory_order_acquire)) turn_inert();
    if (session == nullptr || !has_audio_stream) return;
    if (GetState() == MFCLOCK_STATE_STOPPED) return;
    confirm(session->Stop(), L"There was an error when stopping.", kStop);
}

// Leaves clock untouched when there is no sound, so the caller must set it to null first. A clock
// that is handed out is the caller's to release.
void MMFAudioRendererHelper::GetSessionClock(IMFClock** clock) {
    if (session == nullptr || !has_audio_stream) return;
    if (FAILED(session->GetClock(clock)))
        KYV_THROW(exception, L"There was an error getting the AudioHelper's MF clock.");
}

// A missing or unreadable clock gives MFCLOCK_STATE_INVALID, but a session that refuses its clock
// throws from GetSessionClock. Pause reads the clock itself and does not throw in that case.
MFCLOCK_STATE MMFAudioRendererHelper::GetState() {
    IMFClock* clock = nullptr;
    GetSessionClock(&clock);
    MFCLOCK_STATE state = MFCLOCK_STATE_INVALID;
    if (clock != nullptr && FAILED(clock->GetState(0, &state))) state = MFCLOCK_STATE_INVALID;
    release(clock);
    return state;
}

// The session clock's time, which counts in 100-nanosecond units. Any step that fails gives a
// default Time instead of an error.
Time MMFAudioRendererHelper::GetSessionTime() {
    Time time;
    if (session == nullptr || !has_audio_stream) return time;
    IMFClock* clock = nullptr;
    IMFPresentationClock* presentation = nullptr;
    MFTIME now = 0;
    if (SUCCEEDED(session->GetClock(&clock)) && clock != nullptr &&
        SUCCEEDED(clock->QueryInterface(IID_PPV_ARGS(&presentation))) &&
        SUCCEEDED(presentation->GetTime(&now)))
        time.SetTotal100Nanoseconds(static_cast<double>(now));
    release(presentation);
    release(clock);
    return time;
}

// ---- Volume ----

void MMFAudioRendererHelper::SetVolume(float level) {
    if (session == nullptr || !has_audio_stream) return;
    IMFSimpleAudioVolume* volume = volume_control.load();
    if (volume == nullptr) KYV_THROW(null_pointer_exception, L"Audio volume control is NULL");
    if (FAILED(volume->SetMasterVolume(level))) KYV_THROW(exception, L"Setting of master volume failed");
}

// Returns 0 when there is no sound, which the caller cannot tell from a volume turned all the way
// down.
float MMFAudioRendererHelper::GetVolume() {
    if (session == nullptr || !has_audio_stream) return 0.0f;
    IMFSimpleAudioVolume* volume = volume_control.load();
    if (volume == nullptr) KYV_THROW(null_pointer_exception, L"Audio volume control is NULL");
    float level = 0.0f;
    if (FAILED(volume->GetMasterVolume(&level))) KYV_THROW(exception, L"Retrieving master volume failed");
    return level;
}

void MMFAudioRendererHelper::SetMute(bool mute) {
    if (session == nullptr || !has_audio_stream) return;
    IMFSimpleAudioVolume* volume = volume_control.load();
    if (volume == nullptr) KYV_THROW(null_pointer_exception, L"Audio volume control is NULL");
    if (FAILED(volume->SetMute(mute ? TRUE : FALSE))) KYV_THROW(exception, L"Setting mute failed");
}

}  // namespace KYV
