// The checked and greyed state of the menu bar, derived each time from the preferences, the player
// and the tool windows, and the player's context menu.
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
        if (m_playlist_reading) Enable(menu, ID_FILE_CLOSE, true);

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
    if (m_hWnd) DrawMenuBar(m_hWnd);
}

bool AppWindow::command_enabled(unsigned int id) const {
    // A playlist being read can be closed before any file is open.
    if (m_playlist_reading && id == ID_FILE_CLOSE) return true;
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
    // The same greys as the menu bar's: a still has no frame to go to and no rate to play at.
    const CommandFacts facts = command_facts();
    auto enabled = [&facts](unsigned int id) { return CommandEnabled(id, facts); };
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING | KYV::menu_flags(false, enabled(ID_VIEW_GO_TO_FRAME)), ID_VIEW_GO_TO_FRAME,
                L"Go to Frame...");

    HMENU rates = CreatePopupMenu();
    const double rate = m_player->PlayerVideoFrameRate();
    for (const FrameRateCommand& row : g_frameRateCmds) {
        const KYV::string text = std::to_wstring(int(row.framesPerSecond)) + L" fps";
        AppendMenuW(rates,
                    MF_STRING | KYV::menu_flags(row.framesPerSecond == rate, enabled(unsigned(row.id))),
                    UINT_PTR(row.id), text.c_str());
    }
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(rates), L"Frame Rate");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);

    AppendMenuW(menu, MF_STRING | KYV::menu_flags(m_player->StatisticsVisible(), true), ID_VIEW_STATISTICS,
                L"Show Statistics");
    HMENU sizes = CreatePopupMenu();
    const double fontSize = m_player->StatisticsFontSize();
    for (const StatsFontSizeCommand& row : g_statsFontSizes) {
        const KYV::string text = std::to_wstring(int(row.points));
        AppendMenuW(sizes, MF_STRING | KYV::menu_flags(row.points == fontSize, true), UINT_PTR(row.id),
                    text.c_str());
    }
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sizes), L"Statistics Font Size");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | KYV::menu_flags(false, enabled(ID_FILE_PROPERTIES)), ID_FILE_PROPERTIES,
                L"Properties...");

    KYV::make_menu_modeless(menu);
    return menu;
}

void AppWindow::show_context_menu() {
    POINT cursor{};
    GetCursorPos(&cursor);
    show_context_menu_at(cursor);
}

void AppWindow::show_keyboard_context_menu() {
    if (!m_player || !m_player->GetHwnd()) return;
    // The part of the picture that shows: a zoomed or panned picture reaches past the client area.
    RECT client{};
    GetClientRect(m_hWnd, &client);
    RECT picture{};
    KYV::child_rect(m_player->GetHwnd(), picture);
    RECT visible{};
    if (!IntersectRect(&visible, &picture, &client)) visible = client;
    POINT centre{(visible.left + visible.right) / 2, (visible.top + visible.bottom) / 2};
    ClientToScreen(m_hWnd, &centre);
    show_context_menu_at(centre);
}

void AppWindow::show_context_menu_at(POINT screen) {
    // A menu still shown is closed first; the new one is kept until the next, so that a modeless
    // popup delivers its choice even when showing it returns before the choice is made.
    if (m_context_menu.get()) EndMenu();
    m_context_menu.reset(create_context_menu());
    if (!m_context_menu.get()) return;
    TrackPopupMenu(m_context_menu.get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0,
                   m_hWnd, nullptr);
}

}  // namespace KYV::shell
