/*
 * Passes a function, its argument and an optional event to the Windows thread pool in a
 * heap-allocated Job, which the pool callback copies, frees and then runs.
 */
#include "common/kyv_worker_threads.h"

#include <windows.h>

#include <new>

#include "common/kyv_error.h"

namespace KYV {

namespace {

struct Job {
    void (*run)(void*);
    void* argument;
    HANDLE finished;
};

void CALLBACK RunJob(PTP_CALLBACK_INSTANCE instance, void* context) {
    const Job job = *static_cast<Job*>(context);
    delete static_cast<Job*>(context);
    CallbackMayRunLong(instance);
    // Set by the pool after this function has returned, never before.
    if (job.finished != nullptr) SetEventWhenCallbackReturns(instance, job.finished);
    job.run(job.argument);
}

}  // namespace

void RunOnWorkerThread(void (*job)(void*), void* argument, void* finished) {
    auto* context = new (std::nothrow) Job{job, argument, static_cast<HANDLE>(finished)};
    // Ownership moves to RunJob only when the submission succeeds; until then the context is
    // deleted here, before the throw.
    if (context == nullptr || !TrySubmitThreadpoolCallback(&RunJob, context, nullptr)) {
        delete context;
        KYV_THROW(cant_create_thread, L"worker thread");
    }
}

}  // namespace KYV
