#include "ui/kyv_tool_window.h"

namespace KYV {

void ToolWindow::AddKeepOnTopItem(unsigned int command) {
    m_keepOnTopCommand = command;
    AppendMenuW(GetSystemMenu(m_hWnd, FALSE), MF_STRING, command, L"Keep on Top");
}

bool ToolWindow::handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                                     long long& result) {
    if (Window::handle_window_event(message, wParam, lParam, result)) return true;
    switch (message) {
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) resized(LOWORD(lParam), HIWORD(lParam));
            return false;
        case WM_CLOSE:
            show(false);
            NotifyListeners(kNotifyClosed, nullptr);
            result = 0;
            return true;
        case WM_SYSCOMMAND:
            if (m_keepOnTopCommand == 0 || wParam != m_keepOnTopCommand) return false;
            NotifyListeners(kNotifyKeepOnTop, nullptr);
            result = 0;
            return true;
        default:
            return false;
    }
}

}  // namespace KYV
