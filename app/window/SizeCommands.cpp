/*
 * Menu ids arrive in handle_command, which picks a command that acts on the window, the player and
 * the stored preferences. Sizing the player leaves full screen first, then borrows the fitting
 * resize policy and gives the saved one back at the end. Full screen is a change of menu, style
 * bits and rectangle on the same window, so the old rectangle has to be remembered before any of
 * them is touched. The two dialogs return through plain callbacks that recover the object from a
 * void pointer and call its accept step.
 */
#include "app/window/SizeCommands.h"

#include <algorithm>

#include "app/window/MonitorLayout.h"
#include "app/prefs/PreferencesStore.h"
#include "app/resources/resource.h"
#include "app/window/FullScreenLayout.h"
#include "app/dialogs/ParametersDialogItems.h"
#include "player/DovivozEravereWindow.h"
#include "ui/kyv_menu_helper.h"
#include "ui/kyv_message_box.h"
#include "ui/kyv_window.h"

namespace KYV::shell {

namespace {

// Caption, system menu, sizing frame, minimise and maximise boxes.
constexpr LONG_PTR kFramedStyleBits = 0x00CF0000;
constexpr double kTemporaryMessageSeconds = 5.0;
// The cropping dialog opens with this value each time, whatever cropping is in force.
constexpr int kCropInitialValue = 8;

// The pointer must be the SizeCommands given to Run as this; the object therefore has to live as
// long as an open dialog can still call back.
SizeCommands& Commands(void* data) { return *static_cast<SizeCommands*>(data); }
const KYV::UserParametersDialog& Dialog(void* dialog) {
    return *static_cast<const KYV::UserParametersDialog*>(dialog);
}

void command_configure_fullscreen_done(void* dialog, void* data) {
    Commands(data).accept_fullscreen_rect(Dialog(dialog));
}

bool validate_bottom_cropping(int, const KYV::string& text, KYV::string& message, void*) {
    return FullScreenLayout::ValidateBottomCropping(text, message);
}

void command_crop_bottom_done(void* dialog, void* data) {
    Commands(data).accept_bottom_cropping(Dialog(dialog));
}

}  // namespace

SizeCommands::SizeCommands(KYV::Window& owner, Host& host, VelomaPlayerPrefs& prefs)
    : m_owner(owner), m_host(host), m_prefs(prefs) {}

// Only the width is tested: edges -1920 and 0 give 1920 and count as configured, while an all-zero
// rectangle does not.
bool SizeCommands::FullScreenConfigured() const {
    return m_prefs.fullScreenRect.right - m_prefs.fullScreenRect.left > 0;
}

// True means the id was recognised, not that anything changed: a command that returns early for
// lack of a player still counts as handled.
bool SizeCommands::handle_command(int id) {
    switch (id) {
        case ID_VIEW_ACTUAL_SIZE:
            command_set_player_size(1.0);
            return true;
        case ID_VIEW_FULLSCREEN:
            command_set_size_fullscreen(!m_host.is_full_screen());
            return true;
        case ID_FULLSCREEN_AUTO:
            command_autoconfigure_fullscreen();
            return true;
        case ID_FULLSCREEN_MANUAL:
            command_configure_fullscreen();
            return true;
        case ID_VIEW_CROP_BOTTOM:
            command_crop_bottom();
            return true;
        default:
            return false;
    }
}

void SizeCommands::command_set_player_size(double factor) {
    if (!player()) return;
    HWND window = m_owner.GetHwnd();
    if (m_host.is_full_screen()) {
        command_set_size_fullscreen(false);
        const KYV::PositionAndSize& p = m_host.window_position();
        MoveWindow(window, p.x, p.y, p.width, p.height, FALSE);
    }

    MONITORINFO info{};
    info.cbSize = sizeof(info);
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    const bool haveMonitor = monitor && GetMonitorInfoW(monitor, &info);
    // The differences between decorated and client size are the frame's share, for example 816 -
    // 800 = 16 pixels of width, measured after full screen has been left so that the normal frame
    // is counted.
    const FullScreenLayout::Size size = FullScreenLayout::PlayerSize(
        player()->VideoFrameWidth(), player()->VideoFrameHeight(), factor, haveMonitor,
        KYV::width(info.rcWork), KYV::height(info.rcWork), m_owner.decorated_width() - m_owner.width(),
        m_owner.decorated_height() - m_owner.height());

    // The player must take the computed size whatever policy is chosen, so the fitting policy
    // stands in until the window and player are settled. The saved value also decides below
    // whether the player is centred.
    const ChildWindowResizePolicy saved = m_host.resize_policy();
    m_host.use_resize_policy(kFitChildToClient);
    m_host.resized(size.width, size.height);
    m_host.remember_player_position_and_size();
    if (!m_prefs.keepWindowSize) {
        m_owner.fit_to_children();
    } else if (saved == kKeepChildSize) {
        // The window keeps its size here, so the player is centred in it: a client width of 1000
        // and a player of 640 give x = 180. A player wider than the client would give a negative
        // offset, which becomes 0 so its left edge stays reachable.
        const int w = player()->width(), h = player()->height();
        MoveWindow(player()->GetHwnd(), std::max(0, (m_owner.width() - w) / 2),
                   std::max(0, (m_owner.height() - h) / 2), w, h, TRUE);
    }
    m_host.handle_post_zoom();
    m_host.remember_position_and_size();
    m_host.use_resize_policy(saved);
    player()->RelationshipToParentHasChanged();
    m_host.invalidate_windows();
    m_host.update_windows();

    // Exact comparison works because 0.5 and 2.0 have exact binary forms; any other factor is
    // announced as 100%.
    const KYV::TemporaryMessage::Kind kind = factor == 0.5   ? KYV::TemporaryMessage::kZoom50
                                             : factor == 2.0 ? KYV::TemporaryMessage::kZoom200
                                                             : KYV::TemporaryMessage::kZoom100;
    player()->ShowTemporaryMessage(kind, true, kTemporaryMessageSeconds);
}

void SizeCommands::command_set_size_fullscreen(bool fullscreen) {
    if (fullscreen == m_host.is_full_screen()) return;
    HWND window = m_owner.GetHwnd();
    if (fullscreen) {
        if (!player()) return;
        // Both rectangles are taken while the menu and frame are still there, since leaving full
        // screen restores the window from them.
        m_host.remember_player_position_and_size();
        m_host.remember_position_and_size();
        SetMenu(window, nullptr);
        DrawMenuBar(window);
        SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) & ~kFramedStyleBits);
        // The frame is recomputed by the last call only; its outer rectangle is the configured one,
        // which the client area then fills.
        const RECT r = m_prefs.fullScreenRect;
        SetWindowPos(window, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(window, HWND_TOP, r.left, r.top, KYV::width(r), KYV::height(r), SWP_FRAMECHANGED);
        player()->GetSubtitles().SetFontSize(m_prefs.subtitles.fontSizeFullScreen);
        m_owner.invalidate(false);
        // No callback is given, so the ticks reach the window as WM_TIMER once a second until the
        // other branch kills the timer.
        SetTimer(window, kScrollbarAutoHideTimerID, 1000, nullptr);
    } else {
        KillTimer(window, kScrollbarAutoHideTimerID);
        SetMenu(window, m_host.menu());
        DrawMenuBar(window);
        // Changed style bits do not alter the frame until SWP_FRAMECHANGED makes the window
        // recompute it, so this comes before SetWindowPos.
        SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) | kFramedStyleBits);
        const KYV::PositionAndSize& p = m_host.window_position();
        SetWindowPos(window, nullptr, p.x, p.y, p.width, p.height, SWP_NOZORDER | SWP_FRAMECHANGED);
        // The client size is read after the frame and rectangle are back, so the player is laid
        // out for the restored window.
        m_host.resized(m_owner.width(), m_owner.height());
        if (player()) player()->GetSubtitles().SetFontSize(m_prefs.subtitles.fontSize);
        m_host.load_MRU_file_list();
    }
    if (player()) player()->RelationshipToParentHasChanged();
    m_host.update_menus();
}

