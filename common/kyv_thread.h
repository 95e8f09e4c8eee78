#pragma once
// Thin wrappers over Win32 threads and mutexes. Handles are plain void* here so
// that this header does not pull in <windows.h>.

#include <atomic>

namespace KYV {

// A Win32 thread with a running flag that the thread function polls.
// The flag is the only state shared with the started thread.
class Thread {
public:
    using ThreadFunction = unsigned long (*)(void*);

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    bool Exists() const;
    // Starts the thread at once; a null argument hands the thread this object.
    // Throws KYV::cant_create_thread when the kernel refuses. Leaves the running flag alone.
    // Called again while a thread exists, it closes that thread's handle (the thread runs on,
    // no longer known to this object) and keeps the new one.
    void Create(ThreadFunction function, void* argument);
    void Start();
    void Stop();
    bool IsRunning() const;
    // Pauses for the pause interval while running; returns at once otherwise.
    void Sleep();
    // Clears the running flag, waits for the thread to end and closes its handle.
    void Destroy();

    int GetPauseInterval() const { return m_pauseMilliseconds; }
    void SetPauseInterval(int milliseconds) { m_pauseMilliseconds = milliseconds; }
    unsigned long GetThreadID() const { return m_threadId; }
    void* GetHandle() const { return m_handle; }

private:
    unsigned long m_threadId = 0;  // written by the kernel at creation
    void* m_handle = nullptr;
    int m_pauseMilliseconds = 1;
    std::atomic<bool> m_running{false};
};

// A lock that lives in the process (a Win32 critical section): taking it costs no call into the
// kernel unless another thread holds it, and under Wine none into Wine's server even then, where
// each wait for a Win32 mutex is a round trip to the server. Like a Win32 mutex, the thread that
// holds it may take it again and releases it as often as it took it. It cannot be shared with
// another process or waited on beside other handles. Meets the standard Lockable requirements.
class InProcessMutex {
public:
    InProcessMutex();
    ~InProcessMutex();
    InProcessMutex(const InProcessMutex&) = delete;
    InProcessMutex& operator=(const InProcessMutex&) = delete;

    void lock();
    bool try_lock();
    void unlock();

private:
    alignas(8) unsigned char m_section[40];  // the CRITICAL_SECTION (checked in the .cpp)
};

// Holds a Win32 mutex (not owned) from construction until unlock or destruction.
// An abandoned mutex counts as acquired; a failed wait throws.
// Given an in-process mutex instead, holds that the same way (its wait result is WAIT_OBJECT_0).
class resource_lock {
public:
    explicit resource_lock(void* mutex);
    explicit resource_lock(InProcessMutex& mutex);
    virtual ~resource_lock();
    resource_lock(const resource_lock&) = delete;
    resource_lock& operator=(const resource_lock&) = delete;

    virtual void unlock();

    // WAIT_OBJECT_0 or WAIT_ABANDONED; either way the lock held the mutex.
    unsigned long GetWaitResult() const { return m_waitResult; }

private:
    unsigned long m_waitResult = 0;
    void* m_mutex = nullptr;                // set while held; null once released
    InProcessMutex* m_inProcess = nullptr;  // likewise, when the lock holds one of those
};

bool memequal(const void* a, const void* b, unsigned long long length);
// Booleans travel as notification data pointers: null is false.
bool VoidPtrToBoolean(const void* p);
void* BooleanToVoidPtr(bool value);
void sleep(unsigned int milliseconds);
void SetThreadName(const char* name, unsigned int threadId);
bool is_valid_win32_handle(void* handle);

}  // namespace KYV
