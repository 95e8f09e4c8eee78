// Jobs run on the system's thread pool, whose idle threads are kept for later jobs: starting and
// ending a thread costs milliseconds under load (much more under Wine), which a stream opened per
// file would otherwise pay each time. The pool ends its idle threads on its own time.
#pragma once

namespace KYV {

// Runs job(argument) on a thread of the pool and returns at once; the job may run long. Once the
// job has returned, the event `finished` (a HANDLE, may be null) is set: whatever the job used may
// be freed then. Throws cant_create_thread when the pool takes no job; the job then does not run.
void RunOnWorkerThread(void (*job)(void*), void* argument, void* finished);

}  // namespace KYV
