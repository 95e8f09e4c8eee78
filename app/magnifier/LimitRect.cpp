#include "app/magnifier/LimitRect.h"

#include <algorithm>

namespace KYV::shell {

RECT LimitRect(const RECT& rect, const RECT& bounds) {
    RECT r = rect;
    // Right before left and bottom before top, so that a rectangle larger than
    // the bounds keeps its left and top edges inside them.
    if (r.right > bounds.right) OffsetRect(&r, bounds.right - r.right, 0);
    if (r.left < bounds.left) OffsetRect(&r, bounds.left - r.left, 0);
    if (r.bottom > bounds.bottom) OffsetRect(&r, 0, bounds.bottom - r.bottom);
    if (r.top < bounds.top) OffsetRect(&r, 0, bounds.top - r.top);

    RECT clipped{std::max(r.left, bounds.left), std::max(r.top, bounds.top), std::min(r.right, bounds.right),
                 std::min(r.bottom, bounds.bottom)};
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) return RECT{0, 0, 0, 0};
    return clipped;
}

}  // namespace KYV::shell
