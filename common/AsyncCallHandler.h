#pragma once
// A worker thread that runs queued calls one at a time in arrival order.
//
// Threads: clients call DoAsyncCall, GetNumberOfPendingAsyncCalls, IsBusy, Purge, Stop and the
// destructor; the worker runs the listener's OnInvoke and OnError. Lock order: the stop mutex
// before the queue mutex; the worker never holds both. Stop and Purge must not be called from
// the listener (on the worker), since both wait for the worker.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "common/kyv_error.h"

namespace KYV {

class AsyncCallHandler;

// One queued call; the client derives its record from it. The handler owns a queued call
// and deletes it after running it or when it drops it unrun.
class IAsyncCallParameter {
public:
    virtual ~IAsyncCallParameter() = default;
};

class IAsyncCallListener {
public:
    virtual ~IAsyncCallListener() = default;
    // Runs one call on the worker thread.
    virtual void OnInvoke(IAsyncCallParameter& call, AsyncCallHandler& handler) = 0;
    // The call failed; an exception thrown from here is dropped.
    virtual void OnError(exception& error, IAsyncCallParameter& call, AsyncCallHandler& handler) = 0;
};

class AsyncCallHandler {
public:
    // The listener must outlive the handler; the name has no effect. The worker's thread starts with
    // the first call: a handler never called costs no thread (under Wine a thread is a megabyte of
    // memory written for the first time, which an engine's idle workers would make an opening pay).
    AsyncCallHandler(IAsyncCallListener& listener, const char* name);
    virtual ~AsyncCallHandler();
    AsyncCallHandler(const AsyncCallHandler&) = delete;
    AsyncCallHandler& operator=(const AsyncCallHandler&) = delete;

    // Takes ownership of call, which must have been made with new. Throws std::system_error when
    // the worker's thread cannot be started, and then leaves the call the caller's. After Stop,
    // the call is queued and never run.
    virtual void DoAsyncCall(IAsyncCallParameter& call);
    // Queued calls, not counting one that is running.
    virtual uint64_t GetNumberOfPendingAsyncCalls();
    virtual bool IsBusy();
    // Deletes every queued call unrun, then waits until no call is running.
    virtual void Purge();
    // Purge in two halves, so that an owner of several handlers can empty every queue before it
    // waits for any running call (while it waits for one, another would start its next call).
    // DropPending returns at once; WaitUntilIdle returns once no call is running.
    virtual void DropPending();
    virtual void WaitUntilIdle();
    // Ends the worker after the call it is running, if any; queued calls stay queued.
    virtual void Stop();
    // Stop's first half, which returns at once: the worker is told to end after the call it is
    // running, and Stop then waits for it. An owner of several handlers tells every worker before
    // it waits for any, so that their ends overlap instead of adding up.
    virtual void TellStop();
    // The worker's kernel thread identifier; 0 before the first call and once stopped.
    virtual unsigned long GetThreadID();

private:
    void StartWorker();
    void Run();
    void RunCall(IAsyncCallParameter& call);
    void ReportError(exception& error, IAsyncCallParameter& call);

    std::thread* m_worker = nullptr;  // owned, under m_stopMutex; null before the first call and once stopped
    IAsyncCallListener& m_listener;
    std::deque<IAsyncCallParameter*> m_queue;  // owned calls
    std::mutex m_queueMutex;
    std::condition_variable m_workCondition;
    std::mutex m_stopMutex;
    std::condition_variable m_stoppedCondition;
    bool m_workerEnded = false;  // under m_stopMutex
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_busy{false};          // set and cleared under m_queueMutex
    std::condition_variable m_idleCondition;  // m_busy cleared
};

}  // namespace KYV
