#include "common/kyv_thread.h"

#include <windows.h>

#include <cstring>

#include "common/kyv_error.h"
#include "common/kyv_lock_waits.h"

namespace KYV {

static_assert(sizeof(unsigned long) == sizeof(DWORD), "thread ids are DWORDs");

Thread::Thread() = default;

Thread::~Thread() {
    Destroy();
}

bool Thread::Exists() const {
    return is_valid_win32_handle(m_handle);
}

void Thread::Create(ThreadFunction function, void* argument) {
    void* threadArgument = argument != nullptr ? argument : this;
    DWORD id = 0;
    HANDLE handle = ::CreateThread(nullptr, 0, function, threadArgument, 0, &id);
    if (handle == nullptr) {
        KYV_THROW(cant_create_thread, L"");
    }
    // A second Create replaces the thread this object knows: the earlier one runs on unwatched,
    // but its handle is not left open.
    if (Exists()) ::CloseHandle(m_handle);
    m_threadId = id;
    m_handle = handle;
}

void Thread::Start() {
    m_running.store(true);
}

void Thread::Stop() {
    m_running.store(false);
}

bool Thread::IsRunning() const {
    return m_running.load();
}

void Thread::Sleep() {
    if (m_running.load() && m_pauseMilliseconds > 0) {
        ::Sleep(static_cast<DWORD>(m_pauseMilliseconds));
    }
}

void Thread::Destroy() {
    if (!Exists()) {
        return;
    }
    m_running.store(false);
    ::WaitForSingleObject(m_handle, INFINITE);
    ::CloseHandle(m_handle);
    m_handle = nullptr;
}

namespace {

thread_local LockWaits t_lockWaits;

double Seconds(const LARGE_INTEGER& ticks) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(ticks.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Counts a wait for a lock another thread held, from began to now.
void CountWait(const LARGE_INTEGER& began) {
    LARGE_INTEGER ended;
    ::QueryPerformanceCounter(&ended);
    ++t_lockWaits.count;
    ended.QuadPart -= began.QuadPart;
    t_lockWaits.seconds += Seconds(ended);
}

CRITICAL_SECTION* Section(unsigned char* storage) {
    return reinterpret_cast<CRITICAL_SECTION*>(storage);
}

}  // namespace

LockWaits ThreadLockWaits() { return t_lockWaits; }

InProcessMutex::InProcessMutex() {
    static_assert(sizeof(CRITICAL_SECTION) <= sizeof(m_section), "room for a critical section");
    static_assert(alignof(CRITICAL_SECTION) <= 8, "a critical section's alignment");
    // No spinning: the holds are short, but the machine is often busier than it has processors, and
    // a spinning waiter would take a processor from the thread it waits for. Since Vista the call
    // cannot fail.
    ::InitializeCriticalSectionEx(Section(m_section), 0, CRITICAL_SECTION_NO_DEBUG_INFO);
}

InProcessMutex::~InProcessMutex() {
    ::DeleteCriticalSection(Section(m_section));
}

void InProcessMutex::lock() {
    ::EnterCriticalSection(Section(m_section));
}

bool InProcessMutex::try_lock() {
    return ::TryEnterCriticalSection(Section(m_section)) != FALSE;
}

void InProcessMutex::unlock() {
    ::LeaveCriticalSection(Section(m_section));
}

resource_lock::resource_lock(InProcessMutex& mutex) : m_waitResult(WAIT_OBJECT_0), m_inProcess(&mutex) {
    if (!mutex.try_lock()) {
        // Held by another thread: the wait is counted.
        LARGE_INTEGER began;
        ::QueryPerformanceCounter(&began);
        mutex.lock();
        CountWait(began);
    }
}

resource_lock::resource_lock(void* mutex) : m_mutex(mutex) {
    m_waitResult = ::WaitForSingleObject(mutex, 0);
    if (m_waitResult == WAIT_TIMEOUT) {
        // Held by another thread: the wait is counted.
        LARGE_INTEGER began;
        ::QueryPerformanceCounter(&began);
        m_waitResult = ::WaitForSingleObject(mutex, INFINITE);
        CountWait(began);
    }
    // WAIT_ABANDONED: the previous owner died holding it; the mutex is ours all the same.
    if (m_waitResult != WAIT_OBJECT_0 && m_waitResult != WAIT_ABANDONED) {
        m_mutex = nullptr;
        KYV_THROW(exception, L"can't acquire the mutex");
    }
}

resource_lock::~resource_lock() {
    unlock();
}

void resource_lock::unlock() {
    if (m_mutex != nullptr) {
        ::ReleaseMutex(m_mutex);
        m_mutex = nullptr;
    }
    if (m_inProcess != nullptr) {
        m_inProcess->unlock();
        m_inProcess = nullptr;
    }
}

bool memequal(const void* a, const void* b, unsigned long long length) {
    return length == 0 || std::memcmp(a, b, static_cast<size_t>(length)) == 0;
}

bool VoidPtrToBoolean(const void* p) {
    return p != nullptr;
}

void* BooleanToVoidPtr(bool value) {
    return value ? reinterpret_cast<void*>(static_cast<uintptr_t>(1)) : nullptr;
}

void sleep(unsigned int milliseconds) {
    ::Sleep(milliseconds);
}

void SetThreadName(const char* /*name*/, unsigned int /*threadId*/) {}

bool is_valid_win32_handle(void* handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace KYV
