#pragma once
// The editor row of one property inside a property list: a child window with a
// label, the value controls and an optional units label. It keeps the
// property's value and its controls in step, writes the controls back only on
// UpdateData, and reports Tab, Shift+Tab, Enter, Escape and focus changes to
// its list by notification. The typed rows derive from it. UI thread only.

#include <windows.h>

#include <memory>
#include <vector>

#include "common/kyv_notify.h"
#include "ui/kyv_window.h"
#include "ui/kyv_window_fonts.h"

namespace KYV {

class DataProperty;
class PropertyWindow;

// Layout constants in pixels (kPixelsPerChar: pixels per character of a value field).
constexpr int kPixelsPerChar = 5;
constexpr int kNormalIndent = 30;
constexpr int kRootIndent = 0;
constexpr int kBasicPropWindowHeight = 30;
constexpr int kBoolPropWindowHeight = 21;
constexpr int kTextPropWindowHeight = 26;
constexpr int kTextPropWindowDefaultChars = 40;
constexpr int kColorPropWindowHeight = 24;
constexpr int kFontPropWindowHeight = 26;
constexpr int kPropertyListWindowTitleTop = 4;
constexpr int kPropertyListWindowTitleHeight = 15;
constexpr int kScrollbarRes = 10000;
constexpr int kFontChoiceWidth = 170;
constexpr int kFontSizeWidth = 50;
constexpr int kBottomGap = 10;
constexpr int kLabelHeight = 21;
constexpr int kEditBoxHeight = 21;
constexpr int kComboBoxHeight = 21;
constexpr int kButtonHeight = 21;
constexpr int kCheckboxHeight = 21;
constexpr int kColorButtonHeight = 19;
constexpr int kGroupboxFrameWidth = 12;
constexpr int kOffsetEditForCombobox = 1;
constexpr int kOffsetLabelForCombobox = 4;
constexpr int kOffsetCheckboxForCombobox = 1;
constexpr int kOffsetLabelForColorButton = 2;
constexpr int kOffsetLabelForEditBox = 3;
constexpr int kGapComboBoxAndEditBox = 2;
constexpr int kGapEditBoxAndUnits = 3;
constexpr int kGapUnitsAndCheckBox = 10;  // between a font row's "pts" and its "Bold"

// Notifications of rows and lists (data pointer null). Properties send 1010 to their rows.
constexpr int kPropertyTab = 1001;
constexpr int kPropertyShiftTab = 1002;
constexpr int kPropertyEnter = 1003;
constexpr int kPropertyEscape = 1004;
constexpr int kPropertyControlFocused = 1011;
constexpr int kPropertyGroupResized = 1012;

// Optional colours of rows and lists (Win32 colour values).
struct PropertyListStyle {
    COLORREF background;
    COLORREF line;
    COLORREF accent;
};

// One control of a row that can take the keyboard focus.
struct PropertyWindowAndFocusable {
    PropertyWindowAndFocusable(const PropertyWindow* window, HWND focusable)
        : window(window), focusable(focusable) {}
    const PropertyWindow* window;
    HWND focusable;
};

// Moves the keyboard focus one step forward or back through the focusables, wrapping at both
// ends; the focused control is found by its handle, the edit field of a combo box counting as the
// combo box. The row of the new control gets SetFocus with it. Nothing without focusables.
void MoveFocusAmong(const std::vector<PropertyWindowAndFocusable>& focusables, bool forward);

class PropertyWindow : public Window, public Broadcaster, public Listener {
public:
    // 0: darker background with divider lines; 1: the grouped look of the property list.
    enum Theme : int { kDividedTheme = 0, kGroupedTheme = 1 };

    PropertyWindow();
    // Leaves its property's listeners (unless the property is already gone): a property set after
    // its row is gone notifies nobody.
    ~PropertyWindow() override;

    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override;
    // Makes the units label when the property has units; typed rows call it first.
    void handle_creation_event() override;

