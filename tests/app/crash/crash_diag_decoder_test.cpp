// The crash handler beside the decoder's fault guard, another vectored handler that resumes
// guarded decoding code after a fault. Whichever was added last comes first; neither stops the
// other from working.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "app/crash/CrashDiagInternal.h"
#include "decoder/FaultGuard.h"
#include "support/crash_child.h"
#include "support/crash_entry_check.h"
#include "support/crash_log.h"

using namespace KYV::shell;

using namespace apptest;

namespace {

struct Unreadable {
    Unreadable() {
        page =
            static_cast<unsigned char*>(VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS));
        EXPECT_NE(page, nullptr);
    }
    ~Unreadable() { VirtualFree(page, 0, MEM_RELEASE); }
    unsigned char* page;
};

int64_t ReadAt(KYVDecodingContext*, void* at) { return *static_cast<volatile const unsigned char*>(at); }
int64_t Nothing(KYVDecodingContext*, void*) { return 0; }
int64_t CallCrashHandler(KYVDecodingContext*, void* pointers) {
    return CrashDiagVectoredHandler(static_cast<EXCEPTION_POINTERS*>(pointers));
}

// The crash handler added after the decoder's guard exists, so it comes first.
class CrashHandlerBeforeDecoderGuard : public ::testing::Test {
protected:
    void SetUp() override {
        // The guard installs itself on its first use.
        ASSERT_EQ(KYVRunGuarded(ctx.get(), KYVFAULT_FRACTALS, Nothing, nullptr), 0);
        handler = AddVectoredExceptionHandler(1, CrashDiagVectoredHandler);
        ASSERT_NE(handler, nullptr);
    }
    void TearDown() override { RemoveVectoredExceptionHandler(handler); }

    TempFolderOverride temp;
    std::unique_ptr<KYVDecodingContext> ctx = std::make_unique<KYVDecodingContext>();
    void* handler = nullptr;
};

}  // namespace

TEST(CrashDiagDecoder, InTheProgramsOrderARecoveredDecoderFaultLeavesNoEntry) {
    // The program installs the crash handlers first; the decoder's guard, added on the first
    // guarded pass, then stands before them and resumes the fault before they see it.
    const TempFolderOverride temp;
    EXPECT_EQ(RunCrashChild("decoder").exitCode, 7u);
    EXPECT_FALSE(ReadCrashLog(temp.LogPath()).exists);
}

TEST_F(CrashHandlerBeforeDecoderGuard, TheFaultIsLoggedAndStillRecovered) {
    // Each recovered fault leaves a first-chance entry as a crash would; the guard's result and
    // fault record are as without the crash handler.
    const Unreadable memory;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(KYVRunGuarded(ctx.get(), KYVFAULT_FRACTALS, ReadAt, memory.page + 8), -7);
        EXPECT_EQ(ctx->exceptionCode, static_cast<uint32_t>(EXCEPTION_ACCESS_VIOLATION));
        EXPECT_EQ(ctx->faultSite, KYVFAULT_NONE);
    }
    const CrashLog log = ReadCrashLog(temp.LogPath());
    ASSERT_EQ(log.entries.size(), 2u) << log.bytes;
    for (const CrashLogEntry& entry : log.entries) {
        ExpectedEntry x(kVectored, GetCurrentThreadId(), EXCEPTION_ACCESS_VIOLATION, 0, "reading",
                        reinterpret_cast<uint64_t>(memory.page + 8));
        x.faultingInstruction = true;
        x.inThisProcess = true;
        ExpectEntry(entry, x);
    }
}

TEST_F(CrashHandlerBeforeDecoderGuard, AWriterAbandonedByTheGuardDoesNotSilenceTheThread) {
    // The writer faults on an unreadable context record; the guard resumes the thread at its
    // recovery point, leaving the writer unfinished on this thread.
    const Unreadable memory;
    EXCEPTION_RECORD record{};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    EXCEPTION_POINTERS unreadable{&record, reinterpret_cast<CONTEXT*>(memory.page)};
    EXPECT_EQ(KYVRunGuarded(ctx.get(), KYVFAULT_FRACTALS, CallCrashHandler, &unreadable), -7);
    EXPECT_TRUE(ReadCrashLog(temp.LogPath()).entries.empty());

    // Later faults on this thread are logged again.
    EXPECT_EQ(KYVRunGuarded(ctx.get(), KYVFAULT_FRACTALS, ReadAt, memory.page), -7);
    EXPECT_EQ(ReadCrashLog(temp.LogPath()).entries.size(), 1u);
}
