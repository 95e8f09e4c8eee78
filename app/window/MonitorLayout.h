#pragma once
// The monitors as the main window knows them: each monitor's rectangle, their bounds (the virtual
// screen, which full screen may cover) and each monitor's work area (where a remembered place may
// put a window). Read at construction and again at each display change (refresh).

#include <windows.h>

#include "common/kyv_geometry.h"
#include "ui/kyv_window_utils.h"

namespace KYV::shell {

class MonitorLayout {
public:
    using WorkAreaEnumerator = void (*)(KYV::WinRectGroup& areas);

    // Where the rectangles come from: the system's enumerations unless tests give layouts of their
    // own; null restores the system's. Every layout made or refreshed after this reads them.
    static void SetEnumerators(KYV::MonitorEnumerator monitors, WorkAreaEnumerator workAreas = nullptr);

    MonitorLayout() { refresh(); }

    // The monitors read again. When they cannot be enumerated, the desktop window's rectangle
    // stands for the one monitor and the primary monitor's work area for the areas.
    void refresh();

    const KYV::RectangleGroup& monitors() const { return m_monitors; }
    const RECT& virtual_screen() const { return m_virtual_screen; }
    const KYV::WinRectGroup& work_areas() const { return m_work_areas; }

private:
    KYV::RectangleGroup m_monitors;
    RECT m_virtual_screen{0, 0, 0, 0};
    KYV::WinRectGroup m_work_areas;
};

}  // namespace KYV::shell
