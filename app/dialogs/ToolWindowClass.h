// What the property-list tool windows (options, developer test) share: their window class, the
// separator lines above their button strip and their message handling.
#pragma once

#include <windows.h>

#include "common/kyv_notify.h"
#include "ui/kyv_window.h"

namespace KYV::shell {

// Registers the class in the program's module once, with the shell's procedure, the icon resource,
// the arrow cursor and a solid background; later calls find it registered. Throws
// cant_register_window_class with the class name.
void RegisterToolWindowClass(const wchar_t* className, int iconResource, COLORREF background);

// Paints the window's client area: a black and, below it, a white line across the whole width at
// y, where the list ends and the button strip begins.
void PaintButtonStripSeparator(HWND window, int y);

// A tool window with a list above a strip of buttons. A size change (not to an icon) lays it out
// through resized, a paint draws the strip's separator at computed_content_height, a button's
// click goes to handle_button_click, closing only hides it and notifies kNotifyClosed, and the
// system menu's kKeepOnTopCommand notifies kNotifyKeepOnTop; the shell decides what both mean.
class ToolWindow : public KYV::Window, public KYV::Broadcaster, public KYV::Listener {
public:
    // The system menu's "Keep on Top" item, which the window appends.
    static constexpr unsigned int kKeepOnTopCommand = 32957;
    // Notifications to the listeners (no data).
    static constexpr int kNotifyClosed = 1005;
    static constexpr int kNotifyKeepOnTop = 1006;

    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override;
    virtual void handle_paint_event();
    // A click of the strip's button id (a WM_COMMAND with no notification code); true when handled.
    virtual bool handle_button_click(unsigned int id) = 0;
    // Lays the list and the buttons out for a client area of that size.
    virtual void resized(int width, int height) = 0;
    // The height of the list area: the client height less the button strip.
    virtual int computed_content_height() const = 0;
};

}  // namespace KYV::shell
