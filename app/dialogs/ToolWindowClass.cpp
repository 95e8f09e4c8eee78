/*
 * Registers window classes, draws the line above the button strip and routes messages for the tool
 * windows that show a list over a row of buttons. Registration asks the system whether the name is
 * already known in the program's module, so no flag is kept here, and a refused class ends in a
 * traced exception. At run time the toolkit's base class sees each message first; what it declines
 * reaches the paint, command and wheel cases, which work through the derived window's overrides.
 */
#include "app/dialogs/ToolWindowClass.h"

#include "common/kyv_error.h"
#include "ui/kyv_paint_scope.h"
#include "ui/kyv_window.h"

namespace KYV::shell {

namespace {

bool registered(const wchar_t* className) {
    WNDCLASSW existing;
    return GetClassInfoW(GetModuleHandleW(nullptr), className, &existing) != FALSE;
}

// False when the system refused the class.
bool register_class(const wchar_t* className, HBRUSH background) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = KYV::Window_procedure;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_VELOMAPLAYER));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = className;
    return RegisterClassW(&wc) != 0;
}

[[noreturn]] void refused(const wchar_t* className) {
    KYV::throw_traced(KYV::cant_register_window_class(className, L"Unknown file", __LINE__, "Create"));
}

}  // namespace

void RegisterToolWindowClass(const wchar_t* className, COLORREF background) {
    if (registered(className)) return;
    HBRUSH brush = CreateSolidBrush(background);
    // The system takes over the brush only when registration succeeds. After a refusal it still
    // belongs to this function and has to be deleted before the throw; after a success nothing
    // here may delete it.
    if (!register_class(className, brush)) {
        DeleteObject(brush);
        refused(className);
    }
}

void RegisterToolWindowClass(const wchar_t* className, HBRUSH stockBackground) {
    if (registered(className)) return;
    if (!register_class(className, stockBackground)) refused(className);
}

void PaintButtonStripSeparator(HWND window, int y) {
    KYV::PaintScope paint(window);
    const HDC dc = paint.dc();
    RECT client{};
    GetClientRect(window, &client);
    PatBlt(dc, 0, y, client.right, 1, BLACKNESS);
    PatBlt(dc, 0, y + 1, client.right, 1, WHITENESS);
}

void ListToolWindow::handle_paint_event() { PaintButtonStripSeparator(m_hWnd, computed_content_height()); }

bool ListToolWindow::handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                                         long long& result) {
    if (KYV::ToolWindow::handle_window_event(message, wParam, lParam, result)) return true;
    switch (message) {
        case WM_PAINT:
            handle_paint_event();
            result = 0;
            return true;
        case WM_COMMAND:
            // A button click carries notification code 0 in the high word and the control id in
            // the low word. Other codes and ids the derived window declines stay unhandled.
            if (HIWORD(wParam) != 0 || !handle_button_click(LOWORD(wParam))) return false;
            result = 0;
            return true;
        case WM_MOUSEWHEEL:
            // From the strip's buttons, or from a list control that passed it on: the list scrolls.
            if (!scrolled_list()) return false;
            result = SendMessageW(scrolled_list(), message, wParam, lParam);
            return true;
        default:
            return false;
    }
}

}  // namespace KYV::shell
