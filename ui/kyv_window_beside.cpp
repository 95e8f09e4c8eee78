#include "ui/kyv_window_beside.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace KYV {

// Cut to the work area's size, then moved inside it.
RECT Inside(int left, int top, int width, int height, const RECT& workArea) {
    width = std::max(0, std::min(width, int(workArea.right - workArea.left)));
    height = std::max(0, std::min(height, int(workArea.bottom - workArea.top)));
    left = std::clamp(left, int(workArea.left), int(workArea.right) - width);
    top = std::clamp(top, int(workArea.top), int(workArea.bottom) - height);
    return RECT{left, top, left + width, top + height};
}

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

namespace {

bool IsTopLevel(HWND owner) { return owner && !(GetWindowLongW(owner, GWL_STYLE) & WS_CHILD); }

// The shown windows that owner owns itself, of those its thread made: one call to Wine's server
// lists them, and the owner and the showing of a window of the process are read without one.
std::vector<HWND> ShownOwnedWindows(HWND owner) {
    struct Search {
        HWND owner;
        std::vector<HWND> found;
    } search{owner, {}};
    EnumThreadWindows(
        GetWindowThreadProcessId(owner, nullptr),
        [](HWND w, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (ShownAndOwnedBy(w, s->owner)) s->found.push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Whether every one of the windows lies above owner: read from owner up, only as far as the highest
// of them (each step is a call to Wine's server).
bool AllAbove(HWND owner, std::vector<HWND> windows) {
    for (HWND w = GetWindow(owner, GW_HWNDPREV); w && !windows.empty(); w = GetWindow(w, GW_HWNDPREV))
        std::erase(windows, w);
    return windows.empty();
}

}  // namespace

bool CoversOwnedWindow(HWND owner) {
    if (!IsTopLevel(owner)) return false;
    return !AllAbove(owner, ShownOwnedWindows(owner));
}

OwnedWindowsStep OwnedWindowsStepAt(int step) {
    // The restacks 50, 250 and 1,000 ms after the move, the looks between them and after them.
    constexpr OwnedWindowsStep kAfterAMove[] = {{50, true}, {200, true}, {250, false}, {250, false}, {250, true}};
    constexpr int kSteps = static_cast<int>(std::size(kAfterAMove));
    if (step < kSteps) return kAfterAMove[std::max(step, 0)];
    // Then each wait twice the last, as long as the time since the move, up to the pace at rest.
    const int doublings = std::min(step - kSteps, 8);
    return {std::min(1000u << doublings, kOwnedWindowsRestMs), false};
}

namespace {

// Marks an owner whose steps go on; its value is one more than the number of the next step.
constexpr const wchar_t* kStepProperty = L"KyvOwnedWindowsStep";
// Past this step the pace changes no more.
constexpr int kLastStep = 12;

int NextStep(HWND owner) { return static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(owner, kStepProperty))) - 1; }

void SetNextStep(HWND owner, int step) {
    SetPropW(owner, kStepProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(std::min(step, kLastStep) + 1)));
}

void CALLBACK TakeStep(HWND owner, UINT, UINT_PTR, DWORD);

void Wait(HWND owner, unsigned ms) { SetTimer(owner, kOwnedWindowsTimer, ms, &TakeStep); }

void CALLBACK TakeStep(HWND owner, UINT, UINT_PTR, DWORD) {
    const std::vector<HWND> shown = ShownOwnedWindows(owner);
    if (shown.empty()) {
        KillTimer(owner, kOwnedWindowsTimer);
        RemovePropW(owner, kStepProperty);
        return;
    }
    const int step = NextStep(owner);
    int next = step + 1;
    if (OwnedWindowsStepAt(step).restack) {
        RestackOwnedWindows(owner);
    } else if (!AllAbove(owner, shown)) {
        // The display moved the owner over them, and the system's order followed it: the steps
        // after a move start again.
        RestackOwnedWindows(owner);
        next = 0;
    }
    SetNextStep(owner, next);
    const unsigned wait = OwnedWindowsStepAt(NextStep(owner)).waitMs;
    // A timer left at its pace costs no call to Wine's server.
    if (wait != OwnedWindowsStepAt(step).waitMs) Wait(owner, wait);
}

// A move of the keyboard focus inside a window that owns shown windows puts them back above it
// (see FollowFocusWithOwnedWindows).
void CALLBACK FocusMoved(HWINEVENTHOOK, DWORD, HWND window, LONG, LONG, DWORD, DWORD) {
    if (window == nullptr) return;
    const HWND root = GetAncestor(window, GA_ROOT);
    if (root == nullptr || ShownOwnedWindows(root).empty()) return;
    RestackOwnedWindows(root);
    WatchOwnedWindows(root);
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

void WatchOwnedWindows(HWND owner) {
    if (!IsTopLevel(owner)) return;
    const bool watching = GetPropW(owner, kStepProperty) != nullptr;
    if (!watching && ShownOwnedWindows(owner).empty()) return;
    FollowFocusWithOwnedWindows();
    // From the first step again, whatever step was next.
    SetNextStep(owner, 0);
    Wait(owner, OwnedWindowsStepAt(0).waitMs);
}

OwnedWindowsWatch WatchOf(HWND owner) {
    if (!owner || !GetPropW(owner, kStepProperty)) return OwnedWindowsWatch::None;
    const int step = NextStep(owner);
    if (step < kOwnedWindowsStepsAfterAMove) return OwnedWindowsWatch::AfterAMove;
    return OwnedWindowsStepAt(step).waitMs == kOwnedWindowsRestMs ? OwnedWindowsWatch::AtRest
                                                                 : OwnedWindowsWatch::Slowing;
}

namespace {

// The order the program last gave the windows it owns, which the display shows: each window's
// place, higher above, in a property of its own. Wine's own order among them may have changed
// since without any move on the display: an exposure it reads late (a window's uncovering, reported
// before the windows raised after it) lifts that window over the ones now above it on the display.
constexpr const wchar_t* kPlaceProperty = L"KyvOwnedWindowPlace";
// Counts up from one place given to the next, on the windows' one thread.
thread_local UINT_PTR lastPlace = 0;
// Set while RestackOwnedWindows moves windows, whose moves give no place of their own.
thread_local bool restacking = false;

UINT_PTR PlaceOf(HWND window) { return reinterpret_cast<UINT_PTR>(GetPropW(window, kPlaceProperty)); }

void GivePlace(HWND window) { SetPropW(window, kPlaceProperty, reinterpret_cast<HANDLE>(++lastPlace)); }

// The windows in the program's order, lowest first, from Wine's order lowest first: each by its
// place, one without a place (never stacked by the program) just above the window below it.
std::vector<HWND> InTheProgramsOrder(const std::vector<HWND>& lowestFirst) {
    std::vector<std::pair<UINT_PTR, HWND>> keyed;
    UINT_PTR below = 0;
    for (HWND w : lowestFirst) {
        const UINT_PTR place = PlaceOf(w);
        below = place ? place : below;
        keyed.emplace_back(below, w);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<HWND> ordered;
    for (const auto& k : keyed) ordered.push_back(k.second);
    return ordered;
}

}  // namespace

void NoteOwnedWindowMoved(HWND window) {
    if (restacking || !IsTopLevel(window) || !GetWindow(window, GW_OWNER)) return;
    // Only a window that ends on top (below no window but its own and topmost ones) moves on the
    // display (see above): it takes the highest place.
    for (HWND w = GetWindow(window, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
        if (Shown(w) && !Topmost(w) && !OwnedBy(w, window)) return;
    GivePlace(window);
}

void RestackOwnedWindows(HWND owner) {
    if (!IsTopLevel(owner)) return;
    if (!LeadsTheOrder(owner)) {
        RaiseCoveredWindows(owner);
        return;
    }
    // Every window it owns, hidden ones too, lowest first: the system shows hidden owned windows
    // again one at a time (an owner restored from its icon), each where it lay, and a hidden one
    // left behind would come back below those raised before it.
    std::vector<HWND> owned;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
        if (GetWindow(w, GW_OWNER) == owner) owned.insert(owned.begin(), w);
    const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    // Each goes on top from the lowest up, in the order the program gave them last, which the
    // display shows, so the highest ends highest, as it was. A window that is on top already would
    // be left where it is, and the display with it: each shown one first goes just under its owner
    // (which the system turns into just above it), then on top, where the display raises it too.
    const bool nested = restacking;
    restacking = true;
    for (HWND w : InTheProgramsOrder(owned)) {
        if (Shown(w)) SetWindowPos(w, owner, 0, 0, 0, 0, flags);
        SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, flags);
        GivePlace(w);
    }
    restacking = nested;
}

}  // namespace KYV
