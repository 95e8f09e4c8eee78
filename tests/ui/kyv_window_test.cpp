#include "ui/kyv_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kyv_message_pump.h"
#include "kyv_test_host.h"
#include "ui/kyv_text_window.h"
#include "ui/kyv_window_beside.h"
#include "ui/kyv_window_error.h"

namespace {

using kyvtest::HostWindow;
using kyvtest::PumpMessages;

constexpr UINT kProbe = WM_APP + 17;

// Records what reaches its handling.
class ProbeWindow : public KYV::Window {
public:
    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override {
        if (KYV::Window::handle_window_event(message, wParam, lParam, result)) return true;
        messages.push_back(message);
        if (message == kProbe) {
            result = 77;
            return true;
        }
        return false;
    }
    void handle_creation_event() override {
        ++creations;
        boundAtCreation = KYV::WindowFromHandle(m_hWnd) == this;
        messagesBeforeCreation = messages.size();
    }
    std::vector<unsigned int> messages;
    int creations = 0;
    bool boundAtCreation = false;
    size_t messagesBeforeCreation = 99;
};

// A child of the toolkit's plain class.
void make_child(KYV::Window& child, HWND parent, int x, int y, int w, int h) {
    child.CreateWin32Window(0, L"kyvwindow", L"", WS_CHILD | WS_VISIBLE, x, y, w, h, parent, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
}

TEST(WindowBinding, CreationEventRunsOnceAfterBindingAndEarlyMessagesFindNoObject) {
    ProbeWindow window;
    window.create(L"probe", 300, 200);
    EXPECT_EQ(window.creations, 1);
    EXPECT_TRUE(window.boundAtCreation);
    // WM_NCCREATE, WM_CREATE and the first WM_SIZE came before the binding.
    EXPECT_EQ(window.messagesBeforeCreation, 0u);
    EXPECT_EQ(KYV::WindowFromHandle(window), &window);
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&window));
    EXPECT_TRUE(window.exists());
    EXPECT_EQ(window.title(), L"probe");
}

TEST(WindowBinding, CreateShowsAWindowAtTheOriginWithTheOuterSizeAsked) {
    KYV::Window window;
    window.create(L"plain", 320, 240);
    KYV::Rect outer;
    window.decorated_rect(outer);
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
    EXPECT_EQ(window.decorated_width(), 320);
    EXPECT_EQ(window.decorated_height(), 240);
    EXPECT_TRUE(IsWindowVisible(window));
    window.resize(200, 100);
    EXPECT_EQ(window.width(), 200);
    EXPECT_EQ(window.height(), 100);
    KYV::Rect client;
    window.rect(client);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 100);
    window.set_position(30, 40);
    window.decorated_rect(outer);
    EXPECT_EQ(outer.left, 30);
    EXPECT_EQ(outer.top, 40);
    EXPECT_EQ(window.width(), 200);
}

TEST(WindowBinding, WindowsOfOtherClassesHaveNoObject) {
    HostWindow host(200, 100);
    HWND button =
        CreateWindowExW(0, L"Button", L"b", WS_CHILD, 0, 0, 10, 10, host, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(button, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&host));
    EXPECT_EQ(KYV::WindowFromHandle(button), nullptr);
    EXPECT_EQ(KYV::WindowFromHandle(nullptr), nullptr);
}

TEST(WindowBinding, AClassIsRegisteredOnceWithTheFirstStyles) {
    HostWindow host(200, 100);
    KYV::TextWindow first, second;
    first.Create(50, 20, KYV::Font(L"Tahoma", false, false, 11, 14), false, host, L"kyv_test_once_class");
    second.Create(50, 20, KYV::Font(L"Tahoma", false, false, 11, 14), true, host, L"kyv_test_once_class");
    WNDCLASSW info;
    ASSERT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), L"kyv_test_once_class", &info));
    EXPECT_EQ(info.style & CS_DBLCLKS, 0u);
    EXPECT_EQ(GetClassLongPtrW(second, GCL_STYLE) & CS_DBLCLKS, 0u);
    EXPECT_EQ(GetClassLongPtrW(first, GCLP_WNDPROC), GetClassLongPtrW(second, GCLP_WNDPROC));
}

TEST(WindowBinding, DestroyMarksTheObjectAndDeletingLeavesTheHandleAlone) {
    auto* window = new ProbeWindow;
    window->create(L"destroyed first", 100, 100);
    HWND hwnd = *window;
    DestroyWindow(hwnd);
    EXPECT_FALSE(window->exists());
    EXPECT_EQ(window->GetHwnd(), hwnd);  // kept, never used again
    delete window;                       // must not touch the dead handle

    auto* alive = new ProbeWindow;
    alive->create(L"deleted first", 100, 100);
    HWND aliveHandle = *alive;
    delete alive;
    EXPECT_FALSE(IsWindow(aliveHandle));
}

TEST(WindowBinding, PostDeleteUnbindsSoTheWindowOutlivesItsObject) {
    auto* window = new ProbeWindow;
    window->create(L"post delete", 100, 100);
    HWND hwnd = *window;
    KYV::Window::PostDelete(window);
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 0);
    EXPECT_EQ(SendMessageW(hwnd, kProbe, 0, 0), 0);  // the default processing answers now
    DestroyWindow(hwnd);
}

