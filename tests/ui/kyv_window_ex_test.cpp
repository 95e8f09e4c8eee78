#include "ui/kyv_window_ex.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>
#include <vector>

#include "kyv_message_pump.h"
#include "kyv_test_host.h"
#include "kyv_window_capture.h"
#include "ui/kyv_win32_convert.h"
#include "ui/kyv_window_error.h"

namespace {

// Records every hook call; OnClose and OnKeyPress answer as told.
class HookWindow : public KYV::WindowEx {
public:
    void OnPaint() override {
        ++paints;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hWnd, &ps);
        RECT client{};
        GetClientRect(m_hWnd, &client);
        HBRUSH brush = CreateSolidBrush(RGB(0, 83, 186));
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        TextOutW(dc, 10, 10, L"KYV::WindowEx", 13);
        EndPaint(m_hWnd, &ps);
    }
    void OnResize() override { ++resizes; }
    bool OnKeyPress(unsigned int key) override {
        calls.push_back(L"key " + std::to_wstring(key));
        return handleKeys;
    }
    bool OnMouseMove(KYV::Point& p) override { return note(L"move", p); }
    bool OnMouseWheel(KYV::Point& p) override { return note(L"wheel", p); }
    bool OnMouseLeftButtonDown(KYV::Point& p) override {
        captureAtDown = GetCapture() == m_hWnd;
        return note(L"down", p);
    }
    bool OnMouseLeftButtonUp(KYV::Point& p) override { return note(L"up", p); }
    bool OnMouseLeftButtonDoubleClick(KYV::Point& p) override { return note(L"double", p); }
    bool OnMenuClick(int command) override {
        calls.push_back(L"menu " + std::to_wstring(command));
        return false;
    }
    bool OnClose() override {
        calls.push_back(L"close");
        return keepOpen;
    }
    bool OnDropFile(KYV::string path) override {
        if (throwOnDrop) throw L"drop refused";
        calls.push_back(L"drop " + path);
        return true;
    }

    bool note(const wchar_t* what, const KYV::Point& p) {
        calls.push_back(std::wstring(what) + L" " + std::to_wstring(p.x) + L"," + std::to_wstring(p.y));
        return true;
    }
    std::vector<std::wstring> calls;
    int paints = 0;
    int resizes = 0;
    bool handleKeys = false;
    bool keepOpen = true;
    bool captureAtDown = false;
    bool throwOnDrop = false;
};

// A drop of files as the shell hands it over: a DROPFILES block in global memory.
HGLOBAL make_drop(const std::vector<std::wstring>& paths) {
    std::wstring list;
    for (const std::wstring& p : paths) list += p + L'\0';
    list += L'\0';
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.c_str(), list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return memory;
}

TEST(WindowEx, CreatesAShownWindowOfItsOwnClass) {
    HookWindow window;
    window.create(L"extended", 400, 300);
    EXPECT_TRUE(IsWindowVisible(window));
    wchar_t name[32] = {};
    GetClassNameW(window, name, 32);
    EXPECT_STREQ(name, L"kyvwindowex");
    EXPECT_EQ(GetClassLongPtrW(window, GCLP_HBRBACKGROUND), 0u);
    EXPECT_EQ(GetClassLongPtrW(window, GCL_STYLE) & (CS_OWNDC | CS_DBLCLKS),
              ULONG_PTR(CS_OWNDC | CS_DBLCLKS));
    EXPECT_EQ(window.decorated_width(), 400);
    EXPECT_EQ(window.GetScreenMode(), KYV::ScreenModeWindowed);
    kyvtest::PumpMessages();
    EXPECT_GT(window.paints, 0);
    kyvtest::CapturedImage image;
    kyvtest::CaptureClientArea(window, image);
    EXPECT_EQ(image.at(window.width() - 5, window.height() - 5), RGB(0, 83, 186));
    kyvtest::SaveScreenshot(window, L"window_ex");
}

