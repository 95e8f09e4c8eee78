#pragma once
// The application's main window: hosts the player window of the open file as a child, owns the
// tool windows, the active playlist, the recent-file list and the player control pictures, and
// runs the main loop. Everything here runs on the GUI thread.

#include <windows.h>

#include <shellapi.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/playlist/ActivePlaylist.h"
#include "ui/kyv_reading_under_way.h"
#include "app/prefs/AppPreferences.h"
#include "app/resources/resource.h"
#include "app/window/AnsweredReadings.h"
#include "app/window/AppLayout.h"
#include "app/window/ClockTimer.h"
#include "app/window/CommandDispatch.h"
#include "app/window/CommandStates.h"
#include "app/window/DeveloperTools.h"
#include "app/window/ContextMenu.h"
#include "app/program/AppVersion.h"
#include "app/magnifier/Magnifier.h"
#include "app/window/FileReopener.h"
#include "app/window/FrameCommands.h"
#include "app/window/FrameDrawing.h"
#include "app/window/LibraryCommands.h"
#include "app/window/MonitorLayout.h"
#include "app/window/OwnedMenu.h"
#include "app/window/MouseSelection.h"
#include "app/window/ScrollBars.h"
#include "app/window/SizeCommands.h"
#include "app/window/SubtitleCommands.h"
#include "app/window/ToolWindowSet.h"
#include "app/window/ZoomCommands.h"
#include "common/dibsection.h"
#include "common/kyv_geometry.h"
#include "common/kyv_color.h"
#include "common/kyv_notify.h"
#include "common/kyv_speech.h"
#include "common/kyv_string.h"
#include "common/kyv_time.h"
#include "player/DovivozEravereWindow.h"
#include "playlist/PlaylistDataGrid.h"
#include "playlist/PlaylistItem.h"
#include "statistics/StatisticsDataGrid.h"
#include "ui/kyv_mru_list.h"
#include "ui/kyv_user_parameters_dialog.h"
#include "ui/kyv_window.h"
#include "ui/kyv_window_utils.h"

namespace KYV {
class StatisticsConfigWindow;
class MouseEventTracker;
}  // namespace KYV

