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
