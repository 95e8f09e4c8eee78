#pragma once
// Where a dialog opens: over the window that owns it, on that window's monitor, inside its work
// area; and owned windows kept above their owner. (A tool window's place: kyv_window_place.h.)

#include <windows.h>

namespace KYV {

// A width x height rectangle centred over anchor, moved (and, when larger than the work area, cut)
// to lie inside workArea.
RECT RectOver(const RECT& anchor, int width, int height, const RECT& workArea);

// A width x height rectangle at left, top moved (and, when larger than the work area, cut) to lie
// inside workArea.
RECT Inside(int left, int top, int width, int height, const RECT& workArea);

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

// Wine's own order among the windows an owner owns may change without the display's (an exposure
// read late lifts a window in it), so RestackOwnedWindows keeps them in the order it gave them last,
// which the display shows. A window that moved in the order by any other call tells it here: one
// that ended on top (which the display raises too) takes the highest place among its owner's.
void NoteOwnedWindowMoved(HWND window);

// True when a shown window that owner owns lies below it in the system's order. Only the windows
// of owner's own thread are asked about, and the order only from owner up to the highest of them:
// a few calls to Wine's server, however many windows the screen holds.
bool CoversOwnedWindow(HWND owner);

// Without a window manager, Wine raises a window on the display when the keyboard focus moves into
// it or its frame changes, without changing its own order, sometimes a turn of the system after
// the message that tells of it; and its own order follows the display's at exposures and pointer
// events without any message. So after a move of owner (its focus, its activation, a change of its
// frame or of its place in the order, an owned window shown) the windows it owns are restacked
// 50, 250 and 1,000 ms later, whatever the system's order says, and looked at (restacked when
// one lies below owner) between those and after them, each wait then as long as the time since
// the move, up to one look every kOwnedWindowsRestMs for as long as owner owns a shown window:
// the display does not move by itself, but a stray answer of it is put right within as long as it
// took to come, and an owner at rest beside its tool windows wakes too seldom to cost processor
// time. A look that restacks starts the steps again. Once owner owns no shown window they stop and
// their timer goes. WatchOwnedWindows starts the steps again from the first; for an owner that
// owns no shown window it does nothing.
void WatchOwnedWindows(HWND owner);

// The steps after a move: the wait before each and whether it restacks or only looks.
struct OwnedWindowsStep {
    unsigned waitMs;
    bool restack;
};
constexpr int kOwnedWindowsStepsAfterAMove = 5;  // over the first second
constexpr unsigned kOwnedWindowsRestMs = 4000;
OwnedWindowsStep OwnedWindowsStepAt(int step);

// How owner's steps go on: none (no timer), in the first second after a move, slowing, at rest.
enum class OwnedWindowsWatch { None, AfterAMove, Slowing, AtRest };
OwnedWindowsWatch WatchOf(HWND owner);

// The steps' timer on the owner, with a timer procedure of its own (the owner's window procedure
// never sees it).
constexpr UINT_PTR kOwnedWindowsTimer = 0x4B59;

// A control that takes the focus (a scroll bar, a field) tells its top-level window nothing, while
// Wine raises that window on the display. From the first call on, every focus change of the
// calling thread restacks the owned windows of the focused window's top-level window when it owns
// a shown one, and starts its steps again. WatchOwnedWindows calls it.
void FollowFocusWithOwnedWindows();

}  // namespace KYV