TEST(WindowEx, MessagesReachTheHooks) {
    HookWindow window;
    window.create(L"hooks", 400, 300);
    kyvtest::PumpMessages();
    window.calls.clear();
    const int resizes = window.resizes;
    EXPECT_EQ(SendMessageW(window, WM_COMMAND, MAKEWPARAM(32771, 0), 0), 0);
    SendMessageW(window, WM_KEYDOWN, VK_F3, 0);
    SendMessageW(window, WM_SYSKEYDOWN, VK_RETURN, 0);
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(-3, 40));
    SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, WORD(-120)), MAKELPARAM(50, 60));
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 8));
    EXPECT_TRUE(window.captureAtDown);
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(9, 10));
    EXPECT_EQ(GetCapture(), nullptr);
    SendMessageW(window, WM_LBUTTONDBLCLK, 0, MAKELPARAM(9, 10));
    window.resize(300, 200);
    EXPECT_GT(window.resizes, resizes);
    EXPECT_EQ(window.calls,
              (std::vector<std::wstring>{L"menu 32771", L"key 114", L"key 13", L"move -3,40", L"wheel 4,-120",
                                         L"down 7,8", L"up 9,10", L"double 9,10"}));
    // A key the hook takes is not passed on; closing follows OnClose's answer.
    window.keepOpen = true;
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(window));
    window.keepOpen = false;
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(window.exists());
}

TEST(WindowEx, ADropIsGivenBackAndLongPathsArriveWhole) {
    HookWindow window;
    window.create(L"drop", 300, 200);
    window.calls.clear();
    const std::wstring longPath =
        L"C:\\" + std::wstring(150, L'd') + L"\\" + std::wstring(150, L'e') + L".kyv";
    SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(make_drop({longPath})), 0);
    EXPECT_EQ(window.calls, std::vector<std::wstring>{L"drop " + longPath});

    // A handler that throws still gives the drop back: its memory is freed.
    window.throwOnDrop = true;
    HGLOBAL drop = make_drop({L"C:\\videos\\thrown.kyv"});
    KYV::DiscardWindowError();
    SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    EXPECT_TRUE(KYV::HasWindowError());
    KYV::DiscardWindowError();
    EXPECT_EQ(GlobalSize(drop), 0u);
}

TEST(WindowEx, DroppedFilesAreReportedWithTheirPath) {
    HookWindow window;
    window.create(L"drop", 300, 200);
    window.calls.clear();
    SendMessageW(window, WM_DROPFILES,
                 reinterpret_cast<WPARAM>(make_drop({L"C:\\videos\\clip one.kyv", L"C:\\videos\\two.mkv"})),
                 0);
    EXPECT_EQ(window.calls, std::vector<std::wstring>{L"drop C:\\videos\\clip one.kyv"});
    SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(make_drop({})), 0);
    EXPECT_EQ(window.calls.size(), 1u);  // nothing dropped: nothing reported
}

// A window with a menu bar, windowed at (100, 100), and two monitors side by side. They lie
// inside the test display: a top-level window never grows beyond the display's maximum
// tracking size, so monitors elsewhere would measure the display, not the window.
struct ScreenFixture {
    ScreenFixture() {
        window.create(L"screens", 500, 400);
        HMENU bar = CreateMenu();
        AppendMenuW(bar, MF_STRING, 100, L"&File");
        SetMenu(window, bar);
        window.set_position(100, 100);
        window.resize(480, 320);
        KYV::RectangleGroup monitors;
        monitors.push_back(KYV::Rect(0, 0, 640, 512));
        monitors.push_back(KYV::Rect(640, 0, 1280, 480));
        window.SetMonitorRects(monitors);
        KYV::Rect all(0, 0, 1280, 512);
        window.ManualConfigureFullScreen(all);
        // Remembered by the first switch to a full-screen mode.
        EXPECT_TRUE(Settle(100, 100, 480, 320));
    }
    // Under Wine a captioned top-level window takes the geometry that the X server reports back for
    // it whenever the thread next handles X events: in a message loop, or inside a call that waits
    // for another thread's window (activation against the windows of tests running beside this
    // one). A report of an earlier request that arrives late on a loaded machine is applied there,
    // until the report of the latest request follows and restores it. So each step dispatches
    // messages until the window shows the geometry the step asked for; the bound only ends a
    // failing test, and a window that never gets there still fails the checks that follow.
    bool Settle(int left, int top, int clientWidth, int clientHeight) {
        return kyvtest::PumpUntil([&] {
            const KYV::Rect r = outer();
            return r.left == left && r.top == top && window.width() == clientWidth &&
                   window.height() == clientHeight;
        });
    }
    KYV::Rect outer() {
        KYV::Rect r;
        window.decorated_rect(r);
        return r;
    }
    HookWindow window;
};

