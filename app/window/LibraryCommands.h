#pragma once
// The media library of the main window: four root folders kept in the preferences and set in a
// parameters dialog, and the command range from 35000 reserved for library entries, each naming
// its file by the chain of menu texts from the menu bar down (a menu-bar item, a submenu, the root
// exactly as stored, one item per subfolder, the file's name). No menu of library entries is built.

#include <functional>

#include "common/kyv_string.h"
#include "ui/kyv_user_parameters_dialog.h"

namespace KYV {
class Window;
}

namespace KYV::shell {

class VelomaPlayerPrefs;

class LibraryCommands {
public:
    using OpenFunction = std::function<void(const KYV::string& path)>;

    // The owner window's menu bar holds the entries and owns the dialog and its boxes; prefs hold
    // the roots; open opens the file an entry names.
    LibraryCommands(KYV::Window& owner, VelomaPlayerPrefs& prefs, OpenFunction open);
    LibraryCommands(const LibraryCommands&) = delete;
    LibraryCommands& operator=(const LibraryCommands&) = delete;

    // Runs the command when the id is a library command or entry; false otherwise.
    bool handle_command(int id);
    // An id from the library range is always taken; its file opens when the menu bar holds the
    // entry under a stored root.
    bool handle_access_event(int id);
    void command_set_folders();
    void load_libraries();
    KYV::UserParametersDialog& dialog() { return m_dialog; }

private:
    // The dialog's done step: the roots into the preferences, a warning for duplicates.
    static void command_set_folders_done(void* dialog, void* data);

    KYV::Window& m_owner;
    VelomaPlayerPrefs& m_prefs;
    OpenFunction m_open;
    KYV::UserParametersDialog m_dialog;
};

}  // namespace KYV::shell
