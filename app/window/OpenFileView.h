#pragma once
// The main window's open file as the classes that work on it see it: the player of the open file
// (null while none is open), the file's path and whether a command may run on it now. The main
// window implements it; its command classes hold it by reference.

#include "common/kyv_string.h"

namespace KYV {
class DovivozEravereWindow;
}

namespace KYV::shell {

// The refusal of a modeless dialog's accept step once its file is no longer the open one.
inline constexpr const char* kDialogFileGone = "The file this dialog was opened for is no longer open.";

class OpenFileView {
public:
    virtual KYV::DovivozEravereWindow* player() const = 0;
    virtual const KYV::string& file_path() const = 0;
    // Changes whenever a file opens or closes: a command that ran a dialog compares it afterwards,
    // and acts only on the file it was opened for.
    virtual unsigned long long file_serial() const = 0;
    // The one rule of the commands' greyed state (app/window/CommandStates.h) over the window as
    // it is now: the menus show it, the dispatch and the commands themselves obey it.
    virtual bool command_enabled(unsigned int id) const = 0;

    // After a dialog: throws the refusal unless the file open at serial is still the open one. The
    // command reads the player again after it; nothing of it is held across the dialog.
    void require_file(unsigned long long serial) const {
        if (player() == nullptr || file_serial() != serial) throw kDialogFileGone;
    }

protected:
    ~OpenFileView() = default;
};

}  // namespace KYV::shell
