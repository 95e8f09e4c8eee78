// The grid body's mouse and keys: selection by clicks, check-box toggling, row dragging and
// keyboard navigation. Shift and Control are read at the moment of the click or key.

#include <algorithm>

#include "common/kyv_thread.h"
#include "ui/kyv_grid.h"
#include "ui/kyv_key_state.h"
#include "ui/kyv_window_utils.h"

namespace KYV {

// The base class sees each message first, and one it reports as handled goes no further. A left
// press is kept in m_pressedCell until the release, which hands both cells to handle_data_click;
// that method decides whether the pair was a click or a row drag.
bool GridBody::handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                                   long long& result) {
    if (TextWindow::handle_window_event(message, wParam, lParam, result)) return true;
    const POINT point = PointFromLPARAM(lParam);
    switch (message) {
        case WM_SIZE:
            // Showing or hiding a scroll bar changes the client area and sends WM_SIZE again; the
            // flag keeps such a nested message from starting another update.
            if (wParam != SIZE_MINIMIZED && !m_updatingScrollbars) update_scrollbars();
            return false;
        case WM_VSCROLL:
            handle_scroll_event(LOWORD(wParam), HIWORD(wParam));
            result = 0;
            return true;
        case WM_LBUTTONDOWN:
            m_dragTarget = Point(-1, -1);
            track_mouse_down(m_hWnd, point, false);
            m_pressedCell = window_to_data(point.x, point.y);
            if (m_pressedCell.y >= 0) DrawNow();
            NotifyListeners(kGridLeftPress, nullptr);
            return false;
        case WM_MOUSEMOVE:
            if (!is_tracking_mouse(m_hWnd)) return false;
            track_mouse_move(m_hWnd, point);
            if (m_allowItemDragging) {
                const Point under = window_to_data(point.x, point.y);
                // Only a row other than the pressed one is a drop target. Pressing row 4 and
                // moving to row 6 marks row 6; moving back to row 4 clears the mark.
                m_dragTarget = under.y != m_pressedCell.y ? under : Point(-1, -1);
            }
            DrawNow();
            return false;
        case WM_RBUTTONUP: {
            GridRightClick click(Point(point.x, point.y), window_to_data(point.x, point.y));
            NotifyListeners(kGridRightClick, &click);
            return false;
        }
        case WM_LBUTTONUP: {
            // Asked before track_mouse_up, so that the answer is about the press. A release whose
            // press was not tracked here changes no selection.
            const bool pressTracked = is_tracking_mouse(m_hWnd);
            track_mouse_up(m_hWnd, point, false);
            // The press is copied and both members are reset before the click is handled, so
            // listeners called from handle_data_click find no press in progress.
            const Point pressed = m_pressedCell;
            m_pressedCell = Point(-1, -1);
            m_dragTarget = Point(-1, -1);
            const Point release = window_to_data(point.x, point.y);
            if (pressTracked && release.x >= 0 && release.y >= 0) handle_data_click(release, pressed);
            DrawNow();
            return false;
        }
        default:
            return false;
    }
}

// Inverts the boolean that the cell's pointer value carries. m_data must not be null; both callers
// have tested it.
void GridBody::handle_boolean_cell_click(int column, int row) {
    const bool checked = VoidPtrToBoolean(m_data->GetCellData(column, row));
    m_data->SetCellData(column, row, BooleanToVoidPtr(!checked));
}

void GridBody::select_only(int row) {
    m_data->SelectNone();
    m_data->SelectRow(row, true);
}

// Press and release on one row make a click; different rows make a drag of the selection. The
// caller passes only a release with non-negative coordinates, which the cast of release.x to
// size_t relies on.
void GridBody::handle_data_click(Point release, Point pressed) {
    if (!m_data || !m_columns || release.x >= static_cast<int>(m_columns->size())) return;
    const bool shift = IsToolkitKeyDown(VK_SHIFT);
    const bool control = IsToolkitKeyDown(VK_CONTROL);
    const int row = release.y;
    if (row == pressed.y) {
        const int kind = (*m_columns)[size_t(release.x)].kind;
        if (kind == GridColumnInfo::kCheckBox) {
            // A check box toggles only when press and release hit the same cell; sliding onto it
            // along the row does nothing. Either way the selection stays as it was.
            if (release.x == pressed.x) handle_boolean_cell_click(release.x, row);
            return;
        }
        if (kind != GridColumnInfo::kText) return;
        if (!shift && !control) m_data->SelectNone();
        if (shift && control) {
            DrawNow();
            return;
        }
        if (shift) {
            // Extends the selection to the clicked row; a click inside it changes nothing.
            const int count = rows();
            // first and last span the whole selection, gaps included. With rows 2 and 5 selected,
            // Shift and a click on row 8 select 2 to 8, while a click on row 3 changes nothing.
            // With no row selected, first stays -1 and nothing is selected.
            int first = -1, last = -1;
            for (int r = 0; r < count; ++r) {
                if (!m_data->IsRowSelected(r)) continue;
                if (first < 0) first = r;
                last = r;
            }
            if (first < 0 || (row >= first && row <= last)) {
                DrawNow();
                return;
            }
            for (int r = std::min(first, row); r <= std::max(last, row); ++r) m_data->SelectRow(r, true);
            return;
        }
        // Control inverts the clicked row and leaves the others. A plain click has already cleared
        // the selection above, so this row becomes the only one.
        m_data->SelectRow(row, control ? !m_data->IsRowSelected(row) : true);
        NotifyListeners(kGridSelectionChanged, nullptr);
        return;
    }
    if (!m_allowItemDragging || pressed.y < 0) return;
    // Dragging a row outside the selection drags it alone, unless Control adds it to the rows
    // already selected. Dragging a selected row takes the whole selection along.
    if (!m_data->IsRowSelected(pressed.y) && !control) m_data->SelectNone();
    m_data->SelectRow(pressed.y, true);
    // The distance counts from the first selected row, not from the pressed one, so it is worked
    // out after the selection is final. Rows 2 and 3 dropped on row 6 give 6 - 2 = 4, even if row
    // 3 was the one pressed.
    m_data->MoveSelectedRows(row - m_data->GetFirstSelectedRow(true), true);
    NotifyListeners(kGridSelectionChanged, nullptr);
}

