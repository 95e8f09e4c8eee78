/*
 * Reads, fills, builds and sizes dialog controls through Win32 calls and messages, and keeps no
 * state of its own between calls. Most overloads that take a dialog and an identifier first look
 * the control up with GetDlgItemSafe, so a wrong identifier throws, and then pass on to the
 * overload for a handle. A combo box choice is found by the number stored with its item, not by
 * text or position, so it must be added with that number before it can be selected. Control widths
 * come from measuring the text in the control's own font, and the check box fit builds on that
 * measurement.
 */
#include "ui/kyv_widget_helper.h"

#include <algorithm>
#include <vector>

#include "common/kyv_drawing.h"
#include "common/kyv_error.h"
#include "ui/kyv_window_utils.h"

namespace KYV {

HWND WidgetHelper::GetDlgItemSafe(HWND dialog, int id) {
    // A handle that is neither of these but no longer names a window passes this test; GetDlgItem
    // then finds nothing and the second exception is thrown.
    if (dialog == nullptr || dialog == INVALID_HANDLE_VALUE)
        KYV_THROW(exception, L"no such dialog box or window");
    HWND control = GetDlgItem(dialog, id);
    if (!control) KYV_THROW(exception, L"no such control");
    return control;
}

string WidgetHelper::GetEditText(HWND control, int size) {
    if (size <= 0) size = 2048;
    // The zero fill makes a failed read come back as an empty string. With size 10, GetWindowTextW
    // is told 9, which includes the terminator, so at most 8 characters arrive.
    std::vector<wchar_t> buffer(size_t(size), L'\0');
    GetWindowTextW(control, buffer.data(), size - 1);
    buffer.back() = L'\0';
    return string(buffer.data());
}

string WidgetHelper::GetEditText(HWND dialog, int id, int size) {
    return GetEditText(GetDlgItemSafe(dialog, id), size);
}

void WidgetHelper::SetEditText(HWND control, const string& text, int limit) {
    // The test comes before the control is touched, so a refused text leaves the old one in place.
    // A limit of 5 still accepts exactly 5 characters.
    if (limit > 0 && size_t(limit) < text.size()) KYV_THROW(data_exception, L"text too long");
    SetWindowTextW(control, text.c_str());
}

void WidgetHelper::SetEditText(HWND dialog, int id, const string& text, int limit) {
    SetEditText(GetDlgItemSafe(dialog, id), text, limit);
}

void WidgetHelper::CheckButton(HWND control, bool checked) {
    SendMessageW(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Does not go through GetDlgItemSafe: a missing control throws nothing here, unlike in
// IsButtonChecked with a dialog and identifier.
void WidgetHelper::CheckButton(HWND dialog, int id, bool checked) {
    CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool WidgetHelper::IsButtonChecked(HWND control) {
    // The third state of a three-state check box, BST_INDETERMINATE, counts as not checked.
    return SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool WidgetHelper::IsButtonChecked(HWND dialog, int id) {
    return IsButtonChecked(GetDlgItemSafe(dialog, id));
}

void WidgetHelper::AddComboBoxChoice(HWND comboBox, const string& text, int data) {
    SendMessageW(comboBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The new item's index is derived from the count: after adding to a box of three, the count is
    // 4 and the number goes to index 3.
    const LRESULT count = SendMessageW(comboBox, CB_GETCOUNT, 0, 0);
    SendMessageW(comboBox, CB_SETITEMDATA, WPARAM(count - 1), LPARAM(data));
}

int WidgetHelper::GetSelectedComboBoxChoice(HWND comboBox) {
    // With nothing selected this is CB_ERR, which is no valid index, so the second message fails
    // too and the result is -1.
    const LRESULT selected = SendMessageW(comboBox, CB_GETCURSEL, 0, 0);
    return static_cast<int>(SendMessageW(comboBox, CB_GETITEMDATA, WPARAM(selected), 0));
}

int WidgetHelper::FindComboBoxChoice(HWND comboBox, int data) {
    const int count = static_cast<int>(SendMessageW(comboBox, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // When several items carry the same number, the first one wins.
        if (static_cast<int>(SendMessageW(comboBox, CB_GETITEMDATA, WPARAM(i), 0)) == data) return i;
    }
    return -1;
}

void WidgetHelper::SelectComboBoxChoice(HWND comboBox, int data, int defaultData) {
    // With items numbered 1, 2 and 3, data 7 and defaultData 2, the first search gives -1 and the
    // second gives index 1. When both fail, the throw comes before the selection is changed.
    // CB_SETCURSEL sends the parent no CBN_SELCHANGE, so a caller that relies on that notification
    // must act itself.
    int index = FindComboBoxChoice(comboBox, data);
    if (index < 0) index = FindComboBoxChoice(comboBox, defaultData);
    if (index < 0) throw "Default choice does not exist in combo box";
    SendMessageW(comboBox, CB_SETCURSEL, WPARAM(index), 0);
}

void WidgetHelper::CopyComboBox(HWND source, HWND destination) {
    // The destination is emptied before the source is read, so the two must be different boxes.
    SendMessageW(destination, CB_RESETCONTENT, 0, 0);
    std::vector<wchar_t> buffer(65536);
    // No count is asked for: the first index past the end answers CB_ERR, which ends the loop.
    for (WPARAM i = 0;; ++i) {
        // CB_GETLBTEXT takes no buffer size: make room for the item first.
        const LRESULT length = SendMessageW(source, CB_GETLBTEXTLEN, i, 0);
        if (length == CB_ERR) break;
        if (size_t(length) + 1 > buffer.size()) buffer.resize(size_t(length) + 1);
        if (SendMessageW(source, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer.data())) == CB_ERR) break;
        SendMessageW(destination, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(buffer.data()));
    }
}

namespace {
// Visits direct children only, not controls nested deeper. Push buttons, check boxes, radio
// buttons and group boxes all share the Button class, so the class test alone lets all of them
// through.
void set_font_for_buttons(HWND window, HFONT font, bool groupBoxesOnly) {
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowClass(child, L"Button")) continue;
        // The kind of button sits in the low bits of the style: a group box has 7 there, while an
        // automatic check box has 3 and is skipped.
        if (groupBoxesOnly && (GetWindowLongW(child, GWL_STYLE) & 7) != BS_GROUPBOX) continue;
        // WM_SETFONT does not hand over ownership: the caller must keep the font alive while the
        // controls use it, and delete it afterwards.
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
}
}  // namespace

void WidgetHelper::SetFontForGroupBoxes(HWND window, HFONT font) { set_font_for_buttons(window, font, true); }

void WidgetHelper::SetFontForChildButtons(HWND window, HFONT font) {
    set_font_for_buttons(window, font, false);
}

HWND WidgetHelper::CreateChildWindow(const wchar_t* className, const wchar_t* text, DWORD style, int x, int y,
                                     int width, int height, HWND parent, int id) {
    // For a child window the menu argument carries the control identifier, by which GetDlgItem
    // finds it later. A failure comes back as a null handle, not as an exception.
    return CreateWindowExW(0, className, text, style | WS_CHILD | WS_VISIBLE, x, y, width, height, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                           nullptr);
}

HWND WidgetHelper::CreateEditField(int x, int y, int width, int height, HWND parent, int id) {
    // Calls CreateWindowExW directly because the sunken edge is an extended style, which
    // CreateChildWindow has no parameter for.
    return CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"",
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, x, y, width, height, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                           nullptr);
}

HWND WidgetHelper::CreateLabel(const wchar_t* text, int x, int y, int width, int height, HWND parent,
                               int id) {
    return CreateChildWindow(L"Static", text, 0, x, y + 3, width, height, parent, id);
}

namespace {

// Runs measure with the control's own font selected into its device context.
template <class Measure>
int measure_in_control_font(HWND control, Measure measure) {
    // GetDC with a null handle would give the whole screen's device context, so this case ends
    // here.
    if (!control) return 0;
    HDC dc = GetDC(control);
    const HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    const int result = measure(dc);
    // The old font goes back before the release, so the control's font does not stay selected in a
    // device context that is given up.
    if (previous) SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return result;
}

string window_text(HWND control) {
    // The extra element holds the terminator; a control without text gets a buffer of one and
    // yields an empty string.
    std::vector<wchar_t> text(size_t(GetWindowTextLengthW(control)) + 1, L'\0');
    GetWindowTextW(control, text.data(), int(text.size()));
    return string(text.data());
}

}  // namespace

int WidgetHelper::ControlTextWidth(HWND control) {
    return measure_in_control_font(control,
                                   [control](HDC dc) { return GdiTextWidth(window_text(control), dc); });
}

int WidgetHelper::CheckboxWidth(HWND control) {
    return measure_in_control_font(control, [control](HDC dc) {
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        // An average width of 5 gives a gap of 6, one of 8 a gap of 8. With a 13 pixel check mark,
        // a gap of 6 and 70 pixels of text the result is 89.
        const int gap = std::max(6, int(metrics.tmAveCharWidth));
        return GetSystemMetrics(SM_CXMENUCHECK) + gap + GdiTextWidth(window_text(control), dc);
    });
}

void WidgetHelper::BestFitCheckbox(HWND control) {
    RECT outer{};
    GetWindowRect(control, &outer);
    // The outer height is passed back unchanged, and SWP_NOMOVE makes the zero position ignored.
    SetWindowPos(control, nullptr, 0, 0, CheckboxWidth(control), KYV::height(outer),
                 SWP_NOZORDER | SWP_NOMOVE);
}

int WidgetHelper::GetHwndWidth(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return KYV::width(r);
}

int WidgetHelper::GetHwndHeight(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return KYV::height(r);
}

void WidgetHelper::SetHwndWidth(HWND window, int width) {
    SetWindowPos(window, nullptr, 0, 0, width, GetHwndHeight(window), SWP_NOZORDER | SWP_NOMOVE);
}

void WidgetHelper::SetHwndHeight(HWND window, int height) {
    SetWindowPos(window, nullptr, 0, 0, GetHwndWidth(window), height, SWP_NOZORDER | SWP_NOMOVE);
}

namespace {
// A control never destroys its image, and the one a new image replaces is handed back to whoever
// set it: a shared icon belongs to the system, is loaded once per resource and needs neither.
HICON load_icon(int iconId) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconId), IMAGE_ICON, 0,
                                         0, LR_DEFAULTCOLOR | LR_SHARED));
}
}  // namespace

void WidgetHelper::LoadImageToButton(HWND button, int iconId) {
    SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(load_icon(iconId)));
}

void WidgetHelper::LoadImageToStatic(HWND control, int iconId) {
    // A static control takes an icon only when it has the SS_ICON style.
    SendMessageW(control, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(load_icon(iconId)));
}

void WidgetHelper::ApplyWindowStyle(HWND window, long long bits, int index) {
    // Other indexes can hold pointers, such as the window procedure or user data, which merging
    // bits would corrupt. Windows caches some frame styles, so the caller needs SetWindowPos with
    // SWP_FRAMECHANGED before such a change shows.
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        SetWindowLongPtrW(window, index, GetWindowLongPtrW(window, index) | bits);
}

void WidgetHelper::RemoveWindowStyle(HWND window, long long bits, int index) {
    // Only the given bits are cleared: 0x50010080 without 0x00010000 becomes 0x50000080.
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        SetWindowLongPtrW(window, index, GetWindowLongPtrW(window, index) & ~bits);
}

}  // namespace KYV
