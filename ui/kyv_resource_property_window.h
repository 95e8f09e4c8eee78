#pragma once
// A property row built from a dialog template: the template's controls are
// moved into the row in their template order, their buttons, check boxes,
// edit fields and combo boxes send Tab, Enter and Escape to the row, and the
// row sizes itself to them. The application derives its own row from it and
// writes its controls into its property in UpdateData.

#include "ui/kyv_property_window.h"

namespace KYV {

class ResourceBasedPropertyWindow : public PropertyWindow {
public:
    // The template of module named by templateName (a name or MAKEINTRESOURCEW id; the
    // text, when it is one, must outlive the row).
    ResourceBasedPropertyWindow(HINSTANCE module, const wchar_t* templateName);

    // Throws cant_create_window when the template cannot be made into a dialog.
    void Create(DataProperty* property, HWND parent, bool doubleClicks, unsigned int style) override;
    // The controls' bounding box's first and last focusable in z-order, reversed:
    // the first is the last one of GetFocusables.
    HWND GetFirstFocusableElement() const override;
    HWND GetLastFocusableElement() const override;
    void SetFocus(HWND control) override;
    // Buttons (not group boxes), combo boxes, edit fields and colour buttons, in z-order.
    void GetFocusables(std::vector<PropertyWindowAndFocusable>& focusables) const override;
    // The width of the controls' bounding box.
    int GetDefaultWidth() const override;

protected:
    HINSTANCE m_module;
    const wchar_t* m_template;
};

}  // namespace KYV
