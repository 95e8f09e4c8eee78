#pragma once
// Stream zoom: stepping the player through the zoom levels its stream offers, and the commands that
// rewrite the open file's header in place (display height, zoom-encoded flag, default zoom scale).
// A rewrite closes the player, edits the file and opens it again, also when the edit failed. The
// display-height dialog is modeless: its accept step runs later and takes the main window's state
// as it is then.

#include "app/window/FileReopener.h"
#include "common/kyv_string.h"
#include "common/kyv_time.h"
#include "ui/kyv_user_parameters_dialog.h"

namespace KYV {
class Window;
}

namespace KYV::shell {

class ZoomCommands {
public:
    // What the commands need of the main window: the reopening around a rewrite, the open file's
    // range and the layout that a new zoom scale changes.
    class Host : public virtual FileReopener::Host {
    public:
        // The open file's range, which the reopening plays again.
        virtual const KYV::Time& start_time() const = 0;
        virtual const KYV::Time& end_time() const = 0;
        virtual void remember_position_and_size() = 0;
        // The client area's new size: the player placed by the policy, the scroll bars updated.
        virtual void resized(int width, int height) = 0;
        virtual void handle_post_zoom() = 0;
        virtual void update_menus() = 0;

    protected:
        ~Host() = default;
    };

    // owner is the main window itself, as the toolkit's window: its size, its drawing and the
    // owner of the dialog and the error box.
    ZoomCommands(KYV::Window& owner, Host& host);
    ZoomCommands(const ZoomCommands&) = delete;
    ZoomCommands& operator=(const ZoomCommands&) = delete;

    // Runs the command when the id is one of the zoom and header-rewrite commands; false otherwise.
    bool handle_command(int id);

    void command_cycle_veloma_zoom();
    void command_modfile_display_size();
    void command_modfile_default_veloma_zoom_scale(double scale);
    void command_modfile_toggle_veloma_zoom();
    // The accept step of the display-height dialog, run by its done callback; it shows its own
    // failure in an "Error" box owned by the main window.
    void accept_display_height(const KYV::UserParametersDialog& dialog);
    KYV::UserParametersDialog& display_size_dialog() { return m_display_size_dialog; }

private:
    KYV::DovivozEravereWindow* player() const { return m_host.player(); }

    KYV::Window& m_owner;
    Host& m_host;
    KYV::UserParametersDialog m_display_size_dialog;
    // The file the display-height dialog was opened for.
    KYV::string m_display_size_dialog_path;
};

}  // namespace KYV::shell
