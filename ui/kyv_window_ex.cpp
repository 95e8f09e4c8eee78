/*
 * Turns Win32 messages into calls of overridable handlers and switches a top-level window between
 * a framed state, one monitor and the virtual screen. The message switch unpacks the parameters,
 * and for most input messages the handler's answer decides whether the message counts as handled.
 * The screen modes share the menu, outer position and client size saved on leaving windowed mode
 * and put back on return. The full-screen areas are worked out at construction, before any window
 * exists. The MDI client at the end is a separate, smaller wrapper.
 */
#include "ui/kyv_window_ex.h"

#include "ui/kyv_dropped_files.h"
#include "ui/kyv_window_utils.h"

namespace KYV {

// With no Win32 window yet, the first call returns at once and leaves the windowed fields as they
// were.
WindowEx::WindowEx() {
    RememberNormalScreenSizeAndPosition();
    WindowEx::AutoConfigureFullScreen();
}

void WindowEx::create(const string& title, int width, int height) {
    m_title = title;
    // CS_DBLCLKS is what makes the system send WM_LBUTTONDBLCLK; without it the double-click
    // handler would never run. The null brush leaves the background unerased by default
    // processing.
    RegisterWindowClass(L"kyvwindowex", CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, nullptr);
    CreateWin32Window(0, L"kyvwindowex", m_title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, width, height, nullptr,
                      nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(m_hWnd, SW_SHOW);
}

bool WindowEx::handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                                   long long& result) {
    Point point;
    auto take_point = [&] {
        const POINT p = PointFromLPARAM(lParam);
        point = Point(p.x, p.y);
    };
    switch (message) {
        case WM_PAINT:
            OnPaint();
            result = 0;
            // False even after OnPaint has run, so the caller's processing of the message still
            // follows.
            return false;
        case WM_SIZE:
            OnResize();
            result = 0;
            return true;
        case WM_CLOSE:
            result = 0;
            return OnClose();
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            result = 0;
            return OnKeyPress(static_cast<unsigned int>(wParam));
        case WM_COMMAND:
            // The answer of OnMenuClick is dropped: every WM_COMMAND counts as handled.
            OnMenuClick(LOWORD(wParam));
            result = 0;
            return true;
        case WM_MOUSEMOVE:
            take_point();
            result = 0;
            return OnMouseMove(point);
        case WM_LBUTTONDOWN:
            // With the capture, the button's release arrives here even when the pointer has left
            // the window.
            SetCapture(m_hWnd);
            take_point();
            result = 0;
            return OnMouseLeftButtonDown(point);
        case WM_LBUTTONUP:
            ReleaseCapture();
            take_point();
            result = 0;
            return OnMouseLeftButtonUp(point);
        case WM_LBUTTONDBLCLK:
            take_point();
            result = 0;
            return OnMouseLeftButtonDoubleClick(point);
        case WM_MOUSEWHEEL:
            // Not a position: x holds the key flags and y the signed wheel turn. A high word of
            // 0xFF88 gives y = -120, one notch towards the user; without the cast it would be
            // 65416.
            point = Point(LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
            result = 0;
            return OnMouseWheel(point);
        case WM_DROPFILES: {
            const DropScope drop(reinterpret_cast<HDROP>(wParam));
            const string path = drop.first_path();
            if (!path.empty()) OnDropFile(path.c_str());
            return false;
        }
        default:
            return false;
    }
}

// Wraps from 2 back to 0. When SetScreenMode throws before changing the mode, the next call tries
// the same mode again.
void WindowEx::CycleScreenModes() { SetScreenMode(static_cast<ScreenMode>((m_screenMode + 1) % 3)); }

void WindowEx::set_frame(bool windowed) {
    LONG style = GetWindowLongW(m_hWnd, GWL_STYLE);
    style = windowed ? (style | WS_OVERLAPPEDWINDOW) : (style & ~WS_OVERLAPPEDWINDOW);
    SetWindowLongW(m_hWnd, GWL_STYLE, style);
    // Without this the next resize would still measure the old frame.
    SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

void WindowEx::SetScreenMode(ScreenMode mode) {
    if (mode == ScreenModeWindowed) {
        if (m_screenMode == ScreenModeWindowed) return;
        // The menu was saved on leaving windowed mode. Without one this throws before anything
        // changes, and the window stays full screen.
        if (!m_menu) KYV_THROW(null_pointer_exception, L"A menu was never created to display");
        SetMenu(m_hWnd, m_menu);
        DrawMenuBar(m_hWnd);
        // Menu and frame come back before the resize, because the saved size is that of the client
        // area and the outer size depends on both.
        set_frame(true);
        set_position(m_windowedX, m_windowedY);
        resize(m_windowedWidth, m_windowedHeight);
        m_screenMode = ScreenModeWindowed;
        return;
    }
    if (mode != ScreenModeMonitor && mode != ScreenModeVirtualScreen) return;
    // The area is found before anything changes, so a change that cannot be made leaves the
    // window as it was. Taking the frame away keeps the outer corner where it is.
    Rect area = m_virtualScreen;
    if (mode == ScreenModeMonitor) {
        Rect outer;
        decorated_rect(outer);
        const Point corner(outer.left, outer.top);
        // A maximised window's outer corner can lie just off its monitor, for example at -8, -8 on
        // one that starts at 0, 0, so the closest monitor is taken instead of the one containing
        // it.
        const int index = IsZoomed(m_hWnd) ? m_monitors.GetIndexOfClosestRectToPoint(corner)
                                           : m_monitors.GetIndexOfRectPointIsIn(corner);
        if (index < 0) KYV_THROW(exception, L"The point is outside of the window");
        area = m_monitors[size_t(index)];
    }
    // Only on leaving windowed mode: between the two full-screen modes this would overwrite the
    // saved menu with null and the saved size with the full-screen one.
    if (m_screenMode == ScreenModeWindowed) {
        RememberNormalScreenSizeAndPosition();
        m_menu = GetMenu(m_hWnd);
    }
    SetMenu(m_hWnd, nullptr);
    DrawMenuBar(m_hWnd);
    set_frame(false);
    set_position(area.left, area.top);
    resize(area.right - area.left, area.bottom - area.top);
    m_screenMode = mode;
}

void WindowEx::AutoConfigureFullScreen() { m_virtualScreen = DetermineVirtualScreenRectangle(m_monitors); }

// Replaces the virtual screen only; monitor mode still picks from the stored monitor rectangles. A
// window already full screen keeps its place until the next SetScreenMode.
void WindowEx::ManualConfigureFullScreen(Rect& rect) { m_virtualScreen = rect; }

Rect WindowEx::GetVirtualScreenRect() const { return m_virtualScreen; }

void WindowEx::GetMonitorRects(RectangleGroup& monitors) const { monitors = m_monitors; }

void WindowEx::OnPaint() {}

void WindowEx::OnResize() {}

bool WindowEx::OnKeyPress(unsigned int) { return false; }

bool WindowEx::OnMouseMove(Point&) { return false; }

bool WindowEx::OnMouseWheel(Point&) { return false; }

bool WindowEx::OnMouseLeftButtonDown(Point&) { return false; }

bool WindowEx::OnMouseLeftButtonUp(Point&) { return false; }

bool WindowEx::OnMouseLeftButtonDoubleClick(Point&) { return false; }

bool WindowEx::OnMenuClick(int) { return false; }

bool WindowEx::OnClose() { return false; }

bool WindowEx::OnDropFile(string) { return false; }

// Saves the outer corner but the inner size, the pair that set_position and resize take when
// windowed mode returns.
void WindowEx::RememberNormalScreenSizeAndPosition() {
    if (!m_hWnd) return;
    Rect outer;
    decorated_rect(outer);
    m_windowedX = outer.left;
    m_windowedY = outer.top;
    m_windowedWidth = width();
    m_windowedHeight = height();
}

void MdiClientWindow::create(int width, int height, HWND parent, CLIENTCREATESTRUCT& clientCreate) {
    // MDICLIENT is the system's own class, so nothing is registered first; it reads clientCreate
    // while the window is being created.
    CreateWin32Window(0, L"MDICLIENT", L"", WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL, 0, 0, width,
                      height, parent, nullptr, GetModuleHandleW(nullptr), &clientCreate);
    AcceptDroppedFiles(m_hWnd);
}

}  // namespace KYV
