/*
 * Works out window rectangles in screen coordinates, for bringing a window back and for placing a
 * tool window next to a main one. PlaceOf reads what is to be remembered; RestorePlace later
 * passes such a rectangle through PlaceOnScreen and moves the window only if that gives a result.
 * FreePlaceBeside stands apart from these: it builds candidate positions, takes the best ranked
 * free one, and otherwise the one that covers least.
 */
#include "ui/kyv_window_place.h"

#include <algorithm>
#include <climits>
#include <tuple>

namespace KYV {

namespace {

// An empty or inverted rectangle counts as 0. The width is widened before the multiplication so
// that the product can't overflow 32 bits.
long long Area(const RECT& r) {
    return r.right > r.left && r.bottom > r.top ? (long long)(r.right - r.left) * (r.bottom - r.top) : 0;
}

// Rectangles that merely share an edge give 0, so a window flush against another still counts as
// free.
long long Overlap(const RECT& a, const RECT& b) {
    RECT common{};
    return IntersectRect(&common, &a, &b) ? Area(common) : 0;
}

// Every point of r lies in one of the areas.
bool Covered(const RECT& r, const WinRectGroup& areas) {
    // Subtracts the areas from r until nothing is left, so a window spanning two monitors passes.
    // For r from x 0 to 200 and equally high areas 0 to 100 and 100 to 200, the first step leaves
    // 100 to 200 and the second NULLREGION. With no areas kind stays SIMPLEREGION and the answer
    // is false.
    HRGN rest = CreateRectRgnIndirect(&r);
    if (!rest) return false;
    int kind = SIMPLEREGION;
    for (const RECT& area : areas) {
        HRGN part = CreateRectRgnIndirect(&area);
        if (!part) break;
        kind = CombineRgn(rest, rest, part, RGN_DIFF);
        DeleteObject(part);
        if (kind == NULLREGION || kind == ERROR) break;
    }
    DeleteObject(rest);
    return kind == NULLREGION;
}

// Cut to the area's size, then moved inside it.
RECT Inside(const RECT& r, const RECT& area) {
    const int width = std::max(0, std::min(int(r.right - r.left), int(area.right - area.left)));
    const int height = std::max(0, std::min(int(r.bottom - r.top), int(area.bottom - area.top)));
    // std::clamp needs its lower limit not to exceed its upper one, which the cut size ensures.
    // For r from 1800 to 2200 in an area from 0 to 1920, width is 400 and left becomes 1520.
    const int left = std::clamp(int(r.left), int(area.left), int(area.right) - width);
    const int top = std::clamp(int(r.top), int(area.top), int(area.bottom) - height);
    return RECT{left, top, left + width, top + height};
}

bool Within(const RECT& r, const RECT& area) {
    return r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom;
}

// How a free place ranks: nearer main first, then by side, then level with main's edge first.
using Rank = std::tuple<long long, int, long long>;

// With main from 0, 0 to 100, 100 and c's top left corner at 110, 20, the gaps are 10 and 0 and
// the rank is {10, 0, 20}. The last return also takes rectangles that overlap main, which the
// fallback search ranks too.
Rank RankBeside(const RECT& c, const RECT& main) {
    const long long dx = std::max({0L, c.left - main.right, main.left - c.right});
    const long long dy = std::max({0L, c.top - main.bottom, main.top - c.bottom});
    if (c.left >= main.right) return {dx + dy, 0, std::abs(c.top - main.top)};
    if (c.right <= main.left) return {dx + dy, 1, std::abs(c.top - main.top)};
    if (c.top >= main.bottom) return {dx + dy, 2, std::abs(c.left - main.left)};
    return {dx + dy, 3, std::abs(c.left - main.left)};
}

}  // namespace

WindowPlace PlaceOf(HWND window) {
    WindowPlace place;
    GetWindowRect(window, &place.normal);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (!GetWindowPlacement(window, &placement)) return place;
    const bool minimised = IsIconic(window) != FALSE;
    const bool maximised = IsZoomed(window) != FALSE;
    // The flag tells how a minimised window will come back, so it is consulted for those alone.
    place.maximised = maximised || (minimised && (placement.flags & WPF_RESTORETOMAXIMIZED));
    if (!minimised && !maximised) return place;
    // The placement's rectangle of a window that is no tool window counts from its monitor's work
    // area, not from the screen's origin.
    place.normal = placement.rcNormalPosition;
    if (!(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW)) {
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        // With a task bar 60 pixels wide at the monitor's left edge, the rectangle moves right by
        // 60.
        if (GetMonitorInfoW(MonitorFromRect(&place.normal, MONITOR_DEFAULTTONEAREST), &info))
            OffsetRect(&place.normal, info.rcWork.left - info.rcMonitor.left,
                       info.rcWork.top - info.rcMonitor.top);
    }
    return place;
}

std::optional<RECT> PlaceOnScreen(const RECT& remembered, const WinRectGroup& workAreas) {
    if (remembered.right <= remembered.left || remembered.bottom <= remembered.top) return std::nullopt;
    if (Covered(remembered, workAreas)) return remembered;
    const RECT* most = nullptr;
    long long mostOverlap = 0;
    for (const RECT& area : workAreas) {
        const long long overlap = Overlap(remembered, area);
        // The strict comparison from 0 passes over areas without overlap, and the earlier area
        // wins a tie.
        if (overlap > mostOverlap) {
            mostOverlap = overlap;
            most = &area;
        }
    }
    if (!most) return std::nullopt;
    return Inside(remembered, *most);
}

bool RestorePlace(HWND window, const RECT& remembered, const WinRectGroup& workAreas) {
    const std::optional<RECT> r = PlaceOnScreen(remembered, workAreas);
    if (!r) return false;
    SetWindowPos(window, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

RECT FreePlaceBeside(const RECT& main, int width, int height, const std::vector<RECT>& others,
                     const RECT& workArea) {
    width = std::max(0, std::min(width, int(workArea.right - workArea.left)));
    height = std::max(0, std::min(height, int(workArea.bottom - workArea.top)));
    // The places worth trying: against an edge of main or of another window, on each side.
    std::vector<int> xs{int(main.right), int(main.left) - width, int(main.left), int(main.right) - width};
    std::vector<int> ys{int(main.top), int(main.bottom), int(main.top) - height, int(main.bottom) - height};
    for (const RECT& o : others) {
        xs.insert(xs.end(), {int(o.right), int(o.left) - width, int(o.left)});
        ys.insert(ys.end(), {int(o.bottom), int(o.top) - height, int(o.top)});
    }
    std::optional<RECT> best;
    Rank bestRank{};
    for (int x : xs) {
        for (int y : ys) {
            const RECT c{x, y, x + width, y + height};
            if (!Within(c, workArea) || Overlap(c, main) > 0) continue;
            if (std::any_of(others.begin(), others.end(), [&](const RECT& o) { return Overlap(c, o) > 0; }))
                continue;
            const Rank rank = RankBeside(c, main);
            if (!best || rank < bestRank) {
                best = c;
                bestRank = rank;
            }
        }
    }
    if (best) return *best;
    // No free place: the one that covers the least, main first.
    using Cover = std::tuple<long long, long long, Rank>;
    // Tuples compare element by element, so a smaller cover of main wins whatever the others lose.
    // Inside has already moved each candidate into workArea, so none needs rejecting here.
    std::optional<Cover> leastCover;
    RECT least = Inside(RECT{int(main.right), int(main.top), int(main.right) + width, int(main.top) + height},
                        workArea);
    for (int x : xs) {
        for (int y : ys) {
            const RECT c = Inside(RECT{x, y, x + width, y + height}, workArea);
            long long onOthers = 0;
            for (const RECT& o : others) onOthers += Overlap(c, o);
            const Cover cover{Overlap(c, main), onOthers, RankBeside(c, main)};
            if (!leastCover || cover < *leastCover) {
                leastCover = cover;
                least = c;
            }
        }
    }
    return least;
}

}  // namespace KYV
