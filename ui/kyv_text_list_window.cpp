/*
 * Keeps a bounded queue of text lines and paints the rows that fit, starting at m_firstVisibleRow.
 * That index is the one scroll state: Add and the scroll messages change it, draw reads it, and
 * the thumb is derived from it as a fraction of the line count. Code that changes the index or the
 * lines therefore has to refresh the bar and the picture as well, as Add does when asked to
 * scroll.
 */
#include "ui/kyv_text_list_window.h"

#include <algorithm>

#include "common/kyv_drawing.h"
#include "ui/kyv_scroll_request.h"

namespace KYV {

bool TextListWindow::handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                                         long long& result) {
    if (TextWindow::handle_window_event(message, wParam, lParam, result)) return true;
    if (message == WM_HSCROLL || message == WM_VSCROLL) {
        // The position comes as 16 bits in the high word, which is enough for a range that ends at
        // 2000.
        handle_scroll_event(message == WM_HSCROLL, LOWORD(wParam), HIWORD(wParam));
        result = 0;
        return true;
    }
    return false;
}

void TextListWindow::handle_creation_event() {}

void TextListWindow::Create(HWND parent) {
    const wchar_t* className = L"zunk_veloma_text_list_window";
    RegisterWindowClass(className, CS_HREDRAW | CS_VREDRAW, nullptr);
    // Created without WS_VISIBLE, so the window stays hidden until it is shown explicitly.
    CreateWin32Window(0, className, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 10, 10, parent,
                      nullptr, GetModuleHandleW(nullptr), nullptr);
}

void TextListWindow::Add(const string& line, bool scroll) {
    // Dropping the front line renumbers the rest: row 1 becomes row 0.
    if (m_lines.size() >= kMaxLines) m_lines.pop_front();
    m_lines.push_back(line);
    if (scroll) {
        // The first row has to be settled before update_scrollbars, which places the thumb from
        // it.
        MakeItemVisible(NumberOfDataRows() - 1);
        update_scrollbars();
        DrawNow();
    }
}

int TextListWindow::NumberOfDisplayableRows() const {
    // A font without leading would make every row zero pixels high.
    return height() / std::max(m_font.leading, 1);
}

int TextListWindow::NumberOfVisibleRows() const {
    // With 20 lines, first row 15 and room for 7, this gives 5.
    return std::min(NumberOfDataRows() - m_firstVisibleRow, NumberOfDisplayableRows());
}

// An empty list at first row 0 gives -1, so the loop in draw does not run.
int TextListWindow::LastVisibleRow() const { return m_firstVisibleRow + NumberOfVisibleRows() - 1; }

// Scrolls no further than needed. With 20 lines, rows 0 to 6 in view and index 9 wanted, the first
// row becomes 9 + 1 - 7 = 3, and row 9 is the last one shown.
void TextListWindow::MakeItemVisible(int index) {
    if (index < m_firstVisibleRow)
        m_firstVisibleRow = index;
    else if (index > LastVisibleRow())
        m_firstVisibleRow = index + 1 - NumberOfVisibleRows();
}

void TextListWindow::draw(HDC dc) {
    clear(dc, 0xFFFFFF);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, 0);
    const int last = LastVisibleRow();
    // SetFirstVisibleRow takes any number unchecked, so both ends are held within the stored lines
    // here.
    for (int row = std::max(m_firstVisibleRow, 0); row <= last && row < NumberOfDataRows(); ++row)
        draw_text(dc, m_lines[row].c_str(), 5, (row - m_firstVisibleRow) * m_font.leading, 0, 0,
                  TextProtectionNone);
}

void TextListWindow::resized(int, int) {
    // Showing or hiding a scroll bar changes the client area and can bring a size change back
    // here; the flag stops that recursion.
    if (!m_updatingScrollbars) update_scrollbars();
}

// First moves back while there is room below the last line: 10 lines, first row 5 and room for 7
// end at first row 3. Only then is it decided whether a bar is needed.
void TextListWindow::update_scrollbars() {
    m_updatingScrollbars = true;
    while (m_firstVisibleRow > 0 && NumberOfVisibleRows() < NumberOfDisplayableRows()) --m_firstVisibleRow;
    const bool vertical = NumberOfVisibleRows() < NumberOfDataRows();
    set_scrollbar_visibility(false, vertical);
    if (vertical) update_scrollbar_thumb(false);
    m_updatingScrollbars = false;
}

void TextListWindow::set_scrollbar_visibility(bool horizontal, bool vertical) {
    ShowScrollBar(m_hWnd, SB_HORZ, horizontal);
    if (horizontal) SetScrollRange(m_hWnd, SB_HORZ, 0, kScrollRange, TRUE);
    ShowScrollBar(m_hWnd, SB_VERT, vertical);
    if (vertical) SetScrollRange(m_hWnd, SB_VERT, 0, kScrollRange, TRUE);
}

void TextListWindow::update_scrollbar_thumb(bool horizontal) {
    const int bar = horizontal ? SB_HORZ : SB_VERT;
    const int lines = NumberOfDataRows();
    int low = 0, high = 0;
    GetScrollRange(m_hWnd, bar, &low, &high);
    // 80 lines with 20 in view and first row 60 give f = 0.75, so position 1500. The page is 1999
    // * 20 / 80, rounded to 500, which allows positions up to 1501.
    const double f = lines > 0 ? double(m_firstVisibleRow) / lines : 0.0;
    // The page first: the bar holds its position below max - page + 1, so a position set
    // under the previous, larger page would stay cut short.
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_PAGE;
    info.nPage = lines > 0 ? round(double(high - low - 1) * NumberOfDisplayableRows() / lines) : 0;
    SetScrollInfo(m_hWnd, bar, &info, FALSE);
    SetScrollPos(m_hWnd, bar, round(low + (high - low) * f), TRUE);
}

void TextListWindow::handle_scroll_event(bool horizontal, int request, int position) {
    // Marks the end of a scroll action and carries no movement of its own.
    if (request == SB_ENDSCROLL) return;
    const int bar = horizontal ? SB_HORZ : SB_VERT;
    int low = 0, high = 0;
    GetScrollRange(m_hWnd, bar, &low, &high);
    const int lines = NumberOfDataRows();
    const int shown = NumberOfDisplayableRows();
    // Rows beyond the last full page: nothing to scroll when everything fits.
    const int scrollable = std::max(lines - shown, 0);
    double f = lines > 0 ? double(m_firstVisibleRow) / lines : 0.0;
    // Steps are fractions, not rows. With 80 lines and 20 shown, scrollable is 60, and 1/60 of 80
    // lines is 1.33 rows; as lines is at least scrollable, a line step is worth one row or more.
    const double lineStep = scrollable > 0 ? 1.0 / scrollable : 0.0;
    const double pageStep = scrollable > 0 ? double(shown * 3 / 4) / scrollable : 0.0;
    f = ScrolledFraction(f, request, position, low, high, lineStep, pageStep);
    SetScrollPos(m_hWnd, bar, round(low + (high - low) * f), TRUE);
    // The end of the track shows the last full page, never rows past the last line.
    m_firstVisibleRow = std::clamp(round(lines * f), 0, scrollable);
    DrawNow();
}

}  // namespace KYV
