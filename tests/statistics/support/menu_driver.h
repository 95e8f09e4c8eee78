#pragma once
// Drives the real pop-up menus of a window under test. It watches the window that owns the
// menu (through the window's raw callback): WM_INITMENUPOPUP gives the menu, whose items and
// pictures it records; WM_ENTERIDLE (sent once the open menu waits for input) gives the menu
// window, which it captures, and then it answers as a user would with the keyboard: Down
// arrows to the chosen item and Enter, or Escape. The keys are posted to the thread's queue,
// which the menu loop reads. A thread timer ends a menu that somehow never got its keys, so
// a failing test cannot hang.

#include <windows.h>

#include <string>
#include <vector>

#include "kyv_window_capture.h"
#include "ui/kyv_window.h"

namespace stat_test {

struct SeenMenuItem {
    UINT id = 0;
    std::wstring text;
    HBITMAP checked = nullptr;
    HBITMAP unchecked = nullptr;
    // The unchecked picture's format and bits (GetBitmapBits: rows of whole 16-bit words).
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::vector<BYTE> bits;
    RECT rect{};  // the item in the open menu window's client area
};

class MenuDriver {
public:
    // Watches the window that owns the menus (until destroyed).
    explicit MenuDriver(KYV::Window& owner) : m_owner(owner) { owner.SetRawCallback(&callback, this); }
    ~MenuDriver() { m_owner.SetRawCallback(nullptr, nullptr); }
    MenuDriver(const MenuDriver&) = delete;
    MenuDriver& operator=(const MenuDriver&) = delete;

    // The next menu picks the item at that index; -1 closes it with Escape.
    void Choose(int index) { m_choice = index; }
    // Forgets what earlier menus showed.
    void Reset() {
        opened = 0;
        items.clear();
        menuWindowRect = RECT{};
    }

    int opened = 0;  // menus opened since the last Reset
    std::vector<SeenMenuItem> items;
    RECT menuWindowRect{};
    kyvtest::CapturedImage menuImage;  // the open menu as drawn

private:
    static void CALLBACK watchdog(HWND, UINT, UINT_PTR, DWORD) { EndMenu(); }

    static void callback(KYV::Window& window, unsigned int message, unsigned long long wParam,
                         long long lParam, void* data) {
        auto* self = static_cast<MenuDriver*>(data);
        if (message == WM_INITMENUPOPUP) {
            ++self->opened;
            self->record(reinterpret_cast<HMENU>(wParam));
            self->m_timer = SetTimer(nullptr, 0, 10000, &watchdog);
        } else if (message == WM_ENTERIDLE && wParam == MSGF_MENU) {
            HWND menuWindow = reinterpret_cast<HWND>(lParam);
            if (menuWindow) {
                GetWindowRect(menuWindow, &self->menuWindowRect);
                POINT origin{0, 0};
                ClientToScreen(menuWindow, &origin);
                for (size_t i = 0; i < self->items.size(); ++i) {
                    RECT& r = self->items[i].rect;
                    GetMenuItemRect(nullptr, self->m_menu, UINT(i), &r);
                    OffsetRect(&r, -origin.x, -origin.y);
                }
                kyvtest::CaptureClientArea(menuWindow, self->menuImage);
            }
            if (self->m_choice < 0) {
                PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
            } else {
                for (int i = 0; i <= self->m_choice; ++i) PostMessageW(window, WM_KEYDOWN, VK_DOWN, 0);
                PostMessageW(window, WM_CHAR, L'\r', 0);
            }
        } else if (message == WM_EXITMENULOOP || message == WM_UNINITMENUPOPUP) {
            if (self->m_timer) KillTimer(nullptr, self->m_timer);
            self->m_timer = 0;
        }
    }

    void record(HMENU menu) {
        m_menu = menu;
        items.clear();
        const int count = GetMenuItemCount(menu);
        for (int i = 0; i < count; ++i) {
            wchar_t text[64] = {};
            MENUITEMINFOW info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_ID | MIIM_STRING | MIIM_CHECKMARKS;
            info.dwTypeData = text;
            info.cch = 63;
            GetMenuItemInfoW(menu, UINT(i), TRUE, &info);
            SeenMenuItem item;
            item.id = info.wID;
            item.text = text;
            item.checked = info.hbmpChecked;
            item.unchecked = info.hbmpUnchecked;
            BITMAP bitmap{};
            if (item.unchecked && GetObjectW(item.unchecked, sizeof bitmap, &bitmap) == sizeof bitmap) {
                item.width = bitmap.bmWidth;
                item.height = bitmap.bmHeight;
                item.bitsPerPixel = bitmap.bmBitsPixel;
                item.bits.resize(size_t(bitmap.bmWidthBytes) * size_t(bitmap.bmHeight));
                GetBitmapBits(item.unchecked, LONG(item.bits.size()), item.bits.data());
            }
            items.push_back(item);
        }
    }

    KYV::Window& m_owner;
    int m_choice = -1;
    HMENU m_menu = nullptr;
    UINT_PTR m_timer = 0;
};

}  // namespace stat_test
