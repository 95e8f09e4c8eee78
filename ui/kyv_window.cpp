#include "ui/kyv_window.h"

#include <algorithm>

#include "common/kyv_notify.h"
#include "ui/kyv_modal_scope.h"
#include "ui/kyv_window_beside.h"
#include "ui/kyv_window_error.h"
#include "ui/kyv_window_utils.h"

namespace KYV {

bool SimpleWindowEventFilter::Filter(Window&, unsigned int message, unsigned long long, long long) {
    return collection_contains(m_messages, message);
}

void RegisterWindowClass(const wchar_t* className, UINT classStyle, HBRUSH background) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW existing;
    if (GetClassInfoW(instance, className, &existing)) return;
    WNDCLASSW wc = {};
    wc.style = classStyle;
    wc.lpfnWndProc = Window_procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = className;
    if (!RegisterClassW(&wc)) KYV_THROW(cant_register_window_class, className);
}

namespace {
Window* bound_object(HWND window) {
    return reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}
}  // namespace

Window* WindowFromHandle(HWND window) {
    // Other windows may keep anything in their user data: only a class of ours binds objects.
    if (!window || GetClassLongPtrW(window, GCLP_WNDPROC) != reinterpret_cast<ULONG_PTR>(&Window_procedure))
        return nullptr;
    return bound_object(window);
}