bool GridBody::HandleKeyboardEvent(const KeyboardEvent& event) {
    if (!m_data) return false;
    const int count = rows();
    const bool shift = IsToolkitKeyDown(VK_SHIFT);
    const bool control = IsToolkitKeyDown(VK_CONTROL);
    if (event.kind == KeyboardEvent::Character) {
        if (event.code == VK_ESCAPE) {
            m_data->SelectNone();
            invalidate(false);
            return true;
        }
        if (event.code == VK_SPACE) {
            const int checkBoxColumns =
                m_columns ? static_cast<int>(std::count_if(
                                m_columns->begin(), m_columns->end(),
                                [](const GridColumnInfo& c) { return c.kind == GridColumnInfo::kCheckBox; }))
                          : 0;
            // With several check-box columns the key could not tell which one is meant, so Space
            // toggles only when there is exactly one. The key counts as handled in either case.
            if (checkBoxColumns == 1 && m_data->GetNumberOfSelectedRows(true) > 0) {
                const auto column =
                    std::find_if(m_columns->begin(), m_columns->end(),
                                 [](const GridColumnInfo& c) { return c.kind == GridColumnInfo::kCheckBox; });
                const int index = static_cast<int>(column - m_columns->begin());
                for (int r = 0; r < count; ++r) {
                    // Each selected row inverts its own value, so a mixed selection stays mixed.
                    if (m_data->IsRowSelected(r)) handle_boolean_cell_click(index, r);
                }
                invalidate(false);
            }
            return true;
        }
        return false;
    }
    if (event.kind != KeyboardEvent::KeyDown) return false;
    const int displayable = NumberOfDisplayableRows();
    switch (event.code) {
        case VK_PRIOR:
        case VK_NEXT: {
            if (count == 0) return false;
            const int direction = event.code == VK_PRIOR ? -1 : 1;
            // A page is three quarters of the displayable rows, so some rows stay in view: with 10
            // displayable, 10 * 3 / 4 moves by 7. Multiplying before dividing matters, since 3 / 4
            // alone is 0.
            int first = m_firstVisibleRow + direction * displayable * 3 / 4;
            first = std::clamp(first, 0, count - 1);
            // Keeps the last page full: 50 rows with 10 displayable stop at first row 40. When all
            // rows fit, the difference is not positive and the outer max gives 0.
            first = std::max(std::min(first, count - displayable), 0);
            m_firstVisibleRow = first;
            // A body too low to show a row has no last visible row: stay within the rows.
            if (m_data->GetNumberOfSelectedRows(true) <= 1)
                select_only(
                    std::clamp(event.code == VK_PRIOR ? m_firstVisibleRow : LastVisibleRow(), 0, count - 1));
            update_scrollbars();
            DrawNow();
            return true;
        }
        case VK_END:
        case VK_HOME:
            if (!control) return false;
            if (count > 0) {
                m_firstVisibleRow = event.code == VK_HOME ? 0 : std::max(0, count - displayable);
                if (m_data->GetNumberOfSelectedRows(true) <= 1)
                    select_only(event.code == VK_HOME ? 0 : count - 1);
                update_scrollbars();
                DrawNow();
            }
            return true;
        case VK_UP:
        case VK_DOWN: {
            if (count == 0) return true;
            // Without a selection the middle visible row becomes the starting point. With row 20
            // first and 10 rows visible that is row 25, and Down then goes on to 26.
            if (m_data->GetNumberOfSelectedRows(true) == 0)
                m_data->SelectRow(std::clamp(m_firstVisibleRow + NumberOfVisibleRows() / 2, 0, count - 1),
                                  true);
            // Up steps from the top of the selection and Down from its bottom, so Shift extends it
            // outwards. With rows 3 to 5 selected, Down goes to row 6. A target beyond either end
            // leaves the selection alone.
            const int target = event.code == VK_UP ? m_data->GetFirstSelectedRow(true) - 1
                                                   : m_data->GetLastSelectedRow(true) + 1;
            if (target >= 0 && target < count) {
                if (!shift) m_data->SelectNone();
                m_data->SelectRow(target, true);
                if (!IsItemVisible(target)) MakeItemVisible(target);
                update_scrollbars();
            }
            DrawNow();
            return true;
        }
        case VK_DELETE:
            m_data->RemoveSelectedRows(true);
            return false;
        default:
            return false;
    }
}

}  // namespace KYV
