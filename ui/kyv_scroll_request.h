// The arithmetic of a scroll bar request shared by the toolkit's scrolling windows: the position
// is a fraction of what can be scrolled (0 at the top, 1 at the end) and each request moves it.
#pragma once

namespace KYV {

// The fraction after request (an SB_ code of WM_VSCROLL or WM_HSCROLL) from fraction: a line or a
// page up or down by lineStep or pageStep, the thumb at position on the bar's range low .. high
// (0 for an empty range), the top or the end; clamped to 0 .. 1. Other codes leave it as it is.
double ScrolledFraction(double fraction, int request, int position, int low, int high, double lineStep,
                        double pageStep);

}  // namespace KYV
