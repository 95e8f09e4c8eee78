/*
 * Ties GDI+ and a window's device context to the life of an object and paints the waiting ring.
 * min and max enter the Gdiplus namespace before gdiplus.h, whose inline code calls them
 * unqualified. The ring's squares are laid out once around (0, 0); a frame only shifts them to (x,
 * y) and enlarges one.
 */
#include "common/kyv_drawing_scoped.h"

#include <objidl.h>

#include <algorithm>

namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

namespace KYV {

GdiplusLibrary::GdiplusLibrary()
{
    Gdiplus::GdiplusStartupInput input;  // version 1, no debug callback, background thread
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    m_token = token;
    // The token doubles as the success flag. The throw is a plain wide text pointer, so handlers
    // for exception classes don't catch it.
    if (m_token == 0)
        throw L"can't initilize GDI+";
}

GdiplusLibrary::~GdiplusLibrary()
{
    if (m_token != 0)
        Gdiplus::GdiplusShutdown(m_token);
}

GDI_device_context::GDI_device_context(HWND window) : m_window(window), m_dc(GetDC(window)) {}

GDI_device_context::~GDI_device_context()
{
    if (m_dc)
        ReleaseDC(m_window, m_dc);
}

namespace {
// Ring positions clockwise from the top left.
constexpr int kRing[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
constexpr int kSpacing = 13;
// The highlighted square stands out by this many pixels on its top and left, and is this wide.
constexpr int kHighlightGrowth = 3;
// 3 + 10 + 3: the highlight spans -8 to 8 around its square's centre and meets the next squares,
// which start at 13 - 5 = 8, without covering them.
constexpr int kHighlightSize = 16;
}  // namespace

WaitingGraphic::WaitingGraphic()
{
    for (int i = 0; i < 8; ++i) {
        m_squares[i] = Rect(-5, -5, 5, 5);
        m_squares[i].Offset(kSpacing * kRing[i][0], kSpacing * kRing[i][1]);
    }
}

int WaitingGraphic::position_at(double elapsedSeconds)
{
    // 0.75 s makes 9 steps, which wraps to position 1.
    return signed_modulus(round(elapsedSeconds * kStepsPerSecond), kPositions);
}

void WaitingGraphic::draw_frame(HDC dc, int x, int y)
{
    draw_frame_at(dc, x, y, position_at(m_watch.elapsed()));
}

Rect WaitingGraphic::extent() const
{
    // A highlight encloses its plain square, so the highlights alone give the extent: (-21, -21)
    // to (21, 21).
    Rect all = highlight(0);
    for (int i = 1; i < kPositions; ++i) all.GetUnion(all, highlight(i));
    return all;
}

Rect WaitingGraphic::highlight(int position) const
{
    const Rect& r = m_squares[position];
    return Rect(r.left - kHighlightGrowth, r.top - kHighlightGrowth, r.left - kHighlightGrowth + kHighlightSize,
                r.top - kHighlightGrowth + kHighlightSize);
}

void WaitingGraphic::draw_frame_at(HDC dc, int x, int y, int highlighted)
{
    for (int i = 0; i < 8; ++i) {
        const Rect& r = m_squares[i];
        if (i == highlighted) {
            const Rect h = highlight(i);
            PatBlt(dc, x + h.left, y + h.top, kHighlightSize, kHighlightSize, WHITENESS);
        } else {
            // Smaller than the highlight, so it doesn't paint over an old one's rim: the
            // background must be cleared between frames.
            PatBlt(dc, x + r.left, y + r.top, 10, 10, WHITENESS);
            PatBlt(dc, x + r.left + 1, y + r.top + 1, 8, 8, BLACKNESS);
        }
    }
}

}  // namespace KYV
