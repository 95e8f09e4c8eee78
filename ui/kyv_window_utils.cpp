/*
 * Wraps common Win32 calls on window handles, keeping no state of its own outside
 * WindowEnumerator's list. The child helpers build on one another: rectangles are read in the
 * parent's client coordinates, changed, and written back through SetWindowPos. The monitor
 * functions gather rectangles through enumeration callbacks and fall back to a single rectangle
 * when that fails. The message pump dispatches the thread's messages and then raises errors that
 * window procedures have kept.
 */
#include "ui/kyv_window_utils.h"

#include "common/kyv_string.h"
#include "ui/kyv_window.h"
#include "ui/kyv_window_error.h"

namespace KYV {

bool HasOwner(HWND window) { return GetWindow(window, GW_OWNER) != nullptr; }

// All the given bits must be set, not just one of them, so a combined style such as
// WS_OVERLAPPEDWINDOW matches only when complete.
bool HasStyles(HWND window, unsigned long styles) {
    const unsigned long current = static_cast<unsigned long>(GetWindowLongPtrW(window, GWL_STYLE));
    return (current & styles) == styles;
}

namespace {
// Only the stored bits change here. Windows caches the frame, so after changing a frame style the
// caller still needs a SetWindowPos with SWP_FRAMECHANGED.
void change_long(HWND window, int index, unsigned long bits, bool set) {
    LONG_PTR value = GetWindowLongPtrW(window, index);
    value = set ? (value | LONG_PTR(bits)) : (value & ~LONG_PTR(bits));
    SetWindowLongPtrW(window, index, value);
}
}  // namespace

void AddStyle(HWND window, unsigned long styles) { change_long(window, GWL_STYLE, styles, true); }

void RemoveStyle(HWND window, unsigned long styles) { change_long(window, GWL_STYLE, styles, false); }

void AddStyleEx(HWND window, unsigned long styles) { change_long(window, GWL_EXSTYLE, styles, true); }

void RemoveStyleEx(HWND window, unsigned long styles) { change_long(window, GWL_EXSTYLE, styles, false); }

int WindowState(HWND window) {
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    GetWindowPlacement(window, &placement);
    return static_cast<int>(placement.showCmd);
}

int WindowState(const Window& window) { return WindowState(window.GetConstHwnd()); }

bool IsWindowClass(HWND window, const wchar_t* className) {
    wchar_t name[96];
    if (GetClassNameW(window, name, 95) == 0) return false;
    return strequal_ci(name, className);
}

POINT PointFromLPARAM(long long lParam) {
    // The casts to short keep the sign, which matters for points left of or above the origin: an
    // lParam of 0x0005FFFE gives x -2 and y 5.
    return POINT{static_cast<short>(lParam & 0xFFFF), static_cast<short>((lParam >> 16) & 0xFFFF)};
}

bool PointsEqual(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

POINT& SubPoint(POINT& a, POINT b) {
    a.x -= b.x;
    a.y -= b.y;
    return a;
}

// Scroll bars lie outside the client area, so visible ones count as part of the frame.
SIZE frame_size(HWND window) {
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    return SIZE{KYV::width(outer) - KYV::width(client), KYV::height(outer) - KYV::height(client)};
}

// Gives the client area, without the frame that child_decorated_rect includes. Without a parent it
// is the outer rectangle in screen coordinates. GetParent returns the owner of an owned popup, so
// such a window is measured against its owner.
RECT& child_rect(HWND window, RECT& out) {
    HWND parent = GetParent(window);
    if (!parent) {
        GetWindowRect(window, &out);
        return out;
    }
    GetClientRect(window, &out);
    MapWindowPoints(window, parent, reinterpret_cast<POINT*>(&out), 2);
    return out;
}

RECT& child_decorated_rect(HWND window, RECT& out) {
    GetWindowRect(window, &out);
    HWND parent = GetParent(window);
    if (parent) {
        // A RECT is laid out as two POINTs, so its corners can be converted in place, one per
        // call.
        ScreenToClient(parent, reinterpret_cast<POINT*>(&out.left));
        ScreenToClient(parent, reinterpret_cast<POINT*>(&out.right));
    }
    return out;
}

// Hidden children count too, since visibility is not checked. A window without children gives an
// all-zero rectangle.
RECT GetChildrenBounds(HWND window) {
    RECT bounds{};
    bool any = false;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        child_decorated_rect(child, r);
        if (!any)
            bounds = r;
        else
            UnionRect(&bounds, &bounds, &r);
        any = true;
    }
    return bounds;
}

void position_and_resize_child_window(HWND window, int x, int y, int width, int height) {
    SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER);
}

void position_child_window(HWND window, int x, int y) {
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
}

