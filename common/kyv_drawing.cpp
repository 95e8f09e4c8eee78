/*
 * Draws text, fills and bar gauges with GDI, and wraps text to a width. The text functions end in
 * out(), which sets the text colour and leaves it set; shadows and outlines are extra copies drawn
 * before the text itself. Wrapping takes its widths from a callback, and GdiTextWidth has the
 * shape for it, with the device context passed as the data pointer. draw_bar paints in layers from
 * frame to scale marks, so the order of its calls matters.
 */
#include "common/kyv_drawing.h"

#include <cwchar>

namespace KYV {

namespace {

void out(HDC dc, int x, int y, const wchar_t* text, COLORREF colour)
{
    SetTextColor(dc, colour);
    if (!text)
        return;
    TextOutW(dc, x, y, text, int(std::wcslen(text)));
}

SIZE extent(const string& text, void* dc)
{
    SIZE size{0, 0};
    GetTextExtentPoint32W(static_cast<HDC>(dc), text.c_str(), int(text.size()), &size);
    return size;
}

}  // namespace

// Here the shadow sits at x, y and the text one pixel up and left of it, while draw_text_shadowed
// keeps the text at x, y. The background mode is left to the caller, and the previous text colour
// is put back.
void draw_shadowed_text(HDC dc, int x, int y, const wchar_t* text, COLORREF colour)
{
    const COLORREF previous = GetTextColor(dc);
    out(dc, x, y, text, RGB(0, 0, 0));
    out(dc, x - 1, y - 1, text, colour);
    SetTextColor(dc, previous);
}

void draw_shadowed_text(HDC dc, const Point& at, const wchar_t* text, COLORREF colour)
{
    draw_shadowed_text(dc, at.x, at.y, text, colour);
}

void draw_text_shadowed(HDC dc, const wchar_t* text, int x, int y, COLORREF colour, COLORREF shadow)
{
    if (!text || !*text)
        return;
    // With an opaque background the second copy would paint its box over the shadow. The mode
    // stays transparent afterwards.
    SetBkMode(dc, TRANSPARENT);
    out(dc, x + 1, y + 1, text, shadow);
    out(dc, x, y, text, colour);
}

void draw_text_outlined(HDC dc, const wchar_t* text, int x, int y, COLORREF colour, COLORREF outline)
{
    SetBkMode(dc, TRANSPARENT);
    if (!text || !*text)
        return;
    // The nine copies cover the pixel's neighbours and the centre; the text drawn last hides the
    // centre one.
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
            out(dc, x + i, y + j, text, outline);
    out(dc, x, y, text, colour);
}

// secondColour is the shadow or the outline colour, and is ignored in the plain mode.
void draw_text(HDC dc, const wchar_t* text, int x, int y, COLORREF colour, COLORREF secondColour,
               TextProtectionMode mode)
{
    switch (mode) {
    case TextProtectionShadowed:
        draw_text_shadowed(dc, text, x, y, colour, secondColour);
        break;
    case TextProtectionOutlined:
        draw_text_outlined(dc, text, x, y, colour, secondColour);
        break;
    default:
        SetBkMode(dc, TRANSPARENT);
        out(dc, x, y, text, colour);
        break;
    }
}

int GdiTextWidth(const string& text, void* dc)
{
    return extent(text, dc).cx;
}

int GdiTextHeight(const string& text, void* dc)
{
    return extent(text, dc).cy;
}

// Fills each line greedily. With limit 100, a blank of 5 and words of 40, 40 and 30, the second
// word brings the width to 85; the third would make it 120 and starts a new line. A width equal to
// the limit wraps too, and a word wider than the limit gets a line of its own, unbroken.
void SingleLineToMultiple(const string& text, int limit, std::vector<string>& lines, TextMeasure measure,
                          void* data)
{
    lines.clear();
    std::vector<string> words;
    explode(text, L" ", words);
    const int blank = measure(L" ", data);
    string line;
    int width = 0;
    for (const string& word : words) {
        const int cost = measure(word, data) + (line.empty() ? 0 : blank);
        if (width + cost < limit) {
            if (!line.empty())
                line += L' ';
            line += word;
            width += cost;
        } else {
            if (!line.empty())
                lines.push_back(line);
            line = word;
            width = measure(word, data);
        }
    }
    // Text without any width, such as an empty one, gives no lines.
    if (width > 0)
        lines.push_back(line);
}

void clear(HDC dc, COLORREF colour)
{
    // Black and white need no brush; another colour creates one, which must be deleted again.
    if (colour == 0) {
        PatBlt(dc, 0, 0, 30000, 30000, BLACKNESS);
    } else if (colour == 0xFFFFFF) {
        PatBlt(dc, 0, 0, 30000, 30000, WHITENESS);
    } else {
        const RECT all{0, 0, 30000, 30000};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
}

void draw_bar(HDC dc, int x, int y, double value, bool allowAboveOne, BarBrushCallback brushes, void* brushData,
              int width, int height, int lineHeight)
{
    double v = allowAboveOne ? value : (value < 1.0 ? value : 1.0);
    if (v < 0.0)
        v = 0.0;
    RECT bar;
    bar.left = x;
    bar.top = y + (lineHeight - height) / 2;
    bar.right = bar.left + width;
    bar.bottom = bar.top + height;

    PatBlt(dc, bar.left - 1, bar.top - 1, width + 2, height + 2, WHITENESS);
    PatBlt(dc, bar.left, bar.top, width, height, BLACKNESS);
    // Backs the part that runs past the frame. With width 102 and v 1.2, the fill ends at left +
    // 121 and this black at left + 122.
    if (v > 1.0)
        PatBlt(dc, bar.left + 2, bar.top + 2, round((width - 2) * v), height - 2, BLACKNESS);

    const RECT inner{bar.left + 1, bar.top + 1, bar.right - 1, bar.bottom - 1};
    if (brushes) {
        // The callback ends the loop by returning null, so it must do so at some segment. Its
        // brushes are not deleted here. With width 102 and v 0.6, a segment from 0.5 to 0.8 is cut
        // to pixels 50 to 60.
        for (int segment = 0;; ++segment) {
            double start = 0.0, end = 0.0;
            HBRUSH brush = brushes(v, segment, &start, &end, brushData);
            if (!brush)
                break;
            if (v > start) {
                end = end < v ? end : v;
                const RECT part{inner.left + int(start * (width - 2)), inner.top,
                                inner.left + int(end * (width - 2)), inner.bottom};
                FillRect(dc, &part, brush);
            }
        }
    } else {
        PatBlt(dc, inner.left, inner.top, round((width - 2) * v), height - 2, WHITENESS);
    }

    // Marks the quarters in the row just below the fill; the half mark rises two rows into it, so
    // it has to be drawn after the fill.
    for (double f : {0.25, 0.5, 0.75}) {
        const int column = inner.left + int((inner.right - inner.left) * f);
        SetPixel(dc, column, inner.bottom, 0xFFFFFF);
        if (f == 0.5) {
            SetPixel(dc, column, inner.bottom - 1, 0xFFFFFF);
            SetPixel(dc, column, inner.bottom - 2, 0xFFFFFF);
        }
    }
}

bool IsKeyDown(int virtualKey)
{
    // The high bit tells that the key is down now; the other bits are masked off.
    return (GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

}  // namespace KYV
