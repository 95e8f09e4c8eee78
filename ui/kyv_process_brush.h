// Brushes that live as long as the process: window classes keep their background brush after
// every window of the class is gone, and a dialog's colour answers hand the same brush out again
// and again. One brush per colour, made on first use, never deleted.
#pragma once

#include <windows.h>

namespace KYV {

// The brush of colour; null when it cannot be made (asked for again on the next call).
HBRUSH ProcessBrush(COLORREF colour);

}  // namespace KYV
