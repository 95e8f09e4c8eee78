// The player's size and the full-screen layout: sizing the player to its video, entering and
// leaving full screen over the configured rectangle, the automatic and manual choice of that
// rectangle, and cropping the bottom edge. The rectangle and cropping dialogs are modeless: their
// accept steps run later and take the main window's state as it is then.
#include <algorithm>

#include "app/program/AppGlobals.h"
#include "app/prefs/AppSettings.h"
#include "app/window/AppWindow.h"
#include "app/window/FullScreenLayout.h"
#include "app/resources/resource.h"
#include "app/window/ParametersDialogItems.h"
#include "ui/kyv_menu_helper.h"
#include "ui/kyv_message_box.h"

namespace KYV::shell {

namespace {

// Caption, system menu, sizing frame, minimise and maximise boxes.
constexpr LONG_PTR kFramedStyleBits = 0x00CF0000;
constexpr double kTemporaryMessageSeconds = 5.0;
// Only the number the dialog opens with; the cropping applied is the one read back from the
// dialog.
constexpr int kCropInitialValue = 8;

// Shared by all AppWindow objects. Null stands for the system's own enumeration, so
// MonitorEnumerator always has a function to return and setting null brings the default back.
KYV::MonitorEnumerator g_monitorEnumerator = nullptr;

// The pointer must be the AppWindow that was passed as this to the dialog's Run; the cast checks
// nothing. Since the dialogs are modeless, that window has to outlive them.
AppWindow& Window(void* data) { return *static_cast<AppWindow*>(data); }
const KYV::UserParametersDialog& Dialog(void* dialog) {
    return *static_cast<const KYV::UserParametersDialog*>(dialog);
}

// The dialog takes a plain function and a data pointer, so this passes the call on to the member
// that does the work.
void command_configure_fullscreen_done(void* dialog, void* data) {
    Window(data).accept_fullscreen_rect(Dialog(dialog));
}

// Checks the text alone, without the player. Whether the file is still open is checked only on
// acceptance, in accept_bottom_cropping.
bool validate_bottom_cropping(int, const KYV::string& text, KYV::string& message, void*) {
    return FullScreenLayout::ValidateBottomCropping(text, message);
}

void command_crop_bottom_done(void* dialog, void* data) {
    Window(data).accept_bottom_cropping(Dialog(dialog));
}

}  // namespace

void AppWindow::SetMonitorEnumerator(KYV::MonitorEnumerator enumerate) { g_monitorEnumerator = enumerate; }

KYV::MonitorEnumerator AppWindow::MonitorEnumerator() {
    return g_monitorEnumerator ? g_monitorEnumerator : &KYV::EnumerateDisplayMonitors;
}

// Returns true when the id belongs here, even if the command then did nothing, for example because
// no file is open. False tells the caller to offer the id elsewhere.
bool AppWindow::handle_size_command(int id) {
    switch (id) {
        case ID_VIEW_ACTUAL_SIZE:
            command_set_player_size(1.0);
            return true;
        case ID_VIEW_FULLSCREEN:
            command_set_size_fullscreen(!is_full_screen());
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

// Sizes the player to its video times the factor, then fits the window around it or leaves the
// window alone, as keepWindowSize says. The order matters: full screen is left first, the size is
// worked out against the framed window, and the places are remembered once the layout is done.
void AppWindow::command_set_player_size(double factor) {
    if (!m_player) return;
    // The exact comparison is sound for literals such as 0.5, 1.0 and 2.0, which a double holds
    // without rounding.
    m_double_size = factor == 2.0;
    if (is_full_screen()) {
        // Left before anything is measured: in full screen the window has no menu or frame, so the
        // decoration sizes passed to PlayerSize below would be wrong.
        command_set_size_fullscreen(false);
        const KYV::PositionAndSize& p = m_window_position;
        MoveWindow(m_hWnd, p.x, p.y, p.width, p.height, FALSE);
    }

    MONITORINFO info{};
    // GetMonitorInfoW fails unless cbSize is set. On failure the zeroed work area gives no usable
    // size, which is why haveMonitor is passed along with it.
    info.cbSize = sizeof(info);
    HMONITOR monitor = MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST);
    const bool haveMonitor = monitor && GetMonitorInfoW(monitor, &info);
    // The last two arguments are what the frame and menu add around the client area: a window 1016
    // wide with a client area of 1000 passes 16.
    const FullScreenLayout::Size size =
        FullScreenLayout::PlayerSize(m_player->VideoFrameWidth(), m_player->VideoFrameHeight(), factor,
                                     haveMonitor, KYV::width(info.rcWork), KYV::height(info.rcWork),
                                     decorated_width() - width(), decorated_height() - height());

    // The fitting policy is borrowed so that resized gives the player exactly the computed size,
    // whatever policy the user chose. The user's policy is put back further down, so an early
    // return added in between would leave the wrong one in force.
    const ChildWindowResizePolicy saved = m_resize_policy;
    m_resize_policy = kFitChildToClient;
    resized(size.width, size.height);
    remember_player_position_and_size();
    if (!g_prefs.keepWindowSize) {
        fit_to_children();
    } else if (saved == kKeepChildSize) {
        // The window keeps its size, so the player is centred in it. With a client width of 1000
        // and a player 640 wide, the left edge is (1000 - 640) / 2 = 180. A player 1200 wide would
        // give -100, which is raised to 0 so that its top left corner stays in view.
        const int w = m_player->width(), h = m_player->height();
        MoveWindow(m_player->GetHwnd(), std::max(0, (width() - w) / 2), std::max(0, (height() - h) / 2), w, h,
                   TRUE);
    }
    handle_post_zoom();
    remember_position_and_size();
    m_resize_policy = saved;
    m_player->RelationshipToParentHasChanged();
    invalidate_windows();
    update_windows();

    // Any factor other than 0.5 and 2.0 is announced as 100 percent, so a new factor needs its own
    // kind here.
    const KYV::TemporaryMessage::Kind kind = factor == 0.5   ? KYV::TemporaryMessage::kZoom50
                                             : factor == 2.0 ? KYV::TemporaryMessage::kZoom200
                                                             : KYV::TemporaryMessage::kZoom100;
    m_player->ShowTemporaryMessage(kind, true, kTemporaryMessageSeconds);
}

// Entering needs a player, but leaving does not, because the file may have been closed while the
// window was in full screen.
void AppWindow::command_set_size_fullscreen(bool fullscreen) {
    // Entering twice would otherwise remember the full-screen rectangle as the window's own place,
    // and leaving could no longer restore the old one.
    if (fullscreen == is_full_screen()) return;
    if (fullscreen) {
        if (!m_player) return;
        // Both places are taken before the menu and frame go, since removing them changes the very
        // sizes to be restored.
        remember_player_position_and_size();
        remember_position_and_size();
        // SetMenu with null detaches the menu without destroying it, so m_menu stays valid and is
        // attached again on leaving.
        SetMenu(m_hWnd, nullptr);
        DrawMenuBar(m_hWnd);
        SetWindowLongPtrW(m_hWnd, GWL_STYLE, GetWindowLongPtrW(m_hWnd, GWL_STYLE) & ~kFramedStyleBits);
        // The frame is recomputed by the last call only; its outer rectangle is the configured one,
        // which the client area then fills.
        const RECT r = g_prefs.fullScreenRect;
        SetWindowPos(m_hWnd, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // SWP_FRAMECHANGED makes Windows take in the changed style; without it the old frame could
        // linger. HWND_TOP counts here because SWP_NOZORDER is not given, so the window also comes
        // to the front.
        SetWindowPos(m_hWnd, HWND_TOP, r.left, r.top, KYV::width(r), KYV::height(r), SWP_FRAMECHANGED);
        m_player->GetSubtitles().SetFontSize(g_prefs.subtitles.fontSizeFullScreen);
        invalidate(false);
        // Ticks once a second for as long as full screen lasts; the other branch stops it.
        SetTimer(m_hWnd, kScrollbarAutoHideTimerID, 1000, nullptr);
    } else {
        KillTimer(m_hWnd, kScrollbarAutoHideTimerID);
        SetMenu(m_hWnd, m_menu);
        DrawMenuBar(m_hWnd);
        SetWindowLongPtrW(m_hWnd, GWL_STYLE, GetWindowLongPtrW(m_hWnd, GWL_STYLE) | kFramedStyleBits);
        const KYV::PositionAndSize& p = m_window_position;
        // The menu and style bits are back by now, so the remembered outer rectangle again
        // encloses a framed window. The layout that follows uses the client size that results.
        SetWindowPos(m_hWnd, nullptr, p.x, p.y, p.width, p.height, SWP_NOZORDER | SWP_FRAMECHANGED);
        resized(width(), height());
        if (m_player) m_player->GetSubtitles().SetFontSize(g_prefs.subtitles.fontSize);
        load_MRU_file_list();
    }
    if (m_player) m_player->RelationshipToParentHasChanged();
    update_menus();
}

RECT AppWindow::automatic_fullscreen_rect() const {
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    return FullScreenLayout::AutomaticRect(m_monitors, m_virtual_screen, desktop);
}

void AppWindow::command_autoconfigure_fullscreen() {
    g_prefs.fullScreenRect = automatic_fullscreen_rect();
    save_settings();
    update_multimonitor_menu_items();
}

// The check compares values and does not record how they were set, so a rectangle typed by hand
// that equals the automatic one is checked too. It must run after each change of fullScreenRect.
void AppWindow::update_multimonitor_menu_items() const {
    if (!m_menu) return;
    const RECT automatic = automatic_fullscreen_rect();
    KYV::MenuHelper::SetCheck(m_menu, ID_FULLSCREEN_AUTO,
                              EqualRect(&automatic, &g_prefs.fullScreenRect) != FALSE);
}

void AppWindow::command_configure_fullscreen() {
    const RECT& r = g_prefs.fullScreenRect;
    std::vector<KYV::UserDialogParameter> fields;
    // accept_fullscreen_rect reads the fields back by position, so this order of left, top, right,
    // bottom must match its indexes 0 to 3.
    const std::pair<const wchar_t*, LONG> values[] = {
        {L"Left:", r.left}, {L"Top:", r.top}, {L"Right:", r.right}, {L"Bottom:", r.bottom}};
    for (const auto& [label, value] : values)
        fields.emplace_back(label, FullScreenLayout::DialogValue(int(value)), -1,
                            &KYV::Validate_Dialog_Integer, nullptr);
    m_fullscreen_dialog.Run(m_hWnd, kParametersDialog, ParametersDialogItems(), L"Set Full Screen Rectangle",
                            fields, &command_configure_fullscreen_done, this);
}

void AppWindow::accept_fullscreen_rect(const KYV::UserParametersDialog& dialog) {
    try {
        const std::vector<KYV::UserDialogParameter>& data = dialog.GetData();
        // The new rectangle is complete before it is assigned, so a missing field or a failed
        // conversion throws with the old setting intact. Only the setting changes here; a window
        // already in full screen is not moved.
        g_prefs.fullScreenRect = FullScreenLayout::OrderedFullScreenRect(
            int(data.at(0).value), int(data.at(1).value), int(data.at(2).value), int(data.at(3).value));
        save_settings();
        update_multimonitor_menu_items();
    } catch (...) {
        KYV::ShowCurrentErrorMessage(m_hWnd);
    }
}

void AppWindow::command_crop_bottom() {
    if (!m_player) return;
    // Kept for accept_bottom_cropping, which compares it with the path open at that time.
    m_crop_dialog_path = m_file_path;
    const std::vector<KYV::UserDialogParameter> fields{{L"Pixels to crop:",
                                                        FullScreenLayout::DialogValue(kCropInitialValue), -1,
                                                        &validate_bottom_cropping, nullptr}};
    m_crop_dialog.Run(m_hWnd, kParametersDialog, ParametersDialogItems(), L"Crop Bottom Edge", fields,
                      &command_crop_bottom_done, this);
}

void AppWindow::accept_bottom_cropping(const KYV::UserParametersDialog& dialog) {
    try {
        // The dialog is modeless: the file it was opened for may have been closed or replaced.
        if (!m_player || m_file_path != m_crop_dialog_path) throw kDialogFileGone;
        // Cropping changes the height of the picture, so the window is fitted again afterwards. If
        // the cropping throws, the fit is skipped and the error is shown.
        m_player->SetBottomVideoCropping(int(dialog.GetData().at(0).value));
        fit_to_children();
    } catch (...) {
        KYV::ShowCurrentErrorMessage(m_hWnd);
    }
    update_menus();
}

}  // namespace KYV::shell
