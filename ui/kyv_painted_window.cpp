/*
 * Routes WM_PAINT to the derived class's handle_paint_event, after the base Window has had the
 * first chance to handle the message. That handler must validate the window, as BeginPaint does,
 * or WM_PAINT keeps coming.
 */
#include "ui/kyv_painted_window.h"

namespace KYV {

bool PaintedWindow::handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                                        long long& result) {
    if (Window::handle_window_event(message, wParam, lParam, result)) return true;
    if (message == WM_PAINT) {
        handle_paint_event();
        result = 0;
        return true;
    }
    return false;
}

void PaintedWindow::draw(HDC) {}

void PaintedWindow::DrawNow() {
    invalidate(false);
    // UpdateWindow sends WM_PAINT at once, but only if some area is invalid; hence the call before
    // it.
    UpdateWindow(m_hWnd);
}

void PaintedWindow::create_child(const wchar_t* className, bool doubleClicks, int width, int height,
                                 HWND parent) {
    RegisterWindowClass(className, CS_HREDRAW | CS_VREDRAW | (doubleClicks ? CS_DBLCLKS : 0), nullptr);
    CreateWin32Window(0, className, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, width, height,
                      parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

}  // namespace KYV
