// The program itself: a file on the command line that cannot be opened ends the start with one
// ownerless "Error" box and exit code 1.
#include <gtest/gtest.h>

#include <string>

#include "app/VelomaPlayerPrefs.h"
#include "support/app_window_fixture.h"
#include "support/box_watcher.h"
#include "tests/common/support/kyv_io_test_support.h"

namespace {

// The program beside the test program's build folder: <build>/app/VelomaPlayer.exe.
std::wstring ProgramPath() {
    wchar_t self[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    for (int i = 0; i < 3; ++i) path = path.substr(0, path.find_last_of(L'\\'));
    return path + L"\\app\\VelomaPlayer.exe";
}

TEST(ProgramEntry, AStartUpErrorGivesOneOwnerlessErrorBoxAndExitCode1) {
    apptest::ProductKeyLock key;
    ASSERT_TRUE(key.held());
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
