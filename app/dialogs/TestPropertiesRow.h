// The developer's test bench row of the property list: a property without a text form, edited in a
// row built from dialog template 147, where "+" adds a row of file boxes and each row's "-"
// removes it; the row and its group box grow and shrink with the rows. The factory makes this row
// for that property and leaves every other property to the toolkit. UI thread only.
#pragma once

#include <windows.h>

#include "ui/kyv_data_property.h"
#include "ui/kyv_property_list.h"
#include "ui/kyv_resource_property_window.h"
#include "ui/kyv_window_utils.h"

namespace KYV::shell {

// Edited in its own row only: it has no text form.
class OurRezBasedProperty : public KYV::ResourceBasedProperty {
public:
    // Leaves text as it was.
    KYV::string& GetValueAsText(KYV::string& text) const override { return text; }
    // Ignores text.
    void SetValueFromText(const KYV::string&) override {}
};

// The direct children of a window above (direction < 0: bottom < y) or below (direction > 0:
// top > y) a vertical position of the parent's client area; direction 0 takes none.
class WindowEnumeratorByVerticalPosition : public KYV::WindowEnumerator {
public:
    WindowEnumeratorByVerticalPosition(int y, int direction) : m_y(y), m_direction(direction) {}
    bool Filter(HWND child) override;

    int m_y;
    int m_direction;
};

class OurRezBasedPropertyWindow : public KYV::ResourceBasedPropertyWindow {
public:
    // The template's controls and the ids they take after creation.
    static constexpr unsigned int kTemplateFileBox = 1002;
    static constexpr unsigned int kTemplateRemoveButton = 1025;
    static constexpr unsigned int kTemplateAddButton = 1024;
    static constexpr unsigned int kGroupBox = 1030;
    static constexpr unsigned int kFileBaseCtlID = 9500;            // file box of row i: 9500 + i
    static constexpr unsigned int kRemoveFileBtnBaseCtlID = 10000;  // "-" of row i: 10000 + i
    static constexpr unsigned int kAddFileBtnBaseCtlID = 10500;     // the one "+"
    static constexpr int kGap = 3;                                  // pixels between rows

    OurRezBasedPropertyWindow(HINSTANCE module, const wchar_t* templateName);
    ~OurRezBasedPropertyWindow() override = default;

    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override;
    // The rows are for trying the list out: nothing is written back.
    void UpdateData() override {}
    // The base's creation, then the template's file row takes the ids of row 0.
    void Create(KYV::DataProperty* property, HWND parent, bool doubleClicks, unsigned int style) override;

    HWND file_control(int row) const;
    HWND last_file_control() const { return file_control(m_file_count - 1); }
    void add_file_control();
    // Nothing while only one row is left, or for a row that does not exist.
    void remove_file_control(int row);
    void update_layout() {}

    int row_height() const { return m_row_height; }
    int file_count() const { return m_file_count; }

private:
    HWND control(unsigned int id) const { return GetDlgItem(m_hWnd, int(id)); }

    int m_row_height = 0;
    int m_file_count = 1;
};

// Makes OurRezBasedPropertyWindow on template 147 of its module for OurRezBasedProperty.
class OurWindowFactory : public KYV::PropertyWindowFactory {
public:
    static constexpr unsigned int kTemplate = 147;

    explicit OurWindowFactory(HINSTANCE module) : m_module(module) {}
    KYV::PropertyWindow* Make(const KYV::DataProperty& property) override;

private:
    HINSTANCE m_module;
};

}  // namespace KYV::shell
