/*
 * Shows the two message boxes that can follow applied settings and turns the second one's answer
 * into a yes or no for the caller.
 */
#include "app/prefs/ApplyQuestions.h"

#include "ui/kyv_message_box.h"
#include "ui/kyv_window_error.h"

namespace KYV::shell {

void TellRestartNeeded(HWND owner) {
    KYV::ShowMessageBox(owner,
                        L"You changed one or more settings that will only take effect the next time the "
                        L"application is started.",
                        L"Delayed Gratification", MB_OK | MB_ICONINFORMATION);
    KYV::RethrowWindowError();
}

bool AskFileReopen(HWND owner) {
    const int answer = KYV::ShowMessageBox(
        owner,
        L"You changed one or more settings that will only take effect when the currently playing file is "
        L"closed and reopened. Do you want to do that?",
        L"File Reopen Required", MB_YESNOCANCEL | MB_ICONWARNING);
    // Comes before the answer is used: a kept window error discards whatever the user chose.
    KYV::RethrowWindowError();
    return answer == IDYES;
}

}  // namespace KYV::shell
