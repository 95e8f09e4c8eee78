/*
 * Lays out a grid's columns, draws their titles and lets the user drag the gaps between them to
 * change widths. The widths are turned into a list of left edges that both drawing and hit testing
 * read, so the list has to be rebuilt after a width changes and before the next draw. A press
 * stores the control under the pointer and the column's width, and tracked moves work out the new
 * width from these. New widths go straight into the caller's vector, which is held by pointer and
 * must stay valid while the header uses it.
 */
#include <algorithm>

#include "ui/kyv_grid.h"
#include "ui/kyv_window_utils.h"

namespace KYV {

// Each column starts 5 pixels after the end of the one before, and the first starts at 5: widths
// 100 and 60 give the edges 5 and 110. Null columns leave the list empty.
void CalcGridColumnLocations(const std::vector<GridColumnInfo>* columns, std::vector<int>& locations) {
    locations.clear();
    if (!columns) return;
    int x = 5;
    for (const GridColumnInfo& column : *columns) {
        locations.push_back(x);
        x += column.width + 5;
    }
}

// The edges must ascend for the binary search. It finds the first edge beyond x, and the column is
// the one before it: with edges 5 and 110, x = 109 gives 0 and x = 110 gives 1. The gap counts
// with the column on its left, and the last column has no right limit.
int GridColumnAt(const std::vector<int>& locations, int x) {
    if (locations.empty() || x < locations.front()) return -1;
    const auto after = std::upper_bound(locations.begin(), locations.end(), x);
    return static_cast<int>(after - locations.begin()) - 1;
}

GridHeader::GridHeader() = default;

GridHeader::~GridHeader() {
    for (HBRUSH brush : m_brushes) {
        if (brush) DeleteObject(brush);
    }
}

void GridHeader::calc_column_locations() { CalcGridColumnLocations(m_columns, m_locations); }

bool GridHeader::is_resizable(int column) const {
    if (!m_columns || column < 0 || column >= static_cast<int>(m_columns->size())) return false;
    const GridColumnInfo& info = (*m_columns)[size_t(column)];
    return info.minWidth != info.maxWidth;
}

void GridHeader::Create(int width, HWND parent, std::vector<GridColumnInfo>* columns) {
    m_columns = columns;
    // The brushes are made before the window, so its first painting already finds them.
    SetColor(kBackground, 0xFFFFFF);
    SetColor(kTitleBackground, 0xC0C0C0);
    SetColor(kTitleText, 0x000000);
    calc_column_locations();
    TextWindow::Create(width, 1, Font(L"Tahoma", false, false, 12, 12), false, parent,
                       L"zunk_veloma_grid_header");
}

void GridHeader::resize(int width, int height) { Window::resize(width, height); }

void GridHeader::SetColor(Element element, unsigned long colour) {
    if (element < 0 || element >= kElementCount) return;
    // The header owns its brushes, so the one being replaced is deleted here and the rest in the
    // destructor.
    if (m_brushes[element]) DeleteObject(m_brushes[element]);
    m_brushes[element] = CreateSolidBrush(colour);
    m_colors[element] = colour;
    invalidate(false);
}

void GridHeader::handle_font_update() {
    TextWindow::handle_font_update();
    if (!m_hWnd) return;
    // Must match the bottom edge that draw uses for the titles.
    resize(width(), TextHeight() + 11);
    invalidate(false);
}

void GridHeader::draw(HDC dc) {
    const RECT everything{0, 0, 32000, 32000};
    FillRect(dc, &everything, m_brushes[kBackground]);
    SetTextColor(dc, m_colors[kTitleText]);
    if (!m_columns) return;
    const int bottom = TextHeight() + 11;
    // The vector belongs to the caller and may have changed size since the edges were last worked
    // out; the smaller count keeps both indexes in range.
    const size_t count = std::min(m_columns->size(), m_locations.size());
    for (size_t i = 0; i < count; ++i) {
        const int left = m_locations[i];
        // The last title reaches the window's right edge.
        const int right = i + 1 == count ? width() : left + (*m_columns)[i].width;
        const RECT cell{left, 5, right, bottom};
        FillRect(dc, &cell, m_brushes[kTitleBackground]);
        RECT text{left + 5, 8, right, bottom};
        const string& title = (*m_columns)[i].title;
        DrawTextW(dc, title.c_str(), int(title.size()), &text, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
}

// Numbers titles and gaps in one sequence: 2 * column for a title, one more for the gap after it.
// With edges 5 and 110, x = 104 gives 0, 105 to 109 give 1 and 110 gives 2. The last column has no
// gap, hence no handle.
int GridHeader::window_to_control(int x) const {
    const int column = GridColumnAt(m_locations, x);
    if (column < 0) return -1;
    const bool handle =
        column + 1 < static_cast<int>(m_locations.size()) && x >= m_locations[size_t(column) + 1] - 5;
    return 2 * column + (handle ? 1 : 0);
}

bool GridHeader::handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                                     long long& result) {
    if (TextWindow::handle_window_event(message, wParam, lParam, result)) return true;
    const POINT point = PointFromLPARAM(lParam);
    const HCURSOR sizing = LoadCursorW(nullptr, IDC_SIZEWE);
    switch (message) {
        case WM_LBUTTONDOWN: {
            track_mouse_down(m_hWnd, point, false);
            m_pressedControl = window_to_control(point.x);
            const int column = control_column_index(m_pressedControl);
            // Moves add the drag distance to this width rather than to the current one, so a drag
            // past a limit and back does not shift the result.
            m_pressedWidth = m_pressedControl >= 0 && m_columns ? (*m_columns)[size_t(column)].width : 0;
            break;
        }
        case WM_MOUSEMOVE: {
            if (!is_tracking_mouse(m_hWnd)) {
                const int control = window_to_control(point.x);
                const bool onHandle =
                    control >= 0 && control_is_gap(control) && is_resizable(control_column_index(control));
                SetCursor(onHandle ? sizing : LoadCursorW(nullptr, IDC_ARROW));
                break;
            }
            track_mouse_move(m_hWnd, point);
            if (m_pressedControl < 0 || !control_is_gap(m_pressedControl) || !m_columns) break;
            SetCursor(sizing);
            // A column with equal limits needs no test here, as the clamp below always returns
            // that one width. With limits 40 and 200, a pressed width of 100 dragged by 150 gives
            // 200.
            GridColumnInfo& column = (*m_columns)[size_t(control_column_index(m_pressedControl))];
            // The maximum first, then the minimum: the minimum wins when the two disagree.
            column.width =
                std::max(std::min(m_pressedWidth + int(m_dragDelta.x), column.maxWidth), column.minWidth);
            calc_column_locations();
            DrawNow();
            NotifyListeners(kGridColumnResized, nullptr);
            DrawNow();
            break;
        }
        case WM_LBUTTONUP:
            track_mouse_up(m_hWnd, point, false);
            m_pressedControl = -1;
            DrawNow();
            break;
        default:
            break;
    }
    return false;
}

}  // namespace KYV
