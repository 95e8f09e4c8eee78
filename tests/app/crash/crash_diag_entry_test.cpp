// Crash-log entries written in this process: real faults on a thread that the test's own guard
// ends (the crash handler comes first in the chain, logs, and lets each fault go on to that
// guard), and records built by hand.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/crash/CrashDiagInternal.h"
#include "common/kyv_error.h"
#include "support/crash_entry_check.h"
#include "support/crash_log.h"
#include "support/guarded_thread.h"

using namespace KYV::shell;

using namespace apptest;

namespace {

class CrashDiagEntries : public ::testing::Test {
protected:
    void SetUp() override {
        StartCrashDiagOverflowWriter();
        handler = AddVectoredExceptionHandler(1, CrashDiagVectoredHandler);
        ASSERT_NE(handler, nullptr);
    }
    void TearDown() override { RemoveVectoredExceptionHandler(handler); }
    CrashLog Log() const { return ReadCrashLog(temp.LogPath()); }

    TempFolderOverride temp;
    void* handler = nullptr;
};

// Three pages: no access, read-only, and read-write data holding a return instruction.
class FaultPages {
public:
    FaultPages() {
        base = static_cast<unsigned char*>(
            VirtualAlloc(nullptr, 3 * 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        EXPECT_NE(base, nullptr);
        base[2 * 4096] = 0xC3;
        DWORD old = 0;
        EXPECT_TRUE(VirtualProtect(base, 4096, PAGE_NOACCESS, &old));
        EXPECT_TRUE(VirtualProtect(base + 4096, 4096, PAGE_READONLY, &old));
    }
    ~FaultPages() { VirtualFree(base, 0, MEM_RELEASE); }
    FaultPages(const FaultPages&) = delete;
    FaultPages& operator=(const FaultPages&) = delete;

    unsigned char* NoAccess() const { return base + 16; }
    unsigned char* ReadOnly() const { return base + 4096 + 32; }
    unsigned char* Data() const { return base + 2 * 4096; }

    unsigned char* base;
};

void Read(void* at) { (void)*static_cast<volatile const unsigned char*>(at); }
void Write(void* at) { *static_cast<volatile unsigned char*>(at) = 1; }
void Execute(void* at) { reinterpret_cast<void (*)()>(at)(); }
void Trap(void*) { __builtin_trap(); }
void DivideByZero(void*) {
    volatile int zero = 0;
    volatile int quotient = 7 / zero;
    (void)quotient;
}
void Overflow(void*) { OverflowStack(); }
void Raise(void* code) {
    RaiseException(static_cast<DWORD>(reinterpret_cast<uintptr_t>(code)), 0, 0, nullptr);
}
void* Code(DWORD code) { return reinterpret_cast<void*>(uintptr_t{code}); }
uint64_t Address(const void* p) { return reinterpret_cast<uint64_t>(p); }

// Stack use measured by painting: fill the stack below the caller with a pattern, call, and find
// the deepest byte changed.
constexpr size_t kPainted = 32 * 1024;
uintptr_t g_painted = 0;  // the area's address, read after its frame is gone

__attribute__((noinline)) void PaintStackBelow() {
    volatile unsigned char area[kPainted];
    for (size_t i = 0; i < kPainted; ++i) area[i] = 0xA5;
    g_painted = reinterpret_cast<uintptr_t>(area);
}

__attribute__((noinline)) size_t PaintedBytesUsed() {
    const auto* area = reinterpret_cast<volatile const unsigned char*>(g_painted);
    for (size_t i = 0; i < kPainted; ++i)
        if (area[i] != 0xA5) return kPainted - i;
    return 0;
}

void CallVectoredHandler(void* pointers) {
    CrashDiagVectoredHandler(static_cast<EXCEPTION_POINTERS*>(pointers));
}

// A hand-made access violation.
struct MadeRecords {
    MadeRecords(DWORD parameters, ULONG_PTR kind) {
        record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
        record.ExceptionAddress = reinterpret_cast<void*>(0x1111);
        record.NumberParameters = parameters;
        record.ExceptionInformation[0] = kind;
        record.ExceptionInformation[1] = 0x4444;
        context.Rip = 0x1111;
        context.Rsp = 0x2222;
        context.Rbp = 0x3333;
    }
    EXCEPTION_RECORD record{};
    CONTEXT context{};
};

}  // namespace

TEST_F(CrashDiagEntries, EachFatalFaultGivesOneFirstChanceEntry) {
    const FaultPages pages;
    const auto nowhere = reinterpret_cast<unsigned char*>(0x9ABC);
    struct Case {
        const char* name;
        GuardedBody body;
        void* arg;
        DWORD code;
        const char* access;
        const void* accessAt;
        const void* address;  // null: not known in advance
        bool instruction;     // raised by the processor at a faulting instruction
    };
    const Case cases[] = {
        {"read", Read, pages.NoAccess(), 0xC0000005, "reading", pages.NoAccess(), nullptr, true},
        {"write", Write, pages.ReadOnly(), 0xC0000005, "writing", pages.ReadOnly(), nullptr, true},
        {"execute data", Execute, pages.Data(), 0xC0000005, "executing", pages.Data(), pages.Data(), true},
        {"execute nowhere", Execute, nowhere, 0xC0000005, "executing", nowhere, nowhere, true},
        {"illegal instruction", Trap, nullptr, 0xC000001D, nullptr, nullptr, nullptr, true},
        {"integer division by zero", DivideByZero, nullptr, 0xC0000094, nullptr, nullptr, nullptr, true},
        {"stack overflow", Overflow, nullptr, 0xC00000FD, nullptr, nullptr, nullptr, true},
        {"stack buffer overrun", Raise, Code(0xC0000409), 0xC0000409, nullptr, nullptr, nullptr, false},
        {"heap corruption", Raise, Code(0xC0000374), 0xC0000374, nullptr, nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(temp.LogPath().c_str());
        const std::string before = NowStamp();
        const GuardedRun run = RunOnGuardedThread(c.body, c.arg);
        const std::string after = NowStamp();
        // The crash handler let the fault go on to the test's guard.
        EXPECT_EQ(run.result, c.code);
        const CrashLog log = Log();
        EXPECT_TRUE(log.crlfLines);
        ASSERT_EQ(log.entries.size(), 1u) << log.bytes;
        ExpectedEntry x(kVectored, run.threadId, c.code, Address(c.address), c.access, Address(c.accessAt));
        x.faultingInstruction = c.instruction;
        x.inThisProcess = true;
        x.notBefore = before;
        x.notAfter = after;
        ExpectEntry(log.entries[0], x);
    }
}

TEST_F(CrashDiagEntries, AStackOverflowEntryTakesLittleOfTheFaultingThreadsStack) {
    // The overflow writer thread writes the entry; the faulting thread copies the records and waits.
    EXCEPTION_RECORD record{};
    record.ExceptionCode = EXCEPTION_STACK_OVERFLOW;
    record.ExceptionAddress = reinterpret_cast<void*>(0x1111);
    CONTEXT context{};
    RtlCaptureContext(&context);
    EXCEPTION_POINTERS p{&record, &context};
    PaintStackBelow();
    CrashDiagVectoredHandler(&p);
    const size_t used = PaintedBytesUsed();
    RecordProperty("stack_bytes", static_cast<int>(used));
    // Under Wine an overflow leaves between nothing and a few KB to the handlers, after an
    // exception frame of 1.5 KB. Writing on this thread would take over 4 KB.
    EXPECT_LT(used, 1200u);
    const CrashLog log = Log();
    ASSERT_EQ(log.entries.size(), 1u) << log.bytes;
    // The entry names the faulting thread; its back-trace is unwound from the context given.
    ExpectedEntry x(kVectored, GetCurrentThreadId(), EXCEPTION_STACK_OVERFLOW, 0x1111);
    x.inThisProcess = true;
    ExpectEntry(log.entries[0], x);
    EXPECT_NE(log.entries[0].lines.back().find(Hex16(context.Rip)), std::string::npos)
        << log.entries[0].lines.back();
}

TEST_F(CrashDiagEntries, OtherExceptionsGiveNoEntry) {
    EXPECT_EQ(RunOnGuardedThread(Raise, Code(0xE0000001)).result, 0xE0000001u);
    EXPECT_EQ(RunOnGuardedThread(Raise, Code(EXCEPTION_BREAKPOINT)).result, EXCEPTION_BREAKPOINT);
    EXPECT_EQ(RunOnGuardedThread(Raise, Code(EXCEPTION_FLT_DIVIDE_BY_ZERO)).result,
              EXCEPTION_FLT_DIVIDE_BY_ZERO);
    // The program's own errors are software exceptions of the C++ run time.
    bool caught = false;
    try {
        KYV_THROW(KYV::data_exception, L"thrown on purpose");
    } catch (const KYV::exception&) {
        caught = true;
    }
    EXPECT_TRUE(caught);
    EXPECT_FALSE(Log().exists);
}

TEST_F(CrashDiagEntries, LinesFollowTheRecordsGiven) {
    const uint64_t made = 0x1111;
    {
        SCOPED_TRACE("access violation with one parameter: no access line");
        MadeRecords r(1, 1);
        EXCEPTION_POINTERS p{&r.record, &r.context};
        EXPECT_EQ(CrashDiagVectoredHandler(&p), EXCEPTION_CONTINUE_SEARCH);
        const CrashLog log = Log();
        ASSERT_EQ(log.entries.size(), 1u);
        ExpectEntry(log.entries[0],
                    ExpectedEntry(kVectored, GetCurrentThreadId(), EXCEPTION_ACCESS_VIOLATION, made));
        EXPECT_EQ(log.entries[0].lines[1],
                  "  Rip=0000000000001111 Rsp=0000000000002222 Rbp=0000000000003333");
    }
    {
        SCOPED_TRACE("no context record: no registers line");
        DeleteFileW(temp.LogPath().c_str());
        MadeRecords r(2, 0);
        EXCEPTION_POINTERS p{&r.record, nullptr};
        CrashDiagVectoredHandler(&p);
        const CrashLog log = Log();
        ASSERT_EQ(log.entries.size(), 1u);
        ExpectedEntry x(kVectored, 0, EXCEPTION_ACCESS_VIOLATION, made, "reading", 0x4444);
        x.registers = false;
        ExpectEntry(log.entries[0], x);
    }
    {
        SCOPED_TRACE("without an exception record the first-chance handler cannot tell the kind");
        DeleteFileW(temp.LogPath().c_str());
        MadeRecords r(2, 0);
        EXCEPTION_POINTERS p{nullptr, &r.context};
        EXPECT_EQ(CrashDiagVectoredHandler(&p), EXCEPTION_CONTINUE_SEARCH);
        EXPECT_EQ(CrashDiagVectoredHandler(nullptr), EXCEPTION_CONTINUE_SEARCH);
        EXPECT_FALSE(Log().exists);
    }
    {
        SCOPED_TRACE("the unhandled filter writes what it is given");
        MadeRecords r(2, 8);
        EXCEPTION_POINTERS contextOnly{nullptr, &r.context};
        // No filter was installed before it in this process.
        EXPECT_EQ(CrashDiagUnhandledExceptionFilter(nullptr), EXCEPTION_CONTINUE_SEARCH);
        EXPECT_EQ(CrashDiagUnhandledExceptionFilter(&contextOnly), EXCEPTION_CONTINUE_SEARCH);
        const CrashLog log = Log();
        ASSERT_EQ(log.entries.size(), 2u);
        ExpectedEntry bare(kUnhandled, GetCurrentThreadId());
        bare.registers = false;
        bare.inThisProcess = true;
        ExpectEntry(log.entries[0], bare);
        ExpectEntry(log.entries[1], ExpectedEntry(kUnhandled, GetCurrentThreadId()));
    }
}

TEST_F(CrashDiagEntries, AFaultInsideTheWriterIsNotLoggedAgain) {
    // A context record that cannot be read makes the writer itself fault. That fault comes to the
    // crash handler again, on the same thread, while the first entry is still being written.
    const FaultPages pages;
    MadeRecords r(2, 0);
    EXCEPTION_POINTERS unreadable{&r.record, reinterpret_cast<CONTEXT*>(pages.base)};
    const GuardedRun run = RunOnGuardedThread(CallVectoredHandler, &unreadable);
    // The writer's fault went on to the test's guard,
    EXPECT_EQ(run.result, EXCEPTION_ACCESS_VIOLATION);
    // and nothing was written: not the entry in progress, and no entry for the writer's own fault
    // (which would read "access-violation reading at address" the unreadable page).
    const CrashLog log = Log();
    EXPECT_TRUE(log.entries.empty()) << log.bytes;
    EXPECT_EQ(log.bytes, "");

    // Faults on other threads, and later ones, are logged as before.
    EXPECT_EQ(RunOnGuardedThread(Read, pages.NoAccess()).result, EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(Log().entries.size(), 1u);
}

TEST_F(CrashDiagEntries, TheLogStopsGrowingAtOneMebibyte) {
    MadeRecords r(2, 1);
    EXCEPTION_POINTERS p{&r.record, &r.context};
    // Entries from one call site on one thread have one length: every field has a fixed width.
    CrashDiagVectoredHandler(&p);
    const uint64_t entry = FileSize(temp.LogPath());
    ASSERT_GT(entry, 100u);
    CrashDiagVectoredHandler(&p);
    ASSERT_EQ(FileSize(temp.LogPath()), 2 * entry);

    struct Case {
        uint64_t existing;
        bool grows;
    };
    const Case cases[] = {
        {kCrashDiagLogLimit - entry, true},       // the entry ends exactly at the limit
        {kCrashDiagLogLimit - entry + 1, false},  // it would pass the limit by one byte
        {kCrashDiagLogLimit, false},
        {2 * kCrashDiagLogLimit, false},  // an oversized log is left as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existing);
        const std::string existing = std::string(c.existing - 2, 'x') + "\r\n";
        WriteWholeFile(temp.LogPath(), existing);
        CrashDiagVectoredHandler(&p);
        const CrashLog log = Log();
        EXPECT_EQ(log.bytes.compare(0, existing.size(), existing), 0);
        EXPECT_EQ(log.bytes.size(), c.grows ? c.existing + entry : c.existing);
        EXPECT_EQ(log.entries.size(), c.grows ? 1u : 0u);
    }
}

// A log the user marked read-only is never written to.
TEST_F(CrashDiagEntries, AReadOnlyLogIsLeftAsItIs) {
    const std::string older =
        "[01:02:03.004] UNHANDLED EXCEPTION on thread 7\r\n  stack: 0000000000000001\r\n";
    WriteWholeFile(temp.LogPath(), older);
    ASSERT_TRUE(SetFileAttributesW(temp.LogPath().c_str(), FILE_ATTRIBUTE_READONLY));
    MadeRecords r(2, 0);
    EXCEPTION_POINTERS p{&r.record, &r.context};
    CrashDiagVectoredHandler(&p);
    CrashDiagUnhandledExceptionFilter(&p);
    ASSERT_TRUE(SetFileAttributesW(temp.LogPath().c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(Log().bytes, older);
}

TEST_F(CrashDiagEntries, EntriesFollowWhatTheLogHolds) {
    const std::string older =
        "[01:02:03.004] UNHANDLED EXCEPTION on thread 7\r\n  stack: 0000000000000001\r\n";
    WriteWholeFile(temp.LogPath(), older);
    MadeRecords r(2, 0);
    EXCEPTION_POINTERS p{&r.record, &r.context};
    CrashDiagVectoredHandler(&p);
    CrashDiagUnhandledExceptionFilter(&p);
    const CrashLog log = Log();
    EXPECT_EQ(log.bytes.compare(0, older.size(), older), 0);
    ASSERT_EQ(log.entries.size(), 3u);
    EXPECT_EQ(log.entries[0].header, "[01:02:03.004] UNHANDLED EXCEPTION on thread 7");
    ExpectEntry(log.entries[1], ExpectedEntry(kVectored, GetCurrentThreadId(), EXCEPTION_ACCESS_VIOLATION,
                                              0x1111, "reading", 0x4444));
    ExpectEntry(log.entries[2], ExpectedEntry(kUnhandled, GetCurrentThreadId(), EXCEPTION_ACCESS_VIOLATION,
                                              0x1111, "reading", 0x4444));
}

TEST_F(CrashDiagEntries, AnEntryAfterOneCutShortStartsOnALineOfItsOwn) {
    // A disk that filled up in the middle of an entry left it without the rest of its line.
    const std::string cut = "[01:02:03.004] UNHANDLED EXCEPTION on thread 7\r\n  code=0xC00";
    WriteWholeFile(temp.LogPath(), cut);
    MadeRecords r(2, 0);
    EXCEPTION_POINTERS p{&r.record, &r.context};
    CrashDiagVectoredHandler(&p);
    CrashDiagVectoredHandler(&p);
    const CrashLog log = Log();
    EXPECT_EQ(log.bytes.compare(0, cut.size() + 3, cut + "\r\n["), 0);
    ASSERT_EQ(log.entries.size(), 3u);
    for (size_t i = 1; i < 3; ++i)
        ExpectEntry(log.entries[i], ExpectedEntry(kVectored, GetCurrentThreadId(), EXCEPTION_ACCESS_VIOLATION,
                                                  0x1111, "reading", 0x4444));
}

TEST_F(CrashDiagEntries, EntriesOfThreadsFaultingTogetherStayWhole) {
    // Each entry is one append: entries of several threads never mix, and none is lost.
    constexpr int kThreads = 8;
    constexpr int kEach = 40;
    HANDLE start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(start, nullptr);
    const auto writeEntries = [](void* startEvent) -> DWORD {
        WaitForSingleObject(static_cast<HANDLE>(startEvent), INFINITE);
        MadeRecords r(2, 1);
        EXCEPTION_POINTERS p{&r.record, &r.context};
        for (int i = 0; i < kEach; ++i) CrashDiagVectoredHandler(&p);
        return 0;
    };
    HANDLE threads[kThreads];
    for (HANDLE& thread : threads) {
        thread = CreateThread(nullptr, 0, writeEntries, start, 0, nullptr);
        ASSERT_NE(thread, nullptr);
    }
    SetEvent(start);
    EXPECT_EQ(WaitForMultipleObjects(kThreads, threads, TRUE, 60000), WAIT_OBJECT_0);
    for (HANDLE thread : threads) CloseHandle(thread);
    CloseHandle(start);

    const CrashLog log = Log();
    EXPECT_TRUE(log.crlfLines);
    ASSERT_EQ(log.entries.size(), static_cast<size_t>(kThreads * kEach));
    for (const CrashLogEntry& entry : log.entries) {
        ExpectEntry(entry,
                    ExpectedEntry(kVectored, 0, EXCEPTION_ACCESS_VIOLATION, 0x1111, "writing", 0x4444));
        if (::testing::Test::HasFailure()) break;
    }
}

TEST_F(CrashDiagEntries, TheThreadsLastErrorIsKept) {
    MadeRecords r(2, 0);
    EXCEPTION_POINTERS p{&r.record, &r.context};
    SetLastError(12345);
    CrashDiagVectoredHandler(&p);
    EXPECT_EQ(GetLastError(), 12345u);
    EXPECT_EQ(Log().entries.size(), 1u);

    // Also when the log cannot be opened.
    temp.PointAt(temp.Folder() + L"missing\\");
    SetLastError(54321);
    CrashDiagUnhandledExceptionFilter(&p);
    EXPECT_EQ(GetLastError(), 54321u);
    EXPECT_FALSE(PathExists(temp.Folder() + L"missing"));
}
