// The commands on the open file's frames and range: go to a frame number, play a time range, save
// the frame on screen, show the file's properties; and the About box.
#include "app/dialogs/AboutDialog.h"
#include "app/window/AppWindow.h"
#include "app/window/FileReopener.h"
#include "app/window/FrameSaving.h"
#include "app/dialogs/PlaySubrangeDialog.h"
#include "app/resources/VelomaColors.h"
#include "app/resources/resource.h"
#include "app/dialogs/ParametersDialogItems.h"
#include "common/kyv_error.h"
#include "common/kyv_geometry.h"
#include "ui/kyv_message_box.h"

namespace KYV::shell {

namespace {

constexpr const wchar_t* kFileGone = L"The file this dialog was opened for is no longer open.";

}  // namespace

bool AppWindow::handle_frame_command(int id) {
    switch (id) {
        case IDM_ABOUT:
            command_about();
            return true;
        case ID_VIEW_GO_TO_FRAME:
            command_go_to_frame();
            return true;
        case ID_SET_PLAYBACK_RANGE:
            command_set_playback_range();
            return true;
        case ID_FILE_SAVE_FRAME:
            command_save_current_frame();
            return true;
        case ID_FILE_PROPERTIES:
            command_properties();
            return true;
        default:
            return false;
    }
}

void AppWindow::command_about() {
    ApplicationAboutDialog dialog(IDD_ABOUTBOX, title() + L"\u2122", m_version);
    dialog.Run(m_hWnd);
}

void AppWindow::command_go_to_frame() {
    if (!m_player) return;
    // The dialog stays open while the file plays on; its steps check that this file is still the
    // open one before they touch the player.
    m_go_to_frame_path = m_file_path;
    KYV::LiberalVariant initial;
    initial = m_last_go_to_frame;
    const std::vector<KYV::UserDialogParameter> parameters{
        KYV::UserDialogParameter(L"Frame number:", initial, -1, &AppWindow::validate_frame_number, this)};
    m_go_to_frame_dialog.Run(m_hWnd, IDD_GET_PARAMETERS, ParametersDialogItems(), L"Go to Specific Frame",
                             parameters, &AppWindow::command_go_to_frame_done, this);
}

bool AppWindow::validate_frame_number(int index, const KYV::string& text, KYV::string& message, void* data) {
    const AppWindow& window = *static_cast<const AppWindow*>(data);
    if (!window.m_player || window.m_file_path != window.m_go_to_frame_path) {
        message = kFileGone;
        return false;
    }
    if (!KYV::Validate_Dialog_Integer(index, text, message, nullptr)) return false;
    int frame = 0;
    try {
        frame = KYV::to_int(text);
    } catch (const KYV::string& error) {
        // A leading zero or sign passes the number check but does not read back as itself.
        message = error;
        return false;
    }
    const int frames = window.m_player->NumberOfVideoFrames();
    if (frame < 1 || frame > frames) {
        message.format(L"Frame number must be from 1 to %d inclusive.", frames);
        return false;
    }
    return true;
}

void AppWindow::command_go_to_frame_done(void* dialog, void* data) {
    AppWindow& window = *static_cast<AppWindow*>(data);
    const auto& parameters = static_cast<KYV::UserParametersDialog*>(dialog)->GetData();
    try {
        if (!window.m_player || window.m_file_path != window.m_go_to_frame_path) throw kFileGone;
        const int frame = KYV::to_int(KYV::string(parameters.front().value));
        window.m_player->Pause();
        window.m_player->SeekToVideoFrameHighLevel(frame);
        // Remembered only once the player shows it.
        window.m_last_go_to_frame = frame;
        window.invalidate_windows();
        window.update_windows();
    } catch (...) {
        KYV::ShowCurrentErrorMessage(window.m_hWnd);
    }
    window.update_menus();
}

void AppWindow::command_set_playback_range() {
    if (!m_player) return;
    // Never written: the dialog always opens at the default times.
    static const MediaSubrange data;
    const unsigned long long file = m_file_serial;
    PlaySubrangeDialog dialog;
    if (!dialog.Run(m_hWnd, IDD_PLAY_SUBRANGE, data)) return;
    require_file(file);
    KYV::Time start = dialog.Range().start;
    KYV::Time end = dialog.Range().end;
    KYV::order(start, end);
    m_start_time = start;
    m_end_time = end;
    FileReopener reopener(*this, m_start_time, m_end_time, true);
    reopener.Reopen();
}

void AppWindow::command_save_current_frame() {
    // A playing video has no frame that stays on the screen to be saved.
    if (!command_enabled(ID_FILE_SAVE_FRAME)) return;
    const unsigned long long file = m_file_serial;
    const KYV::string scaling = describe_player_scaling();
    KYV::string path = ProposedFrameFileName(m_file_path, scaling, m_player->CurrentPhysicalVideoFrame());
    const std::vector<KYV::FileDialogFilter> types = FrameFileTypes(scaling.empty());
    int type = 0;
    if (!KYV::GetSaveFilespec(m_hWnd, path, types, type, L"Save Current Veloma Player Video Frame",
                              SaveFileDialog()))
        return;
    // The frame saved is the one the dialog was opened for, still on the screen.
    require_file(file);
    if (!command_enabled(ID_FILE_SAVE_FRAME)) throw kDialogFileGone;
    m_player->SaveCurrentVideoFrame(path, ChosenFrameFormat(types, type));
    const KYV::string confirmation = KYV::SavedFileText(ChosenFrameType(types, type).description, path);
    KYV::ShowMessageBox(m_hWnd, confirmation.c_str(), title().c_str(), MB_OK);
}

void AppWindow::command_properties() {
    if (!m_player) return;
    // The old dialog goes before the texts it showed are replaced.
    m_properties_box.dialog.reset();
    m_player->Properties(m_properties_box.labels, m_properties_box.values);
    const bool image = m_player->NumberOfVideoFrames() == 1;
    m_properties_box.dialog = std::make_unique<KYV::StaticPropertiesDialog>(
        IDD_PROPERTIES, IDI_VELOMAPLAYER,
        image ? L"Properties of VELOMA Image" : L"Properties of VELOMA Video", IDC_PROPS_LABELS,
        IDC_PROPS_VALUES, image ? IDC_PROPS_IMAGE_PICTURE : IDC_PROPS_VIDEO_PICTURE, m_properties_box.labels,
        m_properties_box.values, kVelomaBlue);
    m_properties_box.dialog->Run(m_hWnd);
}

}  // namespace KYV::shell