// SetWindowPos takes a child's position in the parent's client coordinates, hence the decorated
// rectangle: a child at 10, 20 moved by 5, -5 goes to 15, 15.
void move_child_window(HWND window, int dx, int dy) {
    RECT r{};
    child_decorated_rect(window, r);
    position_child_window(window, r.left + dx, r.top + dy);
}

void resize_child_window(HWND window, int width, int height) {
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE);
}

void expand_child_window(HWND window, int dx, int dy) {
    RECT r{};
    // Screen coordinates will do here because only the width and height are used.
    GetWindowRect(window, &r);
    resize_child_window(window, KYV::width(r) + dx, KYV::height(r) + dy);
}

void reorder_child_window(HWND window, HWND after) {
    SetWindowPos(window, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void SendMessageToDescendants(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The next sibling is looked up after the child and its descendants have handled the message,
    // so the message must not destroy or reorder the windows being walked.
    for (HWND child = GetTopWindow(window); child; child = GetWindow(child, GW_HWNDNEXT)) {
        SendMessageW(child, message, wParam, lParam);
        SendMessageToDescendants(child, message, wParam, lParam);
    }
}

// Derived classes choose the windows by overriding Filter, and the default accepts every direct
// child. The result is false when none was accepted.
bool WindowEnumerator::Perform(HWND parent) {
    m_windows.clear();
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (Filter(child)) m_windows.push_back(child);
    }
    return !m_windows.empty();
}

bool WindowEnumerator::Filter(HWND) { return true; }

bool scrollbar_visibility(HWND window, bool& horizontal, bool& vertical) {
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    horizontal = (style & WS_HSCROLL) != 0;
    vertical = (style & WS_VSCROLL) != 0;
    return horizontal || vertical;
}

void set_scrollbar_visibility(HWND window, bool horizontal, bool vertical) {
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    LONG wanted = style & ~(WS_HSCROLL | WS_VSCROLL);
    if (horizontal) wanted |= WS_HSCROLL;
    if (vertical) wanted |= WS_VSCROLL;
    // Recomputing the frame can send WM_SIZE, so without this return a caller inside a size
    // handler could re-enter itself endlessly.
    if (wanted == style) return;
    SetWindowLongW(window, GWL_STYLE, wanted);
    // One recomputation of the frame, which the bars are part of: the client area changes, and
    // the window is told its new size as by a resize.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

namespace {
BOOL CALLBACK collect_monitor(HMONITOR, HDC, LPRECT rect, LPARAM data) {
    reinterpret_cast<WinRectGroup*>(data)->push_back(*rect);
    return TRUE;
}
}  // namespace

// Appends to monitors without clearing it, so the caller has to pass an empty group.
bool EnumerateDisplayMonitors(WinRectGroup& monitors) {
    return EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&monitors)) != 0;
}

Rect DetermineVirtualScreenRectangle(RectangleGroup& monitors, MonitorEnumerator enumerate) {
    monitors.clear();
    WinRectGroup found;
    if (enumerate(found)) {
        monitors = found.ToKYVRectGroup();
        // Monitors left of or above the primary one have negative coordinates, so the bounds need
        // not start at 0, 0.
        return monitors.Bounds();
    }
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    Rect whole;
    whole.left = desktop.left;
    whole.top = desktop.top;
    whole.right = desktop.right;
    whole.bottom = desktop.bottom;
    monitors.push_back(whole);
    return whole;
}

namespace {
BOOL CALLBACK collect_work_area(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(monitor, &info)) reinterpret_cast<WinRectGroup*>(data)->push_back(info.rcWork);
    return TRUE;
}
}  // namespace

int DpiScaled(int pixels) {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    // At 144 dots per inch 100 pixels become 150. MulDiv rounds to the nearest pixel, and values
    // below 96 never shrink the layout.
    return dpi > 96 ? MulDiv(pixels, dpi, 96) : pixels;
}

void EnumerateWorkAreas(WinRectGroup& areas) {
    areas.clear();
    if (EnumDisplayMonitors(nullptr, nullptr, collect_work_area, reinterpret_cast<LPARAM>(&areas)) &&
        !areas.empty())
        return;
    // A failed enumeration may already have added some areas, and these must not mix with the
    // fallback. The caller gets at least one rectangle either way.
    areas.clear();
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    areas.push_back(work);
}

void win32_message_pump(void (*idle)(void*), void* data) {
    for (;;) {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            // An exception must not unwind through the system's own frames, so it is raised here,
            // once DispatchMessageW has returned.
            RethrowWindowError();
        } else if (idle) {
            // With an idle callback the loop never waits, so idle runs again and again while the
            // queue is empty and must return soon to keep the windows responsive.
            idle(data);
        } else {
            // Nothing to do until the next message: wait instead of spinning.
            WaitMessage();
        }
    }
}

void win32_do_events() {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
}

}  // namespace KYV
