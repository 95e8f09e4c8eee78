// The main window's tool windows, made from their rows (ToolWindows.h): made when first shown,
// shown and hidden by their commands, kept on top or not, placed where they were remembered or,
// the first time, beside the main window, and their places taken back at the end.
#include "app/magnifier/MagnifierWindow.h"
#include "app/playlist/PlaylistWindow.h"
#include "app/prefs/VelomaPlayerOptionsWindow.h"
#include "app/window/AppWindow.h"
#include "statistics/StatisticsConfigWindow.h"
#include "app/resources/resource.h"
#include "ui/kyv_window_beside.h"
#include "ui/kyv_window_place.h"

namespace KYV::shell {

namespace {

bool Shown(KYV::Window* window) { return window && window->GetHwnd() && IsWindowVisible(window->GetHwnd()); }

RECT WindowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

}  // namespace

size_t AppWindow::row_index(unsigned int command) {
    return size_t(FindToolRow(command) - ToolWindowRows().data());
}

KYV::ToolWindow* AppWindow::tool_window(unsigned int command) const { return slot(command).window.get(); }

MagnifierWindow* AppWindow::magnifier_window() const {
    return static_cast<MagnifierWindow*>(tool_window(ID_TOGGLE_MAGNIFIER));
}
PlaylistWindow* AppWindow::playlist_window() const {
    return static_cast<PlaylistWindow*>(tool_window(ID_WINDOW_PLAYLISTS));
}
VelomaPlayerOptionsWindow* AppWindow::options_window() const {
    return static_cast<VelomaPlayerOptionsWindow*>(tool_window(ID_WINDOW_OPTIONS));
}
KYV::StatisticsConfigWindow* AppWindow::stats_config_window() const {
    return static_cast<KYV::StatisticsConfigWindow*>(tool_window(ID_STATS_MANAGER));
}

void AppWindow::create_tool_window(unsigned int command, bool show) {
    const ToolWindowRow& row = *FindToolRow(command);
    ToolSlot& tool = slot(command);
    tool = ToolSlot{};
    // Owned by the main window exactly when kept on top of it.
    tool.window = row.make(*this, row.keepOnTop(m_prefs) ? m_hWnd : nullptr);
    tool.window->Subscribe(this);
    const PlayerWindowOptions& places = m_prefs.windows;
    tool.placed = KYV::RestorePlace(tool.window->GetHwnd(), places.*row.place, m_work_areas);
    tool.maximise = tool.placed && places.*row.maximised;
    if (show) show_tool_window(command);
}

void AppWindow::show_tool_window(unsigned int command) {
    const ToolWindowRow& row = *FindToolRow(command);
    if (!tool_window(command)) create_tool_window(command, false);
    ToolSlot& tool = slot(command);
    HWND hwnd = tool.window->GetHwnd();
    // The first time, where the person looks.
    if (!tool.placed) place_beside(tool, KYV::PlaceOf(m_hWnd).normal);
    // Without the activation unless the row takes the keys: under Wine the display's word of a tool
    // window's activation arrives later and takes it from the main window again, closing a menu
    // the person opened there meanwhile. A maximised place shows maximised, which activates.
    const int how = tool.maximise ? SW_SHOWMAXIMIZED : row.takesFocus ? SW_SHOW : SW_SHOWNA;
    tool.maximise = false;
    ShowWindow(hwnd, how);
}

void AppWindow::toggle_tool_window(unsigned int command) {
    const ToolWindowRow& row = *FindToolRow(command);
    KYV::ToolWindow* existing = tool_window(command);
    if (existing && IsIconic(existing->GetHwnd()))
        ShowWindow(existing->GetHwnd(), SW_RESTORE);
    else if (Shown(existing))
        existing->show(false);
    else
        show_tool_window(command);
    KYV::ToolWindow& window = *tool_window(command);
    const bool visible = Shown(&window);
    // The picture keeps the keys, unless the window takes them.
    if (!row.takesFocus || !visible) ::SetFocus(m_player ? m_player->GetHwnd() : m_hWnd);
    update_menus();
    if (visible && row.shown) row.shown(*this, window);
    if (visible && GetWindow(window.GetHwnd(), GW_OWNER) != m_hWnd) BringWindowToTop(window.GetHwnd());
}

bool AppWindow::handle_tool_command(int id) {
    const ToolWindowRow* row = FindToolRow(unsigned(id));
    if (!row) return false;
    if (row->command == unsigned(id))
        toggle_tool_window(row->command);
    else
        toggle_keep_on_top(unsigned(id));
    return true;
}

void AppWindow::toggle_keep_on_top(unsigned int id) {
    const ToolWindowRow* row = FindToolRow(id);
    if (!row || row->keepOnTopCommand != id || !tool_window(row->command)) return;
    HWND hwnd = tool_window(row->command)->GetHwnd();
    if (!hwnd) return;
    // The place the person sees is kept; a window never placed keeps the place it had remembered.
    const bool visible = IsWindowVisible(hwnd) != FALSE;
    if (visible || slot(row->command).placed) {
        const KYV::WindowPlace place = KYV::PlaceOf(hwnd);
        m_prefs.windows.*row->place = place.normal;
        m_prefs.windows.*row->maximised = place.maximised;
    }
    // Kept on top exactly when the main window owns it.
    row->keepOnTop(m_prefs) = GetWindow(hwnd, GW_OWNER) != m_hWnd;
    save_preferences();
    create_tool_window(row->command, visible);
}

void AppWindow::remember_window_places() {
    if (exists()) {
        PlayerWindowOptions& places = m_prefs.windows;
        // Full screen covers the configured rectangle; the window's own place is the one it had
        // before, where leaving full screen puts it back.
        if (is_full_screen()) {
            const KYV::PositionAndSize& before = m_window_position;
            places.appWindowRect =
                RECT{before.x, before.y, before.x + before.width, before.y + before.height};
            places.appWindowMaximized = false;
        } else {
            const KYV::WindowPlace place = KYV::PlaceOf(m_hWnd);
            places.appWindowRect = place.normal;
            places.appWindowMaximized = place.maximised;
        }
    }
    // A tool window never placed keeps the place it had remembered, so the next start places it
    // beside the main window again.
    for (const ToolWindowRow& row : ToolWindowRows()) {
        const ToolSlot& tool = slot(row.command);
        if (!tool.placed || !tool.window || !tool.window->exists()) continue;
        const KYV::WindowPlace place = KYV::PlaceOf(tool.window->GetHwnd());
        m_prefs.windows.*row.place = place.normal;
        m_prefs.windows.*row.maximised = place.maximised;
    }
}

void AppWindow::keep_tool_windows_clear() {
    if (!m_hWnd || IsIconic(m_hWnd)) return;
    const RECT main = WindowRect(m_hWnd);
    for (ToolSlot& tool : m_tools) {
        if (!tool.automatic || !Shown(tool.window.get())) continue;
        const RECT now = WindowRect(tool.window->GetHwnd());
        RECT common{};
        if (!EqualRect(&now, &*tool.automatic)) {
            tool.automatic.reset();  // the person moved it: it stays where they put it
            continue;
        }
        if (IntersectRect(&common, &now, &main)) place_beside(tool, main);
    }
}

void AppWindow::place_beside(ToolSlot& tool, const RECT& main) {
    std::vector<RECT> others;
    for (const ToolSlot& other : m_tools)
        if (&other != &tool && Shown(other.window.get()))
            others.push_back(WindowRect(other.window->GetHwnd()));
    HWND hwnd = tool.window->GetHwnd();
    const RECT own = WindowRect(hwnd);
    const RECT r = KYV::FreePlaceBeside(main, own.right - own.left, own.bottom - own.top, others,
                                        KYV::WorkAreaOf(m_hWnd));
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    tool.placed = true;
    tool.automatic = WindowRect(hwnd);
}

}  // namespace KYV::shell
