// The player's context menu from the keyboard: Shift+F10 and the context-menu key, pressed on the
// picture and taken through the main loop's message handling (accelerators included), open the
// menu a right click opens, at the centre of the visible video area.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "app/program/ResourceModule.h"
#include "support/app_window_fixture.h"
#include "support/window_search.h"

namespace apptest {
namespace {

// One key's messages as the system queues them, with the thread's key state the system would
// hold while the message is handled (Shift for Shift+F10).
MSG KeyMessage(HWND window, UINT message, WORD vk) {
    const bool up = message == WM_KEYUP || message == WM_SYSKEYUP;
    LPARAM lParam = 1 | LPARAM(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
    if (vk == VK_APPS) lParam |= LPARAM(KF_EXTENDED) << 16;
    if (up) lParam |= LPARAM(KF_REPEAT | KF_UP) << 16;
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = vk;
    msg.lParam = lParam;
    return msg;
}

void SetKeyDown(WORD vk, bool down) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[vk] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

class KeyboardContextMenuTest : public AppWindowTest {
protected:
    // Runs the action and returns the top-left corner of the context menu it opened (closed again
    // with Escape), or {-32768, -32768} when none opened within the limit.
    POINT MenuOpenedBy(const std::function<void()>& action) {
        const DWORD thread = GetWindowThreadProcessId(*window, nullptr);
        std::atomic<bool> done{false};
        POINT corner{-32768, -32768};
        std::thread watcher([&] {
            const ULONGLONG deadline = GetTickCount64() + 20000;
            while (!done && GetTickCount64() < deadline) {
                if (HWND menu = ShownMenu(thread)) {
                    RECT r{};
                    GetWindowRect(menu, &r);
                    corner = POINT{r.left, r.top};
                    PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
                    done = true;
                    return;
                }
                Sleep(10);  // polling for the menu to appear, not timing anything
            }
        });
        action();
        kyvtest::PumpUntil([&] { return done.load(); });
        done = true;
        watcher.join();
        EndMenu();
        kyvtest::PumpMessages();
        return corner;
    }

    // The centre of the part of the picture that shows, in screen coordinates.
    POINT VisibleVideoCentre() const {
        RECT picture{}, client{}, visible{};
        GetWindowRect(window->player()->GetHwnd(), &picture);
        GetClientRect(*window, &client);
        MapWindowPoints(*window, nullptr, reinterpret_cast<POINT*>(&client), 2);
        IntersectRect(&visible, &picture, &client);
        return POINT{(visible.left + visible.right) / 2, (visible.top + visible.bottom) / 2};
    }
};

TEST_F(KeyboardContextMenuTest, ShiftF10AndTheMenuKeyOpenItAtTheCentreOfTheVideo) {
    Create(L"\"" + Sample() + L"\"");
    ASSERT_TRUE(window->file_is_open());
    Player().Pause();
    HACCEL accelerators =
        LoadAcceleratorsW(ResourceModule(), MAKEINTRESOURCEW(AppWindow::kAcceleratorResource));
    ASSERT_NE(accelerators, nullptr);
    const HWND picture = window->player()->GetHwnd();
    // The keys go through the loop's handling, as the system queues them for the focused picture.
    // Shift+F10's release reaches the open menu, not the window: only its press is the window's.
    auto press = [&](WORD vk, bool shift) {
        return [=, this] {
            SetKeyDown(VK_SHIFT, shift);
            SetKeyDown(vk, true);
            MSG msg = KeyMessage(picture, vk == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN, vk);
            window->process_message(msg, accelerators);
            SetKeyDown(vk, false);
            if (vk != VK_F10) {
                msg = KeyMessage(picture, WM_KEYUP, vk);
                window->process_message(msg, accelerators);
            }
            SetKeyDown(VK_SHIFT, false);
        };
    };
    const struct {
        const char* what;
        std::function<void()> action;
    } cases[] = {
        {"Shift+F10", press(VK_F10, true)},
        {"the context-menu key", press(VK_APPS, false)},
        {"WM_CONTEXTMENU from the keyboard on the picture",
         [&] { SendMessageW(picture, WM_CONTEXTMENU, WPARAM(picture), MAKELPARAM(-1, -1)); }},
        {"WM_CONTEXTMENU from the keyboard on the main window",
         [&] { SendMessageW(*window, WM_CONTEXTMENU, WPARAM(HWND(*window)), MAKELPARAM(-1, -1)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const POINT centre = VisibleVideoCentre();
        const POINT corner = MenuOpenedBy(c.action);
        EXPECT_EQ(corner.x, centre.x);
        EXPECT_EQ(corner.y, centre.y);
    }
    // Panned half out of the window, the centre is that of the part that still shows.
    RECT client{};
    GetClientRect(*window, &client);
    MoveWindow(picture, -kSampleWidth / 2, 0, kSampleWidth, kSampleHeight, TRUE);
    const POINT centre = VisibleVideoCentre();
    POINT expected{kSampleWidth / 4, kSampleHeight / 2};
    ClientToScreen(*window, &expected);
    EXPECT_EQ(centre.x, expected.x);
    const POINT corner = MenuOpenedBy(press(VK_APPS, false));
    EXPECT_EQ(corner.x, centre.x);
    EXPECT_EQ(corner.y, centre.y);
    DestroyAcceleratorTable(accelerators);
}

// Keys sent through the system's input reach the loop as a person's do, with whatever the system
// makes of them on the way: one press and release of the context-menu key opens one menu. Every
// menu shown is closed with Escape; the popups made are counted as they are created.
int g_popups_created = 0;

LRESULT CALLBACK CountPopups(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const auto* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
        const LPCWSTR name = create->lpcs->lpszClass;
        if (IS_INTRESOURCE(name) ? LOWORD(reinterpret_cast<ULONG_PTR>(name)) == 32768
                                 : wcscmp(name, L"#32768") == 0)
            ++g_popups_created;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(KeyboardContextMenuTest, OnePressOfTheMenuKeyOpensOneMenu) {
    Create(L"\"" + Sample() + L"\"");
    ASSERT_TRUE(window->file_is_open());
    Player().Pause();
    const HWND picture = window->player()->GetHwnd();
    ASSERT_TRUE(SetForegroundWindow(*window));
    SetFocus(picture);
    kyvtest::PumpMessages();
    ASSERT_EQ(GetFocus(), picture);
    HHOOK hook = SetWindowsHookExW(WH_CBT, &CountPopups, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    g_popups_created = 0;
    const DWORD thread = GetCurrentThreadId();
    std::atomic<bool> done{false};
    std::atomic<int> closed{0};
    std::thread closer([&] {
        const ULONGLONG deadline = GetTickCount64() + 20000;
        while (!done && GetTickCount64() < deadline) {
            if (HWND menu = ShownMenu(thread)) {
                PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
                ++closed;
                while (!done && IsWindow(menu) && IsWindowVisible(menu)) Sleep(10);  // polling, not timing
            }
            Sleep(10);  // polling for a menu to appear, not timing anything
        }
    });
    INPUT keys[2] = {};
    for (INPUT& key : keys) {
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = VK_APPS;
        key.ki.wScan = WORD(MapVirtualKeyW(VK_APPS, MAPVK_VK_TO_VSC));
        key.ki.dwFlags = KEYEVENTF_EXTENDEDKEY;
    }
    keys[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    ASSERT_EQ(SendInput(2, keys, sizeof(INPUT)), 2u);
    // The loop's handling of each message, until the key's release has been handled and no
    // request is left in the queue.
    bool released = false;
    const ULONGLONG deadline = GetTickCount64() + 20000;
    MSG msg{};
    while (GetTickCount64() < deadline) {
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (released) break;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            continue;
        }
        if (msg.message == WM_KEYUP && msg.wParam == VK_APPS) released = true;
        window->process_message(msg, nullptr);
    }
    done = true;
    closer.join();
    UnhookWindowsHookEx(hook);
    EXPECT_TRUE(released);
    EXPECT_EQ(g_popups_created, 1);
}

// Without a file there is no context menu: the keys open nothing and take nothing else.
TEST_F(KeyboardContextMenuTest, WithoutAFileTheKeysOpenNothing) {
    Create();
    ASSERT_FALSE(window->file_is_open());
    SendMessageW(*window, WM_CONTEXTMENU, WPARAM(HWND(*window)), MAKELPARAM(-1, -1));
    EXPECT_EQ(ShownMenu(GetCurrentThreadId()), nullptr);
    EXPECT_TRUE(window->commands.empty());
}

}  // namespace
}  // namespace apptest
