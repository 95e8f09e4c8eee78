// The checked and greyed state of the menu bar, derived each time from the preferences, the player
// and the tool windows, and the player's context menu (app/window/ContextMenu) with what it shows.
#include "app/window/AppCommandTables.h"
#include "app/window/AppWindow.h"
#include "app/resources/resource.h"
#include "ui/kyv_menu_helper.h"
#include "ui/kyv_window_utils.h"

namespace KYV::shell {

namespace {

void Check(HMENU menu, unsigned int id, bool checked) { KYV::MenuHelper::SetCheck(menu, id, checked); }
void Enable(HMENU menu, unsigned int id, bool enabled) { KYV::MenuHelper::SetEnable(menu, id, enabled); }

}  // namespace

void AppWindow::refresh_menus() {
    HMENU menu = m_menu;
    if (menu) {
        KYV::DovivozEravereWindow* player = m_player;
        const bool open = player != nullptr;

        Check(menu, ID_KEEP_WINDOW_SIZE, m_prefs.keepWindowSize);
        for (const FrameCacheSizeCommand& row : g_frameCacheSizes)
            Check(menu, unsigned(row.id), uint64_t(m_prefs.playerFrameCacheSize) == FrameCacheCommandMegabytes(row));
        Check(menu, ID_PAUSE_ON_OPEN, m_prefs.pauseOnOpen);
        Check(menu, ID_BUFFERED_READING, m_prefs.bufferFileReading);
        Check(menu, ID_RESIZE_KEEP_CHILD, m_resize_policy == kKeepChildSize);
        Check(menu, ID_RESIZE_FIT_CHILD, m_resize_policy == kFitChildToClient);
        Check(menu, ID_RESIZE_SCALE_CHILD, m_resize_policy == kScaleChildToFit);
        Check(menu, ID_TOGGLE_SUBTITLES, m_prefs.subtitles.enabled);
        Check(menu, ID_TOGGLE_LOCAL_NARRATION, m_prefs.localNarration.enabled);
        for (const ToolWindowRow& row : ToolWindowRows()) Check(menu, row.command, IsShown(m_tools.window(row.command)));

        const CommandFacts facts = command_facts();
        for (unsigned int id : GreyableCommands()) Enable(menu, id, CommandEnabled(id, facts));
        if (m_reading) Enable(menu, ID_FILE_CLOSE, true);

        // While no file is open these items keep the check they last had.
        if (open) {
            Check(menu, ID_VIEW_ACTUAL_SIZE,
                  player->width() == player->VideoFrameWidth() &&
                      player->height() == player->VideoFrameHeight());
            Check(menu, ID_VIEW_FULLSCREEN, is_full_screen());
            Check(menu, ID_VIEW_VELOMA_ZOOM, player->CurrentZoomScale() != 1.0);
            Check(menu, ID_MODFILE_TOGGLE_ZOOM, facts.zoomEncoded);
            Check(menu, ID_MODFILE_DEFAULT_ZOOM_100, player->DefaultZoomScale() == 1.0);
            Check(menu, ID_MODFILE_DEFAULT_ZOOM_200, player->DefaultZoomScale() == 2.0);
            Check(menu, ID_VIEW_STATISTICS, player->StatisticsVisible());
            const double rate = player->PlayerVideoFrameRate();
            for (const FrameRateCommand& row : g_frameRateCmds)
                Check(menu, unsigned(row.id), row.framesPerSecond == rate);
            const double fontSize = player->StatisticsFontSize();
            for (const StatsFontSizeCommand& row : g_statsFontSizes)
                Check(menu, unsigned(row.id), row.points == fontSize);
        }
    }
    // Only items of the bar's menus change here, which are drawn as each menu opens: the bar's own
    // items (the menus' names) stay as they are. A redrawn bar repaints the window's whole frame,
    // after every command and at every opening.
}

bool AppWindow::command_enabled(unsigned int id) const {
    // A playlist or a file being read can be closed before any file is open.
    if (m_reading && id == ID_FILE_CLOSE) return true;
    return CommandEnabled(id, command_facts());
}

CommandFacts AppWindow::command_facts() const {
    CommandFacts facts = PlayerCommandFacts(m_player);
    facts.onSubtitle = facts.paused && m_player->HasSubtitles() && m_subtitle_commands.subtitle_present();
    facts.playlistEditable = facts.open && !m_active_playlist.GetActualPlaylist().empty() &&
                             !m_prefs.playlistHandling.editorApp.empty();
    facts.fullScreen = m_hWnd && is_full_screen();
    facts.recentFiles = m_mru_list.Count();
    return facts;
}

HMENU AppWindow::create_context_menu() {
    if (!m_player) return nullptr;
    return ContextMenu::Make({m_player->PlayerVideoFrameRate(), m_player->StatisticsVisible(),
                              m_player->StatisticsFontSize()},
                             command_facts());
}

void AppWindow::show_context_menu() {
    POINT cursor{};
    GetCursorPos(&cursor);
    m_context_menu.Show(m_hWnd, cursor, create_context_menu());
}

void AppWindow::show_keyboard_context_menu() {
    if (!m_player || !m_player->GetHwnd()) return;
    m_context_menu.Show(m_hWnd, ContextMenu::PictureCentre(m_hWnd, m_player->GetHwnd()), create_context_menu());
}

}  // namespace KYV::shell
