// The grid body: geometry, painting and scrolling. Mouse and keys are in kyv_grid_body_input.cpp.

#include <algorithm>

#include "common/kyv_drawing.h"
#include "common/kyv_thread.h"
#include "ui/kyv_grid.h"
#include "ui/kyv_scroll_request.h"

namespace KYV {

namespace {
// Shows the rows of an IGridData as a scrolling list of equally high lines. Drawing, hit testing
// and the scroll bar all depend on m_firstVisibleRow: RowTop turns a row into pixels,
// window_to_data turns pixels back into a cell, and update_scrollbars pulls the value back when it
// would leave empty space below the last row. Column positions are a cached copy in m_locations,
// computed in Create and again on each notification. The row count is asked of the data every
// time, so a change of the data shows in the scroll bar only after Update.
constexpr int kTopMargin = 5;
// The bar counts in fractions of the list, not in rows: first row 50 of 200 stands at 500.
constexpr int kScrollRange = 2000;
}  // namespace

GridBody::GridBody() = default;

// The brushes belong to this object; SetColor creates them.
GridBody::~GridBody() {
    for (HBRUSH brush : m_brushes) {
        if (brush) DeleteObject(brush);
    }
}

void GridBody::Create(int width, int height, HWND parent, std::vector<GridColumnInfo>* columns,
                      IGridData* data) {
    m_firstVisibleRow = 0;
    m_columns = columns;
    m_data = data;
    calc_column_locations();
    m_pressedCell = Point(-1, -1);
    // In the order of Element. A COLORREF is 0xBBGGRR, so 0x287FFF is red 255, green 127, blue 40:
    // orange.
    const COLORREF colours[kElementCount] = {0xFFFFFF, 0xC0FF00, 0x287FFF, 0xDBF4CA, 0, 0, 0, 0, 0, 0};
    for (int element = 0; element < kElementCount; ++element) SetColor(Element(element), colours[element]);
    TextWindow::Create(width, height, Font(L"Tahoma", false, false, 12, 12), false, parent,
                       L"zunk_veloma_grid_body");
    // Needs the window and its font, since the number of displayable rows comes from both.
    update_scrollbars();
}

void GridBody::calc_column_locations() { CalcGridColumnLocations(m_columns, m_locations); }

void GridBody::SetColor(Element element, unsigned long colour) {
    if (element < 0 || element >= kElementCount) return;
    // The old brush is released before its slot is reused; otherwise every colour change would
    // leak a GDI object.
    if (m_brushes[element]) DeleteObject(m_brushes[element]);
    m_brushes[element] = CreateSolidBrush(colour);
    m_colors[element] = colour;
    invalidate(false);
}

void GridBody::handle_font_update() {
    TextWindow::handle_font_update();
    // A new leading changes how many rows fit. Before the window exists there is no bar to adjust.
    if (m_hWnd) update_scrollbars();
}

void GridBody::OnNotify(Broadcaster&, int, void*) {
    // The header changes widths in the shared column list; drawing and hit testing see them only
    // after this.
    calc_column_locations();
    DrawNow();
}

void GridBody::Update() {
    if (!exists()) return;
    update_scrollbars();
    invalidate(false);
}

// Geometry.

int GridBody::rows() const { return m_data ? m_data->GetNumberOfRows() : 0; }

// At least 1, because the height is a divisor in NumberOfDisplayableRows and window_to_data.
int GridBody::RowHeight() const { return std::max(m_font.leading, 1); }

// With first visible row 10 and a leading of 12, row 12 starts at 2 * 12 + 5 = 29.
int GridBody::RowTop(int row) const { return (row - m_firstVisibleRow) * RowHeight() + kTopMargin; }

// Counts whole rows only: a height of 130 with 12-pixel rows gives 125 / 12 = 10, and draw leaves
// the partial row out.
int GridBody::NumberOfDisplayableRows() const { return std::max(0, (height() - kTopMargin) / RowHeight()); }

// Fewer than a page near the end: 25 rows from row 20 give 5. Negative when the data shrank below
// m_firstVisibleRow, until update_scrollbars corrects that.
int GridBody::NumberOfVisibleRows() const {
    return std::min(rows() - m_firstVisibleRow, NumberOfDisplayableRows());
}

// With no visible rows this is one less than m_firstVisibleRow, so IsItemVisible is false for
// every row.
int GridBody::LastVisibleRow() const { return m_firstVisibleRow + NumberOfVisibleRows() - 1; }

bool GridBody::IsItemVisible(int row) const {
    return row >= LastVisibleRow() - NumberOfVisibleRows() + 1 && row <= LastVisibleRow();
}

// Too large a row is pulled back by Update once the window exists: with 30 rows and 10
// displayable, 25 becomes 20.
void GridBody::SetFirstVisibleRow(int row) {
    m_firstVisibleRow = row;
    Update();
}

// Scrolls as little as needed: with rows 0 to 9 showing, row 14 makes 14 + 1 - 10 = 5 the first.
// Only the field changes; the caller must still call Update for the bar and the repaint.
void GridBody::MakeItemVisible(int row) {
    if (row < m_firstVisibleRow)
        m_firstVisibleRow = row;
    else if (row > LastVisibleRow())
        m_firstVisibleRow = std::clamp(row + 1 - NumberOfVisibleRows(), 0, std::max(row, 0));
}

Point GridBody::window_to_data(int x, int y) const {
    const int column = GridColumnAt(m_locations, x);
    int row = -1;
    // Tested before dividing, because integer division rounds towards zero and would put a point
    // in the margin on the first row.
    if (y >= kTopMargin) {
        row = (y - kTopMargin) / RowHeight() + m_firstVisibleRow;
        if (row >= rows()) row = -1;
    }
    return Point(column, row);
}

// Painting.

void GridBody::draw(HDC dc) {
    const RECT everything{0, 0, 32000, 32000};
    FillRect(dc, &everything, m_brushes[kBackground]);
    // The background is already painted, so a body without data or columns is simply blank.
    if (!m_data || !m_columns) return;
    const int last = std::min(m_firstVisibleRow + NumberOfDisplayableRows() - 1, rows() - 1);
    for (int row = std::max(m_firstVisibleRow, 0); row <= last; ++row) draw_row(dc, row);
}

void GridBody::draw_row(HDC dc, int row) {
    const int top = RowTop(row);
    const int rowHeight = RowHeight();
    // The positions may lag behind a changed column list; the smaller count keeps both indexes
    // valid.
    const int columnCount =
        std::min(static_cast<int>(m_columns->size()), static_cast<int>(m_locations.size()));
    const RECT band{m_locations.empty() ? kTopMargin : m_locations.front(), top, width(), top + rowHeight};
    // One colour wins: pressed cell, then drag target, then selection. A pressed check box does
    // not count, as its box sinks instead. Null leaves the background showing.
    HBRUSH fill = nullptr;
    const bool pressedHere = m_pressedCell.y == row && m_pressedCell.x >= 0 && m_pressedCell.x < columnCount;
    if (pressedHere && (*m_columns)[size_t(m_pressedCell.x)].kind != GridColumnInfo::kCheckBox)
        fill = m_brushes[kTrackedItem];
    else if (m_dragTarget.y == row)
        fill = m_brushes[kDragTarget];
    else if (m_data->IsRowSelected(row))
        fill = m_brushes[kSelection];
    if (fill) FillRect(dc, &band, fill);

    const int dataColumns = m_data->GetNumberOfColumns();
    const int textHeight = TextHeight();
    for (int column = 0; column < std::min(columnCount, dataColumns); ++column) {
        const GridColumnInfo& info = (*m_columns)[size_t(column)];
        const void* value = m_data->GetCellData(column, row);
        // Comes before the null test below, because here the pointer is itself the boolean and
        // must not be dereferenced.
        if (info.kind == GridColumnInfo::kCheckBox) {
            draw_check_box(dc, column, row, VoidPtrToBoolean(value));
            continue;
        }
        if (info.kind != GridColumnInfo::kText || !value) continue;
        const string& text = *static_cast<const string*>(value);
        const COLORREF colour =
            m_data->IsCellSelected(column, row) ? m_colors[kSelectedText] : m_colors[kText];
        const int textTop = top + round((rowHeight - textHeight) / 2.0);
        // The second test also guards the read of the next column's position further down.
        const bool lastDataColumn = column == dataColumns - 1 || column + 1 >= columnCount;
        if (lastDataColumn) {
            // The last column's text runs on unclipped: there is nothing after it to overwrite.
            draw_text(dc, text.c_str(), m_locations[size_t(column)], textTop, colour, colour,
                      TextProtectionNone);
            continue;
        }
        SetTextColor(dc, colour);
        // The next column starts 5 pixels after this one ends: from 5 with width 100, the next is
        // at 110 and the cell ends at 105.
        RECT cell{m_locations[size_t(column)], textTop, m_locations[size_t(column) + 1] - 5, top + rowHeight};
        const UINT align = info.alignment == GridColumnInfo::kCentre  ? DT_CENTER
                           : info.alignment == GridColumnInfo::kRight ? DT_RIGHT
                                                                      : DT_LEFT;
        DrawTextW(dc, text.c_str(), int(text.size()), &cell,
                  DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX | align);
    }
}

// Everything scales with the font: size 9 gives side 8, half 4, quarter 2 and inset 1, so a
// 4-pixel mark inside an 8-pixel box.
void GridBody::draw_check_box(HDC dc, int column, int row, bool checked) {
    const int side = round(m_font.size * 0.9090909090909091);
    const int half = round(side * 0.5);
    const int quarter = round(half * 0.5);
    const int inset = round(quarter * 0.5);
    const int left = m_locations[size_t(column)] + ((*m_columns)[size_t(column)].width - side) / 2;
    const int centre = RowTop(row) + RowHeight() / 2;
    RECT box{left, centre - half, left + side, centre + half};
    // Pressed and still under the mouse: the box sinks one pixel.
    if (m_pressedCell.x == column && m_pressedCell.y == row && is_tracking_mouse(m_hWnd)) {
        // Asks where the pointer is now, so the box is drawn raised again while the pointer is off
        // the pressed cell.
        const Point under = window_to_data(m_currentPoint.x, m_currentPoint.y);
        if (under.x == column && under.y == row) OffsetRect(&box, 1, 1);
    }
    // Black first, then white one pixel smaller, which leaves a one-pixel frame.
    FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InflateRect(&box, -1, -1);
    FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (checked) {
        InflateRect(&box, -inset, -inset);
        FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
}

// Scrolling.

void GridBody::update_scrollbars() {
    // Showing or hiding a bar can resize the client area and send messages before the call
    // returns; the flag marks that time.
    m_updatingScrollbars = true;
    while (m_firstVisibleRow > 0 && NumberOfVisibleRows() < NumberOfDisplayableRows()) --m_firstVisibleRow;
    ShowScrollBar(m_hWnd, SB_HORZ, FALSE);
    const bool vertical = NumberOfVisibleRows() < rows();
    ShowScrollBar(m_hWnd, SB_VERT, vertical);
    if (vertical) {
        SetScrollRange(m_hWnd, SB_VERT, 0, kScrollRange, FALSE);
        update_scrollbar_thumb();
    }
    m_updatingScrollbars = false;
}

void GridBody::update_scrollbar_thumb() {
    const int count = rows();
    // The count is a divisor below.
    if (count <= 0) return;
    int low = 0, high = 0;
    GetScrollRange(m_hWnd, SB_VERT, &low, &high);
    // The page first: the bar holds its position below max - page + 1.
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_PAGE;
    // The thumb's share of the bar is the visible share of the rows: 10 of 200 give 0.05 * 1999,
    // rounded to 100.
    info.nPage = UINT(std::max(0, round(lerp(0, high - low - 1, double(NumberOfDisplayableRows()) / count))));
    SetScrollInfo(m_hWnd, SB_VERT, &info, FALSE);
    // The last page starts at row 190 of 200, position 1900, just within the limit of 2000 - 100 +
    // 1 = 1901.
    SetScrollPos(m_hWnd, SB_VERT, round(lerp(low, high, double(m_firstVisibleRow) / count)), TRUE);
}

void GridBody::handle_scroll_event(int code, int position) {
    // Only reports that scrolling ended; there is nothing left to move.
    if (code == SB_ENDSCROLL) return;
    int low = 0, high = 0;
    GetScrollRange(m_hWnd, SB_VERT, &low, &high);
    const int count = rows();
    const int displayable = NumberOfDisplayableRows();
    // Steps are fractions of the rows beyond the first page; none when everything fits.
    const int scrollable = count - displayable;
    double t = count > 0 ? norm(m_firstVisibleRow, 0, count) : 0.0;
    const double lineStep = scrollable > 0 ? norm(1, 0, scrollable) : 0.0;
    // Three quarters of a page keeps some rows in sight: 10 displayable rows give 7 in integer
    // division.
    const double pageStep = scrollable > 0 ? norm(displayable * 3 / 4, 0, scrollable) : 0.0;
    t = ScrolledFraction(t, code, position, low, high, lineStep, pageStep);
    SetScrollPos(m_hWnd, SB_VERT, round(lerp(low, high, t)), TRUE);
    // A fraction of 1 gives the row count itself, past the last page; update_scrollbars then pulls
    // it back, from 200 to 190 with 10 displayable, and sets the thumb to match.
    m_firstVisibleRow = round(count * t);
    update_scrollbars();
    DrawNow();
}

}  // namespace KYV
