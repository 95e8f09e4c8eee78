#pragma once
// Small GDI drawing helpers for the GUI thread: protected text over pictures,
// clearing, level bars coloured by brush maps and word wrapping by measured
// width. GDI failures are ignored.

#include <windows.h>

#include <vector>

#include "common/kyv_geometry.h"
#include "common/kyv_string.h"

namespace KYV {

// How text is kept legible over the picture behind it; other values draw plain text.
enum TextProtectionMode : int {
    TextProtectionNone = 0,
    TextProtectionShadowed = 1,
    TextProtectionOutlined = 2,
    TextProtectionBlocked = 3,  // the statistics display's own mode; plain text here
};

// Black at (x, y), then the colour one pixel up and left; the text colour is restored.
void draw_shadowed_text(HDC dc, int x, int y, const wchar_t* text, COLORREF colour);
void draw_shadowed_text(HDC dc, const Point& at, const wchar_t* text, COLORREF colour);
// Transparent background; shadow one pixel down and right, then the text.
void draw_text_shadowed(HDC dc, const wchar_t* text, int x, int y, COLORREF colour, COLORREF shadow);
// Transparent background; the outline colour at the eight neighbours and the centre, then the text.
void draw_text_outlined(HDC dc, const wchar_t* text, int x, int y, COLORREF colour, COLORREF outline);
void draw_text(HDC dc, const wchar_t* text, int x, int y, COLORREF colour, COLORREF secondColour,
               TextProtectionMode mode);

// Extents in dc, which is passed untyped to fit SingleLineToMultiple's callback.
int GdiTextWidth(const string& text, void* dc);
int GdiTextHeight(const string& text, void* dc);

using TextMeasure = int (*)(const string& text, void* data);
// Wraps text at blanks into lines whose measured width stays below limit;
// a word wider than the limit gets a line of its own.
void SingleLineToMultiple(const string& text, int limit, std::vector<string>& lines, TextMeasure measure,
                          void* data);

// Paints (0, 0)-(30000, 30000): BLACKNESS for 0, WHITENESS for 0xFFFFFF, else a solid brush.
void clear(HDC dc, COLORREF colour);

// Gives the brush of a bar segment (null past the last one) and its start and end as values.
using BarBrushCallback = HBRUSH (*)(double value, int segment, double* start, double* end, void* data);
// A level bar w x h, vertically centred on a line of lineHeight at (x, y), framed in white.
void draw_bar(HDC dc, int x, int y, double value, bool allowAboveOne, BarBrushCallback brushes, void* brushData,
              int width, int height, int lineHeight);

// True while the key is held down.
bool IsKeyDown(int virtualKey);

}  // namespace KYV
