/*
 * Drives real console windows through Win32 messages and checks what they show, report and list.
 * Each test builds its own console; where notifications matter, a recorder is subscribed before
 * Create. SendMessageW returns only after the window has handled the message, so the recorder and
 * the window styles can be read on the next line. The console reports a keep-on-top command, and
 * the subscribed listener changes the window.
 */
#include "ui/kyv_console_window.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "kyv_message_pump.h"
#include "kyv_notification_recorder.h"
#include "kyv_window_capture.h"

namespace {

using kyvtest::NotificationRecorder;

constexpr unsigned int kKeepOnTopCommand = 32961;

KYV::string menu_text(HMENU menu, unsigned int id) {
    wchar_t text[64] = {};
    if (GetMenuStringW(menu, id, text, 64, MF_BYCOMMAND) <= 0) return L"<none>";
    return text;
}

bool topmost(HWND window) { return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

TEST(ConsoleWindow, CreatesAHiddenToolWindowWithTheKeepOnTopItem) {
    KYV::ConsoleWindow console;
    console.Create(nullptr, L"Veloma Player Console", kKeepOnTopCommand);
    EXPECT_FALSE(IsWindowVisible(console));
    EXPECT_EQ(console.decorated_width(), 800);
    EXPECT_EQ(console.decorated_height(), 200);
    EXPECT_EQ(menu_text(GetSystemMenu(console, FALSE), kKeepOnTopCommand), L"Keep on Top");
    wchar_t title[64] = {};
    GetWindowTextW(console, title, 64);
    EXPECT_STREQ(title, L"Veloma Player Console");
    EXPECT_EQ(console.List().GetFont().faceName, L"Consolas");
    EXPECT_EQ(console.List().GetFont().leading, 15);
    // IsWindowVisible is false for a child whose parent is hidden, so the list's own WS_VISIBLE
    // style bit is tested as well.
    EXPECT_TRUE(IsWindowVisible(console.List()) || GetWindowLongW(console.List(), GWL_STYLE) & WS_VISIBLE);
    RECT list{};
    GetWindowRect(console.List(), &list);
    EXPECT_EQ(list.right - list.left, console.width());  // the list fills the client area
    EXPECT_EQ(list.bottom - list.top, console.height());

    // With command id 0 no item is added to this window's system menu.
    KYV::ConsoleWindow plain;
    plain.Create(nullptr, L"plain", 0);
    EXPECT_EQ(menu_text(GetSystemMenu(plain, FALSE), kKeepOnTopCommand), L"<none>");
}

TEST(ConsoleWindow, ClosingHidesAndReports1005) {
    KYV::ConsoleWindow console;
    NotificationRecorder recorder;
    console.Subscribe(&recorder);
    console.Create(nullptr, L"closing", kKeepOnTopCommand);
    console.show(true);
    // WM_CLOSE is answered with 0 and only hides the window, so its handle still exists
    // afterwards.
    EXPECT_EQ(SendMessageW(console, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindowVisible(console));
    EXPECT_TRUE(console.exists());
    EXPECT_EQ(recorder.codes, std::vector<int>{1005});
    EXPECT_EQ(recorder.data_pointers[0], nullptr);
}

TEST(ConsoleWindow, KeepOnTopReports1006AndTheListenerTogglesTopmost) {
    KYV::ConsoleWindow console;
    NotificationRecorder shell;  // answers 1006 as the application does: toggles keep-on-top
    // Runs inside SendMessageW and flips the present state, so the first command sets topmost and
    // the second clears it.
    shell.reaction = [&console](KYV::Broadcaster&, int code) {
        if (code == 1006)
            SetWindowPos(console, topmost(console) ? HWND_NOTOPMOST : HWND_TOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE);
    };
    console.Subscribe(&shell);
    console.Create(nullptr, L"on top", kKeepOnTopCommand);
    console.show(true);
    ASSERT_FALSE(topmost(console));
    SendMessageW(console, WM_SYSCOMMAND, kKeepOnTopCommand, 0);
    EXPECT_TRUE(topmost(console));
    SendMessageW(console, WM_SYSCOMMAND, kKeepOnTopCommand, 0);
    EXPECT_FALSE(topmost(console));
    SendMessageW(console, WM_SYSCOMMAND, SC_RESTORE, 0);  // other commands: the default processing
    // Two keep-on-top commands gave two codes, so SC_RESTORE added none.
    EXPECT_EQ(shell.codes, (std::vector<int>{1006, 1006}));
}

TEST(ConsoleWindow, LinesCarryTheTimeSinceTheFirstLine) {
    KYV::ConsoleWindow console;
    console.Create(nullptr, L"Veloma Player Console", kKeepOnTopCommand);
    console.Add(L"hidden line");  // not visible: added without scrolling
    console.show(true);
    console.resize(600, 150);
    for (int i = 1; i <= 12; ++i) console.Add(KYV::string(L"decoder thread ") + i + L" started");
    const KYV::TextListWindow& list = console.List();
    // The hidden line plus the twelve of the loop make 13 rows, so the newest row has index 12.
    ASSERT_EQ(list.NumberOfDataRows(), 13);
    const std::wregex stamped(LR"(^\d\d:\d\d:\d\d\.\d\d\d: decoder thread 12 started$)");
    EXPECT_TRUE(std::regex_match(list.Lines().back(), stamped)) << KYV::string(list.Lines().back()).c_str();
    EXPECT_TRUE(
        std::regex_match(list.Lines().front(), std::wregex(LR"(^\d\d:\d\d:\d\d\.\d\d\d: hidden line$)")));
    EXPECT_EQ(list.LastVisibleRow(), 12);  // the visible console scrolled to the newest line
    kyvtest::CapturedImage image;
    kyvtest::CaptureClientArea(console, image);
    EXPECT_GT(image.count_not(image.whole(), RGB(255, 255, 255)), 100);
    kyvtest::SaveScreenshot(console, L"console_window");
}

}  // namespace
