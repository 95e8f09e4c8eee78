/*
 * Shows a colour as a bevelled button and lets the user change it. Messages reach
 * handle_window_event, where the mouse cases update the tracker and request a repaint, and a
 * release over the button goes on to handle_click_event. That runs the chooser and, once a colour
 * is confirmed, stores it and notifies the listeners. The chooser function and the custom colours
 * are shared by all buttons of the process.
 */
#include "ui/kyv_color_button.h"

#include <atomic>

#include "common/kyv_drawing.h"
#include "ui/kyv_key_state.h"
#include "ui/kyv_modal_scope.h"
#include "ui/kyv_paint_scope.h"
#include "ui/kyv_window_utils.h"

namespace KYV {

// 72 bytes follow from 8-byte pointers and their padding; a 32-bit build or other packing stops
// here.
static_assert(sizeof(CHOOSECOLORW) == 72, "the chooser record of a 64-bit process");

namespace {
// Never null, since SetChooser turns null into ChooseColorW; the click handler relies on that and
// calls it unchecked.
std::atomic<ChooseColorDialog> g_chooser{&::ChooseColorW};
COLORREF g_customColors[16] = {};

// Gives the chooser the button's description as its caption.
UINT_PTR CALLBACK chooser_hook(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    // With WM_INITDIALOG, lParam points to the CHOOSECOLORW record, whose lCustData carries the
    // button that opened the chooser.
    if (message == WM_INITDIALOG) {
        const auto* record = reinterpret_cast<const CHOOSECOLORW*>(lParam);
        const auto* button = reinterpret_cast<const ColorButton*>(record->lCustData);
        if (button && !button->GetDesc().empty()) SetWindowTextW(dialog, button->GetDesc().c_str());
    }
    // Zero leaves the message to the chooser's own handling.
    return 0;
}
}  // namespace

ChooseColorDialog ColorButton::SetChooser(ChooseColorDialog chooser) {
    return g_chooser.exchange(chooser ? chooser : &::ChooseColorW);
}

COLORREF* ColorButton::CustomColors() { return g_customColors; }

void ColorButton::Install(HWND dialog, unsigned int id, COLORREF colour, const string& description,
                          bool takePlaceholderSize, bool reportTabKeys) {
    HWND placeholder = GetDlgItem(dialog, int(id));
    RECT place{};
    // Without a placeholder the rectangle stays zero, so the button lands at 0, 0 in its default
    // 30 x 21 size.
    if (placeholder) child_decorated_rect(placeholder, place);
    // Must be set before Create, which reads it to decide on WS_TABSTOP.
    m_reportsTabKeys = reportTabKeys;
    Create(dialog, id, description, place.left, place.top, takePlaceholderSize ? KYV::width(place) : 0,
           takePlaceholderSize ? KYV::height(place) : 0);
    SetColor(colour);
    if (placeholder) {
        // The new window takes the placeholder's position among its siblings, which is the
        // dialog's Tab order, so the placeholder must still exist here.
        reorder_child_window(m_hWnd, placeholder);
        DestroyWindow(placeholder);
    }
}

void ColorButton::Create(HWND parent, unsigned int id, const string& description, int x, int y, int width,
                         int height) {
    m_description = description;
    const wchar_t* className = L"zunk_veloma_color_button";
    RegisterWindowClass(className, CS_HREDRAW | CS_VREDRAW, nullptr);
    const DWORD style = WS_CHILD | WS_VISIBLE | (m_reportsTabKeys ? 0 : WS_TABSTOP);
    HWND window = CreateWindowExW(0, className, L"", style, x, y, width ? width : 30, height ? height : 21,
                                  parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window) KYV_THROW(exception, L"can't create color button");
    Bind(window);
}

void ColorButton::SetColor(COLORREF colour) {
    m_color = colour;
    invalidate(false);
}

bool ColorButton::handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                                      long long& result) {
    // The base class goes first; a message it handles never reaches the cases below.
    if (Window::handle_window_event(message, wParam, lParam, result)) return true;
    result = 0;
    switch (message) {
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_CAPTURECHANGED:
            invalidate(false);
            return true;
        case WM_PAINT:
            handle_paint_event();
            return true;
        case WM_CHAR: {
            int code = 0;
            // Tab arrives as character 9 with or without Shift, so the Shift key is read
            // separately. When Tab is not reported, code stays 0 and the character goes to
            // DefWindowProcW.
            if (wParam == 9 && m_reportsTabKeys)
                code = IsToolkitKeyDown(VK_SHIFT) ? kShiftTab : kTab;
            else if (wParam == 13)
                code = kEnter;
            else if (wParam == 27)
                code = kEscape;
            if (code) {
                NotifyListeners(code, nullptr);
                return true;
            }
            break;
        }
        case WM_MOUSEMOVE:
            track_mouse_move(m_hWnd, PointFromLPARAM(lParam));
            invalidate(false);
            // Paints at once, so the bevel follows the pointer while the button is held.
            UpdateWindow(m_hWnd);
            return true;
        case WM_LBUTTONDOWN:
            SetFocus(m_hWnd);
            track_mouse_down(m_hWnd, PointFromLPARAM(lParam), false);
            invalidate(false);
            UpdateWindow(m_hWnd);
            return true;
        case WM_LBUTTONUP: {
            track_mouse_up(m_hWnd, PointFromLPARAM(lParam), false);
            RECT client{};
            GetClientRect(m_hWnd, &client);
            // Only a release inside the client area is a click; dragging off the button before
            // letting go cancels it.
            if (PtInRect(&client, m_releasePoint)) handle_click_event();
            invalidate(false);
            return true;
        }
        default:
            break;
    }
    result = DefWindowProcW(m_hWnd, message, wParam, lParam);
    return true;
}

