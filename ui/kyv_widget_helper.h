#pragma once
// Helpers for dialog controls. A control is given by its window handle, or by
// a dialog's handle and the control identifier.

#include <windows.h>

#include "common/kyv_string.h"

namespace KYV {

class WidgetHelper {
public:
    WidgetHelper() = delete;

    // Throws KYV::exception "no such dialog box or window" or "no such control".
    static HWND GetDlgItemSafe(HWND dialog, int id);
    // At most size - 2 characters (size 2048 when 0 or less).
    static string GetEditText(HWND control, int size = 0);
    static string GetEditText(HWND dialog, int id, int size);
    // A limit above 0 refuses a longer text with data_exception "text too long".
    static void SetEditText(HWND control, const string& text, int limit = 0);
    static void SetEditText(HWND dialog, int id, const string& text, int limit = 0);
    static void CheckButton(HWND control, bool checked);
    static void CheckButton(HWND dialog, int id, bool checked);
    static bool IsButtonChecked(HWND control);
    static bool IsButtonChecked(HWND dialog, int id);
    // The combo box must not sort its items: the data goes with the last item.
    static void AddComboBoxChoice(HWND comboBox, const string& text, int data);
    static int GetSelectedComboBoxChoice(HWND comboBox);
    static int FindComboBoxChoice(HWND comboBox, int data);
    // Throws the bare narrow text "Default choice does not exist in combo box".
    static void SelectComboBoxChoice(HWND comboBox, int data, int defaultData);
    // Item texts only, not their data.
    static void CopyComboBox(HWND source, HWND destination);
    static void SetFontForGroupBoxes(HWND window, HFONT font);
    static void SetFontForChildButtons(HWND window, HFONT font);
    static HWND CreateChildWindow(const wchar_t* className, const wchar_t* text, DWORD style, int x, int y,
                                  int width, int height, HWND parent, int id);
    static HWND CreateEditField(int x, int y, int width, int height, HWND parent, int id);
    // Placed 3 pixels lower than asked.
    static HWND CreateLabel(const wchar_t* text, int x, int y, int width, int height, HWND parent, int id);
    // The width of the control's text in the control's own font (the system font when it was given
    // none); 0 for no control.
    static int ControlTextWidth(HWND control);
    // The outer width that shows a check box's whole text: the check mark, a gap of one average
    // character (at least 6 pixels) and the text, measured in the check box's own font.
    static int CheckboxWidth(HWND control);
    // Gives the check box that width.
    static void BestFitCheckbox(HWND control);
    static int GetHwndWidth(HWND window);
    static int GetHwndHeight(HWND window);
    static void SetHwndWidth(HWND window, int width);
    static void SetHwndHeight(HWND window, int height);
    // Icon resources of the program's module at their own size, shared: loading one again, into
    // the same control or another, makes no new icon and none needs destroying.
    static void LoadImageToButton(HWND button, int iconId);
    static void LoadImageToStatic(HWND control, int iconId);
    // Only GWL_STYLE and GWL_EXSTYLE; any other index does nothing.
    static void ApplyWindowStyle(HWND window, long long bits, int index);
    static void RemoveWindowStyle(HWND window, long long bits, int index);
};

}  // namespace KYV
