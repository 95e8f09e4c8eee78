// The text of a crash-log entry and its append to the log. Nothing here touches the C run time's
// heap or streams: the heap may be damaged when this runs. The entry is built in a fixed buffer
// and appended with one WriteFile (more only when the system writes less than asked), so entries of
// two threads never mix line by line.

#include "app/crash/CrashDiagInternal.h"
#include "app/crash/CrashDiagWriter.h"

namespace KYV::shell {

namespace {

constexpr DWORD kAccessViolation = 0xC0000005;

// Writers of this process take turns at the file. Windows appends through an append-only handle
// atomically, but under Wine two threads appending at once can write over each other's entry. A
// writer that waited this long writes anyway: the turn may belong to a writer that will never
// finish (one that faulted and was resumed elsewhere).
constexpr int kTurnWaitMs = 2000;
volatile LONG g_fileTurn = 0;

bool TakeFileTurn() {
    for (int waited = 0; InterlockedCompareExchange(&g_fileTurn, 1, 0) != 0; ++waited) {
        if (waited >= kTurnWaitMs) return false;
        Sleep(1);
    }
    return true;
}

// Writes until every byte is written or a write fails or makes no progress.
bool WriteAll(HANDLE file, const char* bytes, DWORD size) {
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(file, bytes, size, &written, nullptr) || written == 0) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

// Whether the file's last byte (of a file of the given size) ends a line; a byte that cannot be
// read counts as a line's end, so nothing is added on a guess.
bool EndsWithLineBreak(HANDLE file, LARGE_INTEGER size) {
    OVERLAPPED at{};
    const uint64_t last = static_cast<uint64_t>(size.QuadPart) - 1;
    at.Offset = static_cast<DWORD>(last);
    at.OffsetHigh = static_cast<DWORD>(last >> 32);
    char byte = 0;
    DWORD read = 0;
    if (!ReadFile(file, &byte, 1, &read, &at) || read != 1) return true;
    return byte == '\n';
}

// A line-oriented text in a fixed buffer; what does not fit is cut.
class EntryText {
public:
    EntryText(char* buffer, size_t capacity) : m_buffer(buffer), m_capacity(capacity) {}

