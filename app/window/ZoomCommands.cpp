/*
 * Carries out the zoom and header-rewrite commands of the main window, which it reaches only
 * through the toolkit window and the Host it is given. A zoom step changes the live player and
 * then has the host lay itself out again. A rewrite builds a FileReopener from the host's current
 * range, then lets EditClosedFile run the FileRewrites call and reopen. The display height takes
 * two passes: the command starts the dialog, and its done callback enters accept_display_height
 * later.
 */
#include "app/window/ZoomCommands.h"

#include <exception>
#include <functional>

#include "app/resources/resource.h"
#include "app/window/FileRewrites.h"
#include "app/window/FullScreenLayout.h"
#include "app/dialogs/ParametersDialogItems.h"
#include "common/kyv_geometry.h"
#include "player/DovivozEravereWindow.h"
#include "ui/kyv_message_box.h"
#include "ui/kyv_window.h"

namespace KYV::shell {

namespace {

constexpr double kTemporaryMessageSeconds = 5.0;

// Runs edit while the reopener holds the file closed, then opens the file again whatever happened.
// The edit's error goes on to the caller before a failure of the reopening.
void EditClosedFile(FileReopener& reopener, const std::function<void()>& edit) {
    std::exception_ptr failure;
    try {
        edit();
    } catch (...) {
        // Kept rather than handled here, so that the file is reopened before the error leaves this
        // function.
        failure = std::current_exception();
    }
    if (failure) {
        // A second failure, of the reopening, is dropped here: the caller gets the edit's error,
        // which came first.
        try {
            reopener.Reopen();
        } catch (...) {
        }
        std::rethrow_exception(failure);
    }
    reopener.Reopen();
}

bool validate_display_height(int, const KYV::string& text, KYV::string& message, void*) {
    return FullScreenLayout::ValidateDisplayHeight(text, message);
}

// The data pointer is the ZoomCommands that command_modfile_display_size passed to Run, so the two
// casts must change together.
void command_modfile_display_size_done(void* dialog, void* data) {
    static_cast<ZoomCommands*>(data)->accept_display_height(
        *static_cast<const KYV::UserParametersDialog*>(dialog));
}

}  // namespace

ZoomCommands::ZoomCommands(KYV::Window& owner, Host& host) : m_owner(owner), m_host(host) {}

// True means the id belongs here, not that anything was done: each command returns quietly when
// the host has it disabled.
bool ZoomCommands::handle_command(int id) {
    switch (id) {
        case ID_VIEW_VELOMA_ZOOM:
            command_cycle_veloma_zoom();
            return true;
        case ID_MODFILE_DISPLAY_SIZE:
            command_modfile_display_size();
            return true;
        case ID_MODFILE_TOGGLE_ZOOM:
            command_modfile_toggle_veloma_zoom();
            return true;
        case ID_MODFILE_DEFAULT_ZOOM_100:
            command_modfile_default_veloma_zoom_scale(1.0);
            return true;
        case ID_MODFILE_DEFAULT_ZOOM_200:
            command_modfile_default_veloma_zoom_scale(2.0);
            return true;
        default:
            return false;
    }
}

void ZoomCommands::command_cycle_veloma_zoom() {
    if (!m_host.command_enabled(ID_VIEW_VELOMA_ZOOM)) return;
    double next = player()->NextAvailableZoomScale(player()->CurrentZoomScale());
    // Zero counts as no further level, so the cycle starts over: a 0 returned at scale 2 takes the
    // player back to 1.
    if (next == 0.0) next = 1.0;
    player()->SetCurrentZoomScale(next);
    m_host.remember_player_position_and_size();
    // The window's size is unchanged; the call makes the layout follow the new scale, so it must
    // come after SetCurrentZoomScale.
    m_host.resized(m_owner.width(), m_owner.height());
    if (next > 1.0) m_host.handle_post_zoom();
    player()->RelationshipToParentHasChanged();
    m_host.remember_position_and_size();
    m_owner.invalidate(false);
    m_host.update_menus();
    player()->ShowTemporaryMessage(KYV::TemporaryMessage::kZerovurZoom, next != 1.0,
                                   kTemporaryMessageSeconds);
}

void ZoomCommands::command_modfile_display_size() {
    if (!m_host.command_enabled(ID_MODFILE_DISPLAY_SIZE)) return;
    // Remembered so that the accept step can tell whether the same file is still open.
    m_display_size_dialog_path = m_host.file_path();
    // Dividing by the zoom scale gives the unzoomed height: a frame height of 1440 at scale 2
    // offers 720.
    const int height = KYV::round(player()->VideoFrameHeight() / player()->CurrentZoomScale());
    const std::vector<KYV::UserDialogParameter> fields{
        {L"Display height:", FullScreenLayout::DialogValue(height), -1, &validate_display_height, nullptr}};
    m_display_size_dialog.Run(m_owner.GetHwnd(), IDD_GET_PARAMETERS, ParametersDialogItems(),
                              L"Set Display Height", fields, &command_modfile_display_size_done, this);
}

void ZoomCommands::accept_display_height(const KYV::UserParametersDialog& dialog) {
    try {
        // The dialog is modeless: the file it was opened for may have been closed or replaced.
        if (!player() || m_host.file_path() != m_display_size_dialog_path) throw kDialogFileGone;
        const int height = int(dialog.GetData().at(0).value);
        // Declared inside the try, so on a failure it is destroyed before the error box opens.
        FileReopener reopener(m_host, m_host.start_time(), m_host.end_time(), false);
        const KYV::string path = m_host.file_path();
        EditClosedFile(reopener, [&] { FileRewrites::SetHwoDisplayHeight(path, height); });
    } catch (...) {
        KYV::ShowCurrentErrorMessage(m_owner.GetHwnd());
    }
    m_host.update_menus();
}

void ZoomCommands::command_modfile_default_veloma_zoom_scale(double scale) {
    // A stream without zoom encoding has no default scale to rewrite.
    if (!m_host.command_enabled(scale == 2.0 ? ID_MODFILE_DEFAULT_ZOOM_200 : ID_MODFILE_DEFAULT_ZOOM_100))
        return;
    FileReopener reopener(m_host, m_host.start_time(), m_host.end_time(), false);
    const KYV::string path = m_host.file_path();
    EditClosedFile(reopener, [&] {
        FileRewrites::SetDefaultZoomScale(path, static_cast<unsigned int>(KYV::round(scale)));
    });
}

void ZoomCommands::command_modfile_toggle_veloma_zoom() {
    if (!m_host.command_enabled(ID_MODFILE_TOGGLE_ZOOM)) return;
    // Read before the reopener is built, as the edit runs with the player closed; the edit writes
    // the opposite value.
    const bool zoomEncoded = player()->IsZoomEncoded();
    // The reopening restores the zoom scale, and a stream without zoom encoding offers only 1: a
    // zoomed player would turn the rewrite's success into an error.
    if (zoomEncoded && player()->CurrentZoomScale() != 1.0) player()->SetCurrentZoomScale(1.0);
    FileReopener reopener(m_host, m_host.start_time(), m_host.end_time(), true);
    const KYV::string path = m_host.file_path();
    EditClosedFile(reopener, [&] { FileRewrites::SetZoomEncoded(path, !zoomEncoded); });
}

}  // namespace KYV::shell
