// Texts of result codes and faults, symbol lookups and the classification
// of caught colour-fill faults.
#include "decoder/DebugTools.h"

#include <windows.h>
#include <dbghelp.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>

#include "decoder/DebugToolsInternal.h"
#include "decoder/FaultGuard.h"

namespace {

// Indexed by the magnitude of a result code, so the order is fixed: -5 reads "Critical Error" and
// -7 "Minor Continuable Error". A new text belongs at the end.
const char* const decoderErrorDesc[] = {
    "OK",
    "Memory Error",
    "Invalid Blockwidth",
    "Stub Call",
    "Invalid Context",
    "Critical Error",
    "Incorrect Frame Type",
    "Minor Continuable Error",
    "Invalid Huffman Codelength",
    "No Decoder Information",
    "Unsupported Color Depth",
    "Insufficient Frame Buffer Memory",
    "Invalid User-Allocated Frame Buffers",
    "Unable to get concurrency lock",
};

// Usable only after g_fallbackOnce has run InitFallback, so reach it through DebugHelpLock.
CRITICAL_SECTION g_fallbackLock;
INIT_ONCE g_fallbackOnce = INIT_ONCE_STATIC_INIT;
INIT_ONCE g_classifierOnce = INIT_ONCE_STATIC_INIT;
bool g_symbolsReady = false;  // guarded by the Debug Help lock

// The result decides whether the one-time start counts as done: on FALSE the next caller tries
// again.
BOOL CALLBACK InitFallback(PINIT_ONCE, PVOID, PVOID*) {
    return InitializeCriticalSectionAndSpinCount(&g_fallbackLock, 1024);
}

BOOL CALLBACK InstallClassifier(PINIT_ONCE, PVOID, PVOID*) {
    KYVSetFaultClassifier(IsCriticalError);
    return TRUE;
}

// dst must hold MAX_PATH characters; a longer text is cut and still terminated.
void copyText(char* dst, const char* src) { std::snprintf(dst, MAX_PATH, "%s", src); }

}  // namespace

// The Debug Help library is single-threaded, so each use of it here runs under the lock this
// returns. The shared lock is preferred, and the local one serves only while KYVDbgHelpLock gives
// null.
CRITICAL_SECTION* DebugHelpLock() {
    if (void* lock = KYVDbgHelpLock()) return static_cast<CRITICAL_SECTION*>(lock);
    // No context was ever made (a diagnostic called on its own).
    InitOnceExecuteOnce(&g_fallbackOnce, InitFallback, nullptr, nullptr);
    return &g_fallbackLock;
}

void StartSymbolHelp() {
    CRITICAL_SECTION* lock = DebugHelpLock();
    EnterCriticalSection(lock);
    EnsureSymbolsLocked();
    LeaveCriticalSection(lock);
}

bool SymbolHelpStarted() {
    CRITICAL_SECTION* lock = DebugHelpLock();
    EnterCriticalSection(lock);
    const bool started = g_symbolsReady;
    LeaveCriticalSection(lock);
    return started;
}

// The caller must hold DebugHelpLock, which guards the flag. The flag is set before the start is
// tried, so a failed start is not repeated and later look-ups just return their fallback texts.
void EnsureSymbolsLocked() {
    if (g_symbolsReady) return;
    g_symbolsReady = true;
    // Symbol help starts at the first diagnostic that needs names (the program does not start it,
    // for its cost); a start that another user made first fails harmlessly.
    SymSetOptions(SymGetOptions() | SYMOPT_LOAD_LINES | SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS);
    // TRUE registers the modules already loaded in the process; with deferred loads their symbols
    // are read when a look-up first needs them.
    SymInitialize(GetCurrentProcess(), nullptr, TRUE);
}

const char* GetDecoderErrorDescription(int code) {
    // INT32_MIN has no positive counterpart, so negating it below would overflow.
    if (code == INT32_MIN) return "No description";
    const int n = code < 0 ? -code : code;
    // The table has 14 entries: 13 and -13 give the last text, 14 falls through to "No
    // description".
    if (n < static_cast<int>(sizeof decoderErrorDesc / sizeof decoderErrorDesc[0]))
        return decoderErrorDesc[n];
    return "No description";
}

// Codes are compared as unsigned values, so a signed system code has to arrive with its bits
// unchanged, such as 0xC0000005 for an access violation.
const char* GetExceptionString(uint32_t code) {
    switch (code) {
        case 1:
            return "Non-continuable";
        case 0x80000002:
            return "Datatype misalignment";
        case 0x80000003:
            return "Debugger breakpoint";
        case 0x80000004:
            return "Debugger single step";
        case 0xC0000005:
            return "Access violation";
        case 0xC0000006:
            return "In-Page error";
        case 0xC000001D:
            return "Illegal instruction";
        case 0xC0000025:
            return "Non Continuable exception";
        case 0xC0000026:
            return "Invalid disposition";
        case 0xC000008C:
            return "Array bounds exceeded";
        case 0xC000008D:
            return "Floating point denormal operand";
        case 0xC000008E:
            return "Floating point divide-by-zero";
        case 0xC000008F:
            return "Floating point inexact result";
        case 0xC0000090:
            return "Floating point invalid operation";
        case 0xC0000091:
            return "Floating point overflow";
        case 0xC0000092:
            return "Floating point stack check";
        case 0xC0000093:
            return "Floating point underflow";
        case 0xC0000094:
            return "Integer divide-by-zero";
        case 0xC0000095:
            return "Integer overflow";
        case 0xC0000096:
            return "Privileged instruction";
        case 0xC00000FD:
            return "Stack overflow";
    }
    return "Unknown exception";
}

