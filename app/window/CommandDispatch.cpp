#include "app/window/CommandDispatch.h"

#include <utility>

#include "app/prefs/AppSettings.h"
#include "app/program/AppGlobals.h"
#include "app/resources/resource.h"
#include "app/window/AppCommandTables.h"
#include "ui/kyv_message_box.h"
#include "ui/kyv_modal_scope.h"
#include "ui/kyv_window.h"

namespace KYV::shell {

namespace {

using Host = CommandDispatch::Host;

// One command id and what runs it; the id is passed on for the rows that serve several ids.
struct Row {
    unsigned int id;
    void (*run)(Host& host, unsigned int id);
};

// Ctrl+1 .. Ctrl+7 address the recent-file entries 1 .. 7.
constexpr int kRecentAcceleratorOffset = ID_MRU_FIRST - ID_FILE_MRU_1;

void OpenRecentEntry(Host& host, unsigned int id) {
    host.handle_MRU_access_event(static_cast<int>(id) + kRecentAcceleratorOffset);
}

void KeepOnTop(Host& host, unsigned int id) { host.toggle_keep_on_top(id); }

const Row kRows[] = {
    {IDM_EXIT, [](Host& h, unsigned int) { h.command_exit(); }},
    {ID_FILE_OPEN, [](Host& h, unsigned int) { h.command_open_file(); }},
    {ID_FILE_CLOSE,
     [](Host& h, unsigned int) {
         if (h.ask_to_save_subtitle_edits()) h.command_close_file();
     }},
    {ID_RESIZE_FIT_CHILD, [](Host& h, unsigned int) { h.choose_resize_policy(kFitChildToClient); }},
    {ID_RESIZE_KEEP_CHILD, [](Host& h, unsigned int) { h.choose_resize_policy(kKeepChildSize); }},
    {ID_RESIZE_SCALE_CHILD, [](Host& h, unsigned int) { h.choose_resize_policy(kScaleChildToFit); }},
    {ID_VIEW_STATISTICS, [](Host& h, unsigned int) { h.command_toggle_stats(); }},
    {ID_KEEP_WINDOW_SIZE,
     [](Host&, unsigned int) {
         g_prefs.SetKeepWindowSize(!g_prefs.keepWindowSize);
         save_settings();
     }},
    {ID_PAUSE_ON_OPEN,
     [](Host&, unsigned int) {
         g_prefs.SetPauseOnOpen(!g_prefs.pauseOnOpen);
         save_settings();
     }},
    {ID_BUFFERED_READING, [](Host& h, unsigned int) { h.command_toggle_buffered_file_reading(); }},
    {ID_FILE_MRU_1, &OpenRecentEntry},
    {ID_FILE_MRU_2, &OpenRecentEntry},
    {ID_FILE_MRU_3, &OpenRecentEntry},
    {ID_FILE_MRU_4, &OpenRecentEntry},
    {ID_FILE_MRU_5, &OpenRecentEntry},
    {ID_FILE_MRU_6, &OpenRecentEntry},
    {ID_FILE_MRU_7, &OpenRecentEntry},
    {ID_TOGGLE_SUBTITLES, [](Host& h, unsigned int) { h.command_toggle_subtitles(); }},
    {ID_TOGGLE_LOCAL_NARRATION, [](Host& h, unsigned int) { h.command_toggle_local_narration(); }},
    {ID_HELP_MANUAL, [](Host& h, unsigned int) { h.command_view_help(); }},
    {ID_WINDOW_PLAYLISTS, [](Host& h, unsigned int) { h.command_toggle_playlist_window(); }},
    {ID_ACCESS_PLAYLIST_FILE, [](Host& h, unsigned int) { h.command_access_playlist_file(); }},
    {ID_STATS_MANAGER, [](Host& h, unsigned int) { h.command_toggle_stats_config_window(); }},
    {ID_PLAYLIST_KEEP_ON_TOP, &KeepOnTop},
    {ID_STATS_MANAGER_KEEP_ON_TOP, &KeepOnTop},
    {ID_OPTIONS_KEEP_ON_TOP, &KeepOnTop},
    {ID_MAGNIFIER_KEEP_ON_TOP, &KeepOnTop},
    {ID_WINDOW_OPTIONS, [](Host& h, unsigned int) { h.command_toggle_options_window(); }},
    {ID_FILE_OPEN_FOLDER, [](Host& h, unsigned int) { h.command_open_containing_folder(); }},
    {ID_TOGGLE_MAGNIFIER, [](Host& h, unsigned int) { h.command_toggle_magnifier_window(); }},
    {ID_TOGGLE_CONSOLE, [](Host& h, unsigned int) { h.command_toggle_console_window(); }},
};

}  // namespace

CommandDispatch::CommandDispatch(KYV::Window& owner, Host& host, std::vector<Handler> handlers)
    : m_owner(owner), m_host(host), m_handlers(std::move(handlers)) {}

void CommandDispatch::dispatch(unsigned int id) {
    try {
        if (accepting() && m_host.command_enabled(id)) run(id);
    } catch (...) {
        KYV::ShowCurrentErrorMessage(m_owner.GetHwnd());
    }
    m_host.update_menus();
}

bool CommandDispatch::accepting() { return !KYV::ModalScope::IsOpen(); }

bool CommandDispatch::run(unsigned int id) {
    const int command = static_cast<int>(id);
    if (m_host.handle_MRU_access_event(command)) return true;
    for (const FrameRateCommand& row : g_frameRateCmds) {
        if (row.id == command) {
            m_host.command_set_frame_rate(row.framesPerSecond);
            return true;
        }
    }
    for (const FrameCacheSizeCommand& row : g_frameCacheSizes) {
        if (row.id == command) {
            m_host.command_set_player_buffer_size(static_cast<int>(FrameCacheCommandMegabytes(row)));
            return true;
        }
    }
    for (const StatsFontSizeCommand& row : g_statsFontSizes) {
        if (row.id == command) {
            m_host.command_set_stats_font_size(row.points);
            return true;
        }
    }
    for (const Handler& handler : m_handlers) {
        if (handler(command)) return true;
    }
    for (const Row& row : kRows) {
        if (row.id == id) {
            row.run(m_host, id);
            return true;
        }
    }
    return false;
}

}  // namespace KYV::shell
