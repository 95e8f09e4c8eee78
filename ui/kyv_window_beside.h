#pragma once
// Where a dialog opens: over the window that owns it, on that window's monitor, inside its work
// area; and owned windows kept above their owner. (A tool window's place: kyv_window_place.h.)

#include <windows.h>

namespace KYV {

// A width x height rectangle centred over anchor, moved (and, when larger than the work area, cut)
// to lie inside workArea.
RECT RectOver(const RECT& anchor, int width, int height, const RECT& workArea);

// The work area of the monitor that holds most of the window (the nearest one when none does).
RECT WorkAreaOf(HWND window);

// Moves the window inside area when it reaches past it, cutting it to area's size when larger.
void KeepInside(HWND window, const RECT& area);

// Moves a dialog (keeping its size unless the work area is smaller) centred over the window that
// owns it, within the owner's monitor's work area. A dialog without an owner, or whose owner is
// hidden or minimised, stays where it is.
void PlaceOverOwner(HWND dialog);

// Owned windows kept above their owner. Windows keeps every owned window above its owner; Wine
// keeps two orders, its own and the X display's, and moves the display only for a window that
// ends at the top of its own. Where they differ, Wine's own order follows the display's whenever
// the display says what it shows (an exposed area, the pointer over a window), without a message
// to any window: a main window that the display shows over its tool windows is then lifted over
// them in the system's order too.

// Puts each shown window that owner owns above it, keeping their order among themselves, so that
// the display shows them above it too: each goes on top in turn from the lowest up when the owner
// leads the order (no shown window but its own and topmost ones above it); otherwise, behind
// another program's window, those below the owner go just above it and the others stay.
void RestackOwnedWindows(HWND owner);

// True when a shown window that owner owns lies below it in the system's order.
bool CoversOwnedWindow(HWND owner);

// While owner owns a shown window, checks every kOwnedWindowsCheckMs that none lies below it and
// restacks them when one does: Wine's order may follow the display's without a message to any
// window, so no message can be relied on to come after it. The check stops by itself once owner
// owns no shown window; calling this again while it runs changes nothing.
constexpr unsigned kOwnedWindowsCheckMs = 200;
void WatchOwnedWindows(HWND owner);

// Without a window manager, Wine raises a top-level window on the display each time the keyboard
// focus moves to it or into it, though its own order stays as it was, and a control that takes the
// focus (a scroll bar, a field) tells its top-level window nothing: the owned windows would be left
// under their owner on the screen with every order the program can read in place. From the first
// call on, every focus change of the calling thread restacks the owned windows of the focused
// window's top-level window when it owns a shown one. WatchOwnedWindows calls it.
void FollowFocusWithOwnedWindows();

// Restacks the owned windows of owner again 50, 250 and 1,000 ms after a move of it (its focus,
// its activation, a change of its frame or of its place in the order, an owned window shown):
// Wine's raise of a window on the display may come after the message that tells of the move, in
// the same turn of the system or a later one. Nothing when owner owns no shown window; a move
// while they run starts them again.
void RestackOwnedWindowsSoon(HWND owner);

}  // namespace KYV
