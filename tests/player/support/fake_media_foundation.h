// Media Foundation objects of the side-audio tests: an event, the asynchronous result that carries
// it, and a media session that hands its events to the callback that asked for them, with the
// session's clock and volume service. The test owns them; Release never deletes.
#pragma once

#include <windows.h>
#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace playertest {

// The IUnknown of an object the test owns: counted, never deleted.
#define FAKE_MF_COUNTED                                                            \
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }  \
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--refs); } \
    std::atomic<long> refs{1};

// The QueryInterface of a fake: for each of ids, the fake as Interface, with a reference added.
template <typename Interface, typename Fake>
HRESULT QueryAs(Fake* fake, REFIID iid, void** out, std::initializer_list<IID> ids) {
    // Each match hands out the same Interface pointer, whichever id was asked for, so ids may list
    // only Interface itself and the interfaces it derives from. FakeClock asked for IID_IMFClock,
    // for example, gives its IMFPresentationClock pointer, which is valid because that interface
    // derives from IMFClock.
    for (const IID& id : ids) {
        if (iid == id) {
            *out = static_cast<Interface*>(fake);
            // By the COM rule the caller releases what it was given; here that only moves the
            // count, which a test can compare before and after.
            fake->AddRef();
            return S_OK;
        }
    }
    *out = nullptr;
    // The out pointer is null on this path, so a caller that looks at it without checking the
    // result finds nothing to release.
    return E_NOINTERFACE;
}

