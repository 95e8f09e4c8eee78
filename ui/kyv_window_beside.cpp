#include "ui/kyv_window_beside.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace KYV {

namespace {

// Cut to the work area's size, then moved inside it.
RECT Inside(int left, int top, int width, int height, const RECT& workArea) {
    width = std::max(0, std::min(width, int(workArea.right - workArea.left)));
    height = std::max(0, std::min(height, int(workArea.bottom - workArea.top)));
    left = std::clamp(left, int(workArea.left), int(workArea.right) - width);
    top = std::clamp(top, int(workArea.top), int(workArea.bottom) - height);
    return RECT{left, top, left + width, top + height};
}

}  // namespace

RECT RectOver(const RECT& anchor, int width, int height, const RECT& workArea) {
    const int left = anchor.left + (anchor.right - anchor.left - width) / 2;
    const int top = anchor.top + (anchor.bottom - anchor.top - height) / 2;
    return Inside(left, top, width, height, workArea);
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

namespace {

// Moves the window (keeping its size unless the work area is smaller) to where place puts a
// rectangle of its size for anchor, within anchor's monitor's work area.
void MoveFor(HWND window, HWND anchor, RECT (*place)(const RECT&, int, int, const RECT&)) {
    RECT own{}, other{};
    if (!GetWindowRect(window, &own) || !GetWindowRect(anchor, &other)) return;
    const RECT r = place(other, own.right - own.left, own.bottom - own.top, WorkAreaOf(anchor));
    SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void KeepInside(HWND window, const RECT& area) {
    RECT r{};
    if (!GetWindowRect(window, &r)) return;
    const RECT inside = Inside(r.left, r.top, r.right - r.left, r.bottom - r.top, area);
    if (EqualRect(&inside, &r)) return;
    SetWindowPos(window, nullptr, inside.left, inside.top, inside.right - inside.left,
                 inside.bottom - inside.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void PlaceOverOwner(HWND dialog) {
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (!owner || !IsWindowVisible(owner) || IsIconic(owner)) return;
    MoveFor(dialog, owner, &RectOver);
}

namespace {

bool Shown(HWND window) { return IsWindowVisible(window) != FALSE; }
bool Topmost(HWND window) { return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// A shown window that owner owns itself.
bool ShownAndOwnedBy(HWND window, HWND owner) {
    return GetWindow(window, GW_OWNER) == owner && Shown(window);
}

bool OwnedBy(HWND window, HWND owner) {
    for (HWND w = GetWindow(window, GW_OWNER); w; w = GetWindow(w, GW_OWNER))
        if (w == owner) return true;
    return false;
}

// No shown window above the owner but its own and topmost ones.
bool LeadsTheOrder(HWND owner) {
    for (HWND w = GetTopWindow(nullptr); w && w != owner; w = GetWindow(w, GW_HWNDNEXT))
        if (Shown(w) && !Topmost(w) && !OwnedBy(w, owner)) return false;
    return true;
}

// The shown windows that owner owns and that lie below it go just above it, so the first ends
// highest, as it was; those above it stay where they are.
void RaiseCoveredWindows(HWND owner) {
    std::vector<HWND> covered;  // from the highest down
    for (HWND w = GetWindow(owner, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
        if (ShownAndOwnedBy(w, owner)) covered.push_back(w);
    for (HWND w : covered) {
        HWND above = GetWindow(owner, GW_HWNDPREV);
        SetWindowPos(w, above ? above : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

}  // namespace

bool CoversOwnedWindow(HWND owner) {
    if (!owner || (GetWindowLongW(owner, GWL_STYLE) & WS_CHILD)) return false;
    for (HWND w = GetWindow(owner, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
        if (ShownAndOwnedBy(w, owner)) return true;
    return false;
}

namespace {

// The watch's timer, on the owner; a timer procedure of its own, so the owner's window procedure
// never sees it.
constexpr UINT_PTR kOwnedWindowsTimer = 0x4B59;
// Marks an owner whose watch runs.
constexpr const wchar_t* kWatchedProperty = L"KyvOwnedWindowsWatched";

bool OwnsShownWindow(HWND owner) {
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
        if (ShownAndOwnedBy(w, owner)) return true;
    return false;
}

void CALLBACK CheckOwnedWindows(HWND owner, UINT, UINT_PTR timer, DWORD) {
    if (!OwnsShownWindow(owner)) {
        KillTimer(owner, timer);
        RemovePropW(owner, kWatchedProperty);
        return;
    }
    if (CoversOwnedWindow(owner)) RestackOwnedWindows(owner);
}

// The restacks after a move (RestackOwnedWindowsSoon): their timer, on the owner, and the next
// one's place in kRestackDelaysMs, in a property of the owner while they run.
constexpr UINT_PTR kRestackSoonTimer = 0x4B5A;
constexpr const wchar_t* kRestackStepProperty = L"KyvOwnedWindowsRestackStep";
constexpr UINT kRestackDelaysMs[] = {50, 200, 750};

void CALLBACK RestackAfterAMove(HWND owner, UINT, UINT_PTR timer, DWORD) {
    const auto step = reinterpret_cast<uintptr_t>(GetPropW(owner, kRestackStepProperty));
    const bool owns = OwnsShownWindow(owner);
    if (owns) RestackOwnedWindows(owner);
    if (!owns || step + 1 >= std::size(kRestackDelaysMs)) {
        KillTimer(owner, timer);
        RemovePropW(owner, kRestackStepProperty);
        return;
    }
    SetPropW(owner, kRestackStepProperty, reinterpret_cast<HANDLE>(step + 1));
    SetTimer(owner, kRestackSoonTimer, kRestackDelaysMs[step + 1], &RestackAfterAMove);
}

// A move of the keyboard focus inside a window that owns shown windows puts them back above it
// (see FollowFocusWithOwnedWindows).
void CALLBACK FocusMoved(HWINEVENTHOOK, DWORD, HWND window, LONG, LONG, DWORD, DWORD) {
    if (window == nullptr) return;
    const HWND root = GetAncestor(window, GA_ROOT);
    if (root == nullptr || !OwnsShownWindow(root)) return;
    RestackOwnedWindows(root);
    RestackOwnedWindowsSoon(root);
}

}  // namespace

void FollowFocusWithOwnedWindows() {
    // One hook for each thread that shows owned windows, for the thread's life; its events come
    // through the thread's message loop, after the system has done with the focus.
    static thread_local const HWINEVENTHOOK hook =
        SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, &FocusMoved, GetCurrentProcessId(),
                        GetCurrentThreadId(), WINEVENT_OUTOFCONTEXT);
    (void)hook;
}

void RestackOwnedWindowsSoon(HWND owner) {
    if (!owner || (GetWindowLongW(owner, GWL_STYLE) & WS_CHILD) || !OwnsShownWindow(owner)) return;
    // A move while they run starts them again from the first.
    SetPropW(owner, kRestackStepProperty, nullptr);
    SetTimer(owner, kRestackSoonTimer, kRestackDelaysMs[0], &RestackAfterAMove);
}

void WatchOwnedWindows(HWND owner) {
    if (!owner || (GetWindowLongW(owner, GWL_STYLE) & WS_CHILD)) return;
    FollowFocusWithOwnedWindows();
    // A second SetTimer would only put the next check off.
    if (GetPropW(owner, kWatchedProperty)) return;
    SetPropW(owner, kWatchedProperty, reinterpret_cast<HANDLE>(1));
    SetTimer(owner, kOwnedWindowsTimer, kOwnedWindowsCheckMs, &CheckOwnedWindows);
}

void RestackOwnedWindows(HWND owner) {
    if (!owner || (GetWindowLongW(owner, GWL_STYLE) & WS_CHILD)) return;
    if (!LeadsTheOrder(owner)) {
        RaiseCoveredWindows(owner);
        return;
    }
    // Every window it owns, hidden ones too, from the highest down: the system shows hidden owned
    // windows again one at a time (an owner restored from its icon), each where it lay, and a
    // hidden one left behind would come back below those raised before it.
    std::vector<HWND> owned;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
        if (GetWindow(w, GW_OWNER) == owner) owned.push_back(w);
    const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    // Each goes on top from the lowest up, so the highest ends highest, as it was. A window that is
    // on top already would be left where it is, and the display with it: each shown one first goes
    // just under its owner (which the system turns into just above it), then on top, where the
    // display raises it too.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
        if (Shown(*it)) SetWindowPos(*it, owner, 0, 0, 0, 0, flags);
        SetWindowPos(*it, HWND_TOP, 0, 0, 0, 0, flags);
    }
}

}  // namespace KYV
