#pragma once
// The main window's command dispatch: every command id (menus, accelerators, the context menu,
// posted keep-on-top requests, the command line's) first passes the window's rule of greyed
// commands, then goes to the first that takes it of the recent-file range, the frame-rate,
// frame-cache and statistics-font rows, the command groups the window hands over, and the rows of
// the command table (CommandTable). A greyed command does nothing, whatever its source:
// accelerators in full screen, where no menu bar exists for the system to look at, obey the same
// rule as the menus. An error of any command is shown in one "Error" box owned by the main window,
// and the menus are refreshed after every command, whatever happened. While a modal dialog or
// message box of the program is open, the guard refuses every command: the command that opened it
// holds what it read before it.

#include <functional>
#include <vector>

#include "app/window/AppLayout.h"

namespace KYV {
class DovivozEravereWindow;
class Window;
}  // namespace KYV

namespace KYV::shell {

class VelomaPlayerPrefs;

class CommandDispatch {
public:
    // A group of commands (the frame commands, each command class): runs the command when the id is
    // one of its own; false otherwise.
    using Handler = std::function<bool(int id)>;

    // What the rows call on the main window.
    class Host {
    public:
        // The open file's player window; null without one.
        virtual KYV::DovivozEravereWindow* player() const = 0;
        // The window's preferences, which the Options menu's checks change and save at once.
        virtual VelomaPlayerPrefs& prefs() = 0;
        virtual void save_preferences() = 0;
        // An id of the recent-file range opens the entry that the menu shows; false outside it.
        virtual bool handle_MRU_access_event(int id) = 0;
        virtual void command_set_frame_rate(double framesPerSecond) = 0;
        virtual void command_set_stats_font_size(double points) = 0;
        virtual void command_exit() = 0;
        virtual void command_open_file() = 0;
        // Before File > Close: asks about the subtitle edits not yet saved; false keeps the file.
        virtual bool ask_to_save_subtitle_edits() = 0;
        virtual void command_close_file() = 0;
        // The policy chosen from the menu, the player placed by it at once.
        virtual void choose_resize_policy(ChildWindowResizePolicy policy) = 0;
        virtual void command_toggle_stats() = 0;
        virtual void command_set_player_buffer_size(int megabytes) = 0;
        virtual void command_toggle_buffered_file_reading() = 0;
        virtual void command_toggle_subtitles() = 0;
        virtual void command_toggle_local_narration() = 0;
        virtual void command_view_help() = 0;
        virtual void command_open_containing_folder() = 0;
        virtual void command_access_playlist_file() = 0;
        // The menus' checked and greyed state, recomputed after every command.
        virtual void update_menus() = 0;
        // Whether the command may run now; the menus grey exactly the commands that may not.
        virtual bool command_enabled(unsigned int id) const = 0;

    protected:
        ~Host() = default;
    };

    // owner is the main window itself, as the toolkit's window: the owner of the error box. The
    // handlers are asked in their order, after the frame-rate and font rows and before the others.
    CommandDispatch(KYV::Window& owner, Host& host, std::vector<Handler> handlers);
    CommandDispatch(const CommandDispatch&) = delete;
    CommandDispatch& operator=(const CommandDispatch&) = delete;

    // Runs the command of the id, if any and not greyed; an id that nothing takes does nothing.
    void dispatch(unsigned int id);
    // The guard's first rule, which every source of commands and of other changes to the open file
    // asks (dropped files, the tool windows' buttons): nothing runs beneath a modal dialog or box.
    static bool accepting();

private:
    // The command of the id; false when no row or handler takes it.
    bool run(unsigned int id);

    KYV::Window& m_owner;
    Host& m_host;
    std::vector<Handler> m_handlers;
};

}  // namespace KYV::shell