// An event made of a type, a status and a list of 32-bit attributes. The results of GetType and
// GetStatus are set apart from the values they hand out, so a test can make either call fail while
// the other still works.
class FakeMediaEvent : public IMFMediaEvent {
public:
    FakeMediaEvent(MediaEventType type, HRESULT status) : type(type), status(status) {}
    FAKE_MF_COUNTED
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        return QueryAs<IMFMediaEvent>(this, iid, out, {IID_IUnknown, IID_IMFAttributes, IID_IMFMediaEvent});
    }
    // The event.
    STDMETHODIMP GetType(MediaEventType* t) override {
        *t = type;
        // The type is written even when the answer is a failure, so a caller has to go by the
        // result and not by the value.
        return type_result;
    }
    STDMETHODIMP GetExtendedType(GUID* g) override {
        *g = GUID_NULL;
        return S_OK;
    }
    STDMETHODIMP GetStatus(HRESULT* s) override {
        *s = status;
        return status_result;
    }
    STDMETHODIMP GetValue(PROPVARIANT* v) override {
        // The value is empty (VT_EMPTY), so the caller has a valid variant to clear and no memory
        // comes with it.
        PropVariantInit(v);
        return S_OK;
    }
    // Attributes: 32-bit values only.
    STDMETHODIMP GetUINT32(REFGUID key, UINT32* value) override {
        // A plain search over the pairs SetUINT32 stored; for a key that is not there, *value
        // stays as the caller left it.
        for (const auto& [k, v] : values)
            if (k == key) {
                *value = v;
                return S_OK;
            }
        return MF_E_ATTRIBUTENOTFOUND;
    }
    STDMETHODIMP SetUINT32(REFGUID key, UINT32 value) override {
        values.emplace_back(key, value);
        return S_OK;
    }
    // The remaining attribute methods are pure virtual in the interface and need a body before the
    // class can be instantiated. They leave their out parameters untouched.
    STDMETHODIMP GetItem(REFGUID, PROPVARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetItemType(REFGUID, MF_ATTRIBUTE_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP CompareItem(REFGUID, REFPROPVARIANT, WINBOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP Compare(IMFAttributes*, MF_ATTRIBUTES_MATCH_TYPE, WINBOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP GetUINT64(REFGUID, UINT64*) override { return E_NOTIMPL; }
    STDMETHODIMP GetDouble(REFGUID, double*) override { return E_NOTIMPL; }
    STDMETHODIMP GetGUID(REFGUID, GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetStringLength(REFGUID, UINT32*) override { return E_NOTIMPL; }
    STDMETHODIMP GetString(REFGUID, LPWSTR, UINT32, UINT32*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAllocatedString(REFGUID, LPWSTR*, UINT32*) override { return E_NOTIMPL; }
    STDMETHODIMP GetBlobSize(REFGUID, UINT32*) override { return E_NOTIMPL; }
    STDMETHODIMP GetBlob(REFGUID, UINT8*, UINT32, UINT32*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAllocatedBlob(REFGUID, UINT8**, UINT32*) override { return E_NOTIMPL; }
    STDMETHODIMP GetUnknown(REFGUID, REFIID, LPVOID*) override { return E_NOTIMPL; }
    STDMETHODIMP SetItem(REFGUID, REFPROPVARIANT) override { return E_NOTIMPL; }
    STDMETHODIMP DeleteItem(REFGUID) override { return E_NOTIMPL; }
    STDMETHODIMP DeleteAllItems() override { return E_NOTIMPL; }
    STDMETHODIMP SetUINT64(REFGUID, UINT64) override { return E_NOTIMPL; }
    STDMETHODIMP SetDouble(REFGUID, double) override { return E_NOTIMPL; }
    STDMETHODIMP SetGUID(REFGUID, REFGUID) override { return E_NOTIMPL; }
    STDMETHODIMP SetString(REFGUID, LPCWSTR) override { return E_NOTIMPL; }
    STDMETHODIMP SetBlob(REFGUID, const UINT8*, UINT32) override { return E_NOTIMPL; }
    STDMETHODIMP SetUnknown(REFGUID, IUnknown*) override { return E_NOTIMPL; }
    STDMETHODIMP LockStore() override { return E_NOTIMPL; }
    STDMETHODIMP UnlockStore() override { return E_NOTIMPL; }
    STDMETHODIMP GetCount(UINT32*) override { return E_NOTIMPL; }
    STDMETHODIMP GetItemByIndex(UINT32, GUID*, PROPVARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP CopyAllItems(IMFAttributes*) override { return E_NOTIMPL; }

    MediaEventType type;
    HRESULT status;
    HRESULT type_result = S_OK;    // what GetType answers
    HRESULT status_result = S_OK;  // what GetStatus answers
    std::vector<std::pair<GUID, UINT32>> values;
};

// The result of one event request: the state given with the request, the event as its object.
class FakeAsyncResult : public IMFAsyncResult {
public:
    // Both pointers are kept without a reference, so the state and the object must outlive the
    // result.
    FakeAsyncResult(IUnknown* state, IUnknown* object) : state(state), object(object) {}
    FAKE_MF_COUNTED
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        return QueryAs<IMFAsyncResult>(this, iid, out, {IID_IUnknown, IID_IMFAsyncResult});
    }
    STDMETHODIMP GetState(IUnknown** out) override {
        *out = state;
        // A request made with no state gets E_POINTER, with null already written to *out;
        // GetObject below does the same for a missing object.
        if (state == nullptr) return E_POINTER;
        state->AddRef();
        return S_OK;
    }
    // The result itself reports success and ignores SetStatus; a failure reaches the callback
    // through the status of the event it carries.
    STDMETHODIMP GetStatus() override { return S_OK; }
    STDMETHODIMP SetStatus(HRESULT) override { return S_OK; }
    STDMETHODIMP GetObject(IUnknown** out) override {
        *out = object;
        if (object == nullptr) return E_POINTER;
        object->AddRef();
        return S_OK;
    }
    // No reference is added here, unlike GetState, so the caller must not release this pointer.
    STDMETHODIMP_(IUnknown*) GetStateNoAddRef() override { return state; }

    IUnknown* state;
    IUnknown* object;
};

// A clock that does not run: GetState and GetTime answer from two fields, and time stands still
// until the test changes it. Starting or pausing the fake session does not move it either, unless
// a hook of the test does so.
class FakeClock : public IMFPresentationClock {
public:
    FAKE_MF_COUNTED
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        return QueryAs<IMFPresentationClock>(this, iid, out,
                                             {IID_IUnknown, IID_IMFClock, IID_IMFPresentationClock});
    }
    STDMETHODIMP GetClockCharacteristics(DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetCorrelatedTime(DWORD, LONGLONG*, MFTIME*) override { return E_NOTIMPL; }
    STDMETHODIMP GetContinuityKey(DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetState(DWORD, MFCLOCK_STATE* s) override {
        *s = state;
        return S_OK;
    }
    STDMETHODIMP GetProperties(MFCLOCK_PROPERTIES*) override { return E_NOTIMPL; }
    STDMETHODIMP SetTimeSource(IMFPresentationTimeSource*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTimeSource(IMFPresentationTimeSource**) override { return E_NOTIMPL; }
    STDMETHODIMP GetTime(MFTIME* t) override {
        *t = time;
        return S_OK;
    }
    STDMETHODIMP AddClockStateSink(IMFClockStateSink*) override { return E_NOTIMPL; }
    STDMETHODIMP RemoveClockStateSink(IMFClockStateSink*) override { return E_NOTIMPL; }
    STDMETHODIMP Start(LONGLONG) override { return E_NOTIMPL; }
    STDMETHODIMP Stop() override { return E_NOTIMPL; }
    STDMETHODIMP Pause() override { return E_NOTIMPL; }

    MFCLOCK_STATE state = MFCLOCK_STATE_RUNNING;
    // One and a half seconds is 15,000,000 here.
    MFTIME time = 0;  // 100-nanosecond units
};

// The session's volume service. Its four methods share one result, and the setters store the new
// value even when that result is a failure, so a test can see what was asked for.
class FakeVolume : public IMFSimpleAudioVolume {
public:
    FAKE_MF_COUNTED
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        return QueryAs<IMFSimpleAudioVolume>(this, iid, out, {IID_IUnknown, IID_IMFSimpleAudioVolume});
    }
    STDMETHODIMP SetMasterVolume(float v) override {
        level = v;
        return result;
    }
    STDMETHODIMP GetMasterVolume(float* v) override {
        *v = level;
        return result;
    }
    STDMETHODIMP SetMute(const WINBOOL m) override {
        mute = m;
        return result;
    }
    STDMETHODIMP GetMute(WINBOOL* m) override {
        *m = mute;
        return result;
    }
    float level = 1.0f;
    WINBOOL mute = FALSE;
    HRESULT result = S_OK;
};

// A session whose requests are answered when the test delivers an event (at once from a request
// when the test sets the request's answer). Like Media Foundation it holds a reference to the
// callback while a request for the next event is pending.
class FakeSession : public IMFMediaSession, public IMFGetService {
public:
    // A request that was never answered still holds the reference BeginGetEvent took; it is given
    // back here, so the callback must still be alive when the session goes.
    ~FakeSession() {
        if (IMFAsyncCallback* cb = callback.load()) cb->Release();
    }
    FAKE_MF_COUNTED
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        // QueryAs does not fit, since the session has two interface bases, each with its own
        // IUnknown. IUnknown is answered through IMFMediaSession from either of them, which keeps
        // the object's COM identity the same.
        if (iid == IID_IUnknown || iid == IID_IMFMediaEventGenerator || iid == IID_IMFMediaSession) {
            *out = static_cast<IMFMediaSession*>(this);
        } else if (iid == IID_IMFGetService) {
            *out = static_cast<IMFGetService*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // Events.
    STDMETHODIMP GetEvent(DWORD, IMFMediaEvent**) override { return E_NOTIMPL; }
    STDMETHODIMP BeginGetEvent(IMFAsyncCallback* cb, IUnknown* st) override {
        // Refused requests count too; with a failing begin_result the callback gets no reference
        // and a request already pending stays as it was.
        ++requests;
        if (FAILED(begin_result)) return begin_result;
        // The reference is taken before the callback becomes visible in the slot and before the
        // old one is released, so asking again with the same callback cannot drop its count to
        // zero in between.
        cb->AddRef();
        IMFAsyncCallback* old = callback.exchange(cb);
        if (old != nullptr) old->Release();
        state = st;
        return S_OK;
    }
    STDMETHODIMP EndGetEvent(IMFAsyncResult* result, IMFMediaEvent** event) override {
        // Once Shutdown was called, an event can still be delivered to the callback, but the
        // callback can no longer take it out of the result.
        if (shut_down) return MF_E_SHUTDOWN;
        IUnknown* object = nullptr;
        HRESULT hr = result->GetObject(&object);
        if (SUCCEEDED(hr)) hr = object->QueryInterface(IID_PPV_ARGS(event));
        // GetObject and QueryInterface each added a reference; dropping the first leaves the
        // caller with exactly one on the event.
        if (object != nullptr) object->Release();
        return hr;
    }
    STDMETHODIMP QueueEvent(MediaEventType, REFGUID, HRESULT, const PROPVARIANT*) override {
        return E_NOTIMPL;
    }
    // Requests. A request is counted, its hook runs and its result is answered.
    static HRESULT Requested(int& count, const std::function<void()>& hook, HRESULT result) {
        // The count goes up before the hook runs, so the hook sees its own request counted, and it
        // may call Deliver to answer before the request returns. The result was passed by value: a
        // hook that changes start_result affects the next Start, not this one.
        ++count;
        if (hook) hook();
        return result;
    }
    STDMETHODIMP SetTopology(DWORD, IMFTopology*) override { return S_OK; }
    STDMETHODIMP ClearTopologies() override { return S_OK; }
    STDMETHODIMP Start(const GUID*, const PROPVARIANT* position) override {
        // A null position, or one that is not VT_I8, such as the VT_EMPTY that means the current
        // position, is recorded as -1. A start at two seconds gives 20,000,000.
        start_position = position != nullptr && position->vt == VT_I8 ? position->hVal.QuadPart : -1;
        return Requested(starts, on_start, start_result);
    }
    STDMETHODIMP Pause() override { return Requested(pauses, on_pause, pause_result); }
    STDMETHODIMP Stop() override { return Requested(stops, on_stop, S_OK); }
    STDMETHODIMP Close() override { return Requested(closes, on_close, close_result); }
    STDMETHODIMP Shutdown() override {
        ++shutdowns;
        // Only the flag changes: a pending callback keeps its place and its reference until an
        // event is delivered or the session is destroyed.
        shut_down = true;
        return S_OK;
    }
    STDMETHODIMP GetClock(IMFClock** out) override {
        // The clock is a member of the session, so the pointer is good only as long as the session
        // lives, whatever the count says.
        clock.AddRef();
        *out = &clock;
        return S_OK;
    }
    STDMETHODIMP GetSessionCapabilities(DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetFullTopology(DWORD, TOPOID, IMFTopology**) override { return E_NOTIMPL; }
    // The volume service.
    STDMETHODIMP GetService(REFGUID service, REFIID iid, LPVOID* out) override {
        // With volume_available false the session acts as one that has no volume service, and the
        // caller gets MF_E_UNSUPPORTED_SERVICE.
        if (service == MR_POLICY_VOLUME_SERVICE && iid == IID_IMFSimpleAudioVolume && volume_available) {
            volume.AddRef();
            *out = static_cast<IMFSimpleAudioVolume*>(&volume);
            return S_OK;
        }
        *out = nullptr;
        return MF_E_UNSUPPORTED_SERVICE;
    }

    // Hands the event to the callback of the pending request, as Media Foundation's thread does;
    // false when no request is pending.
    bool Deliver(FakeMediaEvent& event) {
        // The slot is emptied before the callback runs, because a callback usually asks for the
        // next event from inside Invoke; that new request must stay in the slot. The exchange also
        // lets just one caller take a request, and the slot's reference passes to cb, released
        // after the call.
        IMFAsyncCallback* cb = callback.exchange(nullptr);
        if (cb == nullptr) return false;
        // The result lives on the stack, so the callback has to be done with it, EndGetEvent
        // included, when Invoke returns.
        FakeAsyncResult result(state, static_cast<IMFMediaEvent*>(&event));
        cb->Invoke(&result);
        cb->Release();
        return true;
    }
    bool Deliver(MediaEventType type, HRESULT status = S_OK) {
        // The event lives only for this delivery; a callback that keeps a pointer to it would be
        // left with a dangling one, as Release never governs its lifetime.
        FakeMediaEvent event(type, status);
        return Deliver(event);
    }
    bool DeliverTopologyStatus(UINT32 status) {
        FakeMediaEvent event(MESessionTopologyStatus, S_OK);
        // The topology's status travels as an attribute, while the event's own status stays S_OK.
        event.SetUINT32(MF_EVENT_TOPOLOGY_STATUS, status);
        return Deliver(event);
    }
    // False also while the callback is running, until it asks for the next event.
    bool Pending() const { return callback.load() != nullptr; }

    std::atomic<IMFAsyncCallback*> callback{nullptr};
    // Belongs to the latest request accepted and is held without a reference.
    IUnknown* state = nullptr;
    std::atomic<int> requests{0};
    int starts = 0, pauses = 0, stops = 0, closes = 0, shutdowns = 0;
    long long start_position = -1;
    std::function<void()> on_start, on_pause, on_stop, on_close;
    HRESULT begin_result = S_OK, start_result = S_OK, pause_result = S_OK, close_result = S_OK;
    bool shut_down = false;
    bool volume_available = true;
    FakeClock clock;
    FakeVolume volume;
};

#undef FAKE_MF_COUNTED

}  // namespace playertest