TEST(WindowExScreenModes, WindowedThenOneMonitorThenTheVirtualScreenThenBack) {
    ScreenFixture f;
    f.window.CycleScreenModes();
    f.Settle(0, 0, 640, 512);
    EXPECT_EQ(f.window.GetScreenMode(), KYV::ScreenModeMonitor);
    EXPECT_EQ(GetMenu(f.window), nullptr);
    EXPECT_EQ(GetWindowLongW(f.window, GWL_STYLE) & WS_CAPTION, 0);
    EXPECT_EQ(f.outer().left, 0);
    EXPECT_EQ(f.outer().top, 0);
    EXPECT_EQ(f.window.width(), 640);
    EXPECT_EQ(f.window.height(), 512);

    f.window.CycleScreenModes();
    f.Settle(0, 0, 1280, 512);
    EXPECT_EQ(f.window.GetScreenMode(), KYV::ScreenModeVirtualScreen);
    EXPECT_EQ(f.outer().left, 0);
    EXPECT_EQ(f.window.width(), 1280);
    EXPECT_EQ(f.window.height(), 512);

    f.window.CycleScreenModes();  // back to the geometry from before mode 1
    f.Settle(100, 100, 480, 320);
    EXPECT_EQ(f.window.GetScreenMode(), KYV::ScreenModeWindowed);
    EXPECT_NE(GetMenu(f.window), nullptr);
    EXPECT_EQ(GetWindowLongW(f.window, GWL_STYLE) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(f.outer().left, 100);
    EXPECT_EQ(f.outer().top, 100);
    EXPECT_EQ(f.window.width(), 480);
    EXPECT_EQ(f.window.height(), 320);

    f.window.SetScreenMode(KYV::ScreenModeWindowed);  // already windowed: nothing
    f.window.SetScreenMode(static_cast<KYV::ScreenMode>(7));
    EXPECT_EQ(f.outer().left, 100);
}

TEST(WindowExScreenModes, OneMonitorIsTheMonitorHoldingTheWindowsCorner) {
    ScreenFixture f;
    f.window.set_position(700, 50);
    EXPECT_TRUE(f.Settle(700, 50, 480, 320));
    f.window.SetScreenMode(KYV::ScreenModeMonitor);
    f.Settle(640, 0, 640, 480);
    EXPECT_EQ(f.outer().left, 640);
    EXPECT_EQ(f.outer().top, 0);
    EXPECT_EQ(f.window.width(), 640);
    EXPECT_EQ(f.window.height(), 480);
    f.window.SetScreenMode(KYV::ScreenModeVirtualScreen);
    f.window.SetScreenMode(KYV::ScreenModeWindowed);
    f.Settle(700, 50, 480, 320);
    EXPECT_EQ(f.outer().left, 700);  // remembered when leaving the windowed mode only
    EXPECT_EQ(f.outer().top, 50);
}

TEST(WindowExScreenModes, AMaximisedWindowTakesTheMonitorNearestToItsCorner) {
    ScreenFixture f;
    ShowWindow(f.window, SW_MAXIMIZE);
    ASSERT_TRUE(IsZoomed(f.window));
    const KYV::Rect corner = f.outer();
    // The first monitor holds the corner, the second starts right beside it.
    KYV::RectangleGroup monitors;
    monitors.push_back(
        KYV::Rect(corner.left - 1000, corner.top - 1000, corner.left + 1000, corner.top + 1000));
    monitors.push_back(KYV::Rect(corner.left + 1, corner.top + 1, corner.left + 641, corner.top + 481));
    f.window.SetMonitorRects(monitors);
    f.window.SetScreenMode(KYV::ScreenModeMonitor);
    EXPECT_EQ(f.outer().left, corner.left + 1);
    EXPECT_EQ(f.window.width(), 640);
    EXPECT_EQ(f.window.height(), 480);
}

TEST(WindowExScreenModes, WithoutAMenuBarTheWayBackThrows) {
    HookWindow window;
    window.create(L"no menu", 300, 200);
    KYV::RectangleGroup monitors;
    monitors.push_back(KYV::Rect(0, 0, 1280, 1024));
    window.SetMonitorRects(monitors);
    window.SetScreenMode(KYV::ScreenModeMonitor);
    try {
        window.SetScreenMode(KYV::ScreenModeWindowed);
        FAIL();
    } catch (const KYV::null_pointer_exception& e) {
        EXPECT_NE(e.describe_simple().find(L": A menu was never created to display"), std::wstring::npos);
    }
    EXPECT_EQ(window.GetScreenMode(), KYV::ScreenModeMonitor);
    EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & WS_CAPTION, 0);  // still full screen
}

