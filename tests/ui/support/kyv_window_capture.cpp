/*
 * Copies a window's client pixels into memory and answers questions about them. CaptureClientArea
 * has to fill the image first; until then width and height are 0 and the counts and bounds come
 * out empty. The counting methods all end in count, which reads pixels through at.
 */
#include "ui/support/kyv_window_capture.h"

#include <algorithm>
#include <cstdint>

namespace kyvtest {

COLORREF CapturedImage::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return CLR_INVALID;
    // A pixel takes four bytes in the order blue, green, red, unused, so red is p[2].
    const uint8_t* p = m_section.pixel_addr() + y * m_section.rowbytes() + int64_t(x) * 4;
    return RGB(p[2], p[1], p[0]);
}

int CapturedImage::count(const RECT& region, const std::function<bool(COLORREF)>& test) const {
    int n = 0;
    // Clipping keeps CLR_INVALID away from the test, where count_not would count it. Columns 90 to
    // 120 of a picture 100 wide become 90 to 99.
    const int left = std::max<int>(region.left, 0), right = std::min<int>(region.right, width());
    const int top = std::max<int>(region.top, 0), bottom = std::min<int>(region.bottom, height());
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) n += test(at(x, y)) ? 1 : 0;
    return n;
}

int CapturedImage::count_of(const RECT& region, COLORREF colour) const {
    return count(region, [colour](COLORREF c) { return c == colour; });
}

int CapturedImage::count_not(const RECT& region, COLORREF colour) const {
    return count(region, [colour](COLORREF c) { return c != colour; });
}

RECT CapturedImage::bounds_not(COLORREF background) const {
    // Starts inside out, so the first differing pixel sets all four sides. Right and bottom are
    // exclusive: a single pixel at (3, 5) gives {3, 5, 4, 6}.
    RECT box{width(), height(), 0, 0};
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x)
            if (at(x, y) != background) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    if (box.right <= box.left) box = RECT{0, 0, 0, 0};
    return box;
}

void CaptureClientArea(HWND window, CapturedImage& image) {
    UpdateWindow(window);
    RECT client{};
    GetClientRect(window, &client);
    image.section().create32(client.right, client.bottom);
    if (!image.section().exists()) return;
    HDC dc = GetDC(window);
    BitBlt(image.section().dc(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    // GDI may batch drawing calls, so the copy must be finished before the section's memory is
    // read directly.
    GdiFlush();
}

int DrawnRight(HWND control) {
    CapturedImage image;
    CaptureClientArea(control, image);
    if (image.width() == 0) return 0;
    return image.bounds_not(image.at(image.width() - 1, 0)).right;
}

}  // namespace kyvtest
