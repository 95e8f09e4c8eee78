#include "ui/kyv_console_window.h"

#include "common/kyv_time.h"

namespace KYV {

bool ConsoleWindow::handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                                        long long& result) {
    if (Window::handle_window_event(message, wParam, lParam, result)) return true;
    switch (message) {
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) resized(LOWORD(lParam), HIWORD(lParam));
            return false;
        case WM_CLOSE:
            show(false);
            NotifyListeners(kCloseRequested, nullptr);
            result = 0;
            return true;
        case WM_SYSCOMMAND:
            if (m_keepOnTopId != 0 && wParam == m_keepOnTopId) {
                NotifyListeners(kKeepOnTopChosen, nullptr);
                result = 0;
                return true;
            }
            return false;
        default:
            return false;
    }
}

void ConsoleWindow::handle_creation_event() {
    m_list.Create(m_hWnd);
    m_list.SetFont(Font(L"Consolas", false, false, 12, 15));
    // The creation's own WM_SIZE came before the binding: fill the client area now.
    resized(width(), height());
    m_list.show(true);
}

void ConsoleWindow::resized(int width, int height) { m_list.ResizeDecorated(width, height); }

void ConsoleWindow::Create(HWND parent, const string& title, unsigned int keepOnTopId) {
    m_keepOnTopId = keepOnTopId;
    const wchar_t* className = L"zunk_veloma_console_window";
    RegisterWindowClass(className, CS_HREDRAW | CS_VREDRAW, nullptr);
    CreateWin32Window(0, className, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0,
                      0, 800, 200, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (keepOnTopId != 0) AppendMenuW(GetSystemMenu(m_hWnd, FALSE), 0, keepOnTopId, L"Keep on Top");
}

void ConsoleWindow::Add(const string& line) {
    // One clock for the process, started by its first line.
    static const stopwatch clock;
    const Time elapsed(clock.elapsed() * 1e7);
    // Joined rather than formatted, so a long line is never refused.
    const string text = StringFromTime(elapsed, false, true) + L": " + line;
    m_list.Add(text, IsWindowVisible(m_hWnd) == 1);
}

}  // namespace KYV
