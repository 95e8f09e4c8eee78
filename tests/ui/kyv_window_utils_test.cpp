/*
 * Runs the toolkit's window helpers against real windows and compares what they report or change
 * with what the system says. A host window is the parent or owner in the helper tests, and small
 * window classes derived from the toolkit's own record the messages that reach them, so a test can
 * count visits, size changes and frame computations. The virtual screen is worked out from
 * invented monitor lists as well as from the real display. The last test drives the message loop
 * itself, where leftovers in the thread's queue would change the counts, so it empties the queue
 * before it starts.
 */
#include "ui/kyv_window_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kyv_message_pump.h"
#include "kyv_test_host.h"
#include "ui/kyv_window_error.h"

namespace {

using kyvtest::HostWindow;

// Private messages are taken from the WM_APP range, which the system does not use, so a count of
// them holds only what the tests sent.
constexpr UINT kVisit = WM_APP + 60;

// A toolkit child that writes its name into a shared list when visited.
class NamedChild : public KYV::Window {
public:
    // Both pointers are kept as given: the list and the text must outlive the child. The list may
    // be null as long as no kVisit is sent to the child, since only that message dereferences it.
    NamedChild(std::vector<std::wstring>* visits, const wchar_t* name) : m_visits(visits), m_name(name) {}
    void Create(HWND parent, int x, int y, int w, int h, DWORD extraStyle = 0) {
        CreateWin32Window(0, L"kyvwindow", m_name, WS_CHILD | WS_VISIBLE | extraStyle, x, y, w, h, parent,
                          nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    // The base class goes first, so a message it takes is not recorded here. The rest are only
    // noted and false is returned, which leaves them to the default processing; that matters for
    // WM_WINDOWPOSCHANGED, from which the default processing makes WM_SIZE.
    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override {
        if (KYV::Window::handle_window_event(message, wParam, lParam, result)) return true;
        if (message == kVisit) m_visits->push_back(m_name);
        if (message == WM_SIZE || message == WM_WINDOWPOSCHANGED) ++geometryMessages;
        // WM_SIZE packs the client width in the low word of lParam and the height in the high
        // word.
        if (message == WM_SIZE) sizes.push_back(SIZE{LOWORD(lParam), HIWORD(lParam)});
        if (message == WM_NCCALCSIZE) ++frameComputations;
        return false;
    }
    // One resize can add two here, one for each message, so tests compare the count with zero or
    // with an earlier reading, not with a number of resizes.
    int geometryMessages = 0;
    std::vector<SIZE> sizes;     // the client sizes told, in order
    int frameComputations = 0;  // WM_NCCALCSIZE

private:
    std::vector<std::wstring>* m_visits;
    const wchar_t* m_name;
};

TEST(WindowUtils, StylesOwnersAndClasses) {
    HostWindow host(200, 200);
    // WS_POPUP without WS_CHILD makes the host the owner of this window and not its parent, which
    // is the relation HasOwner has to tell apart.
    HWND owned = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, host, nullptr, nullptr, nullptr);
    EXPECT_TRUE(KYV::HasOwner(owned));
    EXPECT_FALSE(KYV::HasOwner(host));
    HWND button =
        CreateWindowExW(0, L"Button", L"b", WS_CHILD, 0, 0, 10, 10, host, nullptr, nullptr, nullptr);
    EXPECT_TRUE(KYV::IsWindowClass(button, L"BUTTON"));
    EXPECT_TRUE(KYV::IsWindowClass(button, L"button"));
    // The whole class name has to match, case aside; a leading part of it is not enough.
    EXPECT_FALSE(KYV::IsWindowClass(button, L"Butto"));
    EXPECT_FALSE(KYV::IsWindowClass(nullptr, L"Button"));
    EXPECT_TRUE(KYV::HasStyles(button, WS_CHILD));
    // Every style asked for must be present: the button has WS_CHILD but not yet WS_BORDER, so the
    // pair fails.
    EXPECT_FALSE(KYV::HasStyles(button, WS_CHILD | WS_BORDER));
    KYV::AddStyle(button, WS_BORDER | WS_TABSTOP);
    EXPECT_TRUE(KYV::HasStyles(button, WS_CHILD | WS_BORDER | WS_TABSTOP));
    KYV::RemoveStyle(button, WS_BORDER);
    EXPECT_FALSE(KYV::HasStyles(button, WS_BORDER));
    EXPECT_TRUE(KYV::HasStyles(button, WS_TABSTOP));
    KYV::AddStyleEx(button, WS_EX_CLIENTEDGE | WS_EX_TRANSPARENT);
    // Masked to the two bits under test, because the system may keep other extended styles on the
    // window.
    EXPECT_EQ(GetWindowLongPtrW(button, GWL_EXSTYLE) & (WS_EX_CLIENTEDGE | WS_EX_TRANSPARENT),
              WS_EX_CLIENTEDGE | WS_EX_TRANSPARENT);
    KYV::RemoveStyleEx(button, WS_EX_CLIENTEDGE);
    EXPECT_EQ(GetWindowLongPtrW(button, GWL_EXSTYLE) & (WS_EX_CLIENTEDGE | WS_EX_TRANSPARENT),
              WS_EX_TRANSPARENT);
    EXPECT_EQ(KYV::WindowState(host), SW_SHOWNORMAL);
    ShowWindow(host, SW_SHOWMINIMIZED);
    EXPECT_EQ(KYV::WindowState(host), SW_SHOWMINIMIZED);
    ShowWindow(host, SW_RESTORE);
    DestroyWindow(owned);
}

TEST(WindowUtils, ChildRectanglesArePlacedInTheParentsClientCoordinates) {
    HostWindow host(400, 300);
    std::vector<std::wstring> visits;
    NamedChild framed(&visits, L"framed");
    framed.Create(host, 20, 30, 100, 50, WS_BORDER);
    RECT client{}, outer{};
    KYV::child_rect(framed, client);
    KYV::child_decorated_rect(framed, outer);
    EXPECT_EQ(outer.left, 20);
    EXPECT_EQ(outer.top, 30);
    EXPECT_EQ(outer.right, 120);
    EXPECT_EQ(outer.bottom, 80);
    EXPECT_EQ(client.left, 21);  // inside the one-pixel border
    EXPECT_EQ(client.right, 119);

    // Positioning leaves the size alone and moving is relative: from 5,6 a move by 10,-2 gives
    // 15,4.
    KYV::position_child_window(framed, 5, 6);
    KYV::child_decorated_rect(framed, outer);
    EXPECT_EQ(outer.left, 5);
    EXPECT_EQ(outer.right - outer.left, 100);
    KYV::move_child_window(framed, 10, -2);
    KYV::child_decorated_rect(framed, outer);
    EXPECT_EQ(outer.left, 15);
    EXPECT_EQ(outer.top, 4);
    // Resizing sets the outer size and expanding adds to it, with the corner staying put: 70 x 40
    // and then 5,-10 gives 75 x 30.
    KYV::resize_child_window(framed, 70, 40);
    KYV::expand_child_window(framed, 5, -10);
    KYV::child_decorated_rect(framed, outer);
    EXPECT_EQ(outer.left, 15);
    EXPECT_EQ(outer.right - outer.left, 75);
    EXPECT_EQ(outer.bottom - outer.top, 30);
    KYV::position_and_resize_child_window(framed, 1, 2, 30, 40);
    KYV::child_decorated_rect(framed, outer);
    EXPECT_EQ(outer.left, 1);
    EXPECT_EQ(outer.bottom, 42);

    NamedChild other(&visits, L"other");
    other.Create(host, 200, 100, 50, 150);
    // The bounds are the union of the children's outer rectangles: 1,2,31,42 and 200,100,250,250
    // give 1,2,250,250.
    const RECT bounds = KYV::GetChildrenBounds(host);
    EXPECT_EQ(bounds.left, 1);
    EXPECT_EQ(bounds.top, 2);
    EXPECT_EQ(bounds.right, 250);
    EXPECT_EQ(bounds.bottom, 250);
    const RECT none = KYV::GetChildrenBounds(other);
    EXPECT_TRUE(IsRectEmpty(&none));

    // A top-level window's "child" rectangle is its outer rectangle on the screen.
    RECT top{}, screen{};
    KYV::child_rect(host, top);
    GetWindowRect(host, &screen);
    EXPECT_TRUE(EqualRect(&top, &screen));
}

TEST(WindowUtils, MessagesReachDescendantsDepthFirstInZOrder) {
    HostWindow host(300, 300);
    std::vector<std::wstring> visits;
    NamedChild a(&visits, L"A"), b(&visits, L"B"), a1(&visits, L"A1"), a2(&visits, L"A2");
    a.Create(host, 0, 0, 100, 100);
    b.Create(host, 100, 0, 100, 100);
    a1.Create(a, 0, 0, 10, 10);
    a2.Create(a, 20, 0, 10, 10);
    // Fix the z-order: A above B, A2 above A1.
    KYV::reorder_child_window(a, HWND_TOP);
    // The second window is the one to be placed behind, as with SetWindowPos, so A1 ends up
    // directly below A2.
    KYV::reorder_child_window(a1, a2);
    // Each window is visited before its own children, and A's children before A's sibling B. The
    // order is that of the z-order and not of creation, which would have put A1 before A2.
    KYV::SendMessageToDescendants(host, kVisit, 0, 0);
    EXPECT_EQ(visits, (std::vector<std::wstring>{L"A", L"A2", L"A1", L"B"}));
}

// Keeps only push buttons.
class ButtonFinder : public KYV::WindowEnumerator {
public:
    bool Filter(HWND child) override { return KYV::IsWindowClass(child, L"Button"); }
};

TEST(WindowUtils, TheEnumeratorKeepsTheDirectChildrenItsFilterAccepts) {
    HostWindow host(300, 300);
    HWND b1 = CreateWindowExW(0, L"Button", L"1", WS_CHILD, 0, 0, 10, 10, host, nullptr, nullptr, nullptr);
    HWND s = CreateWindowExW(0, L"Static", L"s", WS_CHILD, 0, 0, 10, 10, host, nullptr, nullptr, nullptr);
    // A grandchild of the host: it would pass the filter, so a third entry in the list would show
    // that the search went below the direct children.
    CreateWindowExW(0, L"Button", L"nested", WS_CHILD, 0, 0, 10, 10, s, nullptr, nullptr, nullptr);
    HWND b2 = CreateWindowExW(0, L"Button", L"2", WS_CHILD, 0, 0, 10, 10, host, nullptr, nullptr, nullptr);
    ButtonFinder buttons;
    KYV::reorder_child_window(b2, HWND_TOP);
    EXPECT_TRUE(buttons.Perform(host));
    ASSERT_EQ(buttons.m_windows.size(), 2u);
    EXPECT_EQ(buttons.m_windows[0], b2);  // in z-order
    EXPECT_EQ(buttons.m_windows[1], b1);
    KYV::reorder_child_window(b1, HWND_TOP);
    // The same object is used again: the list is built anew, so it holds two windows and not four.
    EXPECT_TRUE(buttons.Perform(host));
    ASSERT_EQ(buttons.m_windows.size(), 2u);
    EXPECT_EQ(buttons.m_windows[0], b1);
    // The base class's filter accepts each child, so the static is kept too: two buttons and one
    // static make three.
    KYV::WindowEnumerator all;
    EXPECT_TRUE(all.Perform(host));
    EXPECT_EQ(all.m_windows.size(), 3u);
    // The result tells whether anything was kept, and a search that finds nothing also clears what
    // the last one left.
    EXPECT_FALSE(buttons.Perform(b1));
    EXPECT_TRUE(buttons.m_windows.empty());
}

TEST(WindowUtils, ScrollBarStylesChangeOnlyWhenAsked) {
    HostWindow host(300, 300);
    std::vector<std::wstring> visits;
    NamedChild child(&visits, L"scrolled");
    child.Create(host, 10, 10, 120, 80);
    // Both start as true so that the false read back must have been written by the call.
    bool h = true, v = true;
    EXPECT_FALSE(KYV::scrollbar_visibility(child, h, v));
    EXPECT_FALSE(h);
    EXPECT_FALSE(v);
    KYV::set_scrollbar_visibility(child, false, false);
    EXPECT_EQ(child.geometryMessages, 0);  // unchanged: nothing moves
    KYV::set_scrollbar_visibility(child, false, true);
    EXPECT_GT(child.geometryMessages, 0);
    EXPECT_TRUE(KYV::scrollbar_visibility(child, h, v));
    EXPECT_FALSE(h);
    EXPECT_TRUE(v);
    // The child has no border, so its client width is the outer 120 less the bar alone.
    EXPECT_EQ(child.width(), 120 - GetSystemMetrics(SM_CXVSCROLL));  // the frame was recomputed
    RECT outer{};
    KYV::child_decorated_rect(child, outer);
    EXPECT_EQ(outer.right - outer.left, 120);
    const int before = child.geometryMessages;
    KYV::set_scrollbar_visibility(child, false, true);
    EXPECT_EQ(child.geometryMessages, before);
}

// A bar shown or hidden recomputes the frame once and tells the window its new client size once:
// every recomputation of a large top-level window's frame repaints the whole frame, and a size
// passed through on the way lays the window's contents out for nothing.
TEST(WindowUtils, AScrollBarChangeRecomputesTheFrameOnce) {
    HostWindow host(300, 300);
    NamedChild child(nullptr, L"scrolled");
    child.Create(host, 10, 10, 120, 80);
    const struct {
        bool horizontal, vertical;
        int width, height;
    } steps[] = {
        {false, true, 120 - GetSystemMetrics(SM_CXVSCROLL), 80},
        {true, true, 120 - GetSystemMetrics(SM_CXVSCROLL), 80 - GetSystemMetrics(SM_CYHSCROLL)},
        {false, false, 120, 80},
    };
    // Each step starts from the bars the one before left. The last takes both away together, which
    // must still cost one frame computation and one WM_SIZE, not one for each bar.
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "bars " << step.horizontal << step.vertical);
        child.sizes.clear();
        child.frameComputations = 0;
        KYV::set_scrollbar_visibility(child, step.horizontal, step.vertical);
        EXPECT_EQ(child.frameComputations, 1);
        ASSERT_EQ(child.sizes.size(), 1u);
        EXPECT_EQ(child.sizes[0].cx, step.width);
        EXPECT_EQ(child.sizes[0].cy, step.height);
        EXPECT_EQ(child.width(), step.width);
        EXPECT_EQ(child.height(), step.height);
        RECT outer{};
        KYV::child_decorated_rect(child, outer);
        EXPECT_EQ(outer.right - outer.left, 120);
        EXPECT_EQ(outer.bottom - outer.top, 80);
    }
}

