#pragma once
// The module whose resources (strings, icon, menu, accelerators, dialog templates, pictures) the
// main window and its dialogs use and whose window class the main window registers: the program's
// own unless replaced (tests load the program's resources from a module of their own).

#include <windows.h>

namespace KYV::shell {

HINSTANCE ResourceModule();
void SetResourceModule(HINSTANCE module);

}  // namespace KYV::shell