    void Put(const char* text) {
        while (*text != '\0') PutChar(*text++);
    }
    void Decimal(unsigned long value, int minDigits) {
        char digits[10];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        for (int i = n; i < minDigits; ++i) PutChar('0');
        while (n > 0) PutChar(digits[--n]);
    }
    // Upper-case, zero-filled to the given number of digits.
    void Hex(uint64_t value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            PutChar("0123456789ABCDEF"[(value >> shift) & 15]);
    }
    // As the Windows run time prints "%p": 16 digits, no prefix.
    void Pointer(uint64_t value) { Hex(value, 16); }
    void Pointer(const void* value) { Pointer(reinterpret_cast<uint64_t>(value)); }
    // CR LF, as text files are written on Windows.
    void EndLine() { Put("\r\n"); }
    DWORD Size() const { return static_cast<DWORD>(m_size); }

private:
    void PutChar(char c) {
        if (m_size < m_capacity) m_buffer[m_size++] = c;
    }
    char* m_buffer;
    size_t m_capacity;
    size_t m_size = 0;
};

const char* AccessKind(ULONG_PTR kind) {
    switch (kind) {
        case 0:
            return "reading";
        case 8:
            return "executing";
        default:
            return "writing";
    }
}

// Return addresses from a context of another (waiting) thread, the faulting instruction first.
// Stops at the end of the chain or where the stack pointer leaves that thread's stack.
USHORT UnwindFrames(CONTEXT& c, uintptr_t stackLow, uintptr_t stackHigh, void** frames) {
    USHORT n = 0;
    while (n < kCrashDiagMaxFrames && c.Rip != 0) {
        frames[n++] = reinterpret_cast<void*>(c.Rip);
        if (c.Rsp < stackLow || c.Rsp + 8 > stackHigh || (c.Rsp & 7) != 0) break;
        DWORD64 imageBase = 0;
        PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(c.Rip, &imageBase, nullptr);
        if (function == nullptr) {
            // A leaf function: the return address is on top of the stack.
            c.Rip = *reinterpret_cast<const DWORD64*>(c.Rsp);
            c.Rsp += 8;
        } else {
            void* handlerData = nullptr;
            DWORD64 establisher = 0;
            RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, c.Rip, function, &c, &handlerData, &establisher,
                             nullptr);
        }
    }
    return n;
}

// Builds the entry in s.text; returns its length in bytes.
__attribute__((noinline)) DWORD FormatEntry(CrashDiagScratch& s, const CrashDiagFault& f) {
    EntryText text(s.text, sizeof s.text);
    SYSTEMTIME now;
    GetLocalTime(&now);
    text.Put("[");
    text.Decimal(now.wHour, 2);
    text.Put(":");
    text.Decimal(now.wMinute, 2);
    text.Put(":");
    text.Decimal(now.wSecond, 2);
    text.Put(".");
    text.Decimal(now.wMilliseconds, 3);
    text.Put("] ");
    text.Put(f.reason);
    text.Put(" on thread ");
    text.Decimal(f.threadId, 1);
    text.EndLine();

    const EXCEPTION_POINTERS* p = f.pointers;
    if (p != nullptr && p->ExceptionRecord != nullptr) {
        const EXCEPTION_RECORD& rec = *p->ExceptionRecord;
        text.Put("  code=0x");
        text.Hex(rec.ExceptionCode, 8);
        text.Put(" address=");
        text.Pointer(rec.ExceptionAddress);
        text.EndLine();
        if (rec.ExceptionCode == kAccessViolation && rec.NumberParameters > 1) {
            text.Put("  access-violation ");
            text.Put(AccessKind(rec.ExceptionInformation[0]));
            text.Put(" at address ");
            text.Pointer(rec.ExceptionInformation[1]);
            text.EndLine();
        }
    }
    if (p != nullptr && p->ContextRecord != nullptr) {
        const CONTEXT& r = *p->ContextRecord;
        text.Put("  Rip=");
        text.Pointer(r.Rip);
        text.Put(" Rsp=");
        text.Pointer(r.Rsp);
        text.Put(" Rbp=");
        text.Pointer(r.Rbp);
        text.EndLine();
    }

    // Raw return addresses; symbols are left to whoever reads the log.
    for (void*& frame : s.frames) frame = nullptr;
    const USHORT count = f.unwindFrom != nullptr
                             ? UnwindFrames(*f.unwindFrom, f.stackLow, f.stackHigh, s.frames)
                             : RtlCaptureStackBackTrace(0, kCrashDiagMaxFrames, s.frames, nullptr);
    text.Put("  stack:");
    for (USHORT i = 0; i < count; ++i) {
        text.Put(" ");
        text.Pointer(s.frames[i]);
    }
    text.EndLine();
    return text.Size();
}

}  // namespace

void AppendCrashDiagEntry(CrashDiagScratch& s, const CrashDiagFault& fault) {
    const DWORD length = GetTempPathW(MAX_PATH, s.path);
    if (length == 0 || length > MAX_PATH - 1) return;
    DWORD end = length;
    for (const wchar_t* c = kCrashDiagLogName; *c != L'\0'; ++c) {
        if (end >= MAX_PATH - 1) return;
        s.path[end++] = *c;
    }
    s.path[end] = L'\0';

    // Built before the file opens: a fault while reading the records then leaves no handle open.
    const DWORD size = FormatEntry(s, fault);
    // A log the user marked read-only is never written to.
    const DWORD attributes = GetFileAttributesW(s.path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return;
    const bool turn = TakeFileTurn();
    // Append-only access: every write lands at the end of the file, whoever else writes to it. Read
    // access is for the last byte only.
    const HANDLE file =
        CreateFileW(s.path, FILE_APPEND_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER current;
        if (GetFileSizeEx(file, &current)) {
            // An entry cut short (a disk that filled up) ends inside a line: this one starts on a
            // line of its own rather than being run into it.
            const bool cut = current.QuadPart > 0 && !EndsWithLineBreak(file, current);
            const DWORD breakSize = cut ? 2 : 0;
            if (static_cast<uint64_t>(current.QuadPart) + breakSize + size <= kCrashDiagLogLimit &&
                (!cut || WriteAll(file, "\r\n", 2)))
                WriteAll(file, s.text, size);
        }
        CloseHandle(file);
    }
    if (turn) InterlockedExchange(&g_fileTurn, 0);
}

}  // namespace KYV::shell
