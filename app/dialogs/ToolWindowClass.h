// What the property-list tool windows (options, developer test) share: their window class, the
// separator lines above their button strip and their message handling.
#pragma once

#include <windows.h>

#include "app/resources/resource.h"
#include "common/kyv_notify.h"
#include "ui/kyv_tool_window.h"

namespace KYV::shell {

// Registers the class in the program's module once, with the shell's procedure, the program's icon,
// the arrow cursor and a solid background; later calls find it registered. Throws
// cant_register_window_class with the class name.
void RegisterToolWindowClass(const wchar_t* className, COLORREF background);
// The same with a brush of the system's (a stock brush, never deleted).
void RegisterToolWindowClass(const wchar_t* className, HBRUSH stockBackground);

// Paints the window's client area: a black and, below it, a white line across the whole width at
// y, where the list ends and the button strip begins.
void PaintButtonStripSeparator(HWND window, int y);

// A tool window with a list above a strip of buttons: a paint draws the strip's separator at
// computed_content_height, a button's click goes to handle_button_click and the mouse wheel
// scrolls the list whichever of its controls has the focus. Sizing, closing and
// "Keep on Top" (kKeepOnTopCommand, which the derived window appends) are the toolkit's.
class ListToolWindow : public KYV::ToolWindow, public KYV::Listener {
public:
    // The system menu's "Keep on Top" item.
    static constexpr unsigned int kKeepOnTopCommand = ID_OPTIONS_KEEP_ON_TOP;

    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override;
    virtual void handle_paint_event();
    // A click of the strip's button id (a WM_COMMAND with no notification code); true when handled.
    virtual bool handle_button_click(unsigned int id) = 0;
    // The height of the list area: the client height less the button strip.
    virtual int computed_content_height() const = 0;
    // The window that scrolls the list (it takes the wheel's turns).
    virtual HWND scrolled_list() const = 0;

protected:
    // Appends the system menu's "Keep on Top" item.
    void AddKeepOnTopItem() { KYV::ToolWindow::AddKeepOnTopItem(kKeepOnTopCommand); }
};

}  // namespace KYV::shell
