#pragma once
// The player's size and the full-screen layout: sizing the player to its video, entering and
// leaving full screen over the configured rectangle, the automatic and manual choice of that
// rectangle, and cropping the bottom edge. The rectangle and cropping dialogs are modeless: their
// accept steps run later and take the main window's state as it is then.

#include <windows.h>

#include "app/window/AppLayout.h"
#include "app/window/OpenFileView.h"
#include "common/kyv_geometry.h"
#include "common/kyv_string.h"
#include "ui/kyv_user_parameters_dialog.h"
#include "ui/kyv_window_utils.h"

namespace KYV {
class Window;
}

namespace KYV::shell {

class MonitorLayout;
class VelomaPlayerPrefs;

class SizeCommands {
public:
    // While full screen, the scroll bars hide when the player's controls do: this timer looks.
    static constexpr unsigned int kScrollbarAutoHideTimerID = 9001;

    // What the commands need of the main window: its layout and its menus.
    class Host : public virtual OpenFileView {
    public:
        // The window has no menu bar exactly while it is full screen.
        virtual bool is_full_screen() const = 0;
        // The menu bar, put back on leaving full screen.
        virtual HMENU menu() const = 0;
        // The window's rectangle as last remembered, restored on leaving full screen.
        virtual const KYV::PositionAndSize& window_position() const = 0;
        virtual void remember_position_and_size() = 0;
        virtual void remember_player_position_and_size() = 0;
        virtual ChildWindowResizePolicy resize_policy() const = 0;
        // The policy alone, without the menu and scroll-bar updates of a chosen policy.
        virtual void use_resize_policy(ChildWindowResizePolicy policy) = 0;
        // The client area's new size: the player placed by the policy, the scroll bars updated.
        virtual void resized(int width, int height) = 0;
        virtual void handle_post_zoom() = 0;
        virtual void invalidate_windows() = 0;
        virtual void update_windows() = 0;
        virtual void update_menus() = 0;
        virtual void load_MRU_file_list() = 0;
        // The monitors and their bounds, which the automatic full-screen rectangle follows.
        virtual const MonitorLayout& monitor_layout() const = 0;

    protected:
        ~Host() = default;
    };

    // owner is the main window itself, as the toolkit's window: its frame, size and messages;
    // prefs are its preferences (the full-screen rectangle, the window's size, the subtitles' sizes).
    SizeCommands(KYV::Window& owner, Host& host, VelomaPlayerPrefs& prefs);
    SizeCommands(const SizeCommands&) = delete;
    SizeCommands& operator=(const SizeCommands&) = delete;

    // Runs the command when the id is one of the size and full-screen commands; false otherwise.
    bool handle_command(int id);

    void command_set_player_size(double factor);
    // Entering needs an open file; leaving works without one, so that closing the file while full
    // screen never strands the window without its menu and frame.
    void command_set_size_fullscreen(bool fullscreen);
    void command_autoconfigure_fullscreen();
    void command_configure_fullscreen();
    void command_crop_bottom();
    // A full-screen rectangle is stored in the preferences.
    bool FullScreenConfigured() const;
    // The check of the automatic full-screen item: whether the stored rectangle is the automatic one.
    void update_multimonitor_menu_items() const;
    // The rectangle that command_autoconfigure_fullscreen stores.
    RECT automatic_fullscreen_rect() const;
    // The accept steps of the two dialogs, run by their done callbacks; each shows its own failure
    // in an "Error" box owned by the main window.
    void accept_fullscreen_rect(const KYV::UserParametersDialog& dialog);
    void accept_bottom_cropping(const KYV::UserParametersDialog& dialog);
    KYV::UserParametersDialog& fullscreen_dialog() { return m_fullscreen_dialog; }
    KYV::UserParametersDialog& crop_dialog() { return m_crop_dialog; }

private:
    KYV::DovivozEravereWindow* player() const { return m_host.player(); }

    KYV::Window& m_owner;
    Host& m_host;
    VelomaPlayerPrefs& m_prefs;
    KYV::UserParametersDialog m_fullscreen_dialog;
    KYV::UserParametersDialog m_crop_dialog;
    // The file the cropping dialog was opened for.
    KYV::string m_crop_dialog_path;
};

}  // namespace KYV::shell
