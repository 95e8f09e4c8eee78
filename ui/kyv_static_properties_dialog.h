#pragma once
// A modeless read-only table of names and values: two multi-line static texts
// side by side, sized to the texts, the values in the caller's colour. The object and
// its two texts must live as long as its dialog; deleting the object closes
// the dialog. Each dialog finds its object through its own window.

#include <windows.h>

#include "common/kyv_string.h"

namespace KYV {

class StaticPropertiesDialog {
public:
    // iconId: the caption's icon, a resource of the program's module. names and values: one line
    // per entry, separated by line feeds; not copied. extraId: one more control to show, 0 for
    // none. valuesColor: the values' text colour.
    StaticPropertiesDialog(unsigned int templateId, unsigned int iconId, const string& title,
                           unsigned int namesId, unsigned int valuesId, unsigned int extraId,
                           const string& names, const string& values, COLORREF valuesColor);
    StaticPropertiesDialog(const StaticPropertiesDialog&) = delete;
    StaticPropertiesDialog& operator=(const StaticPropertiesDialog&) = delete;
    ~StaticPropertiesDialog();

    // Shows the dialog owned by parent and returns at once; a dialog of this object that is
    // still open is closed first.
    void Run(HWND parent);

    HWND GetHwnd() const { return m_hDlg; }
    unsigned int ValuesId() const { return m_valuesId; }

private:
    friend INT_PTR CALLBACK StaticPropertiesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    void initialize(HWND dialog);

    string m_title;
    unsigned int m_templateId;
    unsigned int m_iconId;
    unsigned int m_namesId;
    unsigned int m_valuesId;
    unsigned int m_extraId;
    const string* m_names;
    const string* m_values;
    COLORREF m_valuesColor;
    HWND m_hDlg = nullptr;
    // The caption's icon, one per dialog: a second dialog's end must not destroy it.
    HICON m_icon = nullptr;
};

INT_PTR CALLBACK StaticPropertiesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The extent of a text of lines separated by line feeds (empty lines dropped) in dc: the widest
// line's width, and the sum of every line's height plus one.
SIZE string_bounds(HDC dc, const string& text);

}  // namespace KYV
