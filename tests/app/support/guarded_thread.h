#pragma once
// A guard of the tests' own against processor faults, so a test can fault and live on.

#include <windows.h>

namespace apptest {

using GuardedBody = void (*)(void* arg);

struct GuardedRun {
    DWORD result;    // the code of the exception that ended the thread, or 0 when the body returned
    DWORD threadId;  // the thread that ran the body
};

// Runs body(arg) on a thread of its own. An exception of warning or error severity there (any
// processor fault, a raised error code) reaches this guard last, after every vectored handler
// added before, and ends that thread. C++ exceptions pass by. One run at a time.
GuardedRun RunOnGuardedThread(GuardedBody body, void* arg = nullptr);

// Recurses until the thread's stack overflows. The frames are larger than a page, so the fault is
// raised while probing below a stack pointer that still has a page or more beneath it: how much
// stack the system leaves for the exception dispatch otherwise depends on where in the last page
// the fault lands (under Wine as little as nothing for a handler).
void OverflowStack();

}  // namespace apptest
