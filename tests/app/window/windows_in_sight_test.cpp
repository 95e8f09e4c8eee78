// Where the tool windows and dialogs open: a tool window beside the main window inside its
// monitor's work area and above it, where it was remembered when that is on a monitor; a dialog
// centred over the main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/magnifier/MagnifierWindow.h"
#include "app/playlist/PlaylistWindow.h"
#include "app/prefs/VelomaPlayerOptionsWindow.h"
#include "app/resources/resource.h"
#include "statistics/StatisticsConfigWindow.h"
#include "support/command_fixture.h"
#include "support/playlist_fixtures.h"
#include "support/window_search.h"
#include "ui/kyv_window_beside.h"

namespace apptest {
namespace {

RECT WindowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

bool Inside(const RECT& r, const RECT& area) {
    return r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom;
}

// True when upper lies above lower in the z-order of the desktop's windows.
bool Above(HWND upper, HWND lower) {
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w == upper) return true;
        if (w == lower) return false;
    }
    return false;
}

// Every tool window of the table, with its preferences as its row gives them.
struct Tool {
    std::string name;
    unsigned int command;
    RECT PlayerWindowOptions::*remembered;
    bool& (*keepOnTop)(VelomaPlayerPrefs&);
    bool takesFocus;
    HWND hwnd(AppWindow& w) const { return ToolHwnd(w, command); }
};

std::vector<Tool> Tools() {
    std::vector<Tool> tools;
    for (const ToolWindowRow& row : ToolWindowRows())
        tools.push_back({RowName(row.command), row.command, row.place, row.keepOnTop, row.takesFocus});
    return tools;
}

class WindowsInSightTest : public CommandTest {
protected:
    void Forget() {
        for (const Tool& tool : Tools()) Prefs().windows.*tool.remembered = RECT{0, 0, 0, 0};
    }
    void MoveMain(int left, int top) { SetWindowPos(*window, nullptr, left, top, 640, 480, SWP_NOZORDER); }
};

