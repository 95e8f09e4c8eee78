// The main window's command dispatch: the table handlers first, then one row per command id; an
// error of any command is shown in one "Error" box and the menus are refreshed whatever happened.
#include "app/program/AppGlobals.h"
#include "app/prefs/AppSettings.h"
#include "app/window/AppWindow.h"
#include "app/magnifier/MagnifierWindow.h"
#include "app/prefs/MemorySizing.h"
#include "app/playlist/PlaylistWindow.h"
#include "app/prefs/VelomaPlayerOptionsWindow.h"
#include "app/resources/resource.h"
#include "statistics/StatisticsConfigWindow.h"
#include "ui/kyv_message_box.h"

namespace KYV::shell {

namespace {

// Ctrl+1 .. Ctrl+7 address the recent-file entries 1 .. 7.
constexpr int kRecentAcceleratorOffset = ID_MRU_FIRST - ID_FILE_MRU_1;

}  // namespace

// Each handler in the chain returns true when the id was its own, so the || stops at the first
// taker and the later handlers never see that id. The switch runs only when all of them returned
// false. An id added to both a handler and the switch would therefore be served by the handler
// alone, as with the ids that handle_frame_command takes.
void AppWindow::dispatch_command(unsigned int id) {
    try {
        const int command = static_cast<int>(id);
        if (handle_MRU_access_event(command) || handle_frame_rate_command(command) ||
            handle_stat_font_size_command(command) || handle_frame_command(command) ||
            m_size_commands.handle_command(command) || m_zoom_commands.handle_command(command) ||
            m_library_commands.handle_command(command) || m_subtitle_commands.handle_command(command)) {
            // One of the table handlers took it.
        } else {
            switch (id) {
                case IDM_EXIT:
                    command_exit();
                    break;
                case ID_FILE_OPEN:
                    command_open_file();
                    break;
                case ID_FILE_CLOSE:
                    // A false answer leaves the file and its edits as they are. The question has
                    // to come first, because nothing after the close could bring the edits back.
                    if (m_subtitle_commands.ask_to_save_edits(true)) command_close_file();
                    break;
                // Three ids share one body: the first two are compared by name and the third is
                // what remains, so a fourth id added here would silently get kScaleChildToFit. The
                // call to resized with the window's present size applies the new policy at once
                // instead of at the next WM_SIZE.
                case ID_RESIZE_FIT_CHILD:
                case ID_RESIZE_KEEP_CHILD:
                case ID_RESIZE_SCALE_CHILD:
                    set(id == ID_RESIZE_FIT_CHILD    ? kFitChildToClient
                        : id == ID_RESIZE_KEEP_CHILD ? kKeepChildSize
                                                     : kScaleChildToFit);
                    resized(width(), height());
                    break;
                case ID_VIEW_STATISTICS:
                    command_toggle_stats();
                    break;
                case ID_KEEP_WINDOW_SIZE:
                    // Only the setting is flipped and saved; no window is resized here.
                    // command_set_player_size reads it the next time a size is chosen.
                    g_prefs.SetKeepWindowSize(!g_prefs.keepWindowSize);
                    save_settings();
                    break;
                case ID_CACHE_TINY:
                    command_set_player_buffer_size(256);
                    break;
                case ID_CACHE_SMALL:
                    command_set_player_buffer_size(512);
                    break;
                case ID_CACHE_MEDIUM:
                    command_set_player_buffer_size(768);
                    break;
                case ID_CACHE_LARGE:
                    command_set_player_buffer_size(1024);
                    break;
                case ID_CACHE_MAXIMUM:
                    command_set_player_buffer_size(1330);
                    break;
                case ID_CACHE_ULTRA:
                    // Unlike the fixed sizes above, this one is worked out each time the command
                    // is chosen, so it can differ from one machine to another.
                    command_set_player_buffer_size(static_cast<int>(DetectMaxBufferSizeMB()));
                    break;
                case ID_PAUSE_ON_OPEN:
                    g_prefs.SetPauseOnOpen(!g_prefs.pauseOnOpen);
                    save_settings();
                    break;
                case ID_BUFFERED_READING:
                    command_toggle_buffered_file_reading();
                    break;
                case ID_FILE_MRU_1:
                case ID_FILE_MRU_2:
                case ID_FILE_MRU_3:
                case ID_FILE_MRU_4:
                case ID_FILE_MRU_5:
                case ID_FILE_MRU_6:
                case ID_FILE_MRU_7:
                    // The constant shifts an accelerator id into the menu's own range, so both
                    // ways of choosing a recent file share one handler. For ID_FILE_MRU_3, two
                    // above ID_FILE_MRU_1, the sum is ID_MRU_FIRST + 2, the third entry. This
                    // holds only while the ids of each range stay consecutive and in the same
                    // order.
                    handle_MRU_access_event(command + kRecentAcceleratorOffset);
                    break;
                case ID_TOGGLE_SUBTITLES:
                    command_toggle_subtitles();
                    break;
                case ID_TOGGLE_LOCAL_NARRATION:
                    command_toggle_local_narration();
                    break;
                case ID_HELP_MANUAL:
                    command_view_help();
                    break;
                case ID_WINDOW_PLAYLISTS:
                    command_toggle_playlist_window();
                    break;
                case ID_ACCESS_PLAYLIST_FILE:
                    command_access_playlist_file();
                    break;
                case ID_STATS_MANAGER:
                    command_toggle_stats_config_window();
                    break;
                case ID_PLAYLIST_KEEP_ON_TOP:
                case ID_STATS_MANAGER_KEEP_ON_TOP:
                case ID_OPTIONS_KEEP_ON_TOP:
                case ID_MAGNIFIER_KEEP_ON_TOP:
                    toggle_keep_on_top(id);
                    break;
                case ID_WINDOW_OPTIONS:
                    command_toggle_options_window();
                    break;
                case ID_FILE_OPEN_FOLDER:
                    command_open_containing_folder();
                    break;
                case ID_TOGGLE_MAGNIFIER:
                    command_toggle_magnifier_window();
                    break;
                case ID_TOGGLE_CONSOLE:
                    command_toggle_console_window();
                    break;
                // An unknown id is ignored without an error, though the menus are still refreshed
                // below.
                default:
                    break;
            }
        }
    } catch (...) {
        KYV::ShowCurrentErrorMessage(m_hWnd);
    }
    // This also runs after command_exit, when the player is already deleted, so the refresh must
    // not count on a player being there.
    update_menus();
}

// Nothing has been torn down when the question is answered with false, so the program simply
// carries on. PostQuitMessage only queues WM_QUIT: control returns to dispatch_command, and the
// message loop ends later, when it takes that message.
void AppWindow::command_exit() {
    if (!m_subtitle_commands.ask_to_save_edits(true)) return;
    delete_player();
    PostQuitMessage(0);
}

// The window is hidden and shown again, not destroyed, so the same object serves every toggle. The
// state comes from the window itself, not from a flag of its own, and so stays right however the
// window was last hidden. A window that is visible but covered by others counts as shown, and the
// command hides it.
void AppWindow::command_toggle_options_window() {
    if (!m_options_window) return;
    const bool show = !IsWindowVisible(m_options_window->GetHwnd());
    m_options_window->show(show);
    if (show) m_options_window->SetFocus();
}

// Windows takes a window's owner when the window is created, so the choice is changed by building
// the window anew. The switch only collects what differs between the four tool windows: the
// window, its flag, its stored rectangle and its create method. The steps after it are common to
// them all. A new tool window needs a case here and its id in dispatch_command.
void AppWindow::toggle_keep_on_top(unsigned int id) {
    KYV::Window* window = nullptr;
    bool* keepOnTop = nullptr;
    RECT* rect = nullptr;
    void (AppWindow::*recreate)(bool) = nullptr;
    switch (id) {
        case ID_PLAYLIST_KEEP_ON_TOP:
            window = m_playlist_window.get();
            keepOnTop = &g_prefs.playlistHandling.window.alwaysOnTop;
            rect = &g_prefs.windows.playlistWindowRect;
            recreate = &AppWindow::create_playlist_window;
            break;
        case ID_STATS_MANAGER_KEEP_ON_TOP:
            window = m_stats_config_window.get();
            keepOnTop = &g_prefs.statistics.confWndAlwaysOnTop;
            rect = &g_prefs.windows.statsConfigWindowRect;
            recreate = &AppWindow::create_stats_config_window;
            break;
        case ID_OPTIONS_KEEP_ON_TOP:
            window = m_options_window.get();
            keepOnTop = &g_prefs.properties.wndAlwaysOnTop;
            rect = &g_prefs.windows.propertiesWindowRect;
            recreate = &AppWindow::create_properties_window;
            break;
        case ID_MAGNIFIER_KEEP_ON_TOP:
            window = m_magnifier_window.get();
            keepOnTop = &g_prefs.magnifier.alwaysOnTop;
            rect = &g_prefs.windows.magnifierWindowRect;
            recreate = &AppWindow::create_magnifier_window;
            break;
        default:
            return;
    }
    // Without a live window there is no owner to read the present state from, so neither the flag
    // nor the stored rectangle is touched.
    if (!window || !window->GetHwnd()) return;
    HWND hwnd = window->GetHwnd();
    GetWindowRect(hwnd, rect);
    // Read while the old window still exists, and handed to the create method so that a hidden
    // window does not pop up merely because its setting changed.
    const bool visible = IsWindowVisible(hwnd) != FALSE;
    // Kept on top exactly when the main window owns it.
    *keepOnTop = GetWindow(hwnd, GW_OWNER) != m_hWnd;
    // Saved before the window is rebuilt, so the new choice and the place are kept even if the
    // creation throws and dispatch_command shows the error.
    save_settings();
    (this->*recreate)(visible);
}

}  // namespace KYV::shell
