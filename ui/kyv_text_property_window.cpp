/*
 * Ties a DataProperty to one input control: an edit box when it has no choice list, otherwise a
 * combo box that is either fixed or editable. OnNotify carries the property's value into the
 * control and UpdateData carries the control's content back. Both tell the same four cases apart
 * (plain text, enumerated integer, fixed list, editable list), so a change to one needs its
 * counterpart in the other. handle_creation_event picks the control, and resized lays it out
 * between the label and the units.
 */
#include <algorithm>
#include <vector>

#include "common/kyv_drawing.h"
#include "ui/kyv_choice_list.h"
#include "ui/kyv_data_property.h"
#include "ui/kyv_property_rows.h"
#include "ui/kyv_widget_helper.h"
#include "ui/kyv_window_utils.h"

namespace KYV {

// Appends without clearing, so a second call on the same box would double the entries. The item
// data stored here is what UpdateData reads back for enumerated integers.
void FillChoiceComboBox(HWND comboBox, const ChoiceList* choices) {
    if (!choices) return;
    for (int i = 0; i < choices->GetCount(); ++i) {
        string name;
        WidgetHelper::AddComboBoxChoice(comboBox, choices->GetItemName(i, name), choices->GetItemData(i));
    }
}

LRESULT SelectComboBoxText(HWND comboBox, const string& text) {
    // The prefix search alone would pick "10" for the value 1 when "10" comes after "1".
    const LRESULT exact =
        SendMessageW(comboBox, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str()));
    if (exact != CB_ERR) return SendMessageW(comboBox, CB_SETCURSEL, WPARAM(exact), 0);
    // Falls back to the first entry found that begins with text; CB_ERR comes back if there is
    // none.
    return SendMessageW(comboBox, CB_SELECTSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

string SelectedComboBoxText(HWND comboBox) {
    const LRESULT selected = SendMessageW(comboBox, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when nothing is selected, and the caller then gets an empty string.
    if (selected < 0) return string();
    const LRESULT length = SendMessageW(comboBox, CB_GETLBTEXTLEN, WPARAM(selected), 0);
    if (length < 0) return string();
    // CB_GETLBTEXTLEN leaves out the terminating null, which CB_GETLBTEXT does write.
    std::vector<wchar_t> buffer(size_t(length) + 1, L'\0');
    SendMessageW(comboBox, CB_GETLBTEXT, WPARAM(selected), reinterpret_cast<LPARAM>(buffer.data()));
    return string(buffer.data());
}

int MeasureLabelWidth(HWND label) { return WidgetHelper::ControlTextWidth(label); }

namespace {

// A maximum of 0 means that none is set; the default length then decides the width.
int value_chars(const DataProperty& property) {
    return property.GetMaxChars() != 0 ? property.GetMaxChars() : property.GetDefaultChars();
}

}  // namespace

// True when the value travels as item data instead of text. The static_casts to IntegerProperty in
// OnNotify and UpdateData rely on this test.
bool TextPropertyWindow::has_enumerated_choices() const {
    return m_property && dynamic_cast<const EnumeratedChoiceList*>(m_property->GetChoiceList()) &&
           dynamic_cast<const IntegerProperty*>(m_property);
}

void TextPropertyWindow::handle_creation_event() {
    PropertyWindow::handle_creation_event();
    add_label();
    // Without a property there is a label but no control, so the other methods check m_control
    // before using it.
    if (!m_property) return;
    const ChoiceList* choices = m_property->GetChoiceList();
    const bool editable = choices && !m_property->AreChoicesFixed();
    // The extra 17 for an editable list is added again in resized, so the two places have to
    // agree.
    const int controlWidth = DpiScaled(kPixelsPerChar * value_chars(*m_property) + (editable ? 17 : 0));
    if (!choices) {
        string text;
        m_control =
            AddEditBox(m_controlId, m_property->GetValueAsText(text), 110, 0, controlWidth, 0, nullptr);
        return;
    }
    m_control = AddComboBox(m_controlId, 110, 0, controlWidth, m_property->AreChoicesFixed(), nullptr);
    FillChoiceComboBox(m_control, choices);
    // Selects the default until Create loads the property's real value through OnNotify.
    SendMessageW(m_control, CB_SETCURSEL, WPARAM(m_property->GetDefaultChoice()), 0);
}

void TextPropertyWindow::Create(DataProperty* property, HWND parent, bool doubleClicks, unsigned int style) {
    PropertyWindow::Create(property, parent, doubleClicks, style);
    if (!m_property) return;
    // The value fields hold characters of the fonts, which follow the display's dots per inch.
    m_maxControlWidth = DpiScaled(kPixelsPerChar * m_property->GetMaxChars());
    // Calls the handler directly, as if the property had just changed, to load its current value
    // into the control.
    OnNotify(*m_property, kPropertyValueSet, nullptr);
    // The width limit is the default length only while the window gets its first size. The line
    // after the resize restores the maximum, which then limits later resizes.
    m_maxControlWidth = DpiScaled(kPixelsPerChar * m_property->GetDefaultChars());
    SetWindowPos(m_hWnd, nullptr, 0, 0, 200, kTextPropWindowHeight, SWP_NOZORDER | SWP_NOMOVE);
    m_maxControlWidth = DpiScaled(kPixelsPerChar * m_property->GetMaxChars());
}

void TextPropertyWindow::OnNotify(Broadcaster& broadcaster, int code, void*) {
    // Reacts only to a new value of its own property, and only once there is a control to show it.
    if (code != kPropertyValueSet || !m_property || &broadcaster != static_cast<Broadcaster*>(m_property) ||
        !m_control)
        return;
    string text;
    m_property->GetValueAsText(text);
    if (!m_property->GetChoiceList()) {
        SetWindowTextW(m_control, text.c_str());
        // Puts the caret at the start, so a text longer than the box shows its beginning.
        SendMessageW(m_control, EM_SETSEL, 0, 0);
    } else if (has_enumerated_choices()) {
        WidgetHelper::SelectComboBoxChoice(m_control, static_cast<IntegerProperty*>(m_property)->GetValue(),
                                           m_property->GetDefaultChoice());
    } else if (m_property->AreChoicesFixed()) {
        SelectComboBoxText(m_control, text);
    } else {
        // The value need not be in the list, so the list selection is dropped first and the text
        // is then written into the edit part.
        SendMessageW(m_control, CB_SETCURSEL, WPARAM(-1), 0);
        SetWindowTextW(m_control, text.c_str());
        // A start of -1 removes the selection, so the text does not appear highlighted.
        SendMessageW(m_control, CB_SETEDITSEL, 0, MAKELPARAM(-1, 0));
        RedrawWindow(m_control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
}

void TextPropertyWindow::UpdateData() {
    if (!m_property || !m_control) return;
    if (!m_property->GetChoiceList()) {
        m_property->SetValueFromText(WidgetHelper::GetEditText(m_control, 2048));
    } else if (has_enumerated_choices()) {
        const LRESULT selected = SendMessageW(m_control, CB_GETCURSEL, 0, 0);
        // With nothing selected, -1 goes to the property as the value.
        const int data =
            selected < 0 ? -1 : int(SendMessageW(m_control, CB_GETITEMDATA, WPARAM(selected), 0));
        static_cast<IntegerProperty*>(m_property)->SetValue(data);
    } else if (m_property->AreChoicesFixed()) {
        m_property->SetValueFromText(SelectedComboBoxText(m_control));
    } else {
        m_property->SetValueFromText(WidgetHelper::GetEditText(m_control, 128));
    }
}

void TextPropertyWindow::resized(int width, int) {
    const bool choices = m_property && m_property->GetChoiceList();
    const bool fixed = choices && m_property->AreChoicesFixed();
    const bool editable = choices && !fixed;
    const int controlTop = 3;
    const int labelTop = controlTop + (fixed ? kOffsetLabelForCombobox : kOffsetLabelForEditBox);
    place_label(labelTop);
    // With a width of 200 and an indent of 110, 80 pixels remain; a limit of 50 would cut that to
    // 50. A limit of 0 means none, and the control does not get narrower than 2.
    int controlWidth = std::max(2, width - m_dataIndent - 10);
    if (m_maxControlWidth != 0)
        controlWidth = std::min(controlWidth, m_maxControlWidth + DpiScaled(editable ? 17 : 0));
    if (m_control) {
        position_and_resize_child_window(m_control, m_dataIndent, controlTop, controlWidth, kEditBoxHeight);
        // Clears any highlight in the edit part after the move, as OnNotify does after setting the
        // text.
        if (editable) SendMessageW(m_control, CB_SETEDITSEL, 0, MAKELPARAM(-1, 0));
    }
    if (m_unitsLabel)
        position_and_resize_child_window(m_unitsLabel, m_dataIndent + controlWidth + 5, labelTop, 100,
                                         kLabelHeight);
}

HWND TextPropertyWindow::GetFirstFocusableElement() const { return m_control; }

HWND TextPropertyWindow::GetLastFocusableElement() const { return m_control; }

void TextPropertyWindow::SetFocus(HWND control) {
    // Selects the whole text of an edit box, so that typing replaces it; combo boxes are left as
    // they are.
    if (m_property && !m_property->GetChoiceList()) SendMessageW(control, EM_SETSEL, 0, -1);
    PropertyWindow::SetFocus(control);
}

void TextPropertyWindow::GetFocusables(std::vector<PropertyWindowAndFocusable>& focusables) const {
    if (m_control) focusables.emplace_back(this, m_control);
}

}  // namespace KYV
