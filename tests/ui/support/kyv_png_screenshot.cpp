/*
 * Writes a captured window picture as an 8-bit RGB PNG in the build's screenshot folder.
 * SaveScreenshot captures the client area and hands the image to SavePng, which converts and
 * writes it one row at a time. PngFile owns the file and libpng's structures, so each early return
 * releases whatever was acquired by then.
 */
#include <png.h>

#include <cstdio>
#include <vector>

#include "ui/support/kyv_window_capture.h"

#ifndef KYV_SCREENSHOT_DIR
#error "KYV_SCREENSHOT_DIR names the build's screenshot folder"
#endif

namespace kyvtest {

namespace {
// Closes the file and frees libpng's state whatever way the write ends.
struct PngFile {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngFile() {
        // The info pointer is null if its creation failed, and libpng then frees the write
        // structure alone.
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file) std::fclose(file);
    }
};
}  // namespace

bool SavePng(const CapturedImage& image, const KYV::string& path) {
    // Tested before the open, which would truncate an existing file.
    if (image.width() <= 0 || image.height() <= 0) return false;
    PngFile out;
    out.file = _wfopen(path.c_str(), L"wb");
    if (!out.file) return false;
    out.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!out.png) return false;
    out.info = png_create_info_struct(out.png);
    if (!out.info) return false;
    std::vector<png_byte> row(size_t(image.width()) * 3);
    // With no error handlers given, libpng reports a failure by jumping back here, where setjmp
    // then returns non-zero. PngFile and row must be constructed above this line so that the
    // return destroys them properly.
    if (setjmp(png_jmpbuf(out.png))) return false;
    png_init_io(out.png, out.file);
    png_set_IHDR(out.png, out.info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(out.png, out.info);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const COLORREF c = image.at(x, y);
            // Pixels are packed as red, green, blue without row padding: pixel 4 fills bytes 12 to
            // 14.
            row[3 * x + 0] = GetRValue(c);
            row[3 * x + 1] = GetGValue(c);
            row[3 * x + 2] = GetBValue(c);
        }
        png_write_row(out.png, row.data());
    }
    png_write_end(out.png, nullptr);
    return true;
}

KYV::string ScreenshotFolder() {
    const KYV::string folder = KYV_SCREENSHOT_DIR;
    // An existing folder makes this call fail harmlessly. It creates the last path component only,
    // so the parent must exist; otherwise opening the file fails and SavePng returns false.
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

bool SaveScreenshot(HWND window, const KYV::string& name) {
    CapturedImage image;
    CaptureClientArea(window, image);
    return SavePng(image, ScreenshotFolder() + L"/" + name + L".png");
}

}  // namespace kyvtest
