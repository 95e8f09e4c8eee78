#include "app/crash/CrashDiag.h"

#include "app/crash/CrashDiagInternal.h"
#include "app/crash/CrashDiagWriter.h"

namespace KYV::shell {

// The handlers run on the faulting thread while the process may be failing; nothing they do can
// block for good.

namespace {

constexpr DWORD kFatalCodes[] = {
    0xC0000005,  // access violation
    0xC00000FD,  // stack overflow
    0xC000001D,  // illegal instruction
    0xC0000094,  // integer division by zero
    0xC0000409,  // stack buffer overrun
    0xC0000374,  // heap corruption
};
constexpr DWORD kStackOverflow = 0xC00000FD;

INIT_ONCE g_installOnce = INIT_ONCE_STATIC_INIT;
LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;

// Per thread: the frame of the entry being written, or null. A Win32 slot rather than
// thread_local, whose emulation here allocates on a thread's first use.
INIT_ONCE g_slotOnce = INIT_ONCE_STATIC_INIT;
DWORD g_writerSlot = TLS_OUT_OF_INDEXES;

BOOL CALLBACK AllocateWriterSlot(PINIT_ONCE, PVOID, PVOID*) {
    g_writerSlot = TlsAlloc();
    return g_writerSlot != TLS_OUT_OF_INDEXES;
}

DWORD WriterSlot() {
    return InitOnceExecuteOnce(&g_slotOnce, AllocateWriterSlot, nullptr, nullptr) ? g_writerSlot
                                                                                  : TLS_OUT_OF_INDEXES;
}

// Keeps the scratch out of the frames of the overflow path.
__attribute__((noinline)) void WriteEntryOnThisThread(const char* reason, const EXCEPTION_POINTERS* p) {
    CrashDiagScratch scratch;
    AppendCrashDiagEntry(scratch, {reason, p, GetCurrentThreadId(), nullptr, 0, 0});
}

void WriteEntry(const char* reason, const EXCEPTION_POINTERS* p) {
    const bool overflow =
        p != nullptr && p->ExceptionRecord != nullptr && p->ExceptionRecord->ExceptionCode == kStackOverflow;
    if (overflow)
        WriteCrashDiagEntryFromOverflowWriter(reason, p);
    else
        WriteEntryOnThisThread(reason, p);
}

bool IsFatalFault(DWORD code) {
    for (const DWORD fatal : kFatalCodes)
        if (code == fatal) return true;
    return false;
}

BOOL CALLBACK Install(PINIT_ONCE, PVOID, PVOID*) {
    WriterSlot();
    StartCrashDiagOverflowWriter();
    g_previousFilter = SetUnhandledExceptionFilter(CrashDiagUnhandledExceptionFilter);
    AddVectoredExceptionHandler(1, CrashDiagVectoredHandler);
    return TRUE;
}

}  // namespace

void WriteCrashDiagLog(const char* reason, EXCEPTION_POINTERS* pointers) {
    const DWORD lastError = GetLastError();
    const DWORD slot = WriterSlot();
    if (slot != TLS_OUT_OF_INDEXES) {
        // The mark is the frame of the entry being written on this thread. An exception raised
        // below it (by the writer or what it calls) is the writer's own: writing again could fault
        // again, without end. One raised above it means that writer was abandoned (a later handler
        // resumed the thread elsewhere), and the stale mark is replaced.
        void* const frame = __builtin_frame_address(0);
        const auto mark = reinterpret_cast<uintptr_t>(TlsGetValue(slot));
        bool nested = false;
        if (mark != 0) {
            const uintptr_t raisedAt = pointers != nullptr && pointers->ContextRecord != nullptr
                                           ? pointers->ContextRecord->Rsp
                                           : reinterpret_cast<uintptr_t>(frame);
            nested = raisedAt < mark;
        }
        if (!nested) {
            TlsSetValue(slot, frame);
            WriteEntry(reason, pointers);
            TlsSetValue(slot, nullptr);
        }
    }
    SetLastError(lastError);
}

LONG WINAPI CrashDiagUnhandledExceptionFilter(EXCEPTION_POINTERS* pointers) {
    WriteCrashDiagLog("UNHANDLED EXCEPTION", pointers);
    return g_previousFilter != nullptr ? g_previousFilter(pointers) : EXCEPTION_CONTINUE_SEARCH;
}

LONG CALLBACK CrashDiagVectoredHandler(EXCEPTION_POINTERS* pointers) {
    if (pointers != nullptr && pointers->ExceptionRecord != nullptr &&
        IsFatalFault(pointers->ExceptionRecord->ExceptionCode))
        WriteCrashDiagLog("VECTORED (first-chance) EXCEPTION", pointers);
    return EXCEPTION_CONTINUE_SEARCH;
}

void InstallCrashDiagnostics() { InitOnceExecuteOnce(&g_installOnce, Install, nullptr, nullptr); }

}  // namespace KYV::shell
