#pragma once
// Where a tool window opens beside another window: on the same monitor, inside its work area.

#include <windows.h>

namespace KYV {

// A width x height rectangle beside anchor: against its right edge, top edges level, when that
// fits in workArea; else against its left edge when that fits; else on the side with more room.
// The result is then moved (and, when larger than the work area, cut) to lie inside workArea.
RECT RectBeside(const RECT& anchor, int width, int height, const RECT& workArea);

// The work area of the monitor that holds most of the window (the nearest one when none does).
RECT WorkAreaOf(HWND window);

// Moves the window (keeping its size) beside anchor within anchor's monitor's work area.
void PlaceBeside(HWND window, HWND anchor);

}  // namespace KYV
