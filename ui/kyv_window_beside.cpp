#include "ui/kyv_window_beside.h"

#include <algorithm>

namespace KYV {

RECT RectBeside(const RECT& anchor, int width, int height, const RECT& workArea) {
    const int areaWidth = workArea.right - workArea.left;
    const int areaHeight = workArea.bottom - workArea.top;
    width = std::max(0, std::min(width, areaWidth));
    height = std::max(0, std::min(height, areaHeight));
    const int roomRight = workArea.right - anchor.right;
    const int roomLeft = anchor.left - workArea.left;
    int left = 0;
    if (roomRight >= width)
        left = anchor.right;
    else if (roomLeft >= width)
        left = anchor.left - width;
    else
        left = roomRight >= roomLeft ? workArea.right - width : workArea.left;
    left = std::clamp(left, int(workArea.left), int(workArea.right) - width);
    const int top = std::clamp(int(anchor.top), int(workArea.top), int(workArea.bottom) - height);
    return RECT{left, top, left + width, top + height};
}

RECT WorkAreaOf(HWND window) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    if (monitor && GetMonitorInfoW(monitor, &info)) return info.rcWork;
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

void PlaceBeside(HWND window, HWND anchor) {
    RECT own{}, beside{};
    if (!GetWindowRect(window, &own) || !GetWindowRect(anchor, &beside)) return;
    const RECT r = RectBeside(beside, own.right - own.left, own.bottom - own.top, WorkAreaOf(anchor));
    SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace KYV
