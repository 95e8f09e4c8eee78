// Child processes that install the crash diagnostics as the program does, crash and die; the
// log is read afterwards from the temporary folder the test gave them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "app/crash/CrashDiagInternal.h"
#include "support/crash_child.h"
#include "support/crash_entry_check.h"
#include "support/crash_log.h"

using namespace KYV::shell;

using namespace apptest;

namespace {

class CrashDiagProcess : public ::testing::Test {
protected:
    CrashLog Log() const { return ReadCrashLog(temp.LogPath()); }
    TempFolderOverride temp;
};

struct Fault {
    const char* scenario;
    DWORD code;
    const char* access;
    uint64_t at;  // the address accessed, and for execution also the exception address
};

// The first-chance entry, then the unhandled one, both for the same fault on the same thread.
void ExpectFirstChanceThenUnhandled(const CrashLogEntry& first, const CrashLogEntry& unhandled,
                                    const Fault& f) {
    const bool execution = f.access != nullptr && std::string(f.access) == "executing";
    for (const CrashLogEntry* e : {&first, &unhandled}) {
        ExpectedEntry x(e == &first ? kVectored : kUnhandled, 0, f.code, execution ? f.at : 0, f.access,
                        f.at);
        x.faultingInstruction = true;
        ExpectEntry(*e, x);
    }
    EXPECT_NE(EntryThread(first), 0u);
    EXPECT_EQ(EntryThread(first), EntryThread(unhandled));
    // Code, access and registers lines alike; the stacks differ below the handlers.
    ASSERT_EQ(first.lines.size(), unhandled.lines.size());
    for (size_t i = 0; i + 1 < first.lines.size(); ++i) EXPECT_EQ(first.lines[i], unhandled.lines[i]);
}

}  // namespace

TEST_F(CrashDiagProcess, AnUnhandledFaultLeavesAFirstChanceAndAnUnhandledEntry) {
    const Fault faults[] = {
        {"read", EXCEPTION_ACCESS_VIOLATION, "reading", 0x1234},
        {"write", EXCEPTION_ACCESS_VIOLATION, "writing", 0x5678},
        {"execute", EXCEPTION_ACCESS_VIOLATION, "executing", 0x9ABC},
        {"thread", EXCEPTION_ACCESS_VIOLATION, "executing", 0x9ABC},  // a thread started at no code
        {"overflow", EXCEPTION_STACK_OVERFLOW, nullptr, 0},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.scenario);
        DeleteFileW(temp.LogPath().c_str());
        const ChildRun run = RunCrashChild(f.scenario);
        EXPECT_EQ(run.exitCode, f.code);
        const CrashLog log = Log();
        EXPECT_TRUE(log.crlfLines);
        ASSERT_EQ(log.entries.size(), 2u) << log.bytes;
        ExpectFirstChanceThenUnhandled(log.entries[0], log.entries[1], f);
    }
}

TEST_F(CrashDiagProcess, ASoftwareExceptionReachesOnlyTheUnhandledFilter) {
    const ChildRun run = RunCrashChild("raise");
    EXPECT_EQ(run.exitCode, 0xE0000042u);
    const CrashLog log = Log();
    ASSERT_EQ(log.entries.size(), 1u) << log.bytes;
    ExpectEntry(log.entries[0], ExpectedEntry(kUnhandled, 0, 0xE0000042));
}

TEST_F(CrashDiagProcess, AnUncaughtCppExceptionStillEndsInTerminate) {
    // The C run time's own filter, asked after ours, sends it back to the C++ run time.
    const ChildRun run = RunCrashChild("throw");
    EXPECT_EQ(run.exitCode, 3u);
    EXPECT_NE(run.output.find("terminate called"), std::string::npos) << run.output;
    const CrashLog log = Log();
    ASSERT_EQ(log.entries.size(), 1u) << log.bytes;
    ExpectEntry(log.entries[0], ExpectedEntry(kUnhandled, 0, 0x20474343));
}

TEST_F(CrashDiagProcess, EntriesOfSeveralRunsFollowOneAnotherOldestFirst) {
    EXPECT_EQ(RunCrashChild("read").exitCode, EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(RunCrashChild("write").exitCode, EXCEPTION_ACCESS_VIOLATION);
    const CrashLog log = Log();
    ASSERT_EQ(log.entries.size(), 4u) << log.bytes;
    ExpectFirstChanceThenUnhandled(log.entries[0], log.entries[1],
                                   {"read", EXCEPTION_ACCESS_VIOLATION, "reading", 0x1234});
    ExpectFirstChanceThenUnhandled(log.entries[2], log.entries[3],
                                   {"write", EXCEPTION_ACCESS_VIOLATION, "writing", 0x5678});
}

TEST_F(CrashDiagProcess, TheLogGoesToATemporaryFolderNamedOutsideTheAnsiCodePage) {
    const TempFolderOverride other(L"-\u03A9mega \u00FC\u4E2D");
    EXPECT_EQ(RunCrashChild("read").exitCode, EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(ReadCrashLog(other.LogPath()).entries.size(), 2u);
    EXPECT_FALSE(Log().exists);
}

TEST_F(CrashDiagProcess, WithoutAUsableTemporaryFolderNothingIsWritten) {
    const std::wstring missing = temp.Folder() + L"missing\\";
    temp.PointAt(missing);
    // The process still ends as the fault makes it.
    EXPECT_EQ(RunCrashChild("read").exitCode, EXCEPTION_ACCESS_VIOLATION);
    EXPECT_FALSE(PathExists(missing));
    EXPECT_FALSE(Log().exists);
}
