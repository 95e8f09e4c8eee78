#pragma once
// How the toolkit's property rows, grids and dialogs read Shift and Control at
// the moment of a key or click: KYV::IsKeyDown unless replaced. Tests replace
// it, so that a modifier held by another program on the same desktop never
// reaches them and they need not press real keys.

namespace KYV {

using KeyStateFunction = bool (*)(int virtualKey);

// True while the key is held down, as the current function reports it.
bool IsToolkitKeyDown(int virtualKey);
// Replaces the function for the whole process; null restores KYV::IsKeyDown. Returns the previous one.
KeyStateFunction SetKeyStateFunction(KeyStateFunction function);

}  // namespace KYV
