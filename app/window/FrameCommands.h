#pragma once
// The commands on the open file's frames and range: go to a frame number, play a time range, save
// the frame on screen, show the file's properties; and the About box. Each holds the state of its
// dialog here; the main window, which must outlive them, is the open file and its player. GUI
// thread only.

#include "app/dialogs/PropertiesBox.h"
#include "common/kyv_string.h"
#include "ui/kyv_user_parameters_dialog.h"

namespace KYV::shell {

class AppWindow;

class FrameCommands {
public:
    explicit FrameCommands(AppWindow& main) : m_main(main) {}

    // The commands above; false for any other id.
    bool handle_command(int id);
    // The open file goes: the properties shown are its own.
    void file_closed() { m_properties_box.dialog.reset(); }

    // For the tests: the go-to dialog, the last frame it went to, the properties dialog shown.
    KYV::UserParametersDialog& go_to_frame_dialog() { return m_go_to_frame_dialog; }
    int last_go_to_frame() const { return m_last_go_to_frame; }
    KYV::StaticPropertiesDialog* properties_dialog() const { return m_properties_box.dialog.get(); }

private:
    void go_to_frame();
    static bool validate_frame_number(int index, const KYV::string& text, KYV::string& message, void* data);
    static void go_to_frame_done(void* dialog, void* data);
    void set_playback_range();
    void save_current_frame();
    void properties();
    void about();

    AppWindow& m_main;
    int m_last_go_to_frame = 1;
    KYV::UserParametersDialog m_go_to_frame_dialog;
    // The file the go-to dialog was opened for: its accept step refuses another.
    KYV::string m_go_to_frame_path;
    // The open properties dialog with the texts it shows, kept until it closes.
    PropertiesBox m_properties_box;
};

}  // namespace KYV::shell
