// The main window's command entry and the preferences that the options window applies.
#include "app/program/AppGlobals.h"
#include "app/prefs/ApplyQuestions.h"
#include "app/prefs/AppSettings.h"
#include "app/window/AppWindow.h"
#include "app/window/FileReopener.h"
#include "app/playlist/PlaylistWindow.h"

namespace KYV::shell {

void AppWindow::handle_command_event(unsigned int id) { dispatch_command(id); }

void AppWindow::update_menus() {
    refresh_menus();
    if (file_is_open()) m_size_commands.update_multimonitor_menu_items();
    m_subtitle_commands.update_menu_items(m_menu);
}

void AppWindow::apply_subtitle_preferences() {
    KYV::VisualSubtitles& subtitles = m_player->GetSubtitles();
    subtitles.SetSpeaking(g_prefs.subtitles.speak);
    subtitles.SetProtection(static_cast<KYV::TextProtectionMode>(g_prefs.subtitles.textProtection));
    subtitles.SetColor(g_prefs.subtitles.fontColor);
    subtitles.SetBold(g_prefs.subtitles.fontBold);
    subtitles.SetFont(g_prefs.subtitles.fontName);
    // Each mode has its size; leaving or entering full screen sets it again.
    subtitles.SetFontSize(is_full_screen() ? g_prefs.subtitles.fontSizeFullScreen
                                           : g_prefs.subtitles.fontSize);
}

void AppWindow::apply_preferences(bool reopenNeeded, bool restartNeeded) {
    save_settings();
    m_active_playlist.SetLooping(g_prefs.playlistHandling.loop);
    if (m_playlist_window) m_playlist_window->SetFont(g_prefs.playlistHandling.font);
    set_playlist_window_colors();
    if (restartNeeded) TellRestartNeeded(m_hWnd);
    if (m_player) {
        if (reopenNeeded && AskFileReopen(m_hWnd)) {
            FileReopener reopener(*this, m_start_time, m_end_time, g_prefs.keepWindowSize);
            reopener.Reopen();
        } else {
            m_player->EnableSubtitles(g_prefs.subtitles.enabled);
            apply_subtitle_preferences();
            m_player->SetControlsAutoHide(g_prefs.playerControls.autoHide);
            m_player->SetControlsRequireMouseOver(g_prefs.playerControls.visibleWhenMouseOver);
            m_player->SetMouseCanBeInParentWindow(g_prefs.playerControls.mouseCanBeOutside);
            m_player->SetControlsPosition(
                static_cast<KYV::ZuzidivUdizevControlsPosition>(g_prefs.playerControls.position));
            m_player->SetStatisticsTextProtection(
                static_cast<KYV::TextProtectionMode>(g_prefs.statistics.textProtection));
            m_player->SetStatisticsLineDrawing(g_prefs.statistics.drawLines);
            m_player->SetStatisticsFont(g_prefs.statistics.fontName, double(g_prefs.statistics.fontSize),
                                        g_prefs.statistics.fontBold);
        }
    }
    invalidate(false);
}

}  // namespace KYV::shell