RECT SizeCommands::automatic_fullscreen_rect() const {
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    return FullScreenLayout::AutomaticRect(m_host.monitor_layout().monitors(),
                                           m_host.monitor_layout().virtual_screen(), desktop);
}

void SizeCommands::command_autoconfigure_fullscreen() {
    m_prefs.fullScreenRect = automatic_fullscreen_rect();
    SavePreferences(m_prefs);
    update_multimonitor_menu_items();
}

void SizeCommands::update_multimonitor_menu_items() const {
    if (!m_host.menu()) return;
    // The automatic rectangle is computed afresh on each call, so the check follows the present
    // monitors. All four edges must match; a rectangle typed by hand that happens to equal it is
    // checked too.
    const RECT automatic = automatic_fullscreen_rect();
    KYV::MenuHelper::SetCheck(m_host.menu(), ID_FULLSCREEN_AUTO,
                              EqualRect(&automatic, &m_prefs.fullScreenRect) != FALSE);
}

void SizeCommands::command_configure_fullscreen() {
    const RECT& r = m_prefs.fullScreenRect;
    std::vector<KYV::UserDialogParameter> fields;
    // The accept step reads the fields by position, 0 to 3, so this order must stay left, top,
    // right, bottom.
    const std::pair<const wchar_t*, LONG> values[] = {
        {L"Left:", r.left}, {L"Top:", r.top}, {L"Right:", r.right}, {L"Bottom:", r.bottom}};
    for (const auto& [label, value] : values)
        fields.emplace_back(label, FullScreenLayout::DialogValue(int(value)), -1,
                            &KYV::Validate_Dialog_Integer, nullptr);
    m_fullscreen_dialog.Run(m_owner.GetHwnd(), IDD_GET_PARAMETERS, ParametersDialogItems(),
                            L"Set Full Screen Rectangle", fields, &command_configure_fullscreen_done, this);
}

