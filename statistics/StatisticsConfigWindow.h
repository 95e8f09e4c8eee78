#pragma once
// The statistics manager: a tool window with the statistics grid, a line under it with the
// description of the one selected statistic, and the buttons "Select All", "Select None",
// "Invert" (selection), "Revert" and "Apply" (passed to the owner). It reports to its
// listeners: 0 "Revert", 1 "Apply", 1005 closed (it hides), 1006 "Keep on Top" chosen in its
// system menu. The list belongs to the owner; the grid writes the user's changes straight
// into it. UI thread only.

#include <windows.h>

#include "common/kyv_font.h"
#include "common/kyv_notify.h"
#include "statistics/StatisticsDataGrid.h"
#include "ui/kyv_tool_window.h"

namespace KYV {

class StatisticsConfigWindow : public ToolWindow, public Listener {
public:
    static constexpr int kButtonWidth = 75;
    static constexpr int kButtonHeight = 21;
    enum ControlID : int {
        kRevert = 10,
        kApply = 11,
        kSelectAll = 12,
        kSelectNone = 13,
        kInvert = 14,
        kDescription = 15
    };
    // What the Revert and Apply buttons notify: their control ids less kRevert.
    static constexpr int kNotifyRevert = kRevert - kRevert;
    static constexpr int kNotifyApply = kApply - kRevert;
    static constexpr unsigned int kKeepOnTopCommand = 100;
    static constexpr COLORREF kBackgroundColour = 0xC8C8C8;

    StatisticsConfigWindow();
    ~StatisticsConfigWindow() override;

    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override;
    void handle_creation_event() override;
    virtual void handle_paint_event();
    virtual void handle_button_click(unsigned int id);
    void OnNotify(Broadcaster& broadcaster, int code, void* data) override;
    // Lays the grid, the description and the buttons out for a client area of that size.
    void resized(int width, int height) override;

    // A hidden 450 x 400 window at (0, 0) owned by parent, over the list (not owned).
    void Create(HWND parent, const Font& gridFont, const StatisticsDataGridMessageIDs& ids,
                StatisticList* list);
    // After the owner changed the list.
    void Update() { m_grid.Update(); }
    void DrawNow() { m_grid.DrawNow(); }

    StatisticsDataGrid& Grid() { return m_grid; }
    HWND Control(ControlID id) const;
    // The grid's height for a client area of that height.
    int GridHeight(int clientHeight) const;

private:
    StatisticList* m_list = nullptr;
    StatisticsDataGrid m_grid;
    Font m_gridFont;
    StatisticsDataGridMessageIDs m_ids;
    HFONT m_buttonFont = nullptr;
    HWND m_revert = nullptr;
    HWND m_apply = nullptr;
    HWND m_selectAll = nullptr;
    HWND m_selectNone = nullptr;
    HWND m_invert = nullptr;
    HWND m_description = nullptr;
    HBRUSH m_background = nullptr;
};

}  // namespace KYV
