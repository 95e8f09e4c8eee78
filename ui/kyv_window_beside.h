#pragma once
// Where a tool window or a dialog opens: beside or over another window, on that window's monitor,
// inside its work area; and owned windows kept above their owner.

#include <windows.h>

namespace KYV {

// A width x height rectangle beside anchor: against its right edge, top edges level, when that
// fits in workArea; else against its left edge when that fits; else on the side with more room.
// The result is then moved (and, when larger than the work area, cut) to lie inside workArea.
RECT RectBeside(const RECT& anchor, int width, int height, const RECT& workArea);

// A width x height rectangle centred over anchor, moved (and cut) to lie inside workArea the same way.
RECT RectOver(const RECT& anchor, int width, int height, const RECT& workArea);

// The work area of the monitor that holds most of the window (the nearest one when none does).
RECT WorkAreaOf(HWND window);

// Moves the window inside area when it reaches past it, cutting it to area's size when larger.
void KeepInside(HWND window, const RECT& area);

// Moves the window (keeping its size) beside anchor within anchor's monitor's work area.
void PlaceBeside(HWND window, HWND anchor);

// Moves a dialog (keeping its size unless the work area is smaller) centred over the window that
// owns it, within the owner's monitor's work area. A dialog without an owner, or whose owner is
// hidden or minimised, stays where it is.
void PlaceOverOwner(HWND dialog);

// Puts the shown windows that owner owns and that lie below it in the z-order back just above it,
// keeping their order among themselves. The system keeps owned windows above their owner; Wine
// lets an owner that comes to the top cover them.
void RaiseOwnedWindows(HWND owner);

// Puts the shown windows that owner owns on top, above it, keeping their order, for an owner that
// has just taken the keyboard focus. Under Wine a window taking the focus is raised on the X
// display above the windows it owns, and the system's order follows the display's at the next
// repaint; a window already on top in the system's order is not raised on the display again, so
// each is first put under its owner.
void RestackOwnedWindows(HWND owner);

}  // namespace KYV