long long CALLBACK Window_procedure(HWND hwnd, unsigned int message, unsigned long long wParam,
                                    long long lParam) {
    Window* window = bound_object(hwnd);
    if (!window) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_DESTROY) window->m_destroyed = true;
    // Input sent or posted to a window that a modal dialog holds disabled goes nowhere, as a
    // person's would (nor to the default handling, which opens menus).
    if (HeldBeneathModal(hwnd, message, wParam, lParam)) return 0;
    try {
        long long result = 0;
        if (window->handle_window_event(message, wParam, lParam, result)) return result;
    } catch (...) {
        KeepCurrentWindowError();
        // The default answer to WM_CLOSE destroys the window, which a tool window that only
        // hides on close would never get back: a failed close leaves the window as it was.
        if (message == WM_CLOSE) return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

Window::Window() = default;

Window::~Window() {
    if (exists()) DestroyWindow(m_hWnd);
}

void Window::close() { PostMessageW(m_hWnd, WM_CLOSE, 0, 0); }

bool Window::exists() const { return m_hWnd != nullptr && !m_destroyed; }

void Window::create(const string& title, int width, int height) {
    m_title = title;
    RegisterWindowClass(L"kyvwindow", CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                        static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    CreateWin32Window(0, L"kyvwindow", m_title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, width, height, nullptr,
                      nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(m_hWnd, SW_SHOW);
}

void Window::CreateWin32Window(DWORD exStyle, const wchar_t* className, const wchar_t* windowName,
                               DWORD style, int x, int y, int width, int height, HWND parent, HMENU menu,
                               HINSTANCE instance, void* parameter) {
    m_hWnd = CreateWindowExW(exStyle, className, windowName, style, x, y, width, height, parent, menu,
                             instance, parameter);
    if (m_hWnd == nullptr || m_hWnd == INVALID_HANDLE_VALUE) {
        m_hWnd = nullptr;
        KYV_THROW(cant_create_window, className);
    }
    Bind(m_hWnd);
    handle_creation_event();
}

void Window::Bind(HWND window) {
    m_hWnd = window;
    m_destroyed = false;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void Window::set_position(int x, int y) {
    MoveWindow(m_hWnd, x, y, decorated_width(), decorated_height(), FALSE);
}

void Window::resize(int w, int h) {
    const SIZE frame = frame_size(m_hWnd);
    SetWindowPos(m_hWnd, nullptr, 0, 0, w + frame.cx, h + frame.cy, SWP_NOZORDER | SWP_NOMOVE);
}

void Window::resizeWidth(int w) {
    const SIZE frame = frame_size(m_hWnd);
    SetWindowPos(m_hWnd, nullptr, 0, 0, w + frame.cx, height() + frame.cy, SWP_NOZORDER | SWP_NOMOVE);
}

void Window::resizeHeight(int h) {
    const SIZE frame = frame_size(m_hWnd);
    SetWindowPos(m_hWnd, nullptr, 0, 0, width() + frame.cx, h + frame.cy, SWP_NOZORDER | SWP_NOMOVE);
}

bool Window::needs_idle_events() const { return false; }

void Window::handle_idle_event() {}

bool Window::mouse_over_window() const {
    // No leave is tracked: Wine learns of one by asking where the pointer is every 400 ms, which
    // keeps a program whose pointer rests on a window busy. The pointer is asked when the answer is
    // needed instead: one that moved since its last move here may have gone elsewhere.
    if (!m_mouseOver || !m_hWnd) return false;
    POINT now{};
    if (!GetCursorPos(&now)) return false;
    if (now.x == m_lastMove.x && now.y == m_lastMove.y) return true;
    if (WindowFromPoint(now) != m_hWnd) return false;
    RECT client{};
    GetClientRect(m_hWnd, &client);
    ScreenToClient(m_hWnd, &now);
    return PtInRect(&client, now) != FALSE;
}

void Window::handle_creation_event() {}

bool Window::handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                                 long long& result) {
    if (m_eventFilter && m_eventFilter->Filter(*this, message, wParam, lParam)) {
        Window* parent = WindowFromHandle(GetParent(m_hWnd));
        if (parent) return parent->handle_window_event(message, wParam, lParam, result);
    }
    if (m_rawCallback) m_rawCallback(*this, message, wParam, lParam, m_callbackData);
    if (message == WM_MOUSEMOVE) {
        m_mouseOver = true;
        GetCursorPos(&m_lastMove);
    } else if (message == WM_MOUSELEAVE) {
        m_mouseOver = false;
    } else if (message == WM_WINDOWPOSCHANGED) {
        const auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
        // A window that came up in the order keeps the windows it owns (tool windows, dialogs)
        // above it. So does one whose frame changed: without a window manager, Wine raises a
        // window on the display whose frame changes while it is in front, though its own order
        // stays as it was.
        if (position && (!(position->flags & SWP_NOZORDER) || (position->flags & SWP_FRAMECHANGED))) {
            RestackOwnedWindows(m_hWnd);
            WatchOwnedWindows(m_hWnd);
        }
        if (position && !(position->flags & SWP_NOZORDER)) NoteOwnedWindowMoved(m_hWnd);
        // An owned window shown keeps its old place, which may be under its owner.
        if (position && (position->flags & SWP_SHOWWINDOW))
            if (HWND owner = GetWindow(m_hWnd, GW_OWNER)) {
                RestackOwnedWindows(owner);
                WatchOwnedWindows(owner);
            }
    } else if (message == WM_SETFOCUS) {
        // The window that takes the focus comes to the top: its top-level window's owned windows
        // (tool windows, dialogs) stay above it.
        const HWND root = GetAncestor(m_hWnd, GA_ROOT);
        RestackOwnedWindows(root);
        WatchOwnedWindows(root);
    } else if (message == WM_ACTIVATEAPP || message == WM_NCACTIVATE) {
        // The activation moves windows on the display, whose answers come afterwards: the owner of
        // the window it reached, and that window itself, take their steps again.
        const HWND root = GetAncestor(m_hWnd, GA_ROOT);
        WatchOwnedWindows(root);
        if (HWND owner = GetWindow(root, GW_OWNER)) WatchOwnedWindows(owner);
    } else if (message == WM_PAINT || message == WM_NCPAINT) {
        // The system's order may have followed the display's without a message (see
        // RestackOwnedWindows), and a repaint comes after that: an owner found covering its owned
        // windows puts them back above it.
        HWND root = GetAncestor(m_hWnd, GA_ROOT);
        if (CoversOwnedWindow(root)) {
            RestackOwnedWindows(root);
            WatchOwnedWindows(root);
        }
    }
    return false;
}

int Window::decorated_width() const {
    RECT r{};
    GetWindowRect(m_hWnd, &r);
    return KYV::width(r);
}

int Window::decorated_height() const {
    RECT r{};
    GetWindowRect(m_hWnd, &r);
    return KYV::height(r);
}

int Window::width() const {
    RECT r{};
    GetClientRect(m_hWnd, &r);
    return KYV::width(r);
}

int Window::height() const {
    RECT r{};
    GetClientRect(m_hWnd, &r);
    return KYV::height(r);
}

void Window::invalidate(bool erase) {
    // A null handle would invalidate every window of the desktop.
    if (!m_hWnd) return;
    InvalidateRect(m_hWnd, nullptr, erase ? TRUE : FALSE);
}

SIZE Window::children_size() const {
    SIZE size{0, 0};
    for (HWND child = GetWindow(m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        GetClientRect(child, &r);
        size.cx = std::max(size.cx, static_cast<LONG>(KYV::width(r)));
        size.cy = std::max(size.cy, static_cast<LONG>(KYV::height(r)));
    }
    return size;
}

void Window::fit_to_children() {
    if (!GetWindow(m_hWnd, GW_CHILD)) return;
    const SIZE children = children_size();
    const int w = children.cx, h = children.cy;
    // A framed window that grows stays on its monitor, inside the work area, so that its caption
    // and buttons can be reached; one larger than the work area is cut to it.
    const bool topLevel = !(GetWindowLongW(m_hWnd, GWL_STYLE) & WS_CHILD);
    const RECT area = topLevel ? WorkAreaOf(m_hWnd) : RECT{};
    resize(w, h);
    if (topLevel) KeepInside(m_hWnd, area);
    invalidate(false);
}

void Window::focus() { SetFocus(m_hWnd); }

void Window::show(bool visible) { ShowWindow(m_hWnd, visible ? SW_SHOW : SW_HIDE); }

void Window::rect(Rect& out) const {
    RECT r{};
    GetClientRect(m_hWnd, &r);
    out = Rect();
    out.right = r.right;
    out.bottom = r.bottom;
}

void Window::decorated_rect(Rect& out) const {
    RECT r{};
    GetWindowRect(m_hWnd, &r);
    out = Rect();
    out.left = r.left;
    out.top = r.top;
    out.right = r.right;
    out.bottom = r.bottom;
}

void Window::SetRawCallback(WindowRawCallback callback, void* data) {
    m_rawCallback = callback;
    m_callbackData = data;
}

void Window::PostDelete(Window* window) {
    if (!window) return;
    window->Unbind();
    delete window;
}

HWND Window::Unbind() {
    HWND window = m_hWnd;
    // Without this the window's later messages would reach an object that may be gone.
    if (window && bound_object(window) == this) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    m_hWnd = nullptr;
    return window;
}

}  // namespace KYV
