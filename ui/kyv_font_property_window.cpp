// The font row: face drop-down, size drop-down or edit box, "pts", and "Bold".

#include "ui/kyv_choice_list.h"
#include "ui/kyv_data_property.h"
#include "ui/kyv_property_rows.h"
#include "ui/kyv_widget_helper.h"
#include "ui/kyv_window_utils.h"

namespace KYV {

// Builds, lays out and reads back a row of child controls that edits one Font value. Creation
// makes a size drop-down when the property has a size list and a plain edit box when it has none.
// The same test on GetSizeChoiceList is repeated where m_size is filled, placed, focused and read,
// so its answer must not change while the window lives. Create copies the property's value into
// the controls, and UpdateData carries it back. With a property that is not a FontProperty the row
// still appears, but nothing is filled in or stored.
void FontPropertyWindow::handle_creation_event() {
    PropertyWindow::handle_creation_event();
    const auto* font = dynamic_cast<const FontProperty*>(m_property);
    add_label();
    m_face = AddComboBox(m_faceId, 0, 0, kFontChoiceWidth, true, nullptr);
    if (font) FillChoiceComboBox(m_face, font->GetFontChoiceList());
    if (font && font->GetSizeChoiceList()) {
        m_size = AddComboBox(m_sizeId, 0, 0, kFontSizeWidth, font->AreSizeChoicesFixed(), nullptr);
        FillChoiceComboBox(m_size, font->GetSizeChoiceList());
    } else {
        m_size = AddEditBox(m_sizeId, string(), 0, 0, kFontSizeWidth, 0, nullptr);
    }
    m_points = AddStaticText(99, L"pts", 0, 0, 20, 0, nullptr);
    m_bold = AddCheckBox(m_boldId, L"Bold", 0, 0, 40, nullptr);
    // Both are sized to their text in their font: fonts differ from system to system.
    WidgetHelper::SetHwndWidth(m_points, WidgetHelper::ControlTextWidth(m_points) + 1);
    WidgetHelper::BestFitCheckbox(m_bold);
}

void FontPropertyWindow::Create(DataProperty* property, HWND parent, bool doubleClicks, unsigned int style) {
    PropertyWindow::Create(property, parent, doubleClicks, style);
    RECT outer{};
    GetWindowRect(m_hWnd, &outer);
    // Only the height changes: SWP_NOMOVE ignores the zero position, and the width is the one the
    // window already has.
    SetWindowPos(m_hWnd, nullptr, 0, 0, KYV::width(outer), kFontPropWindowHeight, SWP_NOZORDER | SWP_NOMOVE);
    if (const auto* property = dynamic_cast<const FontProperty*>(m_property)) {
        const Font font = property->GetValue();
        SelectComboBoxText(m_face, font.faceName);
        string size;
        size.format(L"%d", font.size);
        if (!property->GetSizeChoiceList()) {
            SetWindowTextW(m_size, size.c_str());
        } else if (SelectComboBoxText(m_size, size) == CB_ERR && !property->AreSizeChoicesFixed()) {
            // A free size that is not in the list still shows, so applying keeps it.
            SetWindowTextW(m_size, size.c_str());
        }
        WidgetHelper::CheckButton(m_bold, font.bold);
    }
    // The arguments are ignored there; the places come from constants, the indent and the measured
    // width of m_points.
    resized(width(), height());
}

void FontPropertyWindow::resized(int, int) {
    const int controlTop = 3;
    const auto* property = dynamic_cast<const FontProperty*>(m_property);
    const bool sizeIsEdit = !property || !property->GetSizeChoiceList();
    place_label(controlTop + kOffsetLabelForCombobox);
    if (m_face) position_child_window(m_face, m_dataIndent, controlTop);
    const int x = m_dataIndent + kFontChoiceWidth + kGapComboBoxAndEditBox;
    // An edit box gets an extra offset to line up with the face drop-down, while a size drop-down
    // shares its top.
    if (m_size) position_child_window(m_size, x, controlTop + (sizeIsEdit ? kOffsetEditForCombobox : 0));
    const int pointsLeft = x + kFontSizeWidth + kGapEditBoxAndUnits;
    if (m_points) position_child_window(m_points, pointsLeft, controlTop + 4);
    // Creation fitted m_points to its text, so "Bold" starts after the real width of "pts", not
    // after the 20 it was made with.
    const int pointsWidth = m_points ? WidgetHelper::GetHwndWidth(m_points) : 0;
    if (m_bold)
        position_child_window(m_bold, pointsLeft + pointsWidth + kGapUnitsAndCheckBox, controlTop + 1);
}

// Notifications change nothing here; edits stay in the controls until UpdateData reads them.
void FontPropertyWindow::OnNotify(Broadcaster&, int, void*) {}

void FontPropertyWindow::UpdateData() {
    auto* property = dynamic_cast<FontProperty*>(m_property);
    if (!property) return;
    // Starting from the present value keeps the Font members that have no control in this row.
    Font font = property->GetValue();
    font.faceName = SelectedComboBoxText(m_face);
    string size;
    if (!property->GetSizeChoiceList())
        size = WidgetHelper::GetEditText(m_size, 127);
    else if (property->AreSizeChoicesFixed())
        size = SelectedComboBoxText(m_size);
    else
        size = WidgetHelper::GetEditText(m_size, 128);
    // A bad size throws here, before anything of the property changed.
    font.size = to_int(size);
    // Leading follows the size: 14 points give a leading of 14, whatever it was before.
    font.leading = font.size;
    font.bold = WidgetHelper::IsButtonChecked(m_bold);
    property->SetValue(font);
}

HWND FontPropertyWindow::GetFirstFocusableElement() const { return m_face; }

HWND FontPropertyWindow::GetLastFocusableElement() const { return m_bold; }

void FontPropertyWindow::SetFocus(HWND control) {
    const auto* property = dynamic_cast<const FontProperty*>(m_property);
    // The range 0 to -1 selects the whole text, so typing replaces the old size. EM_SETSEL is
    // meant for edit controls, hence the test that m_size is one.
    if (control == m_size && property && !property->GetSizeChoiceList())
        SendMessageW(control, EM_SETSEL, 0, -1);
    PropertyWindow::SetFocus(control);
}

void FontPropertyWindow::GetFocusables(std::vector<PropertyWindowAndFocusable>& focusables) const {
    // Runs from left to right; the ends must agree with GetFirstFocusableElement and
    // GetLastFocusableElement.
    for (HWND control : {m_face, m_size, m_bold}) {
        if (control) focusables.emplace_back(this, control);
    }
}

}  // namespace KYV
