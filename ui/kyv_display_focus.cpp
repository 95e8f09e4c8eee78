#include "ui/kyv_display_focus.h"

namespace KYV {

bool AskDisplayFocusAgain(HWND focus) {
    if (!focus || GetFocus() != focus || GetForegroundWindow() != GetAncestor(focus, GA_ROOT)) return false;
    // Setting the focus on the window that has it changes nothing, and asks nothing of the display.
    ::SetFocus(nullptr);
    ::SetFocus(focus);
    return true;
}

}  // namespace KYV
