#pragma once
// Keeping the magnifier's source region inside the frame.

#include <windows.h>

namespace KYV::shell {

// Slides rect inside bounds keeping its size, then clips what still sticks
// out: a rectangle wider or taller than bounds ends aligned with the left or
// top edge. The empty rectangle (0, 0, 0, 0) when nothing is left.
RECT LimitRect(const RECT& rect, const RECT& bounds);

}  // namespace KYV::shell