TEST(WindowExScreenModes, WithoutMonitorsNoneCanBeChosenAndTheWindowStaysAsItWas) {
    ScreenFixture f;
    HMENU bar = GetMenu(f.window);
    ASSERT_NE(bar, nullptr);
    f.window.SetMonitorRects(KYV::RectangleGroup());
    try {
        f.window.SetScreenMode(KYV::ScreenModeMonitor);
        FAIL();
    } catch (const KYV::exception& e) {
        EXPECT_EQ(e.describe_simple(), L"The point is outside of the window");
    }
    EXPECT_EQ(f.window.GetScreenMode(), KYV::ScreenModeWindowed);
    EXPECT_EQ(GetMenu(f.window), bar);
    EXPECT_EQ(GetWindowLongW(f.window, GWL_STYLE) & WS_OVERLAPPEDWINDOW, LONG(WS_OVERLAPPEDWINDOW));
    EXPECT_TRUE(f.Settle(100, 100, 480, 320));
}

TEST(WindowEx, MonitorsComeFromTheDisplayAtConstruction) {
    KYV::WindowEx window;
    KYV::RectangleGroup monitors;
    window.GetMonitorRects(monitors);
    ASSERT_GE(monitors.size(), 1u);
    const KYV::Rect screen = window.GetVirtualScreenRect();
    EXPECT_EQ(screen.right - screen.left, GetSystemMetrics(SM_CXVIRTUALSCREEN));
}

TEST(MdiClientWindow, IsABoundSystemClientThatAcceptsDrops) {
    kyvtest::HostWindow host(300, 200);
    KYV::MdiClientWindow client;
    CLIENTCREATESTRUCT create{};
    create.idFirstChild = 50000;
    client.create(200, 150, host, create);
    wchar_t name[32] = {};
    GetClassNameW(client, name, 32);
    EXPECT_STREQ(name, L"MDIClient");
    EXPECT_EQ(GetWindowLongPtrW(client, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&client));
    EXPECT_TRUE(GetWindowLongW(client, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    EXPECT_EQ(GetParent(client), host.GetHwnd());
}

TEST(Win32Convert, RectanglesAndColours) {
    RECT win{};
    KYV::ToRECT(win, KYV::Rect(-1, 2, 300, 400));
    EXPECT_EQ(win.left, -1);
    EXPECT_EQ(win.bottom, 400);
    KYV::Rect back;
    KYV::ToKYVRect(back, RECT{5, 6, 7, 8});
    EXPECT_EQ(back.top, 6);
    EXPECT_EQ(back.right, 7);
    unsigned long colour = 0;
    KYV::ToColorRef(colour, KYV::RGB8BitColor(1, 2, 3));
    EXPECT_EQ(colour, 0x030201u);
    KYV::ToColorRef(colour, KYV::RGBA8BitColor(1, 2, 3, 200));
    EXPECT_EQ(colour, 0x030201u);  // alpha dropped
    KYV::ToColorRef(colour, KYV::RGBColor(1.0, 0.5, 0.0));
    EXPECT_EQ(colour, unsigned(RGB(255, 127, 0)));
    KYV::ToColorRef(colour, KYV::RGBAColor(1.5, -0.2, 0.2, 0.5));
    EXPECT_EQ(colour, unsigned(RGB(255, 0, 51)));  // channels held at the ends of a byte
}

}  // namespace