// Kept on top of the main window or not, each tool window opens beside the main window where there
// is room (right, else left), top edges level, inside the work area, and above the main window;
// it stays above when the main window comes to the top again.
TEST_F(WindowsInSightTest, AToolWindowOpensBesideTheMainWindowAndAboveIt) {
    Forget();
    Create();
    const RECT work = KYV::WorkAreaOf(*window);
    struct Place {
        const char* name;
        int mainLeft;
        bool onTheRight;
    };
    const Place places[] = {{"room on the right", work.left + 40, true},
                            {"room only on the left", work.right - 660, false}};
    for (bool keepOnTop : {true, false}) {
        for (const Place& place : places) {
            for (const Tool& tool : Tools()) {
                SCOPED_TRACE(tool.name + ", " + place.name + (keepOnTop ? ", kept on top" : ""));
                tool.keepOnTop(Prefs()) = keepOnTop;
                // A new, unplaced window with the owner that the preference gives.
                window->tools().create(tool.command, false);
                MoveMain(place.mainLeft, work.top + 60);
                Command(tool.command);
                HWND hwnd = tool.hwnd(*window);
                ASSERT_TRUE(IsWindowVisible(hwnd));
                EXPECT_EQ(GetWindow(hwnd, GW_OWNER) == window->GetHwnd(), keepOnTop);
                const RECT r = WindowRect(hwnd), main = WindowRect(*window);
                if (place.onTheRight) {
                    EXPECT_EQ(r.left, main.right);
                } else {
                    EXPECT_EQ(r.right, main.left);
                }
                EXPECT_EQ(r.top, main.top);
                EXPECT_TRUE(Inside(r, work));
                EXPECT_TRUE(Above(hwnd, *window));
                if (keepOnTop) {
                    SetWindowPos(*window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                    kyvtest::PumpMessages();
                    EXPECT_TRUE(Above(hwnd, *window));
                }
                Command(tool.command);  // hidden again
                EXPECT_FALSE(IsWindowVisible(hwnd));
            }
        }
    }
}

// A rectangle remembered on the monitor still wins over the place beside the main window; one
// reaching past the monitor's edge is moved inside it whole; one off every monitor is dropped.
TEST_F(WindowsInSightTest, ARememberedRectangleWinsWhenItIsOnAMonitor) {
    Forget();
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT work = monitor.rcWork;
    const RECT remembered{30, 40, 530, 440};
    for (const Tool& tool : Tools()) Prefs().windows.*tool.remembered = remembered;
    Prefs().windows.playlistWindowRect = RECT{-5000, 40, -4500, 440};  // on no monitor
    Prefs().windows.magnifierWindowRect = RECT{work.right - 200, 40, work.right + 300, 440};
    Create();
    MoveMain(300, 100);
    for (const Tool& tool : Tools()) {
        SCOPED_TRACE(tool.name);
        Command(tool.command);
        const RECT r = WindowRect(tool.hwnd(*window)), main = WindowRect(*window);
        if (tool.command == ID_WINDOW_PLAYLISTS) {
            EXPECT_EQ(r.left, main.right);
        } else if (tool.command == ID_TOGGLE_MAGNIFIER) {
            const RECT inside{work.right - 500, 40, work.right, 440};
            EXPECT_TRUE(EqualRect(&r, &inside)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        } else {
            EXPECT_TRUE(EqualRect(&r, &remembered));
        }
        Command(tool.command);
    }
}

bool Overlap(const RECT& a, const RECT& b) {
    RECT common{};
    return IntersectRect(&common, &a, &b) != FALSE;
}

// Opened for the first time one after another and left open, the tool windows stand beside the
// main window, inside the work area, none covering the main window or another.
TEST_F(WindowsInSightTest, FirstTimeToolWindowsCoverNeitherTheMainWindowNorEachOther) {
    Forget();
    Create();
    const RECT work = KYV::WorkAreaOf(*window);
    MoveMain(work.left + 400, work.top + 300);
    const RECT main = WindowRect(*window);
    std::vector<RECT> shown;
    for (const Tool& tool : Tools()) {
        SCOPED_TRACE(tool.name);
        Command(tool.command);
        const RECT r = WindowRect(tool.hwnd(*window));
        EXPECT_TRUE(Inside(r, work));
        EXPECT_FALSE(Overlap(r, main));
        for (const RECT& other : shown) EXPECT_FALSE(Overlap(r, other));
        shown.push_back(r);
    }
}

// A playlist opened shows its window beside the main window; when its first entry then grows the
// main window over it, the playlist window moves on beside the main window instead of covering
// its menu bar. One the person moved stays where they put it.
TEST_F(WindowsInSightTest, APlaylistWindowPlacedBesideMovesOnWhenTheMainWindowGrowsOverIt) {
    Forget();
    const std::wstring list = Folder().path(L"grows.playlist");
    write_playlist(list, {{SampleOfSize(960, 544, 2), true, L"large"}}, list);
    for (bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved by the person" : "where it was placed");
        window = std::make_unique<TestAppWindow>();
        Forget();
        Create();
        const RECT work = KYV::WorkAreaOf(*window);
        MoveMain(work.left + 40, work.top + 60);
        window->open_file(list, true, true, true);
        HWND playlist = PlaylistWindowOf(*window)->GetHwnd();
        ASSERT_TRUE(Overlap(WindowRect(playlist), work));
        if (moved) SetWindowPos(playlist, nullptr, work.left + 500, work.top + 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        const RECT before = WindowRect(playlist);
        window->open_pending_item();
        kyvtest::PumpMessages();
        const RECT main = WindowRect(*window), after = WindowRect(playlist);
        ASSERT_GT(main.right - main.left, 960);
        if (moved) {
            EXPECT_TRUE(EqualRect(&after, &before));
        } else {
            EXPECT_FALSE(Overlap(after, main)) << after.left << "," << after.top;
            EXPECT_TRUE(Inside(after, work));
        }
    }
}

// A 1920 x 1088 clip opened into a main window that the person had moved toward the screen's
// bottom right: the grown window stays inside the work area, its caption and close button in reach.
TEST_F(WindowsInSightTest, ALargeClipKeepsTheGrownWindowInsideTheWorkArea) {
    static const std::wstring large = SampleOfSize(1920, 1088, 2);
    Create();
    const RECT work = KYV::WorkAreaOf(*window);
    MoveMain(work.left + 700, work.top + 400);
    window->open_file(large, true, true, true);
    kyvtest::PumpMessages();
    ASSERT_TRUE(window->file_is_open());
    const RECT r = WindowRect(*window);
    EXPECT_TRUE(Inside(r, work)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    TITLEBARINFO title{};
    title.cbSize = sizeof title;
    ASSERT_TRUE(GetTitleBarInfo(*window, &title));
    EXPECT_TRUE(Inside(title.rcTitleBar, work));
}

// The open windows owned by the main window that are dialogs.
std::vector<HWND> OwnedDialogs(HWND main) {
    return ThreadWindows(GetCurrentThreadId(), [main](HWND w) {
        return GetWindow(w, GW_OWNER) == main && IsShownOfClass(w, kDialogClass);
    });
}

// Each dialog that a menu command opens stands centred over the main window, wherever the main
// window is; near the work area's edge it is moved inside, still over the main window.
TEST_F(WindowsInSightTest, ADialogOpensOverTheMainWindow) {
    Create(L"\"" + Sample() + L"\"");
    ASSERT_TRUE(window->file_is_open());
    Player().Pause();
    const RECT work = KYV::WorkAreaOf(*window);
    const unsigned int commands[] = {ID_VIEW_GO_TO_FRAME, ID_VIEW_CROP_BOTTOM, ID_FULLSCREEN_MANUAL,
                                     ID_FILE_PROPERTIES, IDM_ABOUT};
    for (const POINT mainAt :
         {POINT{work.left + 300, work.top + 200}, POINT{work.right - 200, work.top + 10}}) {
        MoveMain(mainAt.x, mainAt.y);
        for (unsigned int command : commands) {
            SCOPED_TRACE(testing::Message()
                         << "command " << command << " with the main window at " << mainAt.x);
            Command(command);
            const std::vector<HWND> dialogs = OwnedDialogs(*window);
            ASSERT_EQ(dialogs.size(), 1u);
            const RECT d = WindowRect(dialogs[0]), main = WindowRect(*window);
            EXPECT_TRUE(Inside(d, work));
            // Centred over the main window, or as near as the work area lets it be.
            const RECT expected = KYV::RectOver(main, d.right - d.left, d.bottom - d.top, work);
            EXPECT_TRUE(EqualRect(&d, &expected))
                << d.left << "," << d.top << " instead of " << expected.left << "," << expected.top;
            RECT over{};
            EXPECT_TRUE(IntersectRect(&over, &d, &main));
            DestroyWindow(dialogs[0]);
            kyvtest::PumpMessages();
        }
    }
}

// Opening a playlist file shows the playlist window: the first time, beside the main window like
// any first show, not at the corner it was made at.
TEST_F(WindowsInSightTest, APlaylistFileShowsThePlaylistWindowBesideTheMainWindow) {
    Forget();
    const std::wstring list = Folder().path(L"beside.playlist");
    write_playlist(list, {{Sample(), true, L"first"}}, list);
    Create();
    const RECT work = KYV::WorkAreaOf(*window);
    MoveMain(work.left + 40, work.top + 60);
    window->open_file(list, true, true, true);
    kyvtest::PumpMessages();
    HWND playlist = PlaylistWindowOf(*window)->GetHwnd();
    ASSERT_TRUE(IsWindowVisible(playlist));
    const RECT r = WindowRect(playlist), main = WindowRect(*window);
    EXPECT_EQ(r.left, main.right);
    EXPECT_EQ(r.top, main.top);
}

// What the display shows at a point of the screen.
COLORREF ScreenPixel(POINT at) {
    HDC screen = GetDC(nullptr);
    const COLORREF pixel = GetPixel(screen, at.x, at.y);
    ReleaseDC(nullptr, screen);
    return pixel;
}

// The display's answers to what the windows did (exposed areas, which move a window up in the
// system's order) are read back and dispatched: a read of the screen waits for the display.
void Settle() {
    for (int i = 0; i < 2; ++i) {
        ScreenPixel(POINT{0, 0});
        kyvtest::PumpMessages();
    }
}

// A main window whose background shows red wherever it covers a tool window on the screen, and
// whose full-screen rectangle each case sets.
struct RedBackground {
    explicit RedBackground(VelomaPlayerPrefs& prefs) {
        prefs.backgroundColor = kRed;
        prefs.fullScreenRect = RECT{0, 0, 0, 0};
    }
    static constexpr COLORREF kRed = RGB(200, 40, 40);
};

RECT PrimaryWorkArea() {
    RECT r{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}

// The tool windows kept on top and remembered over the main window, as on a second start: each
// shows above the main window, on the screen as in the system's order, and stays above when the
// person comes back to the main window, by a click on it or on the picture; windowed and in full
// screen.
TEST_F(WindowsInSightTest, ToolWindowsRememberedOverTheMainWindowShowAboveItAndStayThere) {
    const RedBackground red(Prefs());
    const RECT work = PrimaryWorkArea();
    for (const Tool& tool : Tools()) {
        tool.keepOnTop(Prefs()) = true;
        Prefs().windows.*tool.remembered =
            RECT{work.left + 60, work.top + 60, work.left + 560, work.top + 260};
    }
    Create();
    Prefs().fullScreenRect = work;
    SetWindowPos(*window, nullptr, work.left + 20, work.top + 20, 900, 700, SWP_NOZORDER);
    for (bool full : {false, true}) {
        if (full) {
            window->open_file(Sample(), true, true, true);
            kyvtest::PumpMessages();
            Command(ID_VIEW_FULLSCREEN);
            ASSERT_TRUE(window->is_full_screen());
        }
        for (const Tool& tool : Tools()) {
            SCOPED_TRACE(tool.name + (full ? ", full screen" : ", windowed"));
            Command(tool.command);
            HWND hwnd = tool.hwnd(*window);
            ASSERT_EQ(GetWindow(hwnd, GW_OWNER), window->GetHwnd());
            ASSERT_TRUE(IsWindowVisible(hwnd));
            const RECT r = WindowRect(hwnd);
            // Inside its frame, over the main window's background, away from the picture.
            const POINT inside{r.left + 10, r.bottom - 10};
            struct Return {
                const char* name;
                std::function<void()> act;
            };
            const Return returns[] = {
                {"shown", [] {}},
                {"main window activated", [&] { SetActiveWindow(*window); }},
                {"picture focused",
                 [&] {
                     SetActiveWindow(hwnd);
                     SetFocus(window->player() ? window->player()->GetHwnd() : window->GetHwnd());
                 }},
            };
            for (const Return& back : returns) {
                SCOPED_TRACE(back.name);
                back.act();
                Settle();
                EXPECT_TRUE(Above(hwnd, *window));
                EXPECT_NE(ScreenPixel(inside), RedBackground::kRed)
                    << "the main window covers it on the screen";
            }
            Command(tool.command);  // hidden again
            EXPECT_FALSE(IsWindowVisible(hwnd));
        }
    }
    Command(ID_VIEW_FULLSCREEN);
}

// A person's pointer moved to a point of the screen, through the system's input as a mouse would.
void PointerTo(POINT at, DWORD buttons = 0) {
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input[3]{};
    input[0].type = INPUT_MOUSE;
    input[0].mi.dx = LONG((at.x * 65535LL + width / 2) / (width - 1));
    input[0].mi.dy = LONG((at.y * 65535LL + height / 2) / (height - 1));
    input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    UINT count = 1;
    if (buttons) {
        input[1].type = input[2].type = INPUT_MOUSE;
        input[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        count = 3;
    }
    ASSERT_EQ(SendInput(count, input, sizeof(INPUT)), count);
    Settle();
}

// Every tool window open at once over the full-screen main window, as a person opens them one
// after another: each lies above the main window in the system's order and on the screen, also
// once they were hidden and shown again there, and after the pointer crossed them to click the
// main window where none covers it (the display tells the system which window is under the
// pointer, so a screen that disagrees with the system's order would lift the main window).
TEST_F(WindowsInSightTest, EveryToolWindowOpenAtOnceStaysAboveTheFullScreenWindow) {
    const RedBackground red(Prefs());
    const RECT work = PrimaryWorkArea();
    // Side by side, two rows, none covering another.
    const std::vector<Tool> tools = Tools();
    for (size_t i = 0; i < tools.size(); ++i) {
        tools[i].keepOnTop(Prefs()) = true;
        const int left = work.left + 40 + int(i % 2) * 480, top = work.top + 40 + int(i / 2) * 320;
        Prefs().windows.*tools[i].remembered = RECT{left, top, left + 440, top + 280};
    }
    Create();
    Prefs().fullScreenRect = work;
    window->open_file(Sample(), true, true, true);
    kyvtest::PumpMessages();
    const auto inside = [&](const Tool& tool) {
        const RECT r = WindowRect(tool.hwnd(*window));
        return POINT{r.left + 10, r.bottom - 10};
    };
    const auto expectAllAbove = [&](const char* when) {
        Settle();
        for (const Tool& tool : tools) {
            SCOPED_TRACE(tool.name + ", " + when);
            HWND hwnd = tool.hwnd(*window);
            ASSERT_TRUE(IsWindowVisible(hwnd));
            EXPECT_TRUE(Above(hwnd, *window));
            EXPECT_NE(ScreenPixel(inside(tool)), RedBackground::kRed)
                << "the main window covers it on the screen";
        }
    };
    // All four commands at once, then handled together, as a person's quick keys arrive, while
    // the picture holds the focus, as in the program after a file opened: showing a tool window
    // hands the focus back to the picture, which then sees no change of focus.
    const auto toggleAll = [&] {
        SetFocus(window->player()->GetHwnd());
        for (const Tool& tool : tools) PostMessageW(*window, WM_COMMAND, tool.command, 0);
        kyvtest::PumpMessages();
    };
    // Open already when the main window goes full screen, as on a second start.
    toggleAll();
    Command(ID_VIEW_FULLSCREEN);
    ASSERT_TRUE(window->is_full_screen());
    expectAllAbove("shown");
    // A busy program: hidden and shown again, each command handled at once, and what the display
    // said of each step read only after the last.
    const auto sendAll = [&] {
        for (const Tool& tool : tools) SendMessageW(*window, WM_COMMAND, tool.command, 0);
    };
    sendAll();
    ScreenPixel(POINT{0, 0});
    sendAll();
    expectAllAbove("hidden and shown again at once");
    // The main window brought to the top while they are hidden, as a click on it does.
    sendAll();
    SetForegroundWindow(*window);
    SetWindowPos(*window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ScreenPixel(POINT{0, 0});
    sendAll();
    expectAllAbove("hidden and shown again");
    for (const Tool& tool : tools) PointerTo(inside(tool));
    PointerTo(POINT{work.right - 12, work.bottom - 12}, MOUSEEVENTF_LEFTDOWN);
    expectAllAbove("after a click on the main window");
    for (const Tool& tool : tools) Command(tool.command);
    Command(ID_VIEW_FULLSCREEN);
}

// The playlist, the statistics manager and the magnifier, shown by their commands, leave the
// activation with the main window, whose picture keeps the keys: under Wine an activation taken
// and given back at once comes back from the display late and closes a menu opened meanwhile.
// (The options window takes the focus when it shows.)
std::vector<HWND> g_activated;

TEST_F(WindowsInSightTest, AToolWindowShownByItsCommandLeavesTheMainWindowActive) {
    Create(L"\"" + Sample() + L"\"");
    ASSERT_TRUE(window->file_is_open());
    HHOOK hook = SetWindowsHookExW(
        WH_CBT,
        [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (code == HCBT_ACTIVATE) g_activated.push_back(reinterpret_cast<HWND>(wParam));
            return CallNextHookEx(nullptr, code, wParam, lParam);
        },
        nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    for (const Tool& tool : Tools()) {
        if (tool.takesFocus) continue;
        SCOPED_TRACE(tool.name);
        SetActiveWindow(*window);
        SetFocus(window->player()->GetHwnd());
        kyvtest::PumpMessages();
        g_activated.clear();
        Command(tool.command);
        HWND hwnd = tool.hwnd(*window);
        EXPECT_TRUE(IsWindowVisible(hwnd));
        EXPECT_EQ(std::count(g_activated.begin(), g_activated.end(), hwnd), 0)
            << "the tool window took the activation";
        EXPECT_EQ(GetActiveWindow(), window->GetHwnd());
        EXPECT_EQ(GetFocus(), window->player()->GetHwnd());
        Command(tool.command);  // hidden again
    }
    UnhookWindowsHookEx(hook);
}

}  // namespace
}  // namespace apptest
