#include "ui/kyv_modal_dialog.h"

#include <map>

#include "common/kyv_error.h"
#include "ui/kyv_message_box.h"
#include "ui/kyv_modal_scope.h"
#include "ui/kyv_window.h"
#include "ui/kyv_window_error.h"
#include "ui/kyv_window_utils.h"
#include "ui/kyv_window_beside.h"

namespace KYV {

namespace {
// The object of the dialog being started, until its WM_INITDIALOG takes it.
ModalDialog* s_pDlg = nullptr;
// Every running dialog and its object, so dialogs opened from dialogs each reach their own.
std::map<HWND, ModalDialog*> s_pDialogs;

// The dialog's own error ends it, so Perform can throw it at once. It is kept by the dialog,
// not for the thread: an error that another window kept stays for that window's loop.
void end_with_error(HWND dialog, std::exception_ptr& kept) {
    if (!kept) kept = std::current_exception();
    s_pDialogs.erase(dialog);
    EndDialog(dialog, IDCANCEL);
}
}  // namespace

ModalDialog::ModalDialog() = default;

ModalDialog::~ModalDialog() = default;

bool ModalDialog::Perform(HWND parent, unsigned int templateId, const string& title) {
    s_pDlg = this;
    m_result = false;
    m_error = nullptr;
    m_title = title;
    ModalLoopErrors loopErrors;
    const INT_PTR ended = RunDialogBox(GetModuleHandleW(nullptr), templateId, parent, ModalDlgProc,
                                       reinterpret_cast<LPARAM>(this));
    if (s_pDlg == this) s_pDlg = nullptr;
    if (m_error) {
        const std::exception_ptr error = m_error;
        m_error = nullptr;
        std::rethrow_exception(error);
    }
    loopErrors.Finish(m_result);
    if (ended == -1) {
        string message;
        message.format(L"dialog %u", templateId);
        KYV_THROW(cant_create_window, message);
    }
    return m_result;
}

bool ModalDialog::OnInit(HWND dialog) {
    m_hDlg = dialog;
    if (!m_title.empty()) SetWindowTextW(dialog, m_title.c_str());
    m_fonts.Apply(dialog);
    return true;
}

void ModalDialog::OnUpdateData() {}

void ModalDialog::OnButtonClick(unsigned int) {}

void ModalDialog::OnTextEvent(unsigned int, unsigned short) {}

INT_PTR CALLBACK ModalDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ModalDialog* object = lParam ? reinterpret_cast<ModalDialog*>(lParam) : s_pDlg;
        s_pDlg = nullptr;
        if (!object) return FALSE;
        s_pDialogs[dialog] = object;
        try {
            const bool systemFocus = object->OnInit(dialog);
            PlaceOverOwner(dialog);  // filled: it opens over the window it belongs to
            return systemFocus ? TRUE : FALSE;
        } catch (...) {
            end_with_error(dialog, object->m_error);
            return TRUE;
        }
    }
    if (message == WM_NCDESTROY) {
        // However the dialog ends, its entry goes with it.
        s_pDialogs.erase(dialog);
        return FALSE;
    }
    const auto entry = s_pDialogs.find(dialog);
    if (entry == s_pDialogs.end() || message != WM_COMMAND) return FALSE;
    // A box over the dialog (its own error box) holds it: OK is not taken twice.
    if (HeldBeneathModal(dialog, message, wParam, lParam)) return TRUE;
    ModalDialog* object = entry->second;
    const unsigned int id = LOWORD(wParam);
    try {
        if (id == IDOK || id == IDCANCEL) {
            object->m_result = id == IDOK;
            if (id == IDOK) {
                try {
                    object->OnUpdateData();
                } catch (...) {
                    ShowCurrentErrorMessage(dialog);
                    return FALSE;
                }
            }
            EndDialog(dialog, INT_PTR(id));
            s_pDialogs.erase(dialog);
            return TRUE;
        }
        HWND control = GetDlgItem(dialog, int(id));
        if (control && IsWindowClass(control, L"Button"))
            object->OnButtonClick(id);
        else if (control && IsWindowClass(control, L"Edit"))
            object->OnTextEvent(id, HIWORD(wParam));
    } catch (...) {
        end_with_error(dialog, object->m_error);
        return TRUE;
    }
    return FALSE;
}

}  // namespace KYV
