#pragma once
// The start of the toolkit's modeless dialogs.

#include <windows.h>

namespace KYV {

// Creates a modeless dialog from template templateId of the program's module, owned by parent.
// An error that the dialog's procedure kept at the dialog's start destroys the half-made dialog
// and is thrown here, whatever error another window kept before (that one stays kept); a
// template that cannot be made throws cant_create_window.
HWND CreateModelessDialog(unsigned int templateId, HWND parent, DLGPROC procedure, LPARAM parameter);

}  // namespace KYV
