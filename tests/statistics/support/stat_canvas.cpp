/*
 * Keeps a 32-bit picture whose pixels are reached two ways: GDI draws through the device context,
 * while filling, searching and comparing work on the bytes directly. GDI may hold drawing back in
 * a batch, so the methods that fill or scan flush it first, and the scans then read pixels through
 * at(). save_png flushes as well and writes such a picture to a file; screenshot_path makes the
 * folder for it beforehand.
 */
#include "support/stat_canvas.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/kyv_drawing.h"
#include "statistics/KYVStatsCsvLogger.h"

namespace stat_test {

Canvas::Canvas(int width, int height, COLORREF background, int fontHeight) {
    m_section.create32(width, height);
    // The negative height asks for a character height, not a cell height. Antialiasing would blend
    // edge pixels into other colours, which the exact matches in box_of and count_of would miss.
    m_font =
        CreateFontW(-fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, L"Arial");
    m_previousFont = SelectObject(m_section.dc(), m_font);
    SetBkMode(m_section.dc(), TRANSPARENT);
    fill(background);
}

Canvas::~Canvas() {
    // A font must not be deleted while selected, so the context gets its first font back before
    // the delete.
    SelectObject(m_section.dc(), m_previousFont);
    DeleteObject(m_font);
}

void Canvas::fill(COLORREF colour) {
    GdiFlush();
    for (int y = 0; y < height(); ++y) {
        uint8_t* p = m_section.pixel_addr() + y * m_section.rowbytes();
        for (int x = 0; x < width(); ++x, p += 4) {
            // Bytes run blue, green, red, unused: RGB(0x20, 0x30, 0x80) is stored as 80 30 20 00.
            p[0] = GetBValue(colour);
            p[1] = GetGValue(colour);
            p[2] = GetRValue(colour);
            p[3] = 0;
        }
    }
}

// Expects x and y inside the picture and earlier drawing already flushed, as the scanning methods
// do.
COLORREF Canvas::at(int x, int y) const {
    const uint8_t* p = m_section.pixel_addr() + y * m_section.rowbytes() + x * 4;
    return RGB(p[2], p[1], p[0]);
}

RECT Canvas::box_of(COLORREF colour, const RECT& area) const {
    GdiFlush();
    // Starts inside out so that the first match sets all four sides. For area {10, 0, 50, 20} it
    // is {50, 20, 10, 0}; one match at (12, 3) makes it {12, 3, 13, 4}, and no match leaves left >
    // right.
    RECT box{area.right, area.bottom, area.left, area.top};
    for (int y = std::max<LONG>(area.top, 0); y < std::min<LONG>(area.bottom, height()); ++y)
        for (int x = std::max<LONG>(area.left, 0); x < std::min<LONG>(area.right, width()); ++x)
            if (at(x, y) == colour) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

int Canvas::count_of(COLORREF colour, const RECT& area) const {
    GdiFlush();
    int n = 0;
    for (int y = std::max<LONG>(area.top, 0); y < std::min<LONG>(area.bottom, height()); ++y)
        for (int x = std::max<LONG>(area.left, 0); x < std::min<LONG>(area.right, width()); ++x)
            n += at(x, y) == colour;
    return n;
}

int Canvas::differences(const Canvas& other) const {
    GdiFlush();
    int n = 0;
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x) n += at(x, y) != other.at(x, y);
    return n;
}

int Canvas::text_width(const KYV::string& text) const { return extent(text).cx; }

SIZE Canvas::extent(const KYV::string& text) const {
    SIZE size{};
    GetTextExtentPoint32W(dc(), text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

bool save_png(const KYV::dibsection& picture, const KYV::string& path) {
    GdiFlush();
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_IHDR(png, info, picture.width(), picture.height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<png_byte> row(size_t(picture.width()) * 3);
        for (int y = 0; y < picture.height(); ++y) {
            const uint8_t* p = picture.pixel_addr() + y * picture.rowbytes();
            for (int x = 0; x < picture.width(); ++x) {
                // Swaps the picture's blue-first bytes into PNG's red, green, blue order and drops
                // the fourth.
                row[x * 3 + 0] = p[x * 4 + 2];
                row[x * 3 + 1] = p[x * 4 + 1];
                row[x * 3 + 2] = p[x * 4 + 0];
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    // Passes null for whichever structure was not created.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    fclose(file);
    return ok;
}

KYV::string screenshot_path(const wchar_t* fileName) {
    // The build folder as Wine sees it through its Z: drive.
    KYV::string folder = KYV::string("Z:") + KYV::string(KYV_SCREENSHOT_DIR);
    for (wchar_t& c : folder)
        if (c == L'/') c = L'\\';
    KYV::make_directory_chain(folder);
    return folder + L"\\" + fileName;
}

}  // namespace stat_test
