/*
 * Builds a row by borrowing controls: Create makes a temporary dialog from the template, creates
 * the row's own window, moves the dialog's children into it, then hooks, fonts and measures them
 * there. No list of controls is kept; the focus queries and GetDefaultWidth walk or measure the
 * children of m_hWnd afresh, so they depend on Create having run.
 */
#include "ui/kyv_resource_property_window.h"

#include <algorithm>

#include "ui/kyv_window_utils.h"

namespace KYV {

namespace {
bool is_group_box(HWND control) {
    return IsWindowClass(control, L"Button") && (GetWindowLongW(control, GWL_STYLE) & 0x7) == 0x7;
}
}  // namespace

ResourceBasedPropertyWindow::ResourceBasedPropertyWindow(HINSTANCE module, const wchar_t* templateName)
    : m_module(module), m_template(templateName) {}

void ResourceBasedPropertyWindow::Create(DataProperty* property, HWND parent, bool doubleClicks,
                                         unsigned int style) {
    // A template row needs no dialog procedure: the dialog only carries the controls over.
    HWND dialog = CreateDialogParamW(m_module, m_template, parent, nullptr, 0);
    if (!dialog) KYV_THROW(cant_create_window, L"dialog template of a property row");
    try {
        PropertyWindow::Create(property, parent, doubleClicks, style);
    } catch (...) {
        // Nothing else holds the temporary dialog yet, so it must go before the exception leaves.
        DestroyWindow(dialog);
        throw;
    }
    // A control moved into a window goes to the top of its z-order: moving them from the last
    // to the first keeps the template's order.
    std::vector<HWND> controls;
    // Handles are collected before any move, because SetParent takes a control out of the sibling
    // chain that GW_HWNDNEXT follows.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        controls.push_back(child);
    std::reverse(controls.begin(), controls.end());
    for (HWND control : controls) SetParent(control, m_hWnd);
    // Only after the moves: DestroyWindow also destroys whatever children the dialog still has.
    DestroyWindow(dialog);

    for (HWND control = GetWindow(m_hWnd, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
        if (IsWindowClass(control, L"Button")) {
            const LONG buttonStyle = GetWindowLongW(control, GWL_STYLE);
            // Group boxes must be tested first: their type is 7, and 7 & 3 is 3, so the check box
            // test below would take them too.
            if ((buttonStyle & 0x7) == 0x7)
                AddStyleEx(control, WS_EX_TRANSPARENT);
            else if ((buttonStyle & 0x3) == 0x3)
                SubclassCheckBox(control);
            else
                SubclassButton(control);
        } else if (IsWindowClass(control, L"Edit")) {
            SubclassEditBox(control);
        } else if (IsWindowClass(control, L"ComboBox")) {
            SubclassComboBox(control);
        }
        apply_font(control);
    }
    const RECT bounds = GetChildrenBounds(m_hWnd);
    // The height runs from 0 to the lowest control plus 10: a bottom of 50 gives 60. SWP_NOMOVE
    // makes the zero position ignored.
    SetWindowPos(m_hWnd, nullptr, 0, 0, KYV::width(bounds), bounds.bottom + 10, SWP_NOZORDER | SWP_NOMOVE);
}

// Appends without clearing, so entries already in the list stay in front.
void ResourceBasedPropertyWindow::GetFocusables(std::vector<PropertyWindowAndFocusable>& focusables) const {
    for (HWND control = GetWindow(m_hWnd, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
        const bool focusable = (IsWindowClass(control, L"Button") && !is_group_box(control)) ||
                               IsWindowClass(control, L"ComboBox") || IsWindowClass(control, L"Edit") ||
                               IsWindowClass(control, L"zunk_veloma_color_button");
        if (focusable) focusables.emplace_back(this, control);
    }
}

HWND ResourceBasedPropertyWindow::GetFirstFocusableElement() const {
    std::vector<PropertyWindowAndFocusable> focusables;
    GetFocusables(focusables);
    return focusables.empty() ? nullptr : focusables.back().focusable;
}

HWND ResourceBasedPropertyWindow::GetLastFocusableElement() const {
    std::vector<PropertyWindowAndFocusable> focusables;
    GetFocusables(focusables);
    return focusables.empty() ? nullptr : focusables.front().focusable;
}

void ResourceBasedPropertyWindow::SetFocus(HWND control) {
    // Selects the whole text, so that typing replaces it.
    if (IsWindowClass(control, L"Edit")) SendMessageW(control, EM_SETSEL, 0, -1);
    PropertyWindow::SetFocus(control);
}

int ResourceBasedPropertyWindow::GetDefaultWidth() const { return KYV::width(GetChildrenBounds(m_hWnd)); }

}  // namespace KYV
