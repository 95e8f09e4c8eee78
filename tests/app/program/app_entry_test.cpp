// The program itself: a file on the command line that cannot be opened ends the start with one
// ownerless "Error" box and exit code 1.
#include <gtest/gtest.h>

#include <string>

#include "app/prefs/VelomaPlayerPrefs.h"
#include "support/app_window_fixture.h"
#include "support/box_watcher.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV::shell;

namespace {

// The program beside the test program's build folder: <build>/app/VelomaPlayer.exe.
std::wstring ProgramPath() {
    wchar_t self[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    for (int i = 0; i < 3; ++i) path = path.substr(0, path.find_last_of(L'\\'));
    return path + L"\\app\\VelomaPlayer.exe";
}

struct Started {
    PROCESS_INFORMATION process{};
    bool ok = false;
};

Started Start(const std::wstring& file) {
    std::wstring commandLine = L"\"" + ProgramPath() + L"\" \"" + file + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    Started started;
    started.ok = CreateProcessW(ProgramPath().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                nullptr, nullptr, &startup, &started.process) != FALSE;
    return started;
}

struct MainWindowSearch {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindMainWindow(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<MainWindowSearch*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[64] = L"";
    GetClassNameW(window, name, 64);
    if (process == search.process && wcscmp(name, L"ZUNK_Legacy_VELOMA_ZUZIDIV_UDIZEV") == 0)
        search.found = window;
    return TRUE;
}

TEST(ProgramEntry, TheProgramOpensTheSampleAndEndsWithExitCode0WhenClosed) {
    kyvtest::ProductKeyGuard key;
    const std::wstring& sample = apptest::Sample();
    Started started = Start(sample);
    ASSERT_TRUE(started.ok) << GetLastError();
    const std::wstring expected = L"VELOMA WQN 3.1 Video Player - " + sample;
    std::wstring caption;
    HWND main = nullptr;
    const ULONGLONG deadline = GetTickCount64() + 120000;  // guards a failing program only
    while (GetTickCount64() < deadline && caption != expected &&
           WaitForSingleObject(started.process.hProcess, 0) == WAIT_TIMEOUT) {
        MainWindowSearch search{started.process.dwProcessId, nullptr};
        EnumWindows(&FindMainWindow, reinterpret_cast<LPARAM>(&search));
        main = search.found;
        wchar_t text[512] = L"";
        if (main) GetWindowTextW(main, text, 512);
        caption = text;
        if (caption != expected) Sleep(20);  // polling for the window, not timing anything
    }
    EXPECT_EQ(caption, expected);
    if (main) PostMessageW(main, WM_CLOSE, 0, 0);
    const DWORD waited = WaitForSingleObject(started.process.hProcess, 120000);
    if (waited != WAIT_OBJECT_0) TerminateProcess(started.process.hProcess, 99);
    DWORD exitCode = 99;
    GetExitCodeProcess(started.process.hProcess, &exitCode);
    CloseHandle(started.process.hThread);
    CloseHandle(started.process.hProcess);
    EXPECT_EQ(waited, WAIT_OBJECT_0);
    EXPECT_EQ(exitCode, 0u);
}

TEST(ProgramEntry, AStartUpErrorGivesOneOwnerlessErrorBoxAndExitCode1) {
    kyvtest::ProductKeyGuard key;
    kyvtest::TempFolder folder;
    const std::wstring missing = folder.path(L"not here.kyv");
    std::wstring commandLine = L"\"" + ProgramPath() + L"\" \"" + missing + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(ProgramPath().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process))
        << GetLastError();
    DWORD exitCode = 0;
    std::vector<apptest::BoxWatcher::Box> boxes;
    {
        apptest::BoxWatcher watcher(process.dwProcessId, 0);
        // The limit only guards a failing program; the box is answered as soon as it shows.
        const DWORD waited = WaitForSingleObject(process.hProcess, 120000);
        if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 99);
        ASSERT_EQ(waited, WAIT_OBJECT_0);
        boxes = watcher.Boxes();
    }
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(exitCode, 1u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"Error");
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_FALSE(boxes[0].text.empty());
}

}  // namespace
