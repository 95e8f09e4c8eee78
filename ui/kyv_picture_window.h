#pragma once
// A child window that shows one BMP picture at its natural size. The picture is
// loaded once, at creation, into the window's off-screen bitmap.

#include "ui/kyv_painted_window.h"

namespace KYV {

class PictureWindow : public PaintedWindow {
public:
    PictureWindow() = default;

    void handle_paint_event() override;
    void draw(HDC dc) override;
    // A hidden child of parent at 0, 0, as large as the picture (the two ints are not used).
    // Throws bad_filetype_exception "unsupported bitmap format" for a path not ending in
    // "bmp", file_not_found or cant_read_file when the picture cannot be loaded.
    virtual void Create(int unusedX, int unusedY, const string& path, bool doubleClicks, HWND parent,
                        const wchar_t* className);
};

}  // namespace KYV
