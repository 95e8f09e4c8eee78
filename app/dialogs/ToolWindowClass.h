// What the property-list tool windows (options, developer test) share: their window class and the
// separator lines above their button strip.
#pragma once

#include <windows.h>

namespace KYV::shell {

// Registers the class in the program's module once, with the shell's procedure, the icon resource,
// the arrow cursor and a solid background; later calls find it registered. Throws
// cant_register_window_class with the class name.
void RegisterToolWindowClass(const wchar_t* className, int iconResource, COLORREF background);

// Paints the window's client area: a black and, below it, a white line across the whole width at
// y, where the list ends and the button strip begins.
void PaintButtonStripSeparator(HWND window, int y);

}  // namespace KYV::shell