// Stands in for the system's enumeration. The second monitor is shorter, so the right edge of the
// bounds comes from one monitor and the bottom from the other: 0,0,3200,1080.
bool two_monitors(KYV::WinRectGroup& monitors) {
    monitors.push_back(RECT{0, 0, 1920, 1080});
    monitors.push_back(RECT{1920, 0, 3200, 1024});
    return true;
}

bool no_monitors(KYV::WinRectGroup& monitors) {
    monitors.push_back(RECT{1, 2, 3, 4});  // whatever it gathered does not count
    return false;
}

TEST(VirtualScreen, TheBoundsOfEveryMonitor) {
    KYV::RectangleGroup monitors;
    // An entry from before, which must be replaced: the list ends with two monitors, not three.
    monitors.push_back(KYV::Rect(9, 9, 10, 10));
    const KYV::Rect screen = KYV::DetermineVirtualScreenRectangle(monitors, two_monitors);
    EXPECT_EQ(screen.left, 0);
    EXPECT_EQ(screen.top, 0);
    EXPECT_EQ(screen.right, 3200);
    EXPECT_EQ(screen.bottom, 1080);
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[1].left, 1920);
    EXPECT_EQ(monitors[1].bottom, 1024);
}

TEST(VirtualScreen, WithoutMonitorsTheDesktopIsTheOnlyOne) {
    KYV::RectangleGroup monitors;
    const KYV::Rect screen = KYV::DetermineVirtualScreenRectangle(monitors, no_monitors);
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    EXPECT_EQ(screen.right, desktop.right);
    EXPECT_EQ(screen.bottom, desktop.bottom);
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_EQ(monitors[0].right, desktop.right);
}

