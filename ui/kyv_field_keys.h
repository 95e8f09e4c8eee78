#pragma once
// Which keys the focused control of a dialog or tool window keeps for itself, so that a program's
// accelerators reach its main window from such a control for the other keys only: a letter,
// digit or arrow typed into a field is text or movement there, Ctrl+W or F5 is a command.

#include <windows.h>

namespace KYV {

// The modifiers held when the key was pressed.
struct KeyModifiers {
    bool control = false;
    bool alt = false;
    bool shift = false;
};

// The modifiers as the thread's key state holds them for the message being handled (the state the
// accelerators read too), not as the keyboard is now: keys typed quickly are already up.
KeyModifiers MessageKeyModifiers();

// True when a field, list or button of a dialog needs the key message itself: characters,
// navigation and editing keys, Enter, Escape and Tab, the edit commands Ctrl+A, C, V, X, Y and Z,
// Alt with a letter or digit (a dialog's underlined letters), F4 and Alt+Down (a combo box's
// list), Shift+F10 and the context-menu key. Messages other than keys and characters are no
// key of a field.
bool IsFieldKey(const MSG& message, KeyModifiers modifiers);

}  // namespace KYV
