#pragma once
// The data grid: a header strip with the column titles (GridHeader) above the
// rows (GridBody). Both read one list of GridColumnInfo that the owner keeps;
// the body reads and changes the data only through IGridData, which the owner
// implements. The owner creates both, subscribes the body to the header and
// itself to the body, forwards its key-down and character events to
// GridBody::HandleKeyboardEvent and calls GridBody::Update after every change
// of its data. UI thread only.

#include <utility>
#include <vector>

#include "common/kyv_geometry.h"
#include "common/kyv_notify.h"
#include "ui/kyv_mouse_tracker.h"
#include "ui/kyv_text_window.h"

namespace KYV {

// The data behind the grid body. Check-box cells travel as pointer-sized booleans
// (BooleanToVoidPtr, VoidPtrToBoolean); text cells as pointers to a KYV::string that stays
// valid while the row is drawn.
class IGridData {
public:
    IGridData() = default;
    IGridData(const IGridData&) = default;
    IGridData& operator=(const IGridData&) = default;
    virtual ~IGridData() = default;

    virtual const void* GetCellData(int column, int row) const = 0;
    virtual void SetCellData(int column, int row, const void* value) = 0;
    // Draws the cell's text in the selected-text colour.
    virtual bool IsCellSelected(int column, int row) const = 0;
    virtual bool IsRowSelected(int row) const = 0;
    // Not called by the grid.
    virtual bool IsColumnSelected(int column) const = 0;
    virtual int GetNumberOfColumns() const = 0;
    virtual int GetNumberOfRows() const = 0;
    virtual void SelectRow(int row, bool state) = 0;
    // Not called by the grid.
    virtual void SelectAll() = 0;
    virtual void SelectNone() = 0;
    // Rows whose selection state equals state (the grid asks with true).
    virtual int GetNumberOfSelectedRows(bool state) const = 0;
    // -1 when there is none.
    virtual int GetFirstSelectedRow(bool state) const = 0;
    virtual int GetLastSelectedRow(bool state) const = 0;
    // Not called by the grid.
    virtual void RemoveRow(int row) = 0;
    virtual void RemoveSelectedRows(bool state) = 0;
    // Moves every row whose state equals state by delta positions (negative is upwards).
    virtual void MoveSelectedRows(int delta, bool state) = 0;
};

// One column. A column is resizable when its minimum and maximum widths differ.
struct GridColumnInfo {
    enum Kind : int { kCheckBox = 0, kText = 1 };
    enum Alignment : int { kLeft = 0, kCentre = 1, kRight = 2 };

    GridColumnInfo() = default;
    GridColumnInfo(int kind, const string& title, int width, int minWidth, int maxWidth, int alignment)
        : kind(kind),
          title(title),
          width(width),
          minWidth(minWidth),
          maxWidth(maxWidth),
          alignment(alignment) {}

    int kind = kText;  // any other kind draws nothing in the body
    string title;
    int width = 0;
    int minWidth = 0;
    int maxWidth = 0;
    int alignment = kLeft;
};

// Notifications of the grid. Header: kGridColumnResized (no data). Body: kGridLeftPress
// (no data); kGridRightClick with a GridRightClick*; kGridSelectionChanged (no data) after a
// selection by a click or rows moved by a drag.
constexpr int kGridColumnResized = 0;
constexpr int kGridLeftPress = 1007;
constexpr int kGridRightClick = 1008;
constexpr int kGridSelectionChanged = 1009;

// The data of kGridRightClick: the mouse position in the body's client coordinates, then
// the cell under it as (column, row), -1 where there is none.
using GridRightClick = std::pair<Point, Point>;

// Left x of every column: the first at 5, each next 5 pixels after the previous one's end.
void CalcGridColumnLocations(const std::vector<GridColumnInfo>* columns, std::vector<int>& locations);
// The column whose span (its left x up to the next column's left x) holds x; the last column
// for any x right of its left x; -1 left of the first column or without columns.
int GridColumnAt(const std::vector<int>& locations, int x);

class GridHeader : public TextWindow, public MouseEventTracker, public Broadcaster {
public:
    enum Element : int { kBackground = 0, kTitleBackground = 1, kTitleText = 2, kElementCount = 3 };

