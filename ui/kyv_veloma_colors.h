#pragma once
// The product's accent colour, shared by every window that draws in it (the properties dialog's
// values, the About box's name, version and web addresses): one value, changed in one place.

#include <windows.h>

namespace KYV {

// Red 0x00, green 0x53, blue 0xBA.
constexpr COLORREF kVelomaBlue = 0x00BA5300;

}  // namespace KYV