TEST(WindowBinding, UnbindLeavesTheWindowAliveWithTheDefaultProcessing) {
    HWND hwnd = nullptr;
    {
        ProbeWindow window;
        // Hidden: the window of a program that ends is usually visible, but the test needs only
        // the binding, and hiding a visible window costs seconds under Wine without a window manager.
        KYV::RegisterWindowClass(L"kyv_unbind_test", 0, nullptr);
        window.CreateWin32Window(0, L"kyv_unbind_test", L"unbound", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        hwnd = window;
        ASSERT_EQ(KYV::WindowFromHandle(hwnd), &window);
        ASSERT_EQ(window.Unbind(), hwnd);
        EXPECT_EQ(window.GetHwnd(), nullptr);
        EXPECT_FALSE(window.exists());
        EXPECT_EQ(KYV::WindowFromHandle(hwnd), nullptr);
        EXPECT_EQ(window.Unbind(), nullptr);  // nothing left to let go of
    }  // the destructor leaves the window alone
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(SendMessageW(hwnd, kProbe, 0, 0), 0);  // the default processing answers
    DestroyWindow(hwnd);
}

TEST(WindowBinding, ACreationFailureLeavesTheObjectUnbound) {
    ProbeWindow window;
    try {
        window.CreateWin32Window(0, L"kyv_no_such_class", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        FAIL() << "no exception";
    } catch (const KYV::cant_create_window& e) {
        EXPECT_EQ(e.describe_simple(), L"can't create window: kyv_no_such_class");
    }
    EXPECT_EQ(window.creations, 0);
    EXPECT_FALSE(window.exists());
    EXPECT_EQ(window.GetHwnd(), nullptr);
}

TEST(WindowBinding, AClassThatCannotBeRegisteredThrowsWithItsName) {
    HostWindow host(100, 100);
    // Atom names hold at most 255 characters.
    const std::wstring longName(256, L'k');
    KYV::TextWindow window;
    try {
        window.Create(10, 10, KYV::Font(L"Tahoma", false, false, 11, 14), false, host, longName.c_str());
        FAIL() << "no exception";
    } catch (const KYV::cant_register_window_class& e) {
        EXPECT_EQ(e.describe_simple(), L"can't register window class: " + longName);
    }
    EXPECT_FALSE(window.exists());
}

TEST(WindowBaseHandling, ReturnsFalseForEveryMessageWithoutFilterOrCallback) {
    KYV::Window window;
    window.create(L"base", 100, 100);
    for (unsigned int message :
         {UINT(WM_PAINT), UINT(WM_SIZE), UINT(WM_KEYDOWN), UINT(WM_MOUSEMOVE), UINT(WM_MOUSELEAVE), kProbe}) {
        long long result = -5;
        EXPECT_FALSE(window.handle_window_event(message, 0, 0, result)) << message;
    }
}

TEST(WindowBaseHandling, TheFilterForwardsChosenMessagesToTheParentObject) {
    ProbeWindow parent;
    parent.create(L"parent", 200, 200);
    ProbeWindow child;
    make_child(child, parent, 0, 0, 50, 50);
    KYV::SimpleWindowEventFilter filter({kProbe});
    child.SetEventFilter(&filter);
    parent.messages.clear();
    child.messages.clear();
    EXPECT_EQ(SendMessageW(child, kProbe, 0, 0), 77);
    EXPECT_EQ(std::count(parent.messages.begin(), parent.messages.end(), kProbe), 1);
    EXPECT_EQ(std::count(child.messages.begin(), child.messages.end(), kProbe), 0);
    SendMessageW(child, WM_APP + 3, 0, 0);  // not in the list: the child's own
    EXPECT_EQ(std::count(child.messages.begin(), child.messages.end(), WM_APP + 3), 1);
    EXPECT_EQ(std::count(parent.messages.begin(), parent.messages.end(), WM_APP + 3), 0);

    // Without a parent object the filtered message stays with the window.
    ProbeWindow orphan;
    orphan.create(L"orphan", 100, 100);
    orphan.SetEventFilter(&filter);
    EXPECT_EQ(SendMessageW(orphan, kProbe, 0, 0), 77);
}

TEST(WindowBaseHandling, TheRawCallbackSeesEveryMessage) {
    std::vector<unsigned int> seen;  // outlives the window, whose destruction it still sees
    KYV::Window window;
    window.create(L"callback", 100, 100);
    window.SetRawCallback(
        [](KYV::Window&, unsigned int message, unsigned long long, long long, void* data) {
            static_cast<std::vector<unsigned int>*>(data)->push_back(message);
        },
        &seen);
    SendMessageW(window, kProbe, 1, 2);
    SendMessageW(window, WM_APP + 4, 1, 2);
    EXPECT_NE(std::find(seen.begin(), seen.end(), kProbe), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), WM_APP + 4), seen.end());
}

