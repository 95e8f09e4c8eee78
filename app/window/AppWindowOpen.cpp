// Opening media files and playlists, closing, the recent-file menu and dropped files.
#include <atomic>
#include <functional>
#include <iostream>
#include <optional>
#include <utility>

#include "app/program/ResourceModule.h"
#include "app/program/StartupTrace.h"
#include "app/window/AppWindow.h"
#include "app/window/PlayerPreferences.h"
#include "common/kyv_filelib.h"
#include "common/kyv_reader_budget.h"
#include "common/kyv_whole_file.h"
#include "player/DovivozEravereWindowFactory.h"
#include "ui/kyv_dropped_files.h"
#include "ui/kyv_menu_helper.h"
#include "ui/kyv_message_box.h"
#include "ui/kyv_window_fonts.h"

namespace KYV::shell {

namespace {

std::atomic<OpeningReadSeam> g_opening_seam{nullptr};

// Where a media file's opening reads it: on a reading's thread while the window answers, the
// window's own read_answering doing both.
class OpeningReading final : public KYV::OpeningReadPlace {
public:
    using Answering = std::function<void(KYV::ReadingUnderWay&, const std::function<void()>&)>;
    explicit OpeningReading(Answering answering) : m_answering(std::move(answering)) {}
    const std::atomic<bool>& StopFlag() const override { return m_under_way.StopFlag(); }
    void Read(const std::function<void()>& read) override { m_answering(m_under_way, read); }
    bool Stopped() const { return m_under_way.Stopped(); }

private:
    Answering m_answering;
    KYV::ReadingUnderWay m_under_way;
};

}  // namespace

OpeningReadSeam SetOpeningReadSeam(OpeningReadSeam seam) { return g_opening_seam.exchange(seam); }

void AppWindow::delete_player() {
    m_tools.run(&ToolWindowRow::fileClosed);
    // The properties shown are the file's: they go with it.
    m_frame_commands.file_closed();
    delete m_player;
    m_player = nullptr;
    ++m_file_serial;
    m_subtitle_commands.player_closed();
    // No player, no file to name: also when an opening failed after closing the file before it.
    if (m_hWnd) SetWindowTextW(m_hWnd, m_title.c_str());
}

void AppWindow::open_file(const KYV::string& path, bool fit, bool loop, bool show) {
    if (m_reading) {
        // Asked while a playlist or a file is read (a recent file, a dropped or chosen one): the
        // reading stops and this open runs once it has ended, not inside it.
        m_reading->Stop();
        m_open_after_reading = OpenAsked{path, fit, loop, show};
        return;
    }
    if (!m_subtitle_commands.ask_to_save_edits(true)) return;
    // A save killed before its last step left its temporary beside the user's files (a frame, a side
    // file, a playlist): opening a file of that folder, also at the start, is the first time the
    // program is back there. Only temporaries of the program's ended processes go.
    const bool bare = path.find_first_of(L"\\/") == KYV::string::npos;
    KYV::remove_abandoned_temporaries(bare ? KYV::string(L".") : KYV::parent_of_filespec(path));
    OpenMark(L"abandoned temporaries looked for");
    if (KYV::filename_extension_is(path, L"playlist")) {
        if (!open_playlist_file(path)) {
            open_after_stopped_reading();
            return;
        }
    } else {
        m_active_playlist.Close();
        if (!open_media(path, KYV::Time(), KYV::Time(), fit, loop, show)) {
            open_after_stopped_reading();
            return;
        }
    }
    m_mru_list.Add(path);
    OpenMark(L"recent files");
}

void AppWindow::open_after_stopped_reading() {
    std::optional<OpenAsked> next = std::exchange(m_open_after_reading, std::nullopt);
    if (next && exists() && !m_quit_code) open_file(next->path, next->fit, next->loop, next->show);
}

void AppWindow::read_answering(KYV::ReadingUnderWay& reading, const std::function<void()>& read) {
    m_reading = &reading;
    const bool hadWindow = exists();
    const bool quitAskedBefore = m_quit_code.has_value();
    try {
        // File > Close (Ctrl+W) stops the reading: its accelerator is translated only while the
        // item is enabled.
        update_menus();
        reading.Start([&read](const std::atomic<bool>& stop) {
            if (const OpeningReadSeam seam = g_opening_seam.load()) seam(stop);
            read();
        });
        m_readings.answer_until_ended(reading);
    } catch (...) {
        // read lives on this stack: its thread ends before the stack goes.
        reading.Stop();
        try {
            reading.Wait();
        } catch (...) {
        }
        m_reading = nullptr;
        throw;
    }
    m_reading = nullptr;
    // The reading may have ended just as the window went or a quit was asked: nothing more of the
    // opening is made then.
    if ((hadWindow && !exists()) || (!quitAskedBefore && m_quit_code)) reading.Stop();
    if (exists()) update_menus();
    reading.Wait();
    if (reading.Stopped()) KYV_THROW(KYV::reader_work_stopped, L"the opening is no longer wanted");
}

void AppWindow::ReadingsFace::reading_under_way(KYV::ReadingUnderWay* reading) {
    w.m_reading = reading;
    w.update_menus();
}

void AppWindow::ReadingsFace::show_current_error() { KYV::ShowCurrentErrorMessage(w.m_hWnd); }

void AppWindow::handle_command_event(unsigned int id) {
    if (m_reading) {
        const bool stops = id == IDM_EXIT || id == ID_FILE_CLOSE || id == ID_FILE_OPEN ||
                           (id >= ID_MRU_FIRST && id <= ID_MRU_LAST);
        // Nothing else may change the window's state beneath the opening that will replace it.
        if (!stops) return;
        m_reading->Stop();
    }
    m_command_dispatch.dispatch(id);
}

bool AppWindow::open_playlist_file(const KYV::string& path) {
    m_open_after_reading.reset();
    if (!m_readings.read_playlist(path, m_active_playlist)) return false;
    delete_player();
    if (m_active_playlist.IsEmpty()) throw "The specified playlist was empty.";
    m_active_playlist.Enable(true);
    m_active_playlist.Start();
    for (const ToolWindowRow& row : ToolWindowRows())
        if (row.showsOpenedPlaylist) m_tools.show(row.command);
    return true;
}

void AppWindow::open_media_file(const KYV::string& path, const KYV::Time& start, const KYV::Time& end,
                                bool fit, bool loop, bool show) {
    if (!open_media(path, start, end, fit, loop, show)) open_after_stopped_reading();
}

bool AppWindow::open_media(const KYV::string& path, const KYV::Time& start, const KYV::Time& end, bool fit,
                           bool loop, bool show) {
    m_open_after_reading.reset();
    delete_player();
    invalidate_windows();
    update_windows();
    OpenMark(L"file before closed, windows redrawn");
    try {
        m_file_path = path;
        m_start_time = start;
        m_end_time = end;

        KYV::DovivozEravereWindowCreationParameters parameters;
        parameters.parent = m_hWnd;
        parameters.file_name = m_file_path;
        parameters.error_buffer = m_player_error_text;
        parameters.error_buffer_length = kPlayerErrorTextLength;
        parameters.loop = loop;
        parameters.frame_rate = 0.0;
        parameters.output_to_console = KYV::kDontOutputToConsole;
        parameters.control_bitmaps = m_control_bitmaps.data();
        parameters.visible = show;
        parameters.start_time = m_start_time;
        parameters.end_time = m_end_time;
        parameters.log_statistics = false;
        TakeCreationPreferences(m_prefs, parameters);
        if (m_speech.Exists() && (!m_active_playlist.IsEmpty() || !m_active_playlist.NeedsAudio()))
            parameters.speech_system = &m_speech;

        {
            KYV::WaitCursor wait;
            // A one-frame video comes back as a still-image window, which needs nothing else here.
            bool becameImage = false;
            // The file is read on a thread of its own while the window answers: a close, an exit
            // or another open meanwhile stops the reading, and the opening keeps nothing.
            OpeningReading place(
                [this](KYV::ReadingUnderWay& reading, const std::function<void()>& read) {
                    read_answering(reading, read);
                });
            try {
                m_player = KYV::CreateDovivozEravereWindow(parameters, becameImage, &place);
            } catch (...) {
                // What was asked instead (done already, or m_open_after_reading) is told nothing
                // of the opening it stopped, not even an error it met on the way.
                if (!place.Stopped()) throw;
                if (exists()) update_menus();
                return false;
            }
            ++m_file_serial;
        }
        OpenMark(L"player window made");
        std::wcout << L"GUI window opened.\n";
        std::wcout.flush();

        m_player->Subscribe(this);
        m_player->Subscribe(&m_active_playlist);

        const int playerWidth = m_player->VideoFrameWidth();
        const int playerHeight = m_player->VideoFrameHeight();
        MoveWindow(m_player->GetHwnd(), 0, 0, playerWidth, playerHeight, FALSE);
        // The looks first: the statistics' font lays out the list that follows.
        PushPlayerPreferences(m_prefs, is_full_screen(), *m_player);
        apply_stats_list();
        m_player->GetSubtitles().SetDirty(false);
        m_player->SetVirtualScreenRectangle(m_monitor_layout.virtual_screen());
        OpenMark(L"player's preferences and statistics");

        KYV::string caption;
        caption.format(L"%s - %s", m_title.c_str(), m_file_path.c_str());
        SetWindowTextW(m_hWnd, caption.c_str());
        m_player->focus();
        if (!m_prefs.pauseOnOpen || m_player->NumberOfVideoFrames() == 1) m_player->Play();
        update_menus();
        OpenMark(L"played, menus");
        if (fit) fit_to_opened_player();
        OpenMark(L"window fitted");
        m_tools.run(&ToolWindowRow::fileOpened);
        OpenMark(L"tool windows told");
    } catch (...) {
        delete_player();
        throw;
    }
    return true;
    // The side files are read beside the first picture: the player tells when their lists are in
    // (kSideFilesRead), and what they hold is checked and told then.
}

void AppWindow::get_library_lists_menu_handles() {
    HMENU file = GetSubMenu(GetMenu(m_hWnd), 0);
    HMENU found = nullptr;
    unsigned int position = 0;
    if (!file || !KYV::MenuHelper::FindMenuItem(file, ID_FILE_MRU_1, found, position, nullptr, nullptr))
        throw "MRU menu item placeholder missing";
    m_recent_menu = found;
}

void AppWindow::load_MRU_file_list() {
    // Ctrl+1 ... open the first entries: the accelerator table says how many have a key.
    m_mru_list.SetShortcuts(LoadAcceleratorsW(ResourceModule(), MAKEINTRESOURCEW(kAcceleratorResource)),
                            ID_FILE_MRU_1);
    m_mru_list.Init(m_recent_menu, kRegKey, ID_MRU_FIRST, kRecentCapacity);
    DrawMenuBar(m_hWnd);
}

void AppWindow::handle_drop_event(HDROP drop) {
    const KYV::DropScope dropped(drop);
    // Refused like a command beneath a modal dialog or box.
    if (!CommandDispatch::accepting()) return;
    const KYV::string path = dropped.first_path();
    if (path.empty() || !m_subtitle_commands.ask_to_save_edits(true)) return;
    try {
        if (file_is_open()) command_close_file();
        open_file(path, true, true, true);
    } catch (...) {
        KYV::ShowCurrentErrorMessage(m_hWnd);
    }
}

void AppWindow::command_close_file() {
    // A playlist being read is closed with the file: nothing of it is kept.
    if (m_reading) m_reading->Stop();
    m_open_after_reading.reset();
    KYV::WaitCursor wait;
    KillTimer(m_hWnd, SizeCommands::kScrollbarAutoHideTimerID);
    m_active_playlist.Close();
    m_active_playlist.Clear(true);
    m_pending_item.SetReference(KYV::string());
    delete_player();
    SetWindowTextW(m_hWnd, m_title.c_str());
    update_menus();
}

}  // namespace KYV::shell
