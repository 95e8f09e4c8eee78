#pragma once
// The statistics manager's grid: a header and a body over the statistics list in three
// columns (visible check box, name, location). A right click on the check-box column opens a
// "Show"/"Hide"/"Toggle" menu, on the location column a menu of the four corners with a small
// picture of each; their commands change every selected row. UI thread only.

#include <vector>

#include "common/kyv_notify.h"
#include "statistics/StatisticList.h"
#include "ui/kyv_grid.h"
#include "ui/kyv_window.h"

namespace KYV {

// The notification codes the grid takes and gives: a Font sent to the grid with the font code
// sets its fonts; the grid reports a selection change with the selection code. -1 is unset.
struct StatisticsDataGridMessageIDs {
    StatisticsDataGridMessageIDs() = default;
    StatisticsDataGridMessageIDs(int fontCode, int selectionCode)
        : font(fontCode), selection(selectionCode) {}
    bool Exists() const { return font != -1 && selection != -1; }

    int font = -1;
    int selection = -1;
};

// The 16 x 16 monochrome picture of a corner (0 upper left .. 3 lower right) that the location
// menu shows beside each corner's name: a square frame with the corner's quarter filled, drawn
// pixels 0 bits. The caller deletes it; null for any other location.
HBITMAP CreateLocationPicture(int location);

class StatisticsDataGrid : public Window, public Broadcaster, public Listener {
public:
    // Commands of the grid's menus.
    enum Command : unsigned int {
        kSetUpperLeft = 100,  // 100 to 103: the location command - 100
        kSetUpperRight = 101,
        kSetLowerLeft = 102,
        kSetLowerRight = 103,
        kShow = 104,
        kHide = 105,
        kToggle = 106
    };

    StatisticsDataGrid();
    ~StatisticsDataGrid() override;

    // Lays out the header over the width and the body under it.
    void resize(int width, int height) override;
    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override;
    void handle_creation_event() override;

    void NotifyListeners(int code, void* data) override;
    virtual void SetMessageIDs(const StatisticsDataGridMessageIDs& ids);
    void OnNotify(Broadcaster& broadcaster, int code, void* data) override;
    virtual long long handle_keydown_event(int key);
    virtual long long handle_keychar_event(int character);
    // True when the command is one of the grid's menus (the selected rows changed).
    virtual bool handle_command_event(unsigned int command);
    virtual void Update();
    virtual void DrawNow();

    // A child of parent at (0, 0) over the list (not owned).
    void Create(int width, int height, HWND parent, StatisticList* list);
    bool HasMessageIDs() const { return m_ids.Exists(); }
    void SetAllowItemDragging(bool allow) { m_body.SetAllowItemDragging(allow); }

    GridHeader& Header() { return m_header; }
    GridBody& Body() { return m_body; }
    const std::vector<GridColumnInfo>& Columns() const { return m_columns; }

private:
    void layout_children(int width, int height);
    void show_menu(const GridRightClick& click);

    std::vector<GridColumnInfo> m_columns;
    StatisticList* m_list = nullptr;
    GridHeader m_header;
    GridBody m_body;
    StatisticsDataGridMessageIDs m_ids;
};

}  // namespace KYV
