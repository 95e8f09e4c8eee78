#pragma once
// The open modeless dialogs of the thread. A modeless dialog has no loop of its own: the
// program's message loop hands each message to TranslateModelessDialogMessage, which lets the
// dialog that holds the message's window take its keys (Tab and Shift+Tab between the fields,
// Enter for the default button, Escape for Cancel, Alt with an underlined letter). GUI thread
// only; each thread keeps its own list.

#include <windows.h>

namespace KYV {

// Adds the dialog to the list; a destroyed dialog leaves it by itself.
void RegisterModelessDialog(HWND dialog);
// The open modeless dialog that is window or holds it; null when there is none.
HWND ModelessDialogOf(HWND window);
// True when an open modeless dialog took the message (it must then not be dispatched).
bool TranslateModelessDialogMessage(MSG& message);

}  // namespace KYV
