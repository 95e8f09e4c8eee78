/*
 * Scrolls a property list by moving the list's window up and down inside a smaller child window.
 * The list's position is the reference: content_top reads it back, and the bar's thumb is computed
 * from it as a fraction of the list's height. Scroll messages and wheel turns both go through
 * handle_scroll_event, which moves the list and then lets update_scrollbars close any gap and
 * correct the thumb. When the list reports a resized group or a newly focused control, the same
 * correction follows.
 */
#include "ui/kyv_property_list_scroller.h"

#include <algorithm>
#include <cstdlib>

#include "ui/kyv_process_brush.h"
#include "ui/kyv_scroll_request.h"
#include "ui/kyv_window_utils.h"

namespace KYV {

PropertyListWindowScroller::PropertyListWindowScroller() { m_focusList.reserve(300); }

PropertyListWindowScroller::~PropertyListWindowScroller() {
    // The windows go first, while the list and its rows can still answer their messages.
    if (exists()) DestroyWindow(m_hWnd);
}

void PropertyListWindowScroller::Create(HWND parent, bool doubleClicks, unsigned int style) {
    const wchar_t* className = L"zunk_veloma_property_list_scroller";
    RegisterWindowClass(className, CS_HREDRAW | CS_VREDRAW | (doubleClicks ? CS_DBLCLKS : 0),
                        ProcessBrush(0xC8C8C8));
    // WS_EX_COMPOSITED paints the list and its rows through one buffer, which keeps a moving list
    // from flickering.
    CreateWin32Window(WS_EX_COMPOSITED, className, L"",
                      style | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL, 0, 0, 10, 10, parent,
                      nullptr, GetModuleHandleW(nullptr), nullptr);
}

void PropertyListWindowScroller::handle_creation_event() {
    m_list.Subscribe(this);
    m_list.Create(nullptr, m_hWnd, false, 0);
    m_list.show(true);
}

bool PropertyListWindowScroller::handle_window_event(unsigned int message, unsigned long long wParam,
                                                     long long lParam, long long& result) {
    if (Window::handle_window_event(message, wParam, lParam, result)) return true;
    switch (message) {
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) resized(LOWORD(lParam), HIWORD(lParam));
            return false;
        case WM_HSCROLL:
        case WM_VSCROLL:
            handle_scroll_event(message == WM_HSCROLL, LOWORD(wParam), HIWORD(wParam));
            result = 0;
            return true;
        case WM_MOUSEWHEEL:
            handle_wheel_event(GET_WHEEL_DELTA_WPARAM(wParam));
            result = 0;
            return true;
        default:
            return false;
    }
}

// The first WM_SIZE can come before the list exists. Showing or hiding the bar changes the client
// width and leads back here: m_busy then lets the list take the new width but keeps
// update_scrollbars from running inside itself.
void PropertyListWindowScroller::resized(int width, int) {
    if (m_list.exists())
        SetWindowPos(m_list, nullptr, 0, 0, width, m_list.decorated_height(), SWP_NOZORDER | SWP_NOMOVE);
    if (!m_busy) update_scrollbars();
}

int PropertyListWindowScroller::content_top() const {
    RECT outer{};
    child_decorated_rect(m_list.GetConstHwnd(), outer);
    return outer.top;
}

int PropertyListWindowScroller::visible_height() const {
    const int top = content_top();
    // For a list of 1000 pixels in a scroller of 500, a top of -300 gives min(700, 500) = 500; a
    // top of -700 gives 300, which leaves 200 pixels blank below the list.
    return std::min(m_list.decorated_height() + std::min(top, 0), height());
}

void PropertyListWindowScroller::update_scrollbars() {
    if (!m_list.exists()) return;
    m_busy = true;
    const int top = content_top();
    // Closes a gap under a scrolled list, for instance after a group collapsed. With a gap of 200
    // and a top of -700 the list moves down 200; with a top of -100 it moves only 100, so its top
    // stops at 0.
    if (top < 0 && visible_height() < height())
        move_child_window(m_list, 0, std::min(height() - visible_height(), -top));
    const bool vertical = m_verticalScrollbar && visible_height() < m_list.decorated_height();
    set_scrollbar_visibility(false, vertical);
    if (vertical) {
        SetScrollRange(m_hWnd, SB_VERT, 0, kScrollbarRes, FALSE);
        update_scrollbar_thumb(false);
    }
    m_busy = false;
}