TEST(VirtualScreen, TheDisplayOfThisMachine) {
    KYV::RectangleGroup monitors;
    const KYV::Rect screen = KYV::DetermineVirtualScreenRectangle(monitors);
    ASSERT_GE(monitors.size(), 1u);
    EXPECT_EQ(screen.right - screen.left, GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_EQ(screen.bottom - screen.top, GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

TEST(WorkAreas, TheWorkAreasOfThisMachinesMonitors) {
    KYV::WinRectGroup work;
    KYV::EnumerateWorkAreas(work);
    ASSERT_EQ(work.size(), size_t(GetSystemMetrics(SM_CMONITORS)));
    RECT primary{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &primary, 0);
    bool found = false;
    // The primary monitor's work area is looked for anywhere in the list, as its order is not
    // relied on.
    for (const RECT& area : work) found = found || EqualRect(&area, &primary);
    EXPECT_TRUE(found);
}

constexpr UINT kFail = WM_APP + 61;

// Fails on kFail; counts the others.
class LoopWindow : public KYV::Window {
public:
    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override {
        if (KYV::Window::handle_window_event(message, wParam, lParam, result)) return true;
        // Thrown from inside message handling; the test expects it to come out of the pump with
        // its type and text unchanged.
        if (message == kFail) throw "loop failure";
        if (message == kVisit) ++visits;
        return false;
    }
    int visits = 0;
};

TEST(MessagePump, RunsUntilQuitCallingTheIdleFunctionAndRethrowsHandlerErrors) {
    LoopWindow window;
    window.create(L"loop", 100, 100);
    // Messages left from creating the window are handled first, so the pump starts on an empty
    // queue.
    kyvtest::PumpMessages();
    struct Idle {
        HWND window;
        int calls = 0;
    } idle{window};
    PostMessageW(window, kVisit, 0, 0);
    // The lambda captures nothing, so it can be passed as a plain function pointer and reaches its
    // state through the data pointer. Its third call posts the quit, and a count of exactly three
    // shows that the idle function is not called again after it.
    KYV::win32_message_pump(
        [](void* data) {
            auto* state = static_cast<Idle*>(data);
            if (++state->calls == 3) PostQuitMessage(5);
        },
        &idle);
    EXPECT_EQ(window.visits, 1);
    EXPECT_EQ(idle.calls, 3);
    MSG msg;
    // A WM_QUIT left in the queue would end a later message loop on this thread early.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));  // consumed

    PostMessageW(window, kFail, 0, 0);
    try {
        // A null idle function is accepted. No quit is posted here, so the exception is the
        // expected way out of the loop.
        KYV::win32_message_pump(nullptr, nullptr);
        FAIL() << "no exception";
    } catch (const char* text) {
        EXPECT_STREQ(text, "loop failure");
    }

    PostMessageW(window, kVisit, 0, 0);
    PostMessageW(window, kVisit, 0, 0);
    KYV::win32_do_events();  // drops one
    kyvtest::PumpMessages();
    // The count stood at 1 from the first run; of the two messages posted since, one was removed
    // without being handled and one was delivered, which gives 2 and not 3.
    EXPECT_EQ(window.visits, 2);
}

}  // namespace
