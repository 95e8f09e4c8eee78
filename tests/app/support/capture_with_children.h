#pragma once
// Captures the main window's client area with the player in it: a device context of the window
// that does not leave out its children, read from the window's own surface (other programs'
// windows on the shared display do not get in).

#include <windows.h>

#include "tests/ui/support/kyv_window_capture.h"

namespace apptest {

inline void CaptureWithChildren(HWND window, kyvtest::CapturedImage& image) {
    UpdateWindow(window);
    RECT client{};
    GetClientRect(window, &client);
    image.section().create32(client.right, client.bottom);
    HDC dc = GetDCEx(window, nullptr, DCX_CACHE);
    BitBlt(image.section().dc(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
}

}  // namespace apptest
