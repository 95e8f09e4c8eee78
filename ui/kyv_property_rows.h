#pragma once
// The typed editor rows: a check box for a boolean, a label with an edit box or
// a drop-down for text, numbers and integers, a colour swatch, a font editor
// (face, size, bold) and a picture. Each fills its controls from its property
// at Create and writes them back only on UpdateData. Rows with a label keep it
// as static 100 and their main value control as 101.

#include "ui/kyv_color_button.h"
#include "ui/kyv_picture_window.h"
#include "ui/kyv_property_window.h"

namespace KYV {

class BooleanPropertyWindow : public PropertyWindow {
public:
    BooleanPropertyWindow() = default;
    void handle_creation_event() override;
    void resized(int width, int height) override;
    void OnNotify(Broadcaster& broadcaster, int code, void* data) override;
    void UpdateData() override;
    void Create(DataProperty* property, HWND parent, bool doubleClicks, unsigned int style) override;
    HWND GetFirstFocusableElement() const override;
    HWND GetLastFocusableElement() const override;
    void GetFocusables(std::vector<PropertyWindowAndFocusable>& focusables) const override;

    HWND CheckBox() const { return m_checkBox; }

private:
    HWND m_checkBox = nullptr;
    unsigned int m_checkBoxId = 100;
};

// A row whose value controls follow a label, static 100 with the property's name: the list lines
// up the values of all its rows after the widest label.
class LabeledPropertyWindow : public PropertyWindow {
public:
    // True even for a row that made no label.
    bool HasLabel() const override;
    int LabelWidth() const override;
    void SetDataIndent(int indent) override;

    HWND Label() const { return m_label; }

protected:
    void add_label();
    // Puts the label at top and, until the list sets the indent, the values just after it.
    void place_label(int top);

    HWND m_label = nullptr;
    unsigned int m_labelId = 100;
};

// Also the number and integer rows. A property whose choice list is an
// EnumeratedChoiceList must be an IntegerProperty: the choice is its value.
class TextPropertyWindow : public LabeledPropertyWindow {
public:
    TextPropertyWindow() = default;
    void handle_creation_event() override;
    void resized(int width, int height) override;
    // Shows the property's value on kPropertyValueSet from the row's own property.
    void OnNotify(Broadcaster& broadcaster, int code, void* data) override;
    void UpdateData() override;
    void Create(DataProperty* property, HWND parent, bool doubleClicks, unsigned int style) override;
    HWND GetFirstFocusableElement() const override;
    HWND GetLastFocusableElement() const override;
    void SetFocus(HWND control) override;
    void GetFocusables(std::vector<PropertyWindowAndFocusable>& focusables) const override;

    HWND ValueControl() const { return m_control; }

protected:
    bool has_enumerated_choices() const;

    HWND m_control = nullptr;
    unsigned int m_controlId = 101;
    int m_maxControlWidth = 0;  // pixels; 0 = none
};

class NumberPropertyWindow : public TextPropertyWindow {
public:
    NumberPropertyWindow() = default;
};

class IntegerPropertyWindow : public NumberPropertyWindow {
public:
    IntegerPropertyWindow() = default;
};

class RgbColorPropertyWindow : public LabeledPropertyWindow {
public:
    RgbColorPropertyWindow() = default;
    void handle_creation_event() override;
    void resized(int width, int height) override;
    // Passes on the swatch's Tab, Shift+Tab, Enter and Escape.
    void OnNotify(Broadcaster& broadcaster, int code, void* data) override;
    void UpdateData() override;
    void Create(DataProperty* property, HWND parent, bool doubleClicks, unsigned int style) override;
    HWND GetFirstFocusableElement() const override;
    HWND GetLastFocusableElement() const override;
    void GetFocusables(std::vector<PropertyWindowAndFocusable>& focusables) const override;

    ColorButton& Swatch() { return m_swatch; }

private:
    ColorButton m_swatch;
    unsigned int m_swatchId = 101;
};

// Edits face, size and bold; the font's italic flag is kept and its leading follows the size.
class FontPropertyWindow : public LabeledPropertyWindow {
public:
    FontPropertyWindow() = default;
    void handle_creation_event() override;
    void resized(int width, int height) override;
    void OnNotify(Broadcaster& broadcaster, int code, void* data) override;
    void UpdateData() override;
    void Create(DataProperty* property, HWND parent, bool doubleClicks, unsigned int style) override;
    HWND GetFirstFocusableElement() const override;
    HWND GetLastFocusableElement() const override;
    void SetFocus(HWND control) override;
    void GetFocusables(std::vector<PropertyWindowAndFocusable>& focusables) const override;

    HWND FaceControl() const { return m_face; }
    HWND SizeControl() const { return m_size; }
    HWND PointsLabel() const { return m_points; }
    HWND BoldCheckBox() const { return m_bold; }

private:
    HWND m_face = nullptr;
    HWND m_size = nullptr;
    HWND m_points = nullptr;
    HWND m_bold = nullptr;
    unsigned int m_faceId = 101;
    unsigned int m_sizeId = 102;
    unsigned int m_boldId = 103;
};

// Shows the picture of an image property; nothing to edit or focus.
class ImagePropertyWindow : public LabeledPropertyWindow {
public:
    ImagePropertyWindow() = default;
    void handle_creation_event() override;
    void resized(int width, int height) override;
    void UpdateData() override;
    void Create(DataProperty* property, HWND parent, bool doubleClicks, unsigned int style) override;

    PictureWindow& Picture() { return m_picture; }

private:
    PictureWindow m_picture;
    unsigned int m_pictureId = 101;
};

class ChoiceList;

// Adds every item of the list (its name and data) to the drop-down; nothing for no list.
void FillChoiceComboBox(HWND comboBox, const ChoiceList* choices);
// Selects the item whose text is text; when none is, the first item that begins with it, searched
// from item 1 on and around to item 0. Returns the selected index, CB_ERR when nothing matched.
LRESULT SelectComboBoxText(HWND comboBox, const string& text);
// The text of a drop-down's selected item; empty when nothing is selected.
string SelectedComboBoxText(HWND comboBox);

// The width of a label's text in the label's own font: what the label needs to show it whole.
int MeasureLabelWidth(HWND label);

}  // namespace KYV
