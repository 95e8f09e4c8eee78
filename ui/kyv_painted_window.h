#pragma once
// A child window that paints itself: WM_PAINT goes to handle_paint_event, which shows what the
// virtual draw makes. The base of the picture window and of the text window.

#include "ui/kyv_window.h"

namespace KYV {

class PaintedWindow : public Window {
public:
    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override;

    virtual void handle_paint_event() = 0;
    virtual void draw(HDC dc);
    // Repaints before returning.
    virtual void DrawNow();

protected:
    // Registers className (on first use) and makes the window a child of parent at 0, 0, not yet shown.
    void create_child(const wchar_t* className, bool doubleClicks, int width, int height, HWND parent);
};

}  // namespace KYV