void ColorButton::handle_click_event() {
    CHOOSECOLORW record = {};
    record.lStructSize = sizeof record;
    record.hwndOwner = m_hWnd;
    record.rgbResult = m_color;
    record.lpCustColors = g_customColors;
    // CC_RGBINIT makes the chooser start at rgbResult, and CC_ENABLEHOOK makes it use lpfnHook.
    record.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK;
    record.lCustData = reinterpret_cast<LPARAM>(this);
    record.lpfnHook = chooser_hook;
    bool chosen = false;
    {
        // Both scope objects end with this block, so the listeners are notified after the modal
        // state is over. A cancelled chooser changes and notifies nothing.
        ModalScope modal(m_hWnd);
        CentreDialogOverOwner centred(m_hWnd);
        chosen = g_chooser.load()(&record) != FALSE;
    }
    if (chosen) {
        SetColor(record.rgbResult);
        NotifyListeners(kColorChosen, nullptr);
    }
}

void ColorButton::handle_paint_event() {
    PaintScope paint(m_hWnd);
    const HDC dc = paint.dc();
    RECT client{};
    GetClientRect(m_hWnd, &client);
    HBRUSH brush = CreateSolidBrush(m_color);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    const int w = client.right;
    const int h = client.bottom;
    // Raised, or sunken while the pressed mouse is over the button.
    const bool pressed = is_tracking_mouse(m_hWnd) && PtInRect(&client, m_currentPoint);
    const DWORD light = pressed ? BLACKNESS : WHITENESS;
    const DWORD dark = pressed ? WHITENESS : BLACKNESS;
    // Two-pixel bevel. At 30 x 21 the dark right edge is column 29 from row 1 and column 28 from
    // row 2, each down to row 19, which leaves a slanted corner at the top right. The dark lines
    // come last and overwrite the light ones where they meet.
    PatBlt(dc, 0, 0, w, 1, light);
    PatBlt(dc, 0, 1, w - 1, 1, light);
    PatBlt(dc, 0, 0, 1, h, light);
    PatBlt(dc, 1, 0, 1, h - 1, light);
    PatBlt(dc, w - 1, 1, 1, h - 2, dark);
    PatBlt(dc, w - 2, 2, 1, h - 3, dark);
    PatBlt(dc, 1, h - 1, w - 1, 1, dark);
    PatBlt(dc, 2, h - 2, w - 2, 1, dark);
    // Drawn last, because the focus frame covers the outer line of the bevel.
    if (GetFocus() == m_hWnd) FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

}  // namespace KYV
