#pragma once
// A child window that shows one BMP picture at its natural size. The picture is
// loaded once, at creation, into the window's off-screen bitmap.

#include "ui/kyv_window.h"

namespace KYV {

class PictureWindow : public Window {
public:
    PictureWindow() = default;

    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override;

    virtual void handle_paint_event();
    virtual void draw(HDC dc);
    // A hidden child of parent at 0, 0, as large as the picture (the two ints are not used).
    // Throws bad_filetype_exception "unsupported bitmap format" for a path not ending in
    // "bmp", file_not_found or cant_read_file when the picture cannot be loaded.
    virtual void Create(int unusedX, int unusedY, const string& path, bool doubleClicks, HWND parent,
                        const wchar_t* className);
    virtual void DrawNow();
};

}  // namespace KYV
