#include "common/AsyncCallHandler.h"

#include <pthread.h>
#include <windows.h>

#include <exception>

#include "common/kyv_string.h"

namespace KYV {

AsyncCallHandler::AsyncCallHandler(IAsyncCallListener& listener, const char* /*name*/)
    : m_listener(listener) {}

AsyncCallHandler::~AsyncCallHandler() {
    Stop();
    for (IAsyncCallParameter* call : m_queue) {
        delete call;
    }
    m_queue.clear();
}

void AsyncCallHandler::DoAsyncCall(IAsyncCallParameter& call) {
    // Started before the call is taken: a worker that cannot start leaves the call its caller's.
    StartWorker();
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_queue.push_back(&call);
    }
    m_workCondition.notify_one();
}

uint64_t AsyncCallHandler::GetNumberOfPendingAsyncCalls() {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_queue.size();
}

bool AsyncCallHandler::IsBusy() { return m_busy.load(); }

void AsyncCallHandler::Purge() {
    DropPending();
    WaitUntilIdle();
}

void AsyncCallHandler::DropPending() {
    std::deque<IAsyncCallParameter*> dropped;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        dropped.swap(m_queue);
    }
    // Deleted outside the mutex: a call's destructor may take locks of its own.
    for (IAsyncCallParameter* call : dropped) {
        delete call;
    }
}

void AsyncCallHandler::WaitUntilIdle() {
    // Woken when the running call ends rather than polling: a 5 ms sleep can last a whole timer
    // tick on Windows.
    std::unique_lock<std::mutex> lock(m_queueMutex);
    m_idleCondition.wait(lock, [this] { return !m_busy.load(); });
}

void AsyncCallHandler::StartWorker() {
    std::lock_guard<std::mutex> stopLock(m_stopMutex);
    if (m_worker != nullptr || m_stop.load()) {
        return;
    }
    m_worker = new std::thread(&AsyncCallHandler::Run, this);
}

void AsyncCallHandler::TellStop() {
    std::lock_guard<std::mutex> stopLock(m_stopMutex);
    // Set also when no worker ever started, so that none starts after.
    m_stop.store(true);
    if (m_worker == nullptr) {
        return;
    }
    {
        // Taking the queue mutex orders the flag before a waiting worker's next predicate test.
        std::lock_guard<std::mutex> queueLock(m_queueMutex);
    }
    m_workCondition.notify_one();
}

void AsyncCallHandler::Stop() {
    TellStop();
    std::unique_lock<std::mutex> stopLock(m_stopMutex);
    if (m_worker == nullptr) {
        return;
    }
    m_stoppedCondition.wait(stopLock, [this] { return m_workerEnded; });
    // The worker has nothing left but its return; join so its thread is gone before the members.
    m_worker->join();
    delete m_worker;
    m_worker = nullptr;
}

unsigned long AsyncCallHandler::GetThreadID() {
    std::lock_guard<std::mutex> stopLock(m_stopMutex);
    if (m_worker == nullptr) {
        return 0;
    }
    return ::GetThreadId(static_cast<HANDLE>(pthread_gethandle(m_worker->native_handle())));
}

void AsyncCallHandler::Run() {
    while (!m_stop.load()) {
        IAsyncCallParameter* call = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_queueMutex);
            m_workCondition.wait(lock, [this] { return !m_queue.empty() || m_stop.load(); });
            if (!m_stop.load()) {
                call = m_queue.front();
                m_queue.pop_front();
                m_busy.store(true);
            }
        }
        if (call != nullptr) {
            try {
                RunCall(*call);
            } catch (...) {
                // Only the error report itself can get here (out of memory); nothing leaves the worker.
            }
            delete call;
            {
                std::lock_guard<std::mutex> lock(m_queueMutex);
                m_busy.store(false);
            }
            m_idleCondition.notify_all();
        }
    }
    std::lock_guard<std::mutex> lock(m_stopMutex);
    m_workerEnded = true;
    m_stoppedCondition.notify_one();
}

void AsyncCallHandler::RunCall(IAsyncCallParameter& call) {
    try {
        m_listener.OnInvoke(call, *this);
    } catch (exception& error) {
        ReportError(error, call);
    } catch (const std::exception& error) {
        try {
            // Concatenated, not formatted: a long what() text must still reach the listener.
            const string text = string(L"std exception: ") + error.what();
            exception wrapped(text.c_str(), L"Unknown file", __LINE__, "Run");
            ReportError(wrapped, call);
        } catch (...) {
            // Not even the error text could be made (out of memory); the worker goes on.
        }
    } catch (...) {
        exception wrapped(L"Unexcepted exception", L"Unknown file", __LINE__, "Run");
        ReportError(wrapped, call);
    }
}

void AsyncCallHandler::ReportError(exception& error, IAsyncCallParameter& call) {
    try {
        m_listener.OnError(error, call, *this);
    } catch (...) {
        // A failing error handler must not end the worker.
    }
}

}  // namespace KYV
