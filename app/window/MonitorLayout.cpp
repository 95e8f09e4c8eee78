/*
 * Reads the monitor rectangles, their bounds and the work areas through enumerators that can be
 * replaced for the whole process.
 */
#include "app/window/MonitorLayout.h"

#include "ui/kyv_win32_convert.h"

namespace KYV::shell {

namespace {

// Null selects the system's enumeration. The choice is made at each refresh, so a layout already
// built keeps its rectangles until then.
KYV::MonitorEnumerator g_monitorEnumerator = nullptr;
MonitorLayout::WorkAreaEnumerator g_workAreaEnumerator = nullptr;

}  // namespace

void MonitorLayout::SetEnumerators(KYV::MonitorEnumerator monitors, WorkAreaEnumerator workAreas) {
    g_monitorEnumerator = monitors;
    g_workAreaEnumerator = workAreas;
}

void MonitorLayout::refresh() {
    KYV::ToRECT(m_virtual_screen,
                KYV::DetermineVirtualScreenRectangle(
                    m_monitors, g_monitorEnumerator ? g_monitorEnumerator : &KYV::EnumerateDisplayMonitors));
    (g_workAreaEnumerator ? g_workAreaEnumerator : &KYV::EnumerateWorkAreas)(m_work_areas);
}

}  // namespace KYV::shell
