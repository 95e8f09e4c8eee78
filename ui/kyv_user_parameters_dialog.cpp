/*
 * Builds an input dialog from a list of labelled parameters laid over a template's label and field
 * pairs. Run copies its arguments and creates the window; WM_INITDIALOG then calls initialize,
 * which fills the pairs in use, hides the spare ones and shrinks the dialog to fit. OK goes to
 * handle_end, which validates and stores field by field, reports through the done callback and
 * destroys the window, while Cancel only destroys it. The validators at the end share one
 * signature, so that a parameter can name any of them.
 */
#include "ui/kyv_user_parameters_dialog.h"

#include <algorithm>

#include "common/kyv_error.h"
#include "common/kyv_filelib.h"
#include "common/kyv_time.h"
#include "ui/kyv_dialog_object.h"
#include "ui/kyv_message_box.h"
#include "ui/kyv_modal_scope.h"
#include "ui/kyv_modeless_dialog.h"
#include "ui/kyv_widget_helper.h"
#include "ui/kyv_window.h"
#include "ui/kyv_window_error.h"
#include "ui/kyv_window_utils.h"
#include "ui/kyv_window_beside.h"

namespace KYV {

namespace {
constexpr int kPixelsPerFieldChar = 7;
// handle_end passes this plus 2, so 256, as the limit when it reads a field.
constexpr int kMaxFieldChars = 254;
}  // namespace

UserParametersDialog::UserParametersDialog() = default;

UserParametersDialog::~UserParametersDialog() {
    // The dialog finds this object through its window: it must not outlive it.
    if (m_hDlg && IsWindow(m_hDlg)) DestroyWindow(m_hDlg);
}

bool UserParametersDialog::Run(HWND parent, unsigned int templateId, const std::vector<UserDialogItem>& items,
                               const string& title, const std::vector<UserDialogParameter>& parameters,
                               DialogDoneCallback done, void* doneData) {
    // Its old dialog would read the new parameters: a run replaces it.
    if (m_hDlg && IsWindow(m_hDlg)) DestroyWindow(m_hDlg);
    // All members are set before the window is created, because initialize reads them during
    // WM_INITDIALOG. The parameters are a copy: what the user types lands in this object, not in
    // the caller's vector.
    m_title = title;
    m_parameters = parameters;
    m_items = items;
    m_done = done;
    m_doneData = doneData;
    CreateModelessDialog(templateId, parent, UserParamsDlgProc, reinterpret_cast<LPARAM>(this));
    return m_result;
}

// Null while no dialog is open, so the callers have to test the handle.
HWND UserParametersDialog::GetItem(unsigned int id) const {
    return m_hDlg ? GetDlgItem(m_hDlg, int(id)) : nullptr;
}

HWND UserParametersDialog::GetField(int index) const {
    if (index < 0 || index >= static_cast<int>(m_items.size())) return nullptr;
    return GetItem(m_items[size_t(index)].fieldId);
}

HWND UserParametersDialog::GetLabel(int index) const {
    if (index < 0 || index >= static_cast<int>(m_items.size())) return nullptr;
    return GetItem(m_items[size_t(index)].labelId);
}

void UserParametersDialog::initialize(HWND dialog) {
    m_hDlg = dialog;
    SetWindowTextW(dialog, m_title.c_str());
    if (m_parameters.empty()) throw "no items specified for dialog";
    // Each parameter needs a pair of its own; spare pairs are allowed and get hidden below.
    if (m_items.size() < m_parameters.size())
        KYV_THROW(range_check_exception, L"more dialog parameters than label and field pairs");
    for (size_t i = 0; i < m_parameters.size(); ++i) {
        const UserDialogParameter& parameter = m_parameters[i];
        HWND label = GetLabel(int(i));
        HWND field = GetField(int(i));
        if (label) SetWindowTextW(label, parameter.label.c_str());
        if (!field) continue;
        SetWindowTextW(field, string(parameter.value).c_str());
        // -1 keeps the template's width. A width of 20 characters gives 140 pixels; the height
        // stays as it was.
        if (parameter.widthInChars != -1) {
            RECT outer{};
            GetWindowRect(field, &outer);
            SetWindowPos(field, nullptr, 0, 0, std::max(0, parameter.widthInChars * kPixelsPerFieldChar),
                         KYV::height(outer), SWP_NOMOVE | SWP_NOZORDER);
            InvalidateRect(field, nullptr, TRUE);
        }
    }
    // Finds the right and bottom edges of the fields in use. With 5 pairs and 3 parameters, the
    // last 2 pairs are hidden and do not count towards the size.
    int right = 0, bottom = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        HWND label = GetLabel(int(i));
        HWND field = GetField(int(i));
        if (i < m_parameters.size()) {
            if (!field) continue;
            RECT outer{};
            child_decorated_rect(field, outer);
            right = std::max(right, static_cast<int>(outer.right));
            bottom = std::max(bottom, static_cast<int>(outer.bottom));
        } else {
            if (label) ShowWindow(label, SW_HIDE);
            if (field) ShowWindow(field, SW_HIDE);
        }
    }
    HWND ok = GetDlgItem(dialog, IDOK);
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    SIZE button{0, 0};
    for (HWND control : {ok, cancel}) {
        if (!control) continue;
        position_child_window(control, 0, 0);
        RECT outer{};
        GetWindowRect(control, &outer);
        button = SIZE{KYV::width(outer), KYV::height(outer)};  // Cancel's size when there is one
    }
    const SIZE frame = frame_size(dialog);
    // The 30 leaves 20 above the buttons and 10 below: with fields ending at 100 and buttons 23
    // high, the client area is 153 high and the buttons start at 120.
    SetWindowPos(dialog, nullptr, 0, 0, frame.cx + right + 10, frame.cy + bottom + button.cy + 30,
                 SWP_NOMOVE | SWP_NOZORDER);
    RECT client{};
    GetClientRect(dialog, &client);
    // In a client area 300 wide with buttons of 75, Cancel starts at 215 and OK at 135, which
    // leaves 5 between them.
    if (cancel) position_child_window(cancel, client.right - button.cx - 10, client.bottom - button.cy - 10);
    if (ok) position_child_window(ok, client.right - 2 * button.cx - 15, client.bottom - button.cy - 10);
    InvalidateRect(dialog, nullptr, TRUE);
}

