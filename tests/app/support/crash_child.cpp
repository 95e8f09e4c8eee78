/*
 * Starts the test program a second time to let it crash, and brings back how that copy ended. The
 * two halves meet in the command line: RunCrashChild appends the option with the scenario's name,
 * and the static initialiser g_childHook finds it in the new process and hands the name to
 * RunScenario. Results return through the exit code and a text file that serves as the child's
 * standard output and error. The parent reads both only after the child has ended.
 */
#include "support/crash_child.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/crash/CrashDiag.h"
#include "decoder/FaultGuard.h"
#include "support/crash_log.h"
#include "support/guarded_thread.h"

using namespace KYV::shell;

namespace apptest {

namespace {

constexpr wchar_t kChildOption[] = L"--kyv-crash-child=";

LPTOP_LEVEL_EXCEPTION_FILTER g_installedFilter = nullptr;

// The installed filter runs first, so its own work is done before the process ends. Only when it
// passes the exception on does the process end here; the read scenario then gives 0xC0000005 as
// exit code.
LONG WINAPI EndAsTheSystemWould(EXCEPTION_POINTERS* info) {
    const LONG answer = g_installedFilter(info);
    if (answer == EXCEPTION_CONTINUE_SEARCH)
        TerminateProcess(GetCurrentProcess(), info->ExceptionRecord->ExceptionCode);
    return answer;
}

DWORD WINAPI ThrowOnThread(void*) { throw 42; }

int64_t ReadNull(KYVDecodingContext*, void*) { return *reinterpret_cast<volatile const int*>(0x1234); }

DWORD DecoderScenario() {
    auto ctx = std::make_unique<KYVDecodingContext>();
    const int64_t result = KYVRunGuarded(ctx.get(), KYVFAULT_FRACTALS, ReadNull, nullptr);
    return result == -7 && ctx->exceptionCode == EXCEPTION_ACCESS_VIOLATION ? 7 : 1;
}

// Returns only when the scenario does not crash.
DWORD RunScenario(const char* name) {
    InstallCrashDiagnostics();
    // SetUnhandledExceptionFilter returns the filter it replaces, so this call must follow
    // InstallCrashDiagnostics: that is how g_installedFilter gets the filter to pass exceptions
    // to.
    g_installedFilter = SetUnhandledExceptionFilter(EndAsTheSystemWould);
    const auto invalid = reinterpret_cast<LPTHREAD_START_ROUTINE>(uintptr_t{0x9ABC});
    if (strcmp(name, "read") == 0) return *reinterpret_cast<volatile const int*>(0x1234);
    if (strcmp(name, "write") == 0) *reinterpret_cast<volatile int*>(0x5678) = 1;
    if (strcmp(name, "execute") == 0) return reinterpret_cast<DWORD (*)()>(uintptr_t{0x9ABC})();
    if (strcmp(name, "thread") == 0 || strcmp(name, "throw") == 0) {
        const HANDLE thread = CreateThread(nullptr, 0, strcmp(name, "thread") == 0 ? invalid : ThrowOnThread,
                                           nullptr, 0, nullptr);
        // The fault on the other thread is meant to end the process during this wait. If it does
        // not, the wait gives up after 60 seconds and the child ends with 100, inside the parent's
        // limit of 120.
        WaitForSingleObject(thread, 60000);
    }
    if (strcmp(name, "overflow") == 0) OverflowStack();
    if (strcmp(name, "raise") == 0) RaiseException(0xE0000042, 0, 0, nullptr);
    if (strcmp(name, "decoder") == 0) return DecoderScenario();
    return 100;
}

// Runs before main in every start of the test program; only a child goes on.
[[maybe_unused]] const bool g_childHook = [] {
    const wchar_t* option = wcsstr(GetCommandLineW(), kChildOption);
    if (option == nullptr) return false;
    char name[32] = {};
    option += wcslen(kChildOption);
    // Stops at the first space or at the terminating zero, and copies at most 31 characters, so
    // the zeroed array stays terminated.
    for (size_t i = 0; i + 1 < sizeof name && option[i] > L' '; ++i) name[i] = static_cast<char>(option[i]);
    ExitProcess(RunScenario(name));
}();

}  // namespace

ChildRun RunCrashChild(const char* scenario) {
    ChildRun run;
    wchar_t exe[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    EXPECT_TRUE(n > 0 && n < MAX_PATH);
    std::wstring commandLine = L"\"" + std::wstring(exe, n) + L"\" " + kChildOption;
    for (const char* c = scenario; *c != '\0'; ++c) commandLine += static_cast<wchar_t>(*c);

    // The child's output goes to a file of this run in the working folder.
    static int runs = 0;
    wchar_t name[64];
    swprintf(name, 64, L"crash-child-%lu-%d.txt", GetCurrentProcessId(), runs++);
    wchar_t outputPath[MAX_PATH];
    const DWORD m = GetFullPathNameW(name, MAX_PATH, outputPath, nullptr);
    EXPECT_TRUE(m > 0 && m < MAX_PATH);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE output = CreateFileW(outputPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                      CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(output, INVALID_HANDLE_VALUE);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    CloseHandle(output);
    EXPECT_TRUE(started) << GetLastError();
    if (!started) return run;
    CloseHandle(process.hThread);
    if (WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the child \"" << scenario << "\" did not end";
        TerminateProcess(process.hProcess, 0xDEAD);
        // TerminateProcess only starts the ending; without this wait the exit code could still
        // read STILL_ACTIVE instead of 0xDEAD.
        WaitForSingleObject(process.hProcess, 10000);
    }
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hProcess);

    const CrashLog text = ReadCrashLog(outputPath);
    run.output = text.bytes;
    DeleteFileW(outputPath);
    return run;
}

}  // namespace apptest