TEST(WindowBaseHandling, FitToChildrenTakesTheLargestChildSizes) {
    HostWindow host(300, 300);
    KYV::Window parent;
    make_child(parent, host, 0, 0, 200, 200);
    const int w = parent.width(), h = parent.height();
    parent.fit_to_children();  // no children: no change
    EXPECT_EQ(parent.width(), w);
    EXPECT_EQ(parent.height(), h);
    KYV::Window a, b;
    make_child(a, parent, 0, 0, 100, 20);
    make_child(b, parent, 10, 30, 60, 50);
    parent.fit_to_children();
    EXPECT_EQ(parent.width(), 100);
    EXPECT_EQ(parent.height(), 50);
}

// A framed window that grows to its children stays inside its monitor's work area, so its caption
// and close button stay in reach: moved in where it would reach past an edge, cut to the work area
// where it is larger, left where it is when it fits.
TEST(WindowBaseHandling, AFramedWindowFittedToItsChildrenStaysInsideTheWorkArea) {
    KYV::Window probe;
    probe.create(L"work area", 200, 150);
    const RECT work = KYV::WorkAreaOf(probe);
    struct Case {
        const char* name;
        POINT at;     // the window's outer top left corner before it grows
        SIZE child;   // the child it fits
        bool moves;   // whether it has to move
    };
    const Case cases[] = {
        {"fits where it is", {work.left + 50, work.top + 40}, {500, 300}, false},
        {"reaches past the right and the bottom", {work.right - 150, work.bottom - 120}, {500, 300}, true},
        {"reaches past the left and the top", {work.left - 300, work.top - 50}, {500, 300}, true},
        {"larger than the work area", {work.left + 100, work.top + 100},
         {work.right - work.left + 200, work.bottom - work.top + 100}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KYV::Window window;
        window.create(L"grows", 200, 150);
        SetWindowPos(window, nullptr, c.at.x, c.at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        KYV::Window child;
        make_child(child, window, 0, 0, c.child.cx, c.child.cy);
        window.fit_to_children();
        RECT r{};
        GetWindowRect(window, &r);
        EXPECT_GE(r.left, work.left);
        EXPECT_GE(r.top, work.top);
        EXPECT_LE(r.right, work.right);
        EXPECT_LE(r.bottom, work.bottom);
        EXPECT_EQ(r.left != c.at.x || r.top != c.at.y, c.moves);
        if (c.child.cx < work.right - work.left - 100) {
            EXPECT_EQ(window.width(), c.child.cx);  // grown to the child
            EXPECT_EQ(window.height(), c.child.cy);
        }
    }
}

// On a display of its own (the suite is named in the folder's list): a test running beside it
// that moves the pointer would send this window the very messages it counts.
TEST(PointerOverWindow, FollowsThePointerAndAPointerAtRestCostsNothing) {
    ProbeWindow window;
    window.create(L"over", 200, 200);
    // Far from the corner where the other tests' windows appear, and above them.
    window.set_position(900, 700);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    KYV::Window child;
    make_child(child, window, 0, 0, 40, 40);
    PumpMessages();
    POINT inside{1000, 800};
    SetCursorPos(inside.x, inside.y);
    ScreenToClient(window, &inside);
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(inside.x, inside.y));
    EXPECT_TRUE(window.mouse_over_window());

    // The pointer resting over the window: nothing asks the window where it is (a leave tracked
    // by polling did, every 400 ms), and no timer runs.
    PumpMessages();
    window.messages.clear();
    const DWORD end = GetTickCount() + 1200;
    while (static_cast<LONG>(end - GetTickCount()) > 0) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        PumpMessages();
    }
    for (UINT message : {UINT(WM_NCHITTEST), UINT(WM_TIMER), UINT(WM_MOUSELEAVE)})
        EXPECT_EQ(std::count(window.messages.begin(), window.messages.end(), message), 0) << message;
    EXPECT_TRUE(window.mouse_over_window());

    // Gone without a move over the window, onto a child, and back.
    struct Case {
        POINT screen;
        bool over;
    };
    const Case cases[] = {{{880, 650}, false}, {{910, 710}, false}, {{1000, 800}, true}, {{1050, 850}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "," << c.screen.y);
        SetCursorPos(c.screen.x, c.screen.y);
        EXPECT_EQ(window.mouse_over_window(), c.over);
    }
    // A leave told still counts.
    SendMessageW(window, WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(window.mouse_over_window());
}

}  // namespace

namespace {

TEST(WindowBinding, CloseIsPostedAndTheOneDimensionResizes) {
    ProbeWindow window;
    window.create(L"close", 400, 300);
    window.resizeWidth(250);
    EXPECT_EQ(window.width(), 250);
    window.resizeHeight(150);
    EXPECT_EQ(window.height(), 150);
    EXPECT_EQ(window.width(), 250);
    PumpMessages();
    window.messages.clear();
    window.close();
    EXPECT_TRUE(window.exists());  // posted, not sent
    PumpMessages();
    EXPECT_NE(std::find(window.messages.begin(), window.messages.end(), UINT(WM_CLOSE)),
              window.messages.end());
    EXPECT_FALSE(window.exists());  // the default processing destroyed it
}

}  // namespace
