/*
 * Fills a modeless dialog with two columns of text and fits the window to them. Run hands the
 * object to the new window, whose WM_INITDIALOG calls initialize; that measures both texts, places
 * the two controls, sizes the dialog around them and then puts OK in its corner. The dialog
 * procedure colours the values and, as the window dies, releases the icon and clears the handle.
 * The object and its window share m_hDlg and m_icon, so an old dialog has to be gone before a new
 * one sets them.
 */
#include "ui/kyv_static_properties_dialog.h"

#include <algorithm>
#include <vector>

#include "common/kyv_error.h"
#include "ui/kyv_dialog_object.h"
#include "ui/kyv_modeless_dialog.h"
#include "ui/kyv_process_brush.h"
#include "ui/kyv_window.h"
#include "ui/kyv_window_error.h"
#include "ui/kyv_window_utils.h"
#include "ui/kyv_window_beside.h"

namespace KYV {

namespace {

// Created on the first call and shared by every dialog from then on. A control does not take
// ownership of the font it gets by WM_SETFONT, so the font has to outlive the controls.
HFONT properties_font() {
    static HFONT font = CreateFontW(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, L"Segoe UI");
    return font;
}

// The size the static control needs to show text: string_bounds, plus a line for each empty line
// between two others, which the control draws as blank lines (the player's properties texts
// separate their groups so); without them the last lines were cut off.
SIZE shown_text_size(HDC dc, const string& text) {
    SIZE size = string_bounds(dc, text);
    // Counted as string_bounds counts every other line.
    SIZE line{0, 0};
    GetTextExtentPoint32W(dc, L" ", 1, &line);
    // "a\n\nb" gives one blank: string_bounds measures the lines a and b, and the second of the
    // two adjoining line feeds adds the third line.
    size_t blank = 0;
    for (size_t i = 1; i < text.size(); ++i)
        if (text[i] == L'\n' && text[i - 1] == L'\n') ++blank;
    // The loop starts at index 1, so an empty first line has to be counted here.
    if (!text.empty() && text.front() == L'\n') ++blank;
    size.cy += LONG(blank) * (line.cy + 1);
    return size;
}
}  // namespace

// Measures with the font selected in dc, so the caller selects the right one first. Two lines,
// each 16 high, give a height of 34.
SIZE string_bounds(HDC dc, const string& text) {
    std::vector<string> lines;
    explode(text, L"\n", lines);
    SIZE bounds{0, 0};
    for (const string& line : lines) {
        SIZE extent{0, 0};
        GetTextExtentPoint32W(dc, line.c_str(), int(line.size()), &extent);
        bounds.cx = std::max(bounds.cx, extent.cx);
        bounds.cy += extent.cy + 1;
    }
    return bounds;
}

StaticPropertiesDialog::StaticPropertiesDialog(unsigned int templateId, unsigned int iconId,
                                               const string& title, unsigned int namesId,
                                               unsigned int valuesId, unsigned int extraId,
                                               const string& names, const string& values,
                                               COLORREF valuesColor)
    : m_title(title),
      m_templateId(templateId),
      m_iconId(iconId),
      m_namesId(namesId),
      m_valuesId(valuesId),
      m_extraId(extraId),
      m_names(&names),
      m_values(&values),
      m_valuesColor(valuesColor) {}

StaticPropertiesDialog::~StaticPropertiesDialog() {
    // DestroyWindow sends WM_DESTROY and WM_NCDESTROY before it returns, so the dialog procedure
    // still finds a living object to clean up.
    if (m_hDlg && IsWindow(m_hDlg)) DestroyWindow(m_hDlg);
}

void StaticPropertiesDialog::Run(HWND parent) {
    // The old window's last messages free its icon and clear m_hDlg here, before initialize
    // overwrites both for the new window.
    if (m_hDlg && IsWindow(m_hDlg)) DestroyWindow(m_hDlg);
    CreateModelessDialog(m_templateId, parent, StaticPropertiesDlgProc, reinterpret_cast<LPARAM>(this));
}

void StaticPropertiesDialog::initialize(HWND dialog) {
    // Set before anything else, because the WM_DESTROY and WM_NCDESTROY branches act only for the
    // window that m_hDlg names.
    m_hDlg = dialog;
    SetWindowTextW(dialog, m_title.c_str());
    // Loaded without LR_SHARED, so this icon belongs to the object and WM_DESTROY has to destroy
    // it.
    m_icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_iconId), IMAGE_ICON,
                                           GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    if (m_icon) {
        SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
        SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    }
    HWND names = GetDlgItem(dialog, int(m_namesId));
    HWND values = GetDlgItem(dialog, int(m_valuesId));
    if (!names || !values) return;
    SendMessageW(names, WM_SETFONT, reinterpret_cast<WPARAM>(properties_font()), TRUE);
    SendMessageW(values, WM_SETFONT, reinterpret_cast<WPARAM>(properties_font()), TRUE);
    HDC dc = GetDC(names);
    // The extents match what the controls draw only with their font in the DC; the previous font
    // goes back before the DC is released.
    HGDIOBJ previous = SelectObject(dc, properties_font());
    const SIZE namesSize = shown_text_size(dc, *m_names);
    const SIZE valuesSize = shown_text_size(dc, *m_values);
    SelectObject(dc, previous);
    ReleaseDC(names, dc);
    if (m_extraId != 0) {
        if (HWND extra = GetDlgItem(dialog, int(m_extraId))) ShowWindow(extra, SW_SHOW);
    }
    RECT place{};
    child_decorated_rect(names, place);
    SetWindowPos(names, nullptr, place.left, place.top, namesSize.cx, namesSize.cy, SWP_NOZORDER);
    SetWindowPos(values, nullptr, place.left + namesSize.cx + 10, place.top, valuesSize.cx, valuesSize.cy,
                 SWP_NOZORDER);
    SetWindowTextW(names, m_names->c_str());
    SetWindowTextW(values, m_values->c_str());
    // With the names at left 10 and widths of 80 and 150, the values start at 100 and end at 250,
    // and the window becomes 270 wide.
    SetWindowPos(dialog, nullptr, 0, 0, place.left + namesSize.cx + valuesSize.cx + 30, namesSize.cy + 120,
                 SWP_NOMOVE | SWP_NOZORDER);
    if (HWND ok = GetDlgItem(dialog, IDOK)) {
        RECT client{};
        // Read after the resize above, since OK is placed from the final right and bottom edges.
        GetClientRect(dialog, &client);
        position_child_window(ok, client.right - 85, client.bottom - 32);
    }
}

