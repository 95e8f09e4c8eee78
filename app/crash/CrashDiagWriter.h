#pragma once
// Writing one crash-log entry; shared by the handlers and the overflow writer.

#include <windows.h>

#include <cstdint>

namespace KYV::shell {

inline constexpr int kCrashDiagMaxFrames = 32;

// Everything one entry needs beyond a few words of stack.
struct CrashDiagScratch {
    wchar_t path[MAX_PATH];
    char text[1024];  // the longest entry takes about 800
    void* frames[kCrashDiagMaxFrames];
};

// The fault an entry describes.
struct CrashDiagFault {
    const char* reason;
    const EXCEPTION_POINTERS* pointers;  // may be null
    DWORD threadId;                      // the thread the entry names
    // Null: the back-trace is the calling thread's own, innermost (the writer) first. Otherwise it
    // is unwound from this context (changed on the way) within the stack [stackLow, stackHigh).
    CONTEXT* unwindFrom;
    uintptr_t stackLow, stackHigh;
};

// Appends one entry to the log in the temporary folder, unless the folder is unusable, the file
// cannot be opened or the entry would take it past the size limit.
void AppendCrashDiagEntry(CrashDiagScratch& scratch, const CrashDiagFault& fault);

// After a stack overflow the faulting thread has too little stack left to write an entry: the
// overflow writer, a thread waiting from installation on, writes it. Returns false when no entry
// was written: the writer is not running, busy with another thread's entry, or stuck.
bool WriteCrashDiagEntryFromOverflowWriter(const char* reason, const EXCEPTION_POINTERS* pointers);

}  // namespace KYV::shell