namespace KYV::shell {

// Test seam: called on the thread that reads a media file being opened, before it reads anything,
// with the opening's stop flag. A test holds the reading there (until the flag is set, as the
// reading itself would end); the program never sets it. Returns the previous seam.
using OpeningReadSeam = void (*)(const std::atomic<bool>& stop);
OpeningReadSeam SetOpeningReadSeam(OpeningReadSeam seam);

class MagnifierWindow;
class PlaylistWindow;
class VelomaPlayerOptionsWindow;

// The window owns its command classes, each with the state of its commands, and gives each the
// narrow face of itself that it needs: the open file, the layout, the reopening, the commands.
class AppWindow : public KYV::Window,
                  public KYV::Broadcaster,
                  public KYV::Listener,
                  public virtual FileReopener::Host,
                  public SizeCommands::Host,
                  public ZoomCommands::Host,
                  public CommandDispatch::Host {
public:
    static constexpr unsigned int kAcceleratorResource = IDR_ACCELERATORS;
    static constexpr int kRecentCapacity = 10;
    static constexpr int kPlayerErrorTextLength = 1024;

    // The window owns the preferences it is given and hands each part of it what that part uses.
    explicit AppWindow(std::unique_ptr<AppPreferences> preferences);
    ~AppWindow() override;

    // Creation: registers the class, creates the Win32 window, shows it where it was remembered and
    // opens the file named on the command line; no tool window is made before it is first shown.
    // Throws what fails.
    void Create(const KYV::string& commandLine, int width, int height);
    // The main loop; returns the exit code.
    int RunEventLoop();
    // Ends the main loop with code. The quit message alone is not enough: a modal loop of the
    // system's own (under Wine the window's move and size loop) takes it and ends itself instead.
    void request_quit(int code);
    // For the program's exit: the destructor, once it has saved the preferences and closed the tool
    // windows and the player, leaves the main window to the end of the process instead of
    // destroying it. Destroying a visible top-level window hides it first, and under Wine a hide
    // waits up to 2 s for the window manager's answer (all of it on a display without one); the
    // system destroys the window with its thread at no such cost.
    void LeaveWindowToProcessEnd() { m_leave_window_to_process_end = true; }
    // The program's end, and a session's: the windows' places into the preferences, and the
    // preferences into the registry, once; the destructor then writes nothing. Throws what the
    // writing throws.
    void save_preferences_at_exit();

    // The single entry of every command id (menus, accelerators, posted keep-on-top requests).
    // While a playlist is read, only a close, an exit and an open pass: each stops the reading first.
    void handle_command_event(unsigned int id);
    // Recomputes every menu item's checked and greyed state.
    void update_menus() override;
    // After a modal dialog or box, or a tool window's closing: when the thread's focus is on no
    // window, or on one that is hidden or disabled, the main window is activated and the player (or
    // the main window) takes the focus. A window of the program that has the focus keeps it, and
    // the display is asked again to give it the keys (KYV::AskDisplayFocusAgain). True when the
    // focus was right and the display was asked again.
    bool give_keys_back();
    // The display asked again for the focus a few times more, each later than the one before
    // (kKeysBackTimerID): a request is stamped with the time of the message being handled, and the
    // display ignores one stamped before its own last change of the focus. The dialog's window going
    // makes that change when the display comes to it, which on a busy machine may be after the
    // message asking again was posted: only a later request then gets through.
    void ask_keys_back_later();
    void ask_keys_back_again();
    // The greyed-state rule's facts as the window and its player are now, and the rule's answer.
    CommandFacts command_facts() const;
    bool command_enabled(unsigned int id) const override;

    // The tool windows (one row each in ToolWindows.cpp), each named by the command that shows it
    // and made when it is first shown.
    ToolWindowSet& tools() { return m_tools; }
    const ToolWindowSet& tools() const { return m_tools; }
    // The monitors, their bounds and work areas, read again at each display change.
    const MonitorLayout& monitor_layout() const override { return m_monitor_layout; }
    void create_player_resources();
    void process_command_line(const KYV::string& commandLine);
    void set(ChildWindowResizePolicy policy);
    // The policy chosen from the menu: set, and the player placed by it at once.
    void choose_resize_policy(ChildWindowResizePolicy policy) override;

    // State.
    VelomaPlayerPrefs& prefs() override { return m_prefs; }
    const VelomaPlayerPrefs& prefs() const { return m_prefs; }
    // Every preference that differs from what the registry last held, written now.
    void save_preferences() override;
    KYV::DovivozEravereWindow* player() const override { return m_player; }
    bool file_is_open() const { return m_player != nullptr; }
    bool is_full_screen() const override;
    bool needs_idle_events() const override;

    // Opening.
    void open_file(const KYV::string& path, bool fit, bool loop, bool show);
    // False when the reading was stopped (a close, an exit, another open or the window's end came
    // while it ran): nothing of it is kept and nothing is told.
    bool open_playlist_file(const KYV::string& path);
    void open_media_file(const KYV::string& path, const KYV::Time& start, const KYV::Time& end, bool fit,
                         bool loop, bool show) override;
    // A playlist or a media file is being read (open_playlist_file, open_media_file): the window
    // answers, but opens nothing else meanwhile.
    bool reading_under_way() const { return m_reading != nullptr; }
    void get_library_lists_menu_handles();
    void load_MRU_file_list() override;
    void handle_drop_event(HDROP drop);
    // Closes the open file and the active playlist (File > Close).
    void command_close_file() override;
    void disable_playlist() override { m_active_playlist.Enable(false); }

    // Layout and scrolling.
    void invalidate_windows() override;
    void update_windows() override;
    void remember_position_and_size() override;
    void remember_player_position_and_size() override;
    void resized(int width, int height) override;
    // A client area of w x h for a layout of its own (an opening's fit among them): the frame
    // counts without the scroll bars the layout before showed, and the layout runs again.
    void resize(int w, int h) override;
    // The client area the player's size, as resize makes it, kept inside the work area of the
    // window's monitor (cut to it when larger) by the same moves of the frame.
    void fit_to_children() override;
    // The window fitted to an opened player, its frame repainted once afterwards (see open_media_file).
    void fit_to_opened_player();
    void use_resize_policy(ChildWindowResizePolicy policy) override { m_resize_policy = policy; }
    // The scroll bars and the panning drag over a player larger than the client area.
    ScrollBars& scroll_bars() { return m_scroll_bars; }
    void handle_post_zoom() override;
    KYV::string describe_player_scaling() const;

    // Events, drawing and notifications.
    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override;
    void handle_idle_event() override;
    void OnNotify(KYV::Broadcaster& broadcaster, int code, void* data) override;
    void DrawFrame();
    void apply_stats_list();
    void draw(HDC dc) const;
    void handle_paint_event();
    void handle_escape_key();
    // Applies the preferences after the options window's "Apply": the commands' part.
    void apply_preferences(bool reopenNeeded, bool restartNeeded);

    // Commands (AppWindowCommands.cpp, AppWindowMenus.cpp, AppWindowPlayback.cpp).
    void refresh_menus();
    // The player's context menu (app/window/ContextMenu.h) as the player and the commands now are;
    // null without a file.
    HMENU create_context_menu();
    // At the mouse pointer, as a right click on the picture opens it.
    void show_context_menu();
    // At the centre of the visible video area, where the keys that open it (Shift+F10, the
    // context-menu key) have no pointer position to give.
    void show_keyboard_context_menu();
    void command_exit() override;
    void command_open_file() override;
    bool handle_MRU_access_event(int id) override;
    void command_set_frame_rate(double framesPerSecond) override;
    void command_set_stats_font_size(double points) override;
    void command_toggle_stats() override;
    void command_set_player_buffer_size(int megabytes) override;
    void command_toggle_buffered_file_reading() override;
    void command_toggle_subtitles() override;
    void command_toggle_local_narration() override;
    void command_view_help() override;
    void command_open_containing_folder() override;
    void command_access_playlist_file() override;
    // Go to frame, play range, save frame, properties and About.
    FrameCommands& frame_commands() { return m_frame_commands; }
    // Subtitle editing, with the flag of edits not yet saved.
    SubtitleCommands& subtitle_commands() { return m_subtitle_commands; }
    bool has_unsaved_subtitle_edits() const override { return m_subtitle_commands.has_unsaved_edits(); }
    bool ask_to_save_subtitle_edits() override { return m_subtitle_commands.ask_to_save_edits(true); }
    void keep_subtitle_edits() override { m_subtitle_commands.mark_edits(); }

    // The magnifier window's strategy.
    BasicMagnifier& magnifier() { return m_magnifier; }
    ActivePlaylist& active_playlist() { return m_active_playlist; }
    KYV::MruListForMenu& mru_list() { return m_mru_list; }
    HMENU menu() const override { return m_menu; }
    HMENU recent_menu() const { return m_recent_menu; }
    ChildWindowResizePolicy resize_policy() const override { return m_resize_policy; }
    const KYV::string& file_path() const override { return m_file_path; }
    unsigned long long file_serial() const override { return m_file_serial; }
    const KYV::Time& start_time() const override { return m_start_time; }
    const KYV::Time& end_time() const override { return m_end_time; }
    const KYV::PositionAndSize& player_position() const override { return m_player_position; }
    const KYV::PositionAndSize& window_position() const override { return m_window_position; }
    KYV::shell::version& version() { return m_version; }
    const KYV::dibsection* control_bitmaps() const { return m_control_bitmaps.data(); }
    const KYV::PlaylistItem& pending_item() const { return m_pending_item; }

    // Player size, full screen and cropping.
    SizeCommands& size_commands() { return m_size_commands; }
    // Stream zoom and the header rewrites.
    ZoomCommands& zoom_commands() { return m_zoom_commands; }

    // The media library; the developer's test window and dialog.
    LibraryCommands& library_commands() { return m_library_commands; }
    DeveloperTools& developer_tools() { return m_developer_tools; }

protected:
    void create_os_window(const KYV::string& className, int width, int height);
    // The accelerators command the main window; true when one took the message.
    bool translate_accelerator(MSG& message, HACCEL accelerators);
    // Filters and dispatches one message of the main loop.
    void process_message(MSG& message, HACCEL accelerators);
    // One turn's pending playlist item, when one is queued.
    void open_pending_item();
    // A turn failed or the player recorded an error, and its "Error" box has been shown: the file
    // goes, after the question whether to save its unsaved subtitle and narration edits.
    void close_file_after_error();
    // The main and tool windows' places into the preferences (a tool window's once placed).
    void remember_window_places();
    void on_player_notification(int code, void* data);
    // Posted once a player took in its side files: tells what the reading found for the file of
    // that serial (wParam), when it is still the open one.
    static constexpr unsigned int kTellSideFilesMessage = WM_APP + 0x10;
    // Posted once the last modal dialog or box has gone: the keys go back to a window that takes
    // them (give_keys_back).
    static constexpr unsigned int kKeysBackMessage = WM_APP + 0x11;
    static constexpr UINT_PTR kKeysBackTimerID = 9003;
    // The first ask again after the posted one, and how many more, each after twice the wait
    // before it (50 ms to 1.6 s: the display has been asked for some 3 s after the dialog went).
    static constexpr UINT kKeysBackFirstWaitMs = 50;
    static constexpr int kKeysBackAsks = 6;

    // First: every part below may read them, to the last.
    std::unique_ptr<AppPreferences> m_preferences;
    VelomaPlayerPrefs& m_prefs;
    wchar_t m_player_error_text[kPlayerErrorTextLength] = {};
    HMENU m_menu = nullptr;
    BasicMagnifier m_magnifier;
    KYV::DovivozEravereWindow* m_player = nullptr;
    ChildWindowResizePolicy m_resize_policy = kKeepChildSize;
    bool m_in_size_move = false;
    // The playback clock's idle turns inside the system's modal loops; after m_player, which it reads.
    ClockTimer m_clock_timer{*this, m_player};
    bool m_paused_by_minimize = false;
    // The asks again still to come after a dialog went, and the wait before the next.
    int m_keys_back_asks_left = 0;
    UINT m_keys_back_wait_ms = 0;
    KYV::PositionAndSize m_window_position;
    KYV::PositionAndSize m_player_position;
    MonitorLayout m_monitor_layout;
    HMENU m_recent_menu = nullptr;
    KYV::MruListForMenu m_mru_list;
    std::array<KYV::dibsection, 5> m_control_bitmaps;
    ActivePlaylist m_active_playlist;
    KYV::PlaylistItem m_pending_item;
    // The reading under way (a playlist's or a media file's opening, open_media), and an open
    // asked while it ran, made once the stopped reading has ended.
    KYV::ReadingUnderWay* m_reading = nullptr;
    struct OpenAsked {
        KYV::string path;
        bool fit, loop, show;
    };
    std::optional<OpenAsked> m_open_after_reading;
    std::optional<int> m_quit_code;  // set by request_quit until the loop ends
    // After m_player and m_resize_policy, which they read.
    ScrollBars m_scroll_bars{*this, m_player, m_resize_policy, [this] { return is_full_screen(); }};
    MouseSelection m_selection;
    // The due frame into the player, and a file's last picture while the next one opens.
    FrameDrawing m_frame_drawing;
    KYV::string m_file_path;
    unsigned long long m_file_serial = 0;  // see file_serial
    unsigned long long m_first_drawn_of = ~0ULL;  // the file serial whose first frame was drawn
    // While an opening fits the window its frame is not repainted; one repaint is owed after it.
    bool m_frame_paints_held = false;
    bool m_frame_paint_owed = false;
    // The side files' news that arrived beneath a modal dialog or box (the file's serial): told
    // once the last one has gone, so that its box shows over no dialog and leaves the focus where
    // keys are taken.
    std::optional<unsigned long long> m_side_files_to_tell;
    bool m_leave_window_to_process_end = false;
    bool m_preferences_saved_at_exit = false;
    KYV::Time m_start_time;
    KYV::Time m_end_time;
    KYV::WindowsTextToSpeechSystem m_speech;
    KYV::shell::version m_version;
    ContextMenu m_context_menu;

    DeveloperTools m_developer_tools{*this, *this};

    // The readings the window answers beside, through the window's answers to them.
    class ReadingsFace : public AnsweredReadings::Window {
    public:
        explicit ReadingsFace(AppWindow& window) : w(window) {}
        void reading_under_way(KYV::ReadingUnderWay* reading) override;
        void take(MSG& message, HACCEL accelerators) override { w.process_message(message, accelerators); }
        void show_current_error() override;
        bool exists() const override { return w.exists(); }
        bool quit_asked() const override { return w.m_quit_code.has_value(); }

    private:
        AppWindow& w;
    };
    ReadingsFace m_readings_face{*this};
    AnsweredReadings m_readings{m_readings_face};

    // The command classes, each with the state of its commands.
    FrameCommands m_frame_commands;
    SubtitleCommands m_subtitle_commands;
    LibraryCommands m_library_commands;
    SizeCommands m_size_commands;
    ZoomCommands m_zoom_commands;
    // Declared after the command classes, whose entries it holds.
    CommandDispatch m_command_dispatch;
    // Last: its windows, which the main window's state serves, go first.
    ToolWindowSet m_tools;

private:
    void delete_player();
    // Runs read on the reading's thread while this thread answers (AnsweredReadings), then
    // throws what it threw; reader_work_stopped when the reading was stopped, also when it ended
    // before the stop was seen (the window went or a quit was asked as it ended).
    void read_answering(KYV::ReadingUnderWay& reading, const std::function<void()>& read);
    // open_media_file's work: false when the opening was stopped (nothing of it kept, nothing told).
    bool open_media(const KYV::string& path, const KYV::Time& start, const KYV::Time& end, bool fit, bool loop,
                    bool show);
    // The open asked while a reading ran (m_open_after_reading), once that stopped reading has ended.
    void open_after_stopped_reading();
    // A preference the open file's player takes only when made: changed at once without a file,
    // and with one only if the person agrees to the question, the file then opened again.
    void change_with_rewind(const wchar_t* question, const std::function<void()>& change);
};

}  // namespace KYV::shell
