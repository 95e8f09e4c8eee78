/*
 * Turns closing and one added system menu item into notifications, and passes size changes to the
 * derived class.
 */
#include "ui/kyv_tool_window.h"

namespace KYV {

void ToolWindow::AddKeepOnTopItem(unsigned int command, const wchar_t* text) {
    m_keepOnTopCommand = command;
    // GetSystemMenu with FALSE gives this window's own copy of the menu, so other windows do not
    // get the item.
    AppendMenuW(GetSystemMenu(m_hWnd, FALSE), MF_STRING, command, text);
}

void ToolWindow::SetNotificationCodes(int closed, int keepOnTop) {
    m_closedCode = closed;
    m_keepOnTopCode = keepOnTop;
}

void ToolWindow::notify(int code) {
    // A negative code silences the notification.
    if (code >= 0) NotifyListeners(code, nullptr);
}

bool ToolWindow::handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                                     long long& result) {
    if (Window::handle_window_event(message, wParam, lParam, result)) return true;
    switch (message) {
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) resized(LOWORD(lParam), HIWORD(lParam));
            // Returning false after resized lets the default handling see the message too.
            return false;
        case WM_CLOSE:
            // Hidden before the listeners are told, so they find the window already out of sight.
            show(false);
            notify(m_closedCode);
            result = 0;
            return true;
        case WM_SYSCOMMAND:
            if (m_keepOnTopCommand == 0 || wParam != m_keepOnTopCommand) return false;
            notify(m_keepOnTopCode);
            result = 0;
            return true;
        default:
            return false;
    }
}

}  // namespace KYV