// Matches the whole value, not single bits: 2 gives "Exception_Unwinding", but 3, which is 1 and 2
// together, gives "Unknown".
const char* GetExceptionFlag(uint32_t flags) {
    switch (flags) {
        case 0:
            return "Execution_Continuable";
        case 1:
            return "Exception_NonContinuable";
        case 2:
            return "Exception_Unwinding";
        case 4:
            return "Exception_ExitUnwinding";
        case 8:
            return "Exception_StackInvalid";
        case 16:
            return "Exception_NestedCall";
        case 32:
            return "Exception_TargetUnwind";
        case 64:
            return "Exception_CollidedUnwind";
        case 0xFFFFFFFFu:
            return "Exception_ContinueExecution";
    }
    return "Unknown";
}

// The cases are the run-time library's heap status values, from _HEAPEMPTY (-1) down to
// _HEAPBADPTR (-6).
const char* HeapStatusText(int status) {
    switch (status) {
        case -6:
            return "Heap bad pointer";
        case -5:
            return "Heap end";
        case -4:
            return "Heap bad node";
        case -3:
            return "Heap bad begin";
        case -2:
            return "Heap OK";
        case -1:
            return "Heap empty";
    }
    return "Unknown heap status";
}

const char* GetHeapCheckString(int* status) {
    const int s = _heapchk();
    if (status != nullptr) *status = s;
    return HeapStatusText(s);
}

// Returns a pointer into path, not a copy, so it lives as long as path does. Only backslashes
// count: "src\a.cpp" gives "a.cpp", "src/a.cpp" comes back whole, and a path ending in a backslash
// gives an empty text.
const char* SplitFilePath(const char* path) {
    if (path == nullptr) return "";
    const char* slash = std::strrchr(path, '\\');
    return slash != nullptr ? slash + 1 : path;
}

// Takes no lock itself: the caller holds DebugHelpLock and has symbol help started, as
// LockedSymFileLine does. The fallback texts are written first, so the buffers are printable
// whatever fails. Line and symbol are looked up independently, and when both fail the symbol's
// error replaces the line's.
int GetSymFileLine(void* process, uint64_t address, unsigned* line, char* fileName, char* symbolName) {
    *line = 0;
    copyText(fileName, "<No File>");
    copyText(symbolName, "<No Symbol>");
    int result = 0;
    IMAGEHLP_LINE64 info{};
    info.SizeOfStruct = sizeof info;
    DWORD displacement = 0;
    if (SymGetLineFromAddr64(static_cast<HANDLE>(process), address, &displacement, &info)) {
        *line = info.LineNumber;
        copyText(fileName, SplitFilePath(info.FileName));
    } else {
        result = static_cast<int>(GetLastError());
    }
    // SYMBOL_INFO ends in a one-character name array, and the name runs on into the extra MAX_PATH
    // bytes. MaxNameLen tells the library how much it may write there.
    alignas(SYMBOL_INFO) char storage[sizeof(SYMBOL_INFO) + MAX_PATH];
    auto* sym = reinterpret_cast<SYMBOL_INFO*>(storage);
    std::memset(storage, 0, sizeof storage);
    sym->SizeOfStruct = sizeof(SYMBOL_INFO);
    sym->MaxNameLen = MAX_PATH - 1;
    DWORD64 symDisplacement = 0;
    if (SymFromAddr(static_cast<HANDLE>(process), address, &symDisplacement, sym)) {
        copyText(symbolName, sym->Name);
    } else {
        result = static_cast<int>(GetLastError());
        // A failed look-up that left no system error must not pass for success.
        if (result == 0) result = ERROR_NOT_FOUND;
    }
    // The same precaution for the line look-up: a symbol was found, but line and file still hold
    // their fallbacks.
    if (result == 0 && *line == 0 && std::strcmp(fileName, "<No File>") == 0) result = ERROR_NOT_FOUND;
    return result;
}

int LockedSymFileLine(uint64_t address, unsigned* line, char* fileName, char* symbolName) {
    CRITICAL_SECTION* lock = DebugHelpLock();
    EnterCriticalSection(lock);
    EnsureSymbolsLocked();
    const int r = GetSymFileLine(GetCurrentProcess(), address, line, fileName, symbolName);
    LeaveCriticalSection(lock);
    return r;
}

// Despite the name, 1 means the fault may be continued. The tests run in turn and the first that
// fails returns 0, as does a null record.
int IsCriticalError(const void* exceptionRecord, const void* /*faultContext*/) {
    const auto* rec = static_cast<const EXCEPTION_RECORD*>(exceptionRecord);
    if (rec == nullptr) return 0;
    const auto address = reinterpret_cast<DWORD64>(rec->ExceptionAddress);
    DWORD64 imageBase = 0;
    if (RtlLookupFunctionEntry(address, &imageBase, nullptr) != nullptr && address < imageBase) return 0;
    // With a damaged heap nothing after the fault can be relied on; any status but _HEAPOK, an
    // empty heap included, counts as critical.
    if (_heapchk() != _HEAPOK) return 0;
    // Only access violations need the look-up: the faulting instruction must resolve to both a
    // source line and a symbol, so code without line information is critical. Other exceptions
    // that got this far are continuable.
    if (rec->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) {
        unsigned line = 0;
        char file[MAX_PATH], symbol[MAX_PATH];
        if (LockedSymFileLine(address, &line, file, symbol) != 0) return 0;
    }
    return 1;
}

// Threads that arrive together wait for the one registering, so the classifier is in place when
// this returns to any of them.
void InstallDecoderFaultClassifier() {
    InitOnceExecuteOnce(&g_classifierOnce, InstallClassifier, nullptr, nullptr);
}
