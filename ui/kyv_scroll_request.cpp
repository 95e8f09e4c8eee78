/*
 * Computes a new scroll fraction from its arguments alone, so the caller must keep the result and
 * pass it in with the next request.
 */
#include "ui/kyv_scroll_request.h"

#include <windows.h>

#include <algorithm>

namespace KYV {

double ScrolledFraction(double fraction, int request, int position, int low, int high, double lineStep,
                        double pageStep) {
    double f = fraction;
    switch (request) {
        case SB_LINEUP:
            f -= lineStep;
            break;
        case SB_LINEDOWN:
            f += lineStep;
            break;
        case SB_PAGEUP:
            f -= pageStep;
            break;
        case SB_PAGEDOWN:
            f += pageStep;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            // Position 30 on 10 .. 50 gives 20 / 40 = 0.5; the cast prevents integer division.
            f = high > low ? double(position - low) / (high - low) : 0.0;
            break;
        case SB_TOP:
            f = 0.0;
            break;
        case SB_BOTTOM:
            f = 1.0;
            break;
        default:
            break;
    }
    // Steps may overshoot: 0.9 plus a page of 0.25 ends at 1.
    return std::clamp(f, 0.0, 1.0);
}

}  // namespace KYV
