#include "ui/kyv_modeless_dialog.h"

#include "ui/kyv_modeless_dialog_list.h"
#include "ui/kyv_window.h"
#include "ui/kyv_window_error.h"

namespace KYV {

HWND CreateModelessDialog(unsigned int templateId, HWND parent, DLGPROC procedure, LPARAM parameter) {
    // An error that another window kept before is set aside, so that only this dialog's own
    // start can fail it; the earlier one stays kept for its loop.
    const std::exception_ptr earlier = TakeWindowError();
    HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), parent,
                                     procedure, parameter);
    const std::exception_ptr own = TakeWindowError();
    KeepWindowError(earlier);
    if (own) {
        if (dialog) DestroyWindow(dialog);
        std::rethrow_exception(own);
    }
    if (!dialog) {
        string message;
        message.format(L"dialog %u", templateId);
        KYV_THROW(cant_create_window, message);
    }
    RegisterModelessDialog(dialog);
    return dialog;
}

}  // namespace KYV