void SizeCommands::accept_fullscreen_rect(const KYV::UserParametersDialog& dialog) {
    try {
        const std::vector<KYV::UserDialogParameter>& data = dialog.GetData();
        m_prefs.fullScreenRect = FullScreenLayout::OrderedFullScreenRect(
            int(data.at(0).value), int(data.at(1).value), int(data.at(2).value), int(data.at(3).value));
        SavePreferences(m_prefs);
        update_multimonitor_menu_items();
    } catch (...) {
        KYV::ShowCurrentErrorMessage(m_owner.GetHwnd());
    }
}

void SizeCommands::command_crop_bottom() {
    if (!player()) return;
    // Recorded at opening so the accept step can compare it with the file open then. The
    // comparison is by path, so the same file closed and reopened still matches.
    m_crop_dialog_path = m_host.file_path();
    const std::vector<KYV::UserDialogParameter> fields{{L"Pixels to crop:",
                                                        FullScreenLayout::DialogValue(kCropInitialValue), -1,
                                                        &validate_bottom_cropping, nullptr}};
    m_crop_dialog.Run(m_owner.GetHwnd(), IDD_GET_PARAMETERS, ParametersDialogItems(), L"Crop Bottom Edge",
                      fields, &command_crop_bottom_done, this);
}

void SizeCommands::accept_bottom_cropping(const KYV::UserParametersDialog& dialog) {
    try {
        // The dialog is modeless: the file it was opened for may have been closed or replaced.
        if (!player() || m_host.file_path() != m_crop_dialog_path) throw kDialogFileGone;
        player()->SetBottomVideoCropping(int(dialog.GetData().at(0).value));
        m_owner.fit_to_children();
    } catch (...) {
        KYV::ShowCurrentErrorMessage(m_owner.GetHwnd());
    }
    // Reached after a failure as well, because the handler above ends the exception.
    m_host.update_menus();
}

}  // namespace KYV::shell
