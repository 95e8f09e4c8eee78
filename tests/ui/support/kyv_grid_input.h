#pragma once
// A person's input to a grid's body as the system brings it: a click is the button's press and
// release sent to the body; keys and characters go through the message queue to the body, the
// window that has the focus while the user types in the grid. (Not to GetFocus(): other test
// programs on the shared display may take the activation at any moment.)

#include <windows.h>

#include "kyv_message_pump.h"

namespace kyvtest {

inline void ClickGridBody(HWND body, int x, int y) {
    SendMessageW(body, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(body, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// Returns once the key's message has been handled.
inline void PostGridKey(HWND body, int code) {
    PostMessageW(body, WM_KEYDOWN, code, 1);
    PumpMessages();
}

// Returns once the character's message has been handled.
inline void PostGridCharacter(HWND body, wchar_t c) {
    PostMessageW(body, WM_CHAR, c, 1);
    PumpMessages();
}

}  // namespace kyvtest
