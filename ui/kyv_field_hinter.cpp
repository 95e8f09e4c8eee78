/*
 * Puts a hint into a dialog's empty edit fields as their real window text, and tells it from typed
 * text by comparing the two. ProcessFirstTime fills the fields and subclasses the dialog; focus
 * notifications then swap the hint and the empty text, while the subclass procedure colours the
 * hint as a field is drawn. The subclass holds a bare pointer to the hinter, so it is removed when
 * either the hinter or the dialog goes.
 */
#include "ui/kyv_field_hinter.h"

#include <commctrl.h>

#include <algorithm>

#include "common/kyv_notify.h"
#include "ui/kyv_widget_helper.h"

namespace KYV {

namespace {
constexpr UINT_PTR kSubclassId = 0x4B59;  // one hinter per dialog

string field_text(HWND field) { return WidgetHelper::GetEditText(field, 0); }

void show_hint(HWND field, HFONT font, const string& hint) {
    SendMessageW(field, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    SetWindowTextW(field, hint.c_str());
}
}  // namespace

TextFieldHinter::TextFieldHinter() = default;

TextFieldHinter::~TextFieldHinter() { detach(); }

void TextFieldHinter::detach() {
    if (m_dialog && IsWindow(m_dialog)) RemoveWindowSubclass(m_dialog, dialog_procedure, kSubclassId);
    m_dialog = nullptr;
    m_fields.clear();
}

bool TextFieldHinter::IsShowingHint(HWND field) const {
    // A person who types exactly the hint, such as "hh:mm:ss.mss", is taken to have left the field
    // empty.
    return m_active && collection_contains(m_fields, field) && field_text(field) == m_hint;
}

void TextFieldHinter::ProcessFirstTime(HFONT normalFont, HFONT hintFont, HWND dialog,
                                       const unsigned int* fieldIds, int count) {
    // A repeated call starts afresh: the former dialog loses its subclass and no field is listed
    // twice.
    detach();
    m_normalFont = normalFont;
    m_hintFont = hintFont;
    m_active = true;
    m_dialog = dialog;
    for (int i = 0; fieldIds && i < count; ++i) {
        HWND field = GetDlgItem(dialog, int(fieldIds[i]));
        if (!field) continue;
        m_fields.push_back(field);
        if (field_text(field).empty())
            show_hint(field, m_hintFont, m_hint);
        else
            SendMessageW(field, WM_SETFONT, reinterpret_cast<WPARAM>(m_normalFont), TRUE);
    }
    // The dialog's colour requests are seen here, to draw the hints in grey.
    SetWindowSubclass(dialog, dialog_procedure, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

void TextFieldHinter::ProcessTextEvent(HWND dialog, unsigned int fieldId, unsigned short code) {
    if (!m_active) return;
    HWND field = GetDlgItem(dialog, int(fieldId));
    if (!field) return;
    if (code == EN_SETFOCUS) {
        if (field_text(field) == m_hint) {
            SendMessageW(field, WM_SETFONT, reinterpret_cast<WPARAM>(m_normalFont), TRUE);
            SetWindowTextW(field, L"");
        }
    } else if (code == EN_KILLFOCUS) {
        if (field_text(field).empty()) show_hint(field, m_hintFont, m_hint);
    }
}

LRESULT CALLBACK TextFieldHinter::dialog_procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                                                   UINT_PTR, DWORD_PTR data) {
    auto* hinter = reinterpret_cast<TextFieldHinter*>(data);
    if (message == WM_CTLCOLOREDIT) {
        // The dialog answers first, as its handler may set a text colour too; the grey set
        // afterwards holds, with the dialog's own brush.
        const LRESULT brush = DefSubclassProc(dialog, message, wParam, lParam);
        if (hinter->IsShowingHint(reinterpret_cast<HWND>(lParam)))
            SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_GRAYTEXT));
        return brush;
    }
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(dialog, dialog_procedure, kSubclassId);
        // Forgetting the handle here leaves the destructor's detach nothing to remove, even if the
        // system gives the same handle to a new window.
        if (hinter->m_dialog == dialog) {
            hinter->m_dialog = nullptr;
            hinter->m_fields.clear();
        }
    }
    return DefSubclassProc(dialog, message, wParam, lParam);
}

TimecodeFieldHinter::TimecodeFieldHinter() { m_hint = L"hh:mm:ss.mss"; }

}  // namespace KYV
