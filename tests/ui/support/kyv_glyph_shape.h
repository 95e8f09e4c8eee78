#pragma once
// The shape of a small symbol in a captured picture (a caption button's glyph, a group's
// triangle): which pixels of a region clearly differ from its background, and tests of the few
// shapes the toolkit draws. A symbol font that is missing shows as a letter or digit of another
// font, which none of these shapes accepts.

#include <windows.h>

#include <string>
#include <vector>

#include "kyv_window_capture.h"

namespace kyvtest {

class InkMap {
public:
    // Ink: a pixel of the region whose red, green or blue differs from the background's by more
    // than a third of the range (smoothed edges of a glyph count when they are dark enough).
    InkMap(const CapturedImage& image, const RECT& region, COLORREF background);

    // The smallest rectangle holding all ink, in the region's coordinates; empty when none.
    const RECT& bounds() const { return m_bounds; }
    int width() const { return m_bounds.right - m_bounds.left; }
    int height() const { return m_bounds.bottom - m_bounds.top; }
    // Inside the bounds (0, 0 is their top left corner).
    bool ink(int x, int y) const;
    int row_ink(int y) const;
    int column_ink(int x) const;
    // The ink as rows of '#' and '.', for failure messages.
    std::string picture() const;

private:
    int m_width = 0;
    std::vector<bool> m_ink;  // the whole region, row by row
    RECT m_bounds{0, 0, 0, 0};
};

// A horizontal bar at most three pixels high and at least five wide (minimise).
bool IsBar(const InkMap& map);
// An outline of at least 6 x 6 pixels with an empty middle (maximise).
bool IsBox(const InkMap& map);
// Two crossing diagonals of at least 5 x 5 pixels: ink in the four corners and the middle (close).
bool IsCross(const InkMap& map);
// A triangle pointing down: every row as wide as the one below it or wider, from at least 5 pixels
// at the top to at most 3 at the bottom, and at least 3 rows.
bool IsDownTriangle(const InkMap& map);
// A triangle pointing right: the same along the columns.
bool IsRightTriangle(const InkMap& map);

}  // namespace kyvtest