// Works in fractions, because the bar's range is fixed and not in pixels. With a range of 0 to
// 1000, a list of 2000 pixels, a client height of 500 and a top of -500, both fractions are 0.25:
// the page becomes 250 and the position 250.
void PropertyListWindowScroller::update_scrollbar_thumb(bool horizontal) {
    const int bar = horizontal ? SB_HORZ : SB_VERT;
    int low = 0, high = 0;
    GetScrollRange(m_hWnd, bar, &low, &high);
    const int listHeight = m_list.decorated_height();
    // A list of no height has nothing to scroll.
    const double above = listHeight > 0 ? double(-content_top()) / listHeight : 0.0;
    const double page = listHeight > 0 ? double(height()) / listHeight : 0.0;
    // The page first: the bar holds its position below max - page + 1, so a position set
    // under the previous, larger page would stay cut short.
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_PAGE;
    info.nPage = UINT(std::max(0, round((high - low - 1) * page)));
    SetScrollInfo(m_hWnd, bar, &info, FALSE);
    SetScrollPos(m_hWnd, bar, round(low + (high - low) * above), TRUE);
}

void PropertyListWindowScroller::set_scrollbar_visibility(bool horizontal, bool vertical) {
    ShowScrollBar(m_hWnd, SB_HORZ, horizontal);
    ShowScrollBar(m_hWnd, SB_VERT, vertical);
}

void PropertyListWindowScroller::handle_scroll_event(bool horizontal, int code, int position) {
    if (code == SB_ENDSCROLL) return;
    const int bar = horizontal ? SB_HORZ : SB_VERT;
    int low = 0, high = 0;
    GetScrollRange(m_hWnd, bar, &low, &high);
    const int listHeight = m_list.decorated_height();
    const int pageHeight = height();
    // Steps are fractions of the list; a list that is empty or fits the page has none.
    double f = listHeight > 0 ? double(-content_top()) / listHeight : 0.0;
    // A line is 30 pixels: in a list of 1500 that is 0.02, and a change of f by 0.02 moves the
    // list by 30 pixels again.
    const double lineStep = listHeight > 0 ? 30.0 / listHeight : 0.0;
    const double pageStep =
        listHeight > pageHeight ? double(pageHeight * 3 / 4) / (listHeight - pageHeight) : 0.0;
    f = ScrolledFraction(f, code, position, low, high, lineStep, pageStep);
    SetScrollPos(m_hWnd, bar, round(low + (high - low) * f), TRUE);
    // This may carry the list past its end. At f = 0.9 a list of 2000 in a client height of 500
    // goes to -1800, and update_scrollbars brings it back to -1500 and sets the thumb to match.
    position_child_window(m_list, 0, -round(listHeight * f));
    update_scrollbars();
    DrawNow();
}

void PropertyListWindowScroller::handle_wheel_event(int delta) {
    m_wheelRest += delta;
    // Division truncates towards zero, so the rest keeps the sign of the turn: 150 gives one notch
    // and a rest of 30, -150 gives minus one and -30.
    const int notches = m_wheelRest / WHEEL_DELTA;
    m_wheelRest -= notches * WHEEL_DELTA;
    if (notches == 0) return;
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // Must be tested before the conversion to int below, since WHEEL_PAGESCROLL is the largest
    // UINT and no real line count.
    const bool pages = lines == WHEEL_PAGESCROLL;
    const int code = notches > 0 ? (pages ? SB_PAGEUP : SB_LINEUP) : (pages ? SB_PAGEDOWN : SB_LINEDOWN);
    const int steps = std::abs(notches) * (pages ? 1 : int(lines));
    for (int i = 0; i < steps; ++i) handle_scroll_event(false, code, 0);
}

void PropertyListWindowScroller::DrawNow() {
    RedrawWindow(m_list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void PropertyListWindowScroller::OnNotify(Broadcaster& broadcaster, int code, void*) {
    if (&broadcaster != static_cast<Broadcaster*>(&m_list)) return;
    switch (code) {
        case kPropertyTab:
        case kPropertyShiftTab: {
            // Collected anew for each Tab, because opening or collapsing a group changes which
            // controls can be reached.
            m_focusList.clear();
            m_list.GetFocusables(m_focusList);
            MoveFocusAmong(m_focusList, code == kPropertyTab);
            break;
        }
        case kPropertyControlFocused: {
            PropertyWindow* row = m_list.GetFocus();
            if (!row) return;
            RECT r{}, s{};
            GetWindowRect(*row, &r);
            GetClientRect(m_hWnd, &s);
            // Brings the client rectangle into screen coordinates, the ones r is in. A row bottom
            // at 640 against a client bottom at 600 then gives a shift of -40.
            MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&s), 2);
            int shift = 0;
            if (r.top < s.top)
                shift = s.top - r.top;
            else if (r.bottom > s.bottom)
                shift = s.bottom - r.bottom;
            // The list's top never comes below the scroller's top.
            shift = std::min(shift, -content_top());
            if (shift != 0) move_child_window(m_list, 0, shift);
            update_scrollbars();
            break;
        }
        case kPropertyGroupResized:
            update_scrollbars();
            break;
        default:
            break;
    }
}

}  // namespace KYV
