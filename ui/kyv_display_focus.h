// The display's keyboard focus asked again for the window that has the thread's focus.
//
// Under Wine the window that takes the focus asks the display for it at the time of the message
// being handled. A modal dialog closed by a key pressed before its window had the display's focus
// (F8 then Escape at once) hands the focus back to its owner while that key is handled: the
// request bears the key's time, earlier than the dialog's own, and the display ignores it. The
// dialog's window then goes and the display's focus falls back to the root window, while the
// system holds the owner active with the focus where it was: no key reaches the program until a
// click. Asked again from a message posted after the dialog went, the request bears a later time.
#pragma once

#include <windows.h>

namespace KYV {

// When focus is a window of this thread in front (its top-level window the foreground window),
// moves the thread's focus off it and back, which asks the display for the focus again; the
// window gets WM_KILLFOCUS and WM_SETFOCUS. False, doing nothing, otherwise.
bool AskDisplayFocusAgain(HWND focus);

}  // namespace KYV
