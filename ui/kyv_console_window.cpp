#include "ui/kyv_console_window.h"

#include "common/kyv_time.h"

namespace KYV {

void ConsoleWindow::handle_creation_event() {
    m_list.Create(m_hWnd);
    m_list.SetFont(Font(L"Consolas", false, false, 12, 15));
    // The creation's own WM_SIZE came before the binding: fill the client area now.
    resized(width(), height());
    m_list.show(true);
}

void ConsoleWindow::resized(int width, int height) { m_list.ResizeDecorated(width, height); }

void ConsoleWindow::Create(HWND parent, const string& title, unsigned int keepOnTopId) {
    const wchar_t* className = L"zunk_veloma_console_window";
    RegisterWindowClass(className, CS_HREDRAW | CS_VREDRAW, nullptr);
    CreateWin32Window(0, className, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0,
                      0, 800, 200, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (keepOnTopId != 0) AddKeepOnTopItem(keepOnTopId);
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
