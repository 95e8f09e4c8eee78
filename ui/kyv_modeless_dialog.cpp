#include "ui/kyv_modeless_dialog.h"

#include "ui/kyv_window.h"
#include "ui/kyv_window_error.h"

namespace KYV {

HWND CreateModelessDialog(unsigned int templateId, HWND parent, DLGPROC procedure, LPARAM parameter) {
    const bool earlierError = HasWindowError();
    HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), parent,
                                     procedure, parameter);
    if (!earlierError && HasWindowError()) {
        if (dialog) DestroyWindow(dialog);
        RethrowWindowError();
    }
    if (!dialog) {
        string message;
        message.format(L"dialog %u", templateId);
        KYV_THROW(cant_create_window, message);
    }
    return dialog;
}

}  // namespace KYV