INT_PTR CALLBACK StaticPropertiesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* object = DialogObject<StaticPropertiesDialog>(dialog, message, lParam);
    if (message == WM_INITDIALOG) {
        if (object) CallKeepingWindowError([&] { object->initialize(dialog); });
        PlaceOverOwner(dialog);  // sized to its texts: it opens over the window it belongs to
        return TRUE;
    }
    // Windows sends some messages, WM_SETFONT among them, before WM_INITDIALOG has brought the
    // object.
    if (!object) return FALSE;
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                DestroyWindow(dialog);
                return TRUE;
            }
            return FALSE;
        case WM_CTLCOLORSTATIC:
            // lParam is the control about to paint and wParam its DC. Other static controls fall
            // through to the default colours.
            if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == int(object->m_valuesId)) {
                HDC dc = reinterpret_cast<HDC>(wParam);
                SetTextColor(dc, object->m_valuesColor);
                SetBkMode(dc, TRANSPARENT);
                return reinterpret_cast<INT_PTR>(ProcessBrush(GetSysColor(COLOR_BTNFACE)));
            }
            return FALSE;
        case WM_DESTROY:
            // m_hDlg still names this window here, because it is cleared only in WM_NCDESTROY,
            // which comes later.
            if (object->m_hDlg == dialog && object->m_icon) {
                DestroyIcon(object->m_icon);
                object->m_icon = nullptr;
            }
            return FALSE;
        case WM_NCDESTROY:
            if (object->m_hDlg == dialog) object->m_hDlg = nullptr;
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace KYV