void UserParametersDialog::handle_end(HWND dialog, unsigned int id) {
    if (id == IDOK) {
        for (size_t i = 0; i < m_parameters.size(); ++i) {
            UserDialogParameter& parameter = m_parameters[i];
            HWND field = GetField(int(i));
            // A missing field counts as empty text, which is still validated and stored.
            const string text = field ? WidgetHelper::GetEditText(field, kMaxFieldChars + 2) : string();
            if (parameter.validator) {
                string message;
                if (!parameter.validator(int(i), text, message, parameter.validatorData)) {
                    // The dialog stays open; the fields before this one keep their new values.
                    ShowMessageBox(dialog, message.c_str(), L"Error", MB_OK | MB_ICONERROR);
                    return;
                }
            }
            parameter.value = text;
        }
    }
    // Reached on Cancel, or on OK once every field has passed; a rejected field has returned
    // above.
    m_result = id == IDOK;
    // The callback may run this object again or delete it: only the handle is used afterwards.
    if (m_result && m_done) m_done(this, m_doneData);
    DestroyWindow(dialog);
}

INT_PTR CALLBACK UserParamsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* object = DialogObject<UserParametersDialog>(dialog, message, lParam);
    if (message == WM_INITDIALOG) {
        if (object) CallKeepingWindowError([&] { object->initialize(dialog); });
        PlaceOverOwner(dialog);  // laid out: it opens over the window it belongs to
        return TRUE;
    }
    // Messages that arrive before WM_INITDIALOG have no object yet.
    if (!object) return FALSE;
    // Beneath a modal dialog or box, OK does not act (the dialog is disabled, but a message can
    // still arrive).
    if (HeldBeneathModal(dialog, message, wParam, lParam)) return TRUE;
    if (message == WM_NCDESTROY) {
        // Clears the handle only if it still names this window, so that a dying dialog cannot
        // erase the handle of a newer one.
        if (object->m_hDlg == dialog) object->m_hDlg = nullptr;
        return FALSE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        // The done callback may have deleted the object during this call, so nothing after it
        // touches object.
        CallKeepingWindowError([&] { object->handle_end(dialog, LOWORD(wParam)); });
        return TRUE;
    }
    return FALSE;
}

// Validators.

bool Validate_Dialog_Integer(int, const string& text, string& message, void*) {
    bool whole = false;
    // The empty text counts as all zeros to is_num; it is no number to the person typing.
    if (text.empty() || !is_num(text, whole)) {
        message = L"Please enter a number.";
        return false;
    }
    if (!whole) {
        message = L"Please enter a whole number.";
        return false;
    }
    return true;
}

bool Validate_Dialog_File(int, const string& text, string& message, void*) {
    // Empty text passes, so the field may be left blank; the folder check below does the same.
    if (text.empty() || file_exists(text)) return true;
    message.format(L"The file \"%s\" does not exist.", text.c_str());
    return false;
}

bool Validate_Dialog_Folder(int, const string& text, string& message, void*) {
    if (text.empty() || folder_exists(text)) return true;
    message.format(L"The folder \"%s\" does not exist.", text.c_str());
    return false;
}

bool Validate_Dialog_Time(int, const string& text, string& message, void*) {
    try {
        // Only whether the conversion throws matters; the time itself is discarded. Empty text
        // gets no exemption here and goes through the same conversion.
        TimeFromString(text);
        return true;
    } catch (...) {
        message = L"Invalid time value (use hh:mm:ss.mss format).";
        return false;
    }
}

}  // namespace KYV