    // The base draws the divider lines when they are visible.
    virtual void draw(HDC dc);
    // Tab (9), Enter (13) and Escape (27) typed in one of the row's controls.
    virtual void handle_special_key_event(int key);
    virtual void handle_stat_clicked_event(HWND control, bool shift);
    virtual void resized(int width, int height);
    virtual void SetTheme(Theme theme);
    // Not owned.
    virtual void SetFonts(WindowFonts* fonts);
    // Not owned; null for none.
    virtual void SetStyle(const PropertyListStyle* style);
    void OnNotify(Broadcaster& broadcaster, int code, void* data) override;
    virtual DataProperty* GetData();
    virtual const DataProperty* GetConstData() const;
    // Writes the controls' state into the property.
    virtual void UpdateData() = 0;
    // A 30 x 30 child of parent of class "zunk_veloma_property_container".
    virtual void Create(DataProperty* property, HWND parent, bool doubleClicks, unsigned int style);
    virtual void SetDividerVisible(bool visible);
    // Follows the parent's width less the row's own left edge and margins.right (at least 10).
    virtual void ParentWasResized(const PropertyWindow& parent, const RECT& margins);
    virtual bool HasLabel() const;
    virtual int LabelWidth() const;
    virtual void SetDataIndent(int indent);
    virtual HWND GetFirstFocusableElement() const;
    virtual HWND GetLastFocusableElement() const;
    // Gives the control the keyboard focus and sends kPropertyControlFocused.
    virtual void SetFocus(HWND control);
    virtual bool HasFocus() const;
    // Appends the row's focusable controls in focus order.
    virtual void GetFocusables(std::vector<PropertyWindowAndFocusable>& focusables) const;
    virtual int GetDefaultWidth() const;

    // Control makers: a visible child control placed after `after` in the z-order (when given)
    // and given the normal font of the row's fonts. Buttons, check boxes, edit boxes and combo
    // boxes are tagged with the row and send Tab, Enter and Escape to it. A height of 0 is 21.
    HWND AddStaticText(unsigned int id, const string& text, int x, int y, int width, int height, HWND after);
    HWND AddCheckBox(unsigned int id, const string& text, int x, int y, int width, HWND after);
    HWND AddButton(unsigned int id, const string& text, int x, int y, int width, int height, HWND after);
    HWND AddEditBox(unsigned int id, const string& text, int x, int y, int width, int height, HWND after);
    // A drop-down list when fixed, else a drop-down with an edit field.
    HWND AddComboBox(unsigned int id, int x, int y, int width, bool fixed, HWND after);

    // Tags a control with this row and routes its Tab, Enter and Escape to it.
    void SubclassButton(HWND control);
    void SubclassCheckBox(HWND control);
    void SubclassEditBox(HWND control);
    // The combo box and, for an editable one, its edit field.
    void SubclassComboBox(HWND control);
    // A group box that paints nothing; a static text whose left click reaches
    // handle_stat_clicked_event of its parent row.
    static void SubclassGroupBox(HWND control);
    static void SubclassStaticText(HWND control);

    // The row that a window handle belongs to, or null (rows are checked to be alive).
    static PropertyWindow* FromHandle(HWND window);
    // Whether the pointer is a row that still exists.
    static bool IsLiveRow(const void* row);

    Theme GetTheme() const { return m_theme; }
    COLORREF BackgroundColor() const { return m_backgroundColor; }
    int DataIndent() const { return m_dataIndent; }
    WindowFonts* Fonts() const { return m_fonts; }
    const PropertyListStyle* Style() const { return m_style; }

protected:
    // The colour and brush of fills and static-text backgrounds: the style's when there is one.
    COLORREF fill_color() const;
    HBRUSH fill_brush() const;
    void apply_font(HWND control) const;
    void place_after(HWND control, HWND after) const;

    Theme m_theme = kGroupedTheme;
    COLORREF m_backgroundColor;
    const PropertyListStyle* m_style = nullptr;
    DataProperty* m_property = nullptr;
    // Expired once the property is gone: its owner may destroy it before the row.
    std::weak_ptr<const void> m_propertyLiveness;
    WindowFonts* m_fonts = nullptr;
    bool m_dividerVisible = false;
    HBRUSH m_backgroundBrush = nullptr;
    int m_dataIndent = 0;
    string m_units;
    HWND m_unitsLabel = nullptr;

private:
    HBRUSH m_styleBrush = nullptr;
};

}  // namespace KYV
