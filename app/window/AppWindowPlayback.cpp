// The commands behind the playback and view menu items: opening, recent files, frame rate,
// statistics, the frame cache and read buffering, subtitles and narration, the manual, the file's
// folder and the playlist editor.
#include <functional>

#include "app/window/AppCommandTables.h"
#include "app/program/StartupTrace.h"
#include "app/window/AppWindow.h"
#include "app/window/FileReopener.h"
#include "app/window/ShellOpen.h"
#include "app/resources/resource.h"
#include "common/kyv_error.h"
#include "common/kyv_filelib.h"
#include "ui/kyv_file_dialogs.h"
#include "ui/kyv_message_box.h"

namespace KYV::shell {

namespace {

// The shell reports failure as a result of 32 or less; what could not be opened is named.
void OpenOrThrow(HWND owner, const KYV::string& file, const wchar_t* parameters, const wchar_t* folder,
                 const KYV::string& what) {
    const long long result = ShellOpen(owner, L"open", file.c_str(), parameters, folder, SW_SHOWNORMAL);
    if (result <= 32) throw KYV::string(L"Could not open " + what + L": " + file);
}

bool AskRewind(HWND owner, const wchar_t* text) {
    return KYV::ShowMessageBox(owner, text, L"Rewind file?", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace

void AppWindow::command_open_file() {
    const std::vector<KYV::FileDialogFilter> filters = {
        {L"KYV video files", L"kyv"},
        {L"MKV video files", L"mkv"},
        {L"ZOM images", L"zom"},
        {L"Playlists", L"playlist"},
    };
    KYV::string path;
    int filterIndex = 0;
    if (!KYV::GetOpenFilespec(m_hWnd, path, filters, filterIndex, L"Open Media File for Playing", false)) return;
    OpenMark(L"file chosen");
    open_file(path, true, true, true);
}

bool AppWindow::handle_MRU_access_event(int id) {
    if (id < int(ID_MRU_FIRST) || id > int(ID_MRU_LAST)) return false;
    // The entry is the list's, whether or not a menu shows it (none does in full screen); the
    // command guard has refused an entry the list does not hold.
    const int entry = id - int(ID_MRU_FIRST);
    if (entry < m_mru_list.Count() && !m_mru_list[entry].empty()) {
        const KYV::string path = m_mru_list[entry];
        open_file(path, true, true, true);
    }
    return true;
}

void AppWindow::command_set_frame_rate(double framesPerSecond) {
    if (!m_player) return;
    m_player->SetPlayerVideoFrameRate(framesPerSecond);
    update_menus();
}

void AppWindow::command_set_stats_font_size(double points) {
    if (!m_player) return;
    m_player->SetStatisticsFontSize(points);
    // A paused player draws its statistics again only when it is painted.
    InvalidateRect(m_player->GetHwnd(), nullptr, FALSE);
    update_menus();
    m_prefs.SetStatisticsFontSize(KYV::round(m_player->StatisticsFontSize()));
    save_preferences();
}

void AppWindow::command_toggle_stats() {
    if (!m_player) return;
    m_player->ShowStatistics(!m_player->StatisticsVisible());
    InvalidateRect(m_player->GetHwnd(), nullptr, FALSE);
    update_menus();
    m_prefs.SetStatisticsVisible(m_player->StatisticsVisible());
    save_preferences();
}

void AppWindow::change_with_rewind(const wchar_t* question, const std::function<void()>& change) {
    if (!m_player) {
        change();
    } else if (AskRewind(m_hWnd, question)) {
        change();
        // Read again after the question: nothing of the player is held across it.
        if (m_player) {
            FileReopener reopener(*this, m_start_time, m_end_time, true);
            reopener.Reopen();
        }
    }
    update_menus();
    save_preferences();
}

void AppWindow::command_set_player_buffer_size(int megabytes) {
    change_with_rewind(L"Rewind the currently playing file to change its frame cache size?",
                       [&] { m_prefs.SetPlayerFrameCacheSize(megabytes); });
}

void AppWindow::command_toggle_buffered_file_reading() {
    change_with_rewind(L"Rewind the currently playing file to change its read buffering?",
                       [&] { m_prefs.SetBufferFileReading(!m_prefs.bufferFileReading); });
}

void AppWindow::command_toggle_subtitles() {
    const bool on = !m_prefs.subtitles.enabled;
    m_prefs.SetSubtitlesEnabled(on);
    save_preferences();
    update_menus();
    if (!m_player) return;
    m_player->EnableSubtitles(on);
    m_player->ShowTemporaryMessage(KYV::TemporaryMessage::kSubtitles, on, 5.0);
    InvalidateRect(m_player->GetHwnd(), nullptr, FALSE);
}

void AppWindow::command_toggle_local_narration() {
    const bool on = !m_prefs.localNarration.enabled;
    m_prefs.SetLocalNarrationEnabled(on);
    save_preferences();
    update_menus();
    if (!m_player) return;
    m_player->EnableNarration(on);
    m_player->ShowTemporaryMessage(KYV::TemporaryMessage::kLocalNarration, on, 5.0);
}

void AppWindow::command_view_help() {
    wchar_t executable[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, executable, MAX_PATH);
    const KYV::string folder = KYV::parent_of_filespec(executable);
    const KYV::string manual = folder + KYV::kPathSep + L"Documentation" + KYV::kPathSep + L"Help_Release" +
                               KYV::kPathSep + L"help.htm";
    if (!KYV::file_exists(manual)) KYV_THROW(KYV::file_not_found, L"documentation file not found");
    OpenOrThrow(m_hWnd, manual, nullptr, folder.c_str(), L"the user manual");
}

void AppWindow::command_open_containing_folder() {
    if (!m_player) return;
    // Asked for its length first: the path may be MAX_PATH characters or longer.
    const DWORD needed = GetFullPathNameW(m_file_path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return;
    std::vector<wchar_t> full(needed + 1, L'\0');
    const DWORD length = GetFullPathNameW(m_file_path.c_str(), DWORD(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) return;
    const KYV::string folder = KYV::parent_of_filespec(KYV::string(std::wstring(full.data(), length)));
    if (folder.empty() || !KYV::folder_exists(folder)) return;
    OpenOrThrow(nullptr, folder, nullptr, nullptr, L"the folder");
}

void AppWindow::command_access_playlist_file() {
    if (m_active_playlist.GetActualPlaylist().empty()) {
        KYV::ShowMessageBox(m_hWnd, L"The playlist names no playlist file that the editor can open.",
                            L"Playlist editor", MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The playlist's path is one quoted argument of the editor program itself: nothing in the
    // path can change what is run.
    const KYV::string argument = QuoteCommandLineArgument(m_active_playlist.GetActualPlaylist());
    OpenOrThrow(m_hWnd, m_prefs.playlistHandling.editorApp, argument.c_str(), nullptr,
                L"the playlist editor");
}

}  // namespace KYV::shell
