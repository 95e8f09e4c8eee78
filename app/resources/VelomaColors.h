#pragma once
// The product's accent colour, shared by every window of the shell that draws in it (the
// properties dialog's values, the About box's name, version and web addresses): one value, changed
// in one place. The toolkit's windows take their colours from the shell.

#include <windows.h>

namespace KYV::shell {

// Red 0x00, green 0x53, blue 0xBA.
constexpr COLORREF kVelomaBlue = 0x00BA5300;

}  // namespace KYV::shell
