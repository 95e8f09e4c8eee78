#pragma once
// Where a top-level window stands from one run of the program to the next: the place every such
// window remembers (its normal rectangle and whether it is maximised), where a remembered place
// puts it on the monitors of today, and where a tool window opens the first time.

#include <windows.h>

#include <optional>
#include <vector>

#include "common/kyv_geometry.h"

namespace KYV {

// A window's place: the rectangle it has when neither minimised nor maximised (outer, in screen
// coordinates), and whether it is maximised, or minimised from maximised.
struct WindowPlace {
    RECT normal{0, 0, 0, 0};
    bool maximised = false;
};

// The window's place, whatever it shows now: a minimised or maximised window gives the rectangle
// it comes back to, not the icon's or the screen's.
WindowPlace PlaceOf(HWND window);

// Where a remembered normal rectangle puts a window on these work areas: the rectangle itself when
// every point of it lies on them; when it lies partly on them, moved (and cut to its size when
// larger) inside the work area it overlaps most; nothing when it has no size or lies on none.
std::optional<RECT> PlaceOnScreen(const RECT& remembered, const WinRectGroup& workAreas);

// Moves and sizes the window (not minimised or maximised) to where PlaceOnScreen puts the
// remembered rectangle; false, the window left where it is, when it puts it nowhere.
bool RestorePlace(HWND window, const RECT& remembered, const WinRectGroup& workAreas);

// Where a tool window of width x height opens the first time: beside main, covering neither main
// nor any of others, inside workArea, as near main as room allows. Of the places at the same
// distance, the right side comes first, then the left, below and above, and on one side the place
// level with main's top (or left) edge first. Where no such place exists, the place inside
// workArea that covers the least of main, then of others. A window larger than workArea is cut to
// it.
RECT FreePlaceBeside(const RECT& main, int width, int height, const std::vector<RECT>& others,
                     const RECT& workArea);

}  // namespace KYV
