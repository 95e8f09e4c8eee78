// The commands on the open file's frames and range: go to a frame number, play a time range, save
// the frame on screen, show the file's properties; and the About box.
#include "app/window/FrameCommands.h"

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

bool FrameCommands::handle_command(int id) {
    struct Command {
        int id;
        void (FrameCommands::*run)();
    };
    static constexpr Command kCommands[] = {
        {IDM_ABOUT, &FrameCommands::about},
        {ID_VIEW_GO_TO_FRAME, &FrameCommands::go_to_frame},
        {ID_SET_PLAYBACK_RANGE, &FrameCommands::set_playback_range},
        {ID_FILE_SAVE_FRAME, &FrameCommands::save_current_frame},
        {ID_FILE_PROPERTIES, &FrameCommands::properties},
    };
    for (const Command& command : kCommands) {
        if (command.id != id) continue;
        (this->*command.run)();
        return true;
    }
    return false;
}

void FrameCommands::about() {
    ApplicationAboutDialog dialog(IDD_ABOUTBOX, m_main.title() + L"\u2122", m_main.version());
    dialog.Run(m_main.GetHwnd());
}

void FrameCommands::go_to_frame() {
    if (!m_main.player()) return;
    // The dialog stays open while the file plays on; its steps check that this file is still the
    // open one before they touch the player.
    m_go_to_frame_path = m_main.file_path();
    KYV::LiberalVariant initial;
    initial = m_last_go_to_frame;
    const std::vector<KYV::UserDialogParameter> parameters{
        KYV::UserDialogParameter(L"Frame number:", initial, -1, &FrameCommands::validate_frame_number, this)};
    m_go_to_frame_dialog.Run(m_main.GetHwnd(), IDD_GET_PARAMETERS, ParametersDialogItems(), L"Go to Specific Frame",
                             parameters, &FrameCommands::go_to_frame_done, this);
}

bool FrameCommands::validate_frame_number(int index, const KYV::string& text, KYV::string& message, void* data) {
    const FrameCommands& commands = *static_cast<const FrameCommands*>(data);
    const KYV::DovivozEravereWindow* player = commands.m_main.player();
    if (!player || commands.m_main.file_path() != commands.m_go_to_frame_path) {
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
    const int frames = player->NumberOfVideoFrames();
    if (frame < 1 || frame > frames) {
        message.format(L"Frame number must be from 1 to %d inclusive.", frames);
        return false;
    }
    return true;
}

void FrameCommands::go_to_frame_done(void* dialog, void* data) {
    FrameCommands& commands = *static_cast<FrameCommands*>(data);
    AppWindow& window = commands.m_main;
    const auto& parameters = static_cast<KYV::UserParametersDialog*>(dialog)->GetData();
    try {
        KYV::DovivozEravereWindow* player = window.player();
        if (!player || window.file_path() != commands.m_go_to_frame_path) throw kFileGone;
        const int frame = KYV::to_int(KYV::string(parameters.front().value));
        player->Pause();
        player->SeekToVideoFrameHighLevel(frame);
        // Remembered only once the player shows it.
        commands.m_last_go_to_frame = frame;
        window.invalidate_windows();
        window.update_windows();
    } catch (...) {
        KYV::ShowCurrentErrorMessage(window.GetHwnd());
    }
    window.update_menus();
}

void FrameCommands::set_playback_range() {
    if (!m_main.player()) return;
    // Never written: the dialog always opens at the default times.
    static const MediaSubrange data;
    const unsigned long long file = m_main.file_serial();
    PlaySubrangeDialog dialog;
    if (!dialog.Run(m_main.GetHwnd(), IDD_PLAY_SUBRANGE, data)) return;
    m_main.require_file(file);
    KYV::Time start = dialog.Range().start;
    KYV::Time end = dialog.Range().end;
    KYV::order(start, end);
    // The reopening keeps the range as the open file's.
    FileReopener reopener(m_main, start, end, true);
    reopener.Reopen();
}

void FrameCommands::save_current_frame() {
    // A playing video has no frame that stays on the screen to be saved.
    if (!m_main.command_enabled(ID_FILE_SAVE_FRAME)) return;
    const unsigned long long file = m_main.file_serial();
    const KYV::string scaling = m_main.describe_player_scaling();
    KYV::string path =
        ProposedFrameFileName(m_main.file_path(), scaling, m_main.player()->CurrentPhysicalVideoFrame());
    const std::vector<KYV::FileDialogFilter> types = FrameFileTypes(scaling.empty());
    int type = 0;
    if (!KYV::GetSaveFilespec(m_main.GetHwnd(), path, types, type, L"Save Current Veloma Player Video Frame",
                              SaveFileDialog()))
        return;
    // The frame saved is the one the dialog was opened for, still on the screen.
    m_main.require_file(file);
    if (!m_main.command_enabled(ID_FILE_SAVE_FRAME)) throw kDialogFileGone;
    m_main.player()->SaveCurrentVideoFrame(path, ChosenFrameFormat(types, type));
    const KYV::string confirmation = KYV::SavedFileText(ChosenFrameType(types, type).description, path);
    KYV::ShowMessageBox(m_main.GetHwnd(), confirmation.c_str(), m_main.title().c_str(), MB_OK);
}

void FrameCommands::properties() {
    KYV::DovivozEravereWindow* player = m_main.player();
    if (!player) return;
    // The old dialog goes before the texts it showed are replaced.
    m_properties_box.dialog.reset();
    player->Properties(m_properties_box.labels, m_properties_box.values);
    const bool image = player->NumberOfVideoFrames() == 1;
    m_properties_box.dialog = std::make_unique<KYV::StaticPropertiesDialog>(
        IDD_PROPERTIES, IDI_VELOMAPLAYER,
        image ? L"Properties of VELOMA Image" : L"Properties of VELOMA Video", IDC_PROPS_LABELS,
        IDC_PROPS_VALUES, image ? IDC_PROPS_IMAGE_PICTURE : IDC_PROPS_VIDEO_PICTURE, m_properties_box.labels,
        m_properties_box.values, kVelomaBlue);
    m_properties_box.dialog->Run(m_main.GetHwnd());
}

}  // namespace KYV::shell
