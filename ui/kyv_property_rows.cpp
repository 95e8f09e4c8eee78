// The boolean, colour and image rows.

#include "ui/kyv_property_rows.h"

#include "ui/kyv_data_property.h"
#include "ui/kyv_widget_helper.h"
#include "ui/kyv_window_utils.h"

namespace KYV {

namespace {
// SetWindowPos takes both sizes at once, so the present outer width is read and passed back
// unchanged. A changed height sends WM_SIZE, which runs the row's resized before this returns.
void resize_row(HWND row, int newHeight) {
    RECT outer{};
    GetWindowRect(row, &outer);
    SetWindowPos(row, nullptr, 0, 0, KYV::width(outer), newHeight, SWP_NOZORDER | SWP_NOMOVE);
}
}  // namespace

// Labeled.

bool LabeledPropertyWindow::HasLabel() const { return true; }

int LabeledPropertyWindow::LabelWidth() const { return MeasureLabelWidth(m_label); }

void LabeledPropertyWindow::SetDataIndent(int indent) {
    m_dataIndent = indent;
    // The window keeps its size and no WM_SIZE will come, so the layout is run by hand to move the
    // controls to the new indent.
    resized(width(), height());
}

void LabeledPropertyWindow::add_label() {
    m_label = AddStaticText(m_labelId, m_property ? m_property->GetName() : string(), 0, 0, 100, 0, nullptr);
}

void LabeledPropertyWindow::place_label(int top) {
    // An indent of 0 means that none is set yet. A label 60 pixels wide then gives 65, which later
    // layouts keep until SetDataIndent replaces it; setting 0 goes back to the label's own width.
    if (m_dataIndent == 0) m_dataIndent = LabelWidth() + 5;
    if (m_label) position_and_resize_child_window(m_label, 0, top, LabelWidth() + 1, kLabelHeight);
}

// Boolean.

void BooleanPropertyWindow::handle_creation_event() {
    PropertyWindow::handle_creation_event();
    // The check box shows the property's name as its own text, so the row makes no separate label
    // and HasLabel stays false.
    m_checkBox = AddCheckBox(m_checkBoxId, m_property ? m_property->GetName() : string(), 0, 0, 100, nullptr);
}

void BooleanPropertyWindow::Create(DataProperty* property, HWND parent, bool doubleClicks,
                                   unsigned int style) {
    // The base call makes the window, and the creation event adds the check box, so the state can
    // be set only after it. A property that is not a BooleanProperty shows as unchecked, and
    // UpdateData leaves it alone.
    PropertyWindow::Create(property, parent, doubleClicks, style);
    resize_row(m_hWnd, kBoolPropWindowHeight);
    const auto* flag = dynamic_cast<const BooleanProperty*>(m_property);
    WidgetHelper::CheckButton(m_checkBox, flag && flag->GetValue());
    WidgetHelper::BestFitCheckbox(m_checkBox);
    resized(width(), height());
}

void BooleanPropertyWindow::resized(int, int) {}

void BooleanPropertyWindow::OnNotify(Broadcaster&, int, void*) {}

void BooleanPropertyWindow::UpdateData() {
    if (auto* flag = dynamic_cast<BooleanProperty*>(m_property))
        flag->SetValue(WidgetHelper::IsButtonChecked(m_checkBox));
}

HWND BooleanPropertyWindow::GetFirstFocusableElement() const { return m_checkBox; }

HWND BooleanPropertyWindow::GetLastFocusableElement() const { return m_checkBox; }

void BooleanPropertyWindow::GetFocusables(std::vector<PropertyWindowAndFocusable>& focusables) const {
    if (m_checkBox) focusables.emplace_back(this, m_checkBox);
}

// Colour.

void RgbColorPropertyWindow::handle_creation_event() {
    PropertyWindow::handle_creation_event();
    add_label();
    // The swatch takes the place of a placeholder static, keeping its id and z-order.
    AddStaticText(m_swatchId, string(), 0, 0, 100, kColorButtonHeight, nullptr);
    m_swatch.Install(m_hWnd, m_swatchId, 0, L"Color", false, true);
    m_swatch.Subscribe(this);
}

void RgbColorPropertyWindow::Create(DataProperty* property, HWND parent, bool doubleClicks,
                                    unsigned int style) {
    PropertyWindow::Create(property, parent, doubleClicks, style);
    resize_row(m_hWnd, kColorPropWindowHeight);
    // The swatch must be installed by now, which the creation event inside the base call does. A
    // property of another class leaves its colour and description as they were.
    if (const auto* colour = dynamic_cast<const RgbColorProperty*>(m_property)) {
        m_swatch.SetColor(colour->GetValue());
        m_swatch.SetDesc(colour->GetName());
    }
    resized(width(), height());
}

void RgbColorPropertyWindow::resized(int, int) {
    const int controlTop = 3;
    // Has to come before the swatch is placed, as the first call may still set m_dataIndent.
    place_label(controlTop + kOffsetLabelForColorButton);
    if (m_swatch.exists()) position_child_window(m_swatch.GetHwnd(), m_dataIndent, controlTop);
}

void RgbColorPropertyWindow::OnNotify(Broadcaster& broadcaster, int code, void*) {
    if (&broadcaster != static_cast<Broadcaster*>(&m_swatch)) return;
    // The range test relies on the key codes being consecutive from kPropertyTab to
    // kPropertyEscape; a code inserted between them would be passed on as well.
    if (code >= kPropertyTab && code <= kPropertyEscape) NotifyListeners(code, nullptr);
}

void RgbColorPropertyWindow::UpdateData() {
    if (auto* colour = dynamic_cast<RgbColorProperty*>(m_property)) colour->SetValue(m_swatch.GetColor());
}

HWND RgbColorPropertyWindow::GetFirstFocusableElement() const { return m_swatch.GetConstHwnd(); }

HWND RgbColorPropertyWindow::GetLastFocusableElement() const { return m_swatch.GetConstHwnd(); }

void RgbColorPropertyWindow::GetFocusables(std::vector<PropertyWindowAndFocusable>& focusables) const {
    if (m_swatch.GetConstHwnd()) focusables.emplace_back(this, m_swatch.GetConstHwnd());
}

// Image.

void ImagePropertyWindow::handle_creation_event() {
    PropertyWindow::handle_creation_event();
    // Without a property there is neither label nor picture, which is why the methods below ask
    // whether the picture exists.
    if (!m_property) return;
    if (!m_property->GetName().empty()) add_label();
    string path;
    m_property->GetValueAsText(path);
    m_picture.Create(0, 0, path, false, m_hWnd, L"kyv_pic_window");
    m_picture.show(true);
}

void ImagePropertyWindow::Create(DataProperty* property, HWND parent, bool doubleClicks, unsigned int style) {
    PropertyWindow::Create(property, parent, doubleClicks, style);
    // The 10 extra pixels become a margin of 5 above and below the centred picture; a row without
    // a picture is just 10 high.
    resize_row(m_hWnd, m_picture.exists() ? m_picture.decorated_height() + 10 : 10);
}

void ImagePropertyWindow::resized(int, int rowHeight) {
    place_label(rowHeight / 2 - 10);
    const int pictureHeight = m_picture.exists() ? m_picture.decorated_height() : 0;
    // Centres the picture, an odd pixel going above it: a picture of 45 in a row of 50 starts at
    // (50 - 45 + 1) / 2 = 3 and leaves 2 below.
    const int pictureTop = (rowHeight - pictureHeight + 1) / 2;
    if (m_picture.exists()) position_child_window(m_picture.GetHwnd(), m_dataIndent, pictureTop);
}

void ImagePropertyWindow::UpdateData() {}

}  // namespace KYV
