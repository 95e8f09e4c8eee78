// Stream zoom: stepping the player through the zoom levels its stream offers, and the commands that
// rewrite the open file's header in place (display height, zoom-encoded flag, default zoom scale).
// A rewrite closes the player, edits the file and opens it again, also when the edit failed.
#include <exception>
#include <functional>

#include "app/resources/resource.h"
#include "app/window/AppWindow.h"
#include "app/window/FileReopener.h"
#include "app/window/FileRewrites.h"
#include "app/window/FullScreenLayout.h"
#include "app/window/ParametersDialogItems.h"
#include "ui/kyv_message_box.h"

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
        failure = std::current_exception();
    }
    if (failure) {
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

void command_modfile_display_size_done(void* dialog, void* data) {
    static_cast<AppWindow*>(data)->accept_display_height(
        *static_cast<const KYV::UserParametersDialog*>(dialog));
}

}  // namespace

bool AppWindow::handle_zoom_command(int id) {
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

void AppWindow::command_cycle_veloma_zoom() {
    if (!m_player || !m_player->CanZoom()) return;
    double next = m_player->NextAvailableZoomScale(m_player->CurrentZoomScale());
    if (next == 0.0) next = 1.0;
    m_player->SetCurrentZoomScale(next);
    remember_player_position_and_size();
    resized(width(), height());
    if (next > 1.0) handle_post_zoom();
    m_player->RelationshipToParentHasChanged();
    remember_position_and_size();
    invalidate(false);
    update_menus();
    m_player->ShowTemporaryMessage(KYV::TemporaryMessage::kZerovurZoom, next != 1.0,
                                   kTemporaryMessageSeconds);
}

void AppWindow::command_modfile_display_size() {
    if (!m_player) return;
    m_display_size_dialog_path = m_file_path;
    const int height = KYV::round(m_player->VideoFrameHeight() / m_player->CurrentZoomScale());
    const std::vector<KYV::UserDialogParameter> fields{
        {L"Display height:", FullScreenLayout::DialogValue(height), -1, &validate_display_height, nullptr}};
    m_display_size_dialog.Run(m_hWnd, IDD_GET_PARAMETERS, ParametersDialogItems(), L"Set Display Height",
                              fields, &command_modfile_display_size_done, this);
}

void AppWindow::accept_display_height(const KYV::UserParametersDialog& dialog) {
    try {
        // The dialog is modeless: the file it was opened for may have been closed or replaced.
        if (!m_player || m_file_path != m_display_size_dialog_path) throw kDialogFileGone;
        const int height = int(dialog.GetData().at(0).value);
        FileReopener reopener(*this, m_start_time, m_end_time, false);
        const KYV::string path = m_file_path;
        EditClosedFile(reopener, [&] { FileRewrites::SetHwoDisplayHeight(path, height); });
    } catch (...) {
        KYV::ShowCurrentErrorMessage(m_hWnd);
    }
    update_menus();
}

void AppWindow::command_modfile_default_veloma_zoom_scale(double scale) {
    if (!m_player) return;
    FileReopener reopener(*this, m_start_time, m_end_time, false);
    const KYV::string path = m_file_path;
    EditClosedFile(reopener, [&] {
        FileRewrites::SetDefaultZoomScale(path, static_cast<unsigned int>(KYV::round(scale)));
    });
}

void AppWindow::command_modfile_toggle_veloma_zoom() {
    if (!m_player) return;
    const bool zoomEncoded = m_player->IsZoomEncoded();
    // The reopening restores the zoom scale, and a stream without zoom encoding offers only 1: a
    // zoomed player would turn the rewrite's success into an error.
    if (zoomEncoded && m_player->CurrentZoomScale() != 1.0) m_player->SetCurrentZoomScale(1.0);
    FileReopener reopener(*this, m_start_time, m_end_time, true);
    const KYV::string path = m_file_path;
    EditClosedFile(reopener, [&] { FileRewrites::SetZoomEncoded(path, !zoomEncoded); });
}

}  // namespace KYV::shell
