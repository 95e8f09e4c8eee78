/*
 * Reduces a region of a captured picture to one ink flag per pixel and the tight box around the
 * ink, then recognises shapes from that. The InkMap constructor does all the pixel reading; the
 * later queries use coordinates relative to the box, so a glyph's position in the region does not
 * affect the result. The shape tests combine size limits with single pixels or with ink counts per
 * row or column.
 */
#include "kyv_glyph_shape.h"

#include <algorithm>
#include <cstdlib>

namespace kyvtest {

namespace {

// One channel is enough, and the limit itself does not count: against a background channel of 255,
// 170 is not ink but 169 is.
bool differs(COLORREF pixel, COLORREF background) {
    const int threshold = 85;
    return std::abs(GetRValue(pixel) - GetRValue(background)) > threshold ||
           std::abs(GetGValue(pixel) - GetGValue(background)) > threshold ||
           std::abs(GetBValue(pixel) - GetBValue(background)) > threshold;
}

// Non-increasing from first to last, from at least widest to at most narrowest.
bool narrows(const std::vector<int>& counts, int widest, int narrowest) {
    // The size test comes first because front() and back() need a non-empty vector. Counts 7, 5,
    // 3, 1 pass with limits 5 and 3; 9, 7, 5 fail on the last.
    if (counts.size() < 3 || counts.front() < widest || counts.back() > narrowest) return false;
    for (size_t i = 1; i < counts.size(); ++i)
        if (counts[i] > counts[i - 1]) return false;
    return true;
}

}  // namespace

InkMap::InkMap(const CapturedImage& image, const RECT& region, COLORREF background)
    : m_width(region.right - region.left) {
    const int height = region.bottom - region.top;
    m_ink.assign(size_t(std::max(0, m_width * height)), false);
    // Starts inside out so that the first ink pixel sets all four sides. Right and bottom are
    // exclusive: ink at (3, 4) and (6, 5) gives 3, 4, 7, 6.
    RECT box{m_width, height, 0, 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < m_width; ++x) {
            const COLORREF pixel = image.at(region.left + x, region.top + y);
            // CLR_INVALID has all colour bytes at 255, so differs() alone would take it for white.
            if (pixel == CLR_INVALID || !differs(pixel, background)) continue;
            m_ink[size_t(y * m_width + x)] = true;
            box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y),
                       std::max<LONG>(box.right, x + 1), std::max<LONG>(box.bottom, y + 1)};
        }
    // Without ink the box is still inside out, and m_bounds keeps its empty default.
    if (box.right > box.left) m_bounds = box;
}

bool InkMap::ink(int x, int y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return false;
    // Shifts from box to region coordinates: with the box at (3, 4) in a region 10 wide, ink(0, 0)
    // reads index 43.
    return m_ink[size_t((m_bounds.top + y) * m_width + m_bounds.left + x)];
}

int InkMap::row_ink(int y) const {
    int n = 0;
    for (int x = 0; x < width(); ++x) n += ink(x, y) ? 1 : 0;
    return n;
}

int InkMap::column_ink(int x) const {
    int n = 0;
    for (int y = 0; y < height(); ++y) n += ink(x, y) ? 1 : 0;
    return n;
}

std::string InkMap::picture() const {
    std::string out;
    for (int y = 0; y < height(); ++y) {
        for (int x = 0; x < width(); ++x) out += ink(x, y) ? '#' : '.';
        out += '\n';
    }
    return out;
}

bool IsBar(const InkMap& map) { return map.height() >= 1 && map.height() <= 3 && map.width() >= 5; }

bool IsBox(const InkMap& map) {
    if (map.width() < 6 || map.height() < 6) return false;
    const int w = map.width(), h = map.height();
    // The top edge is not required to be unbroken; the full side columns already imply its two
    // corners.
    return map.row_ink(h - 1) == w && map.column_ink(0) == h && map.column_ink(w - 1) == h &&
           !map.ink(w / 2, h / 2);
}

bool IsCross(const InkMap& map) {
    if (map.width() < 5 || map.height() < 5) return false;
    const int w = map.width(), h = map.height();
    return map.ink(0, 0) && map.ink(w - 1, 0) && map.ink(0, h - 1) && map.ink(w - 1, h - 1) &&
           map.ink(w / 2, h / 2);
}

bool IsDownTriangle(const InkMap& map) {
    std::vector<int> rows;
    for (int y = 0; y < map.height(); ++y) rows.push_back(map.row_ink(y));
    return narrows(rows, 5, 3);
}

bool IsRightTriangle(const InkMap& map) {
    std::vector<int> columns;
    for (int x = 0; x < map.width(); ++x) columns.push_back(map.column_ink(x));
    return narrows(columns, 5, 3);
}

}  // namespace kyvtest
