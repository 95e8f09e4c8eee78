// What the shell tells and asks the user after "Apply" in the options window, once the
// preferences are saved: a notice when a setting takes effect only at the next start, and, with
// a file open, whether to reopen it when a setting takes effect only at opening. Both boxes are
// owned by owner; an error that a window kept during a box's own message loop is thrown after it.
#pragma once

#include <windows.h>

namespace KYV::shell {

// "Delayed Gratification", information icon, OK.
void TellRestartNeeded(HWND owner);
// "File Reopen Required", warning icon, Yes, No and Cancel; true only for Yes.
bool AskFileReopen(HWND owner);

}  // namespace KYV::shell
