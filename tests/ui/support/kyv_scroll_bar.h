#pragma once
// Reading a window's own scroll bar as the system keeps it.

#include <windows.h>

namespace kyvtest {

// The whole state of the window's bar (SB_VERT or SB_HORZ): range, page, position and thumb
// position. False when the window has no such bar.
inline bool ReadScrollBar(HWND window, int bar, SCROLLINFO& info) {
    info = SCROLLINFO{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    return GetScrollInfo(window, bar, &info) != FALSE;
}

}  // namespace kyvtest
