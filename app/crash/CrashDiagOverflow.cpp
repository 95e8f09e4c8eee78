// The overflow writer: a thread that sleeps from installation on and writes the entries of stack
// overflows. A thread that overflowed its stack has a page or two left for the whole exception
// dispatch (measured under Wine: the exception frame takes 1.5 KB, a back-trace capture 2.3 KB
// and opening the log 1.5 KB more), so it only copies the records, wakes the writer and waits.

#include "app/crash/CrashDiagInternal.h"
#include "app/crash/CrashDiagWriter.h"

namespace KYV::shell {

namespace {

// How long an overflowing thread waits for its entry. The writer may block on a lock that the
// faulting thread holds (the heap's, say): then the entry is lost rather than the process hung.
constexpr DWORD kWriterWaitMs = 5000;

struct Request {
    EXCEPTION_RECORD record;
    CONTEXT context;  // the registers line's copy
    CONTEXT unwind;   // the copy the back-trace consumes
    EXCEPTION_POINTERS pointers;
    const char* reason;
    DWORD threadId;
    uintptr_t stackLow, stackHigh;
};

Request g_request;
CrashDiagScratch g_scratch;
HANDLE g_requestReady = nullptr;  // auto-reset: a request waits in g_request
HANDLE g_entryWritten = nullptr;  // auto-reset: the writer is done with it
// The thread whose request g_request holds, or 0; kAbandoned once a thread gave up waiting (the
// writer, stuck, may still read the request), after which overflow entries are dropped.
constexpr LONG kAbandoned = -1;
LONG g_requestOwner = 0;
volatile LONG g_writerRunning = 0;

INIT_ONCE g_startOnce = INIT_ONCE_STATIC_INIT;

DWORD WINAPI OverflowWriterMain(void*) {
    for (;;) {
        if (WaitForSingleObject(g_requestReady, INFINITE) != WAIT_OBJECT_0) return 1;
        Request& r = g_request;
        const bool hasContext = r.pointers.ContextRecord != nullptr;
        const CrashDiagFault fault{r.reason,   &r.pointers, r.threadId, hasContext ? &r.unwind : nullptr,
                                   r.stackLow, r.stackHigh};
        // Without a context there is nothing to unwind; the back-trace is then this thread's own.
        AppendCrashDiagEntry(g_scratch, fault);
        SetEvent(g_entryWritten);
    }
}

BOOL CALLBACK Start(PINIT_ONCE, PVOID, PVOID*) {
    g_requestReady = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    g_entryWritten = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (g_requestReady == nullptr || g_entryWritten == nullptr) return FALSE;
    const HANDLE writer = CreateThread(nullptr, 64 * 1024, OverflowWriterMain, nullptr,
                                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (writer == nullptr) return FALSE;
    CloseHandle(writer);
    InterlockedExchange(&g_writerRunning, 1);
    return TRUE;
}

}  // namespace

void StartCrashDiagOverflowWriter() { InitOnceExecuteOnce(&g_startOnce, Start, nullptr, nullptr); }

bool WriteCrashDiagEntryFromOverflowWriter(const char* reason, const EXCEPTION_POINTERS* pointers) {
    if (g_writerRunning == 0) return false;
    if (InterlockedCompareExchange(&g_requestOwner, static_cast<LONG>(GetCurrentThreadId()), 0) != 0)
        return false;

    Request& r = g_request;
    r.reason = reason;
    r.threadId = GetCurrentThreadId();
    ULONG_PTR low = 0, high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    r.stackLow = low;
    r.stackHigh = high;
    r.pointers.ExceptionRecord = nullptr;
    r.pointers.ContextRecord = nullptr;
    if (pointers != nullptr && pointers->ExceptionRecord != nullptr) {
        r.record = *pointers->ExceptionRecord;
        r.record.ExceptionRecord = nullptr;
        r.pointers.ExceptionRecord = &r.record;
    }
    if (pointers != nullptr && pointers->ContextRecord != nullptr) {
        r.context = *pointers->ContextRecord;
        r.unwind = r.context;
        r.pointers.ContextRecord = &r.context;
    }
    SetEvent(g_requestReady);
    const bool written = WaitForSingleObject(g_entryWritten, kWriterWaitMs) == WAIT_OBJECT_0;
    InterlockedExchange(&g_requestOwner, written ? 0 : kAbandoned);
    return written;
}

}  // namespace KYV::shell
