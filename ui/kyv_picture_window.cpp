/*
 * Loads a bitmap file, converts it to a 24-bit off-screen section and copies that to the screen on
 * each paint. Create does all loading and checking before it makes the window, so a failure leaves
 * no window behind and the first paint already finds the picture.
 */
#include "ui/kyv_picture_window.h"

#include <cstring>

#include "common/kyv_bitmap.h"
#include "common/kyv_filelib.h"
#include "ui/kyv_paint_scope.h"

namespace KYV {

void PictureWindow::handle_paint_event() {
    PaintScope paint(m_hWnd);
    draw(paint.dc());
}

void PictureWindow::draw(HDC dc) {
    if (m_dib.exists()) BitBlt(dc, 0, 0, m_dib.width(), m_dib.height(), m_dib.dc(), 0, 0, SRCCOPY);
}

namespace {
// Copies the 32-bit picture into the 24-bit section, the top row first.
void copy_picture(const CBitmap& picture, textual_dibsection& section) {
    const int width = static_cast<int>(picture.GetWidth());
    const int height = static_cast<int>(picture.GetHeight());
    // Source rows are packed at four bytes a pixel. Target rows go by rowbytes instead, since rows
    // of a 24-bit section are padded to a multiple of four: 5 pixels take 15 bytes, stored as 16.
    const size_t sourceRow = size_t(width) * 4;
    const uint8_t* bits = picture.GetBits();
    for (int y = 0; y < height; ++y) {
        // Files store the bottom row first unless they say they run top-down.
        const int sourceY = picture.IsTopDown() ? y : height - 1 - y;
        const uint8_t* source = bits + sourceRow * size_t(sourceY);
        uint8_t* target = section.pixel_addr() + section.rowbytes() * y;
        // The bitmap holds red, green, blue, alpha; the section blue, green, red.
        for (int x = 0; x < width; ++x) {
            target[3 * x + 0] = source[4 * x + 2];
            target[3 * x + 1] = source[4 * x + 1];
            target[3 * x + 2] = source[4 * x + 0];
        }
    }
    GdiFlush();
}
}  // namespace

void PictureWindow::Create(int, int, const string& path, bool doubleClicks, HWND parent,
                           const wchar_t* className) {
    if (!filename_extension_is(path, L"bmp")) KYV_THROW(bad_filetype_exception, L"unsupported bitmap format");
    CBitmap picture;
    if (!picture.Load(path.c_str())) {
        // The file's existence is looked at only after loading has failed, to choose the
        // exception.
        if (!file_exists(path)) KYV_THROW(file_not_found, path);
        KYV_THROW(cant_read_file, path);
    }
    const uint64_t width = picture.GetWidth();
    const uint64_t height = picture.GetHeight();
    // Ensures that copy_picture reads inside the pixel buffer. The product is taken in 64 bits:
    // 40000 by 30000 pixels need 4,800,000,000 bytes, more than 32 bits can hold.
    if (width == 0 || height == 0 || picture.GetBits() == nullptr ||
        picture.GetBitMapSize() < width * height * 4)
        KYV_THROW(cant_read_file, path);
    m_dib.create(int(width), int(height), L"Arial", 10, false);
    if (!m_dib.exists()) KYV_THROW(cant_read_file, path);
    copy_picture(picture, m_dib);
    create_child(className, doubleClicks, int(width), int(height), parent);
}

}  // namespace KYV
