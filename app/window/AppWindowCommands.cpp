// The main window's part of its commands: the menus' state after each, the exit, the tool windows'
// options and keep-on-top state, and the preferences that the options window applies.
#include "app/magnifier/MagnifierWindow.h"
#include "app/playlist/PlaylistWindow.h"
#include "app/prefs/ApplyQuestions.h"
#include "app/prefs/VelomaPlayerOptionsWindow.h"
#include "app/resources/resource.h"
#include "app/window/AppWindow.h"
#include "app/window/FileReopener.h"
#include "app/window/PlayerPreferences.h"
#include "statistics/StatisticsConfigWindow.h"

namespace KYV::shell {

void AppWindow::update_menus() {
    refresh_menus();
    if (file_is_open()) m_size_commands.update_multimonitor_menu_items();
}

void AppWindow::command_exit() {
    if (!m_subtitle_commands.ask_to_save_edits(true)) return;
    delete_player();
    request_quit(0);
}

void AppWindow::command_toggle_options_window() {
    if (!m_options_window) return;
    const bool show = !IsWindowVisible(m_options_window->GetHwnd());
    if (show) place_tool_window_once(m_options_window.get());
    m_options_window->show(show);
    if (show) m_options_window->SetFocus();
}

void AppWindow::toggle_keep_on_top(unsigned int id) {
    KYV::Window* window = nullptr;
    bool* keepOnTop = nullptr;
    RECT* rect = nullptr;
    void (AppWindow::*recreate)(bool) = nullptr;
    switch (id) {
        case ID_PLAYLIST_KEEP_ON_TOP:
            window = m_playlist_window.get();
            keepOnTop = &m_prefs.playlistHandling.window.alwaysOnTop;
            rect = &m_prefs.windows.playlistWindowRect;
            recreate = &AppWindow::create_playlist_window;
            break;
        case ID_STATS_MANAGER_KEEP_ON_TOP:
            window = m_stats_config_window.get();
            keepOnTop = &m_prefs.statistics.confWndAlwaysOnTop;
            rect = &m_prefs.windows.statsConfigWindowRect;
            recreate = &AppWindow::create_stats_config_window;
            break;
        case ID_OPTIONS_KEEP_ON_TOP:
            window = m_options_window.get();
            keepOnTop = &m_prefs.properties.wndAlwaysOnTop;
            rect = &m_prefs.windows.propertiesWindowRect;
            recreate = &AppWindow::create_properties_window;
            break;
        case ID_MAGNIFIER_KEEP_ON_TOP:
            window = m_magnifier_window.get();
            keepOnTop = &m_prefs.magnifier.alwaysOnTop;
            rect = &m_prefs.windows.magnifierWindowRect;
            recreate = &AppWindow::create_magnifier_window;
            break;
        default:
            return;
    }
    if (!window || !window->GetHwnd()) return;
    HWND hwnd = window->GetHwnd();
    // The place the person sees is kept; a window never shown stands at its making's corner.
    const bool visible = IsWindowVisible(hwnd) != FALSE;
    if (visible || *placed_flag(window)) GetWindowRect(hwnd, rect);
    // Kept on top exactly when the main window owns it.
    *keepOnTop = GetWindow(hwnd, GW_OWNER) != m_hWnd;
    save_preferences();
    (this->*recreate)(visible);
}

void AppWindow::apply_preferences(bool reopenNeeded, bool restartNeeded) {
    save_preferences();
    m_active_playlist.SetLooping(m_prefs.playlistHandling.loop);
    if (m_playlist_window) m_playlist_window->SetFont(m_prefs.playlistHandling.font);
    set_playlist_window_colors();
    if (restartNeeded) TellRestartNeeded(m_hWnd);
    const bool reopen = m_player && reopenNeeded && AskFileReopen(m_hWnd);
    // The player is read after the questions: nothing of it is held across a box.
    if (m_player) {
        if (reopen) {
            FileReopener reopener(*this, m_start_time, m_end_time, m_prefs.keepWindowSize);
            reopener.Reopen();
        } else {
            // The same list an opening hands over.
            PushPlayerPreferences(m_prefs, is_full_screen(), *m_player);
        }
    }
    // The Options menu shows some of these values as checks.
    update_menus();
    invalidate(false);
}

}  // namespace KYV::shell
