#pragma once
// A 32-bit memory picture with a non-antialiased font selected, so that every text pixel has
// exactly the colour asked for, and helpers that read pixels back. Positions in tests come from
// text extents measured in this picture (Wine substitutes fonts), never from constants.

#include <windows.h>

#include <cstdint>

#include "common/dibsection.h"
#include "common/kyv_string.h"

namespace stat_test {

// Colours the statistics draw in: text, protection, separator lines and the brush maps' fills.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kLine = RGB(0x40, 0x40, 0x40);
constexpr COLORREF kGreen = RGB(50, 200, 0);
constexpr COLORREF kGreen153 = RGB(153, 227, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
// A background none of them has.
constexpr COLORREF kBackground = RGB(0x20, 0x30, 0x80);

class Canvas {
public:
    Canvas(int width, int height, COLORREF background, int fontHeight = 16);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return m_section.dc(); }
    int width() const { return m_section.width(); }
    int height() const { return m_section.height(); }
    RECT rect() const { return RECT{0, 0, width(), height()}; }
    const KYV::dibsection& section() const { return m_section; }
    KYV::dibsection& section() { return m_section; }

    void fill(COLORREF colour);
    COLORREF at(int x, int y) const;
    // Bounding box of the pixels of one colour inside area; right and bottom exclusive,
    // left > right when there is none.
    RECT box_of(COLORREF colour, const RECT& area) const;
    RECT box_of(COLORREF colour) const { return box_of(colour, rect()); }
    int count_of(COLORREF colour, const RECT& area) const;
    int count_of(COLORREF colour) const { return count_of(colour, rect()); }
    // Pixels that differ between two canvases of the same size.
    int differences(const Canvas& other) const;

    int text_width(const KYV::string& text) const;
    SIZE extent(const KYV::string& text) const;

private:
    KYV::dibsection m_section;
    HFONT m_font;
    HGDIOBJ m_previousFont;
};

// Writes the picture as an 8-bit RGB PNG; false on failure.
bool save_png(const KYV::dibsection& picture, const KYV::string& path);

// Where screenshots go (build/screenshots, made when missing), as a Windows path.
KYV::string screenshot_path(const wchar_t* fileName);

}  // namespace stat_test