    GridHeader();
    ~GridHeader() override;

    void resize(int width, int height) override;
    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override;
    // Also takes the height of the new font: text height + 11.
    void handle_font_update() override;
    void draw(HDC dc) override;

    // A header of the given width over the columns (not owned), in "Tahoma" 12.
    void Create(int width, HWND parent, std::vector<GridColumnInfo>* columns);
    void SetColor(Element element, unsigned long colour);
    COLORREF GetColor(Element element) const { return m_colors[element]; }

    // Control index under x: twice the column for its face, plus one on its resize handle
    // (the last five pixels before the next column); -1 left of the first column.
    int window_to_control(int x) const;
    static int control_column_index(int control) { return control / 2; }
    static bool control_is_gap(int control) { return (control & 1) != 0; }
    const std::vector<int>& ColumnLocations() const { return m_locations; }

private:
    void calc_column_locations();
    bool is_resizable(int column) const;

    COLORREF m_colors[kElementCount] = {};
    HBRUSH m_brushes[kElementCount] = {};
    std::vector<int> m_locations;
    int m_pressedControl = -1;
    int m_pressedWidth = 0;
    std::vector<GridColumnInfo>* m_columns = nullptr;
};

class GridBody : public TextWindow, public MouseEventTracker, public Broadcaster, public Listener {
public:
    enum Element : int {
        kBackground = 0,
        kSelection = 1,
        kTrackedItem = 2,
        kDragTarget = 3,
        kText = 4,
        kUnused5 = 5,
        kUnused6 = 6,
        kSelectedText = 7,
        kUnused8 = 8,
        kUnused9 = 9,
        kElementCount = 10
    };

    GridBody();
    ~GridBody() override;

    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override;
    void handle_font_update() override;
    void draw(HDC dc) override;
    // Any notification (the header's column changes): new column positions, repaint at once.
    void OnNotify(Broadcaster& broadcaster, int code, void* data) override;

    // The body window over the columns and the data (neither owned), in "Tahoma" 12.
    void Create(int width, int height, HWND parent, std::vector<GridColumnInfo>* columns, IGridData* data);
    void SetColor(Element element, unsigned long colour);
    COLORREF GetColor(Element element) const { return m_colors[element]; }
    // Recomputes the scroll bars and repaints; call after every change of the data.
    void Update();
    void SetFirstVisibleRow(int row);
    int FirstVisibleRow() const { return m_firstVisibleRow; }
    int NumberOfDisplayableRows() const;
    int NumberOfVisibleRows() const;
    int LastVisibleRow() const;
    bool IsItemVisible(int row) const;
    void MakeItemVisible(int row);
    // Key-down (kind 0) and character (kind 2) events of the owner; true when handled.
    bool HandleKeyboardEvent(const KeyboardEvent& event);
    void SetAllowItemDragging(bool allow) { m_allowItemDragging = allow; }
    bool CanDragItems() const { return m_allowItemDragging; }

    // Pixels of one row: the font's leading (at least 1).
    int RowHeight() const;
    // The top of row r in the client area.
    int RowTop(int row) const;
    // (column, row) under the point, -1 where there is none.
    Point window_to_data(int x, int y) const;
    const std::vector<int>& ColumnLocations() const { return m_locations; }
    Point PressedCell() const { return m_pressedCell; }
    Point DragTarget() const { return m_dragTarget; }

private:
    void calc_column_locations();
    int rows() const;
    void draw_row(HDC dc, int row);
    void draw_check_box(HDC dc, int column, int row, bool checked);
    void handle_data_click(Point release, Point pressed);
    void handle_boolean_cell_click(int column, int row);
    void select_only(int row);
    void update_scrollbars();
    void update_scrollbar_thumb();
    void handle_scroll_event(int code, int position);

    int m_firstVisibleRow = 0;
    std::vector<GridColumnInfo>* m_columns = nullptr;
    IGridData* m_data = nullptr;
    COLORREF m_colors[kElementCount] = {};
    HBRUSH m_brushes[kElementCount] = {};
    std::vector<int> m_locations;
    Point m_pressedCell{-1, -1};
    bool m_updatingScrollbars = false;
    bool m_allowItemDragging = false;
    Point m_dragTarget{-1, -1};
};

}  // namespace KYV
