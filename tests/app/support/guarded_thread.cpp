#include "support/guarded_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

namespace apptest {

namespace {

struct Run {
    GuardedBody body;
    void* arg;
    DWORD threadId;
    uintptr_t landing;  // a stack top for ending the thread, in the thread's first frame
};

std::atomic<Run*> g_run{nullptr};

[[noreturn]] void EndGuardedThread(DWORD code) { ExitThread(code); }

LONG CALLBACK LastGuard(EXCEPTION_POINTERS* info) {
    Run* run = g_run.load();
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    // Severity bits 00 and 01 are successes and notes (debug output, thread names).
    if (run == nullptr || GetCurrentThreadId() != run->threadId || (code & 0x80000000u) == 0)
        return EXCEPTION_CONTINUE_SEARCH;
    // Resume in EndGuardedThread as if it had been called; the frames of the fault are abandoned.
    CONTEXT* r = info->ContextRecord;
    r->Rsp = run->landing - 8;
    r->Rip = reinterpret_cast<DWORD64>(&EndGuardedThread);
    r->Rcx = code;
    return EXCEPTION_CONTINUE_EXECUTION;
}

DWORD WINAPI GuardedThreadProc(void* param) {
    auto* run = static_cast<Run*>(param);
    // Unused until a fault: then EndGuardedThread runs on it, above the abandoned frames.
    alignas(16) volatile unsigned char landing[8192];
    landing[0] = 0;
    run->landing = (reinterpret_cast<uintptr_t>(landing) + sizeof landing - 64) & ~uintptr_t{15};
    run->threadId = GetCurrentThreadId();
    run->body(run->arg);
    return 0;
}

// Never set: it only keeps the compiler from treating the recursion as endless.
volatile bool g_stopRecursion = false;

__attribute__((noinline)) int Recurse(int depth) {
    volatile char frame[5000];
    frame[0] = static_cast<char>(depth);
    if (g_stopRecursion) return frame[0];
    return Recurse(depth + 1) + frame[0];
}

}  // namespace

void OverflowStack() { Recurse(0); }

GuardedRun RunOnGuardedThread(GuardedBody body, void* arg) {
    Run run{body, arg, 0, 0};
    void* guard = AddVectoredExceptionHandler(0, LastGuard);
    EXPECT_NE(guard, nullptr);
    g_run.store(&run);
    const HANDLE thread = CreateThread(nullptr, 0, GuardedThreadProc, &run, CREATE_SUSPENDED, &run.threadId);
    EXPECT_NE(thread, nullptr);
    GuardedRun result{0xFFFFFFFF, run.threadId};
    if (thread != nullptr) {
        ResumeThread(thread);
        EXPECT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
        GetExitCodeThread(thread, &result.result);
        CloseHandle(thread);
    }
    g_run.store(nullptr);
    RemoveVectoredExceptionHandler(guard);
    return result;
}

}  // namespace apptest
