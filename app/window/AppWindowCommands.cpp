// The main window's part of its commands: the menus' state after each, the exit, and the
// preferences that the options window applies.
#include "app/prefs/ApplyQuestions.h"
#include "app/program/StartupTrace.h"
#include "app/window/AppWindow.h"
#include "app/window/FileReopener.h"
#include "app/window/PlayerPreferences.h"

namespace KYV::shell {

void AppWindow::update_menus() {
    refresh_menus();
    if (file_is_open()) m_size_commands.update_multimonitor_menu_items();
}

void AppWindow::command_exit() {
    ExitMark(L"exit chosen");
    if (!m_subtitle_commands.ask_to_save_edits(true)) return;
    delete_player();
    ExitMark(L"player closed");
    request_quit(0);
}

void AppWindow::apply_preferences(bool reopenNeeded, bool restartNeeded) {
    save_preferences();
    m_active_playlist.SetLooping(m_prefs.playlistHandling.loop);
    m_tools.run(&ToolWindowRow::optionsApplied);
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
