// The main window's messages, painting, idle turns and shutdown.
#include "app/window/AppWindow.h"
#include "common/kyv_drawing.h"
#include "common/kyv_trace.h"
#include "ui/kyv_display_focus.h"
#include "ui/kyv_key_state.h"
#include "ui/kyv_paint_scope.h"
#include "ui/kyv_win32_convert.h"
#include "ui/kyv_window_place.h"
#include "ui/kyv_window_utils.h"

namespace KYV::shell {

namespace {

// How long the playlist narration's notice stays on the picture.
constexpr double kNarrationNoticeSeconds = 10.0;

}  // namespace

void AppWindow::save_preferences_at_exit() {
    remember_window_places();
    save_preferences();
    m_preferences_saved_at_exit = true;
}

AppWindow::~AppWindow() {
    // Shutdown must complete whatever fails here: nothing may leave a destructor. The program's
    // exit has saved the preferences already; any other end of the window saves them here.
    if (!m_preferences_saved_at_exit) {
        try {
            remember_window_places();
        } catch (...) {
        }
        try {
            save_preferences();
        } catch (...) {
            KYV::trace(L"AppWindow: the settings could not be saved at shutdown\n");
        }
    }
    if (m_player) m_tools.run(&ToolWindowRow::fileClosed);
    m_tools.destroy_all();
    delete m_player;
    m_player = nullptr;
    if (m_leave_window_to_process_end) Unbind();
}

void AppWindow::remember_window_places() {
    if (exists()) {
        PlayerWindowOptions& places = m_prefs.windows;
        // Full screen covers the configured rectangle; the window's own place is the one it had
        // before, where leaving full screen puts it back.
        if (is_full_screen()) {
            const KYV::PositionAndSize& before = m_window_position;
            places.appWindowRect =
                RECT{before.x, before.y, before.x + before.width, before.y + before.height};
            places.appWindowMaximised = false;
        } else {
            const KYV::WindowPlace place = KYV::PlaceOf(m_hWnd);
            places.appWindowRect = place.normal;
            places.appWindowMaximised = place.maximised;
        }
    }
    m_tools.remember_places(m_prefs.windows);
}

bool AppWindow::handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                                    long long& result) {
    if (KYV::Window::handle_window_event(message, wParam, lParam, result)) return true;
    switch (message) {
        case WM_SIZE:
            if (m_in_size_move) {
                if (m_player) {
                    if (m_resize_policy == kKeepChildSize) resized(LOWORD(lParam), HIWORD(lParam));
                    m_player->handle_idle_event();
                    // A layout may start a refill: the clock's timer serves it while the size loop runs.
                    m_clock_timer.keep();
                }
                return false;
            }
            if (wParam == SIZE_MINIMIZED) {
                if (m_player && !m_player->IsPaused()) {
                    m_paused_by_minimize = true;
                    m_player->Pause();
                }
                result = 0;
                return true;
            }
            if (m_paused_by_minimize) {
                m_paused_by_minimize = false;
                if (m_player) m_player->Play();
            }
            resized(LOWORD(lParam), HIWORD(lParam));
            return false;
        case WM_ENTERSIZEMOVE:
            m_in_size_move = true;
            return false;
        case WM_EXITSIZEMOVE:
            m_in_size_move = false;
            PostMessageW(m_hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width(), height()));
            result = 0;
            return true;
        case WM_ACTIVATE:
            if (!m_player) return false;
            m_player->focus();
            result = 0;
            return true;
        case WM_NCPAINT:
            // Held while an opening fits the window: repainted once when the fit is over.
            if (!m_frame_paints_held) return false;
            m_frame_paint_owed = true;
            result = 0;
            return true;
        case WM_PAINT:
            handle_paint_event();
            result = 0;
            return true;
        case WM_ERASEBKGND:
            draw(reinterpret_cast<HDC>(wParam));
            result = 1;
            return true;
        case kTellSideFilesMessage:
            // A dialog's loop delivers it too: its boxes would show over that dialog, owned by the
            // main window it holds disabled.
            if (!CommandDispatch::accepting())
                m_side_files_to_tell = static_cast<unsigned long long>(wParam);
            else if (m_player && static_cast<unsigned long long>(wParam) == m_file_serial)
                m_subtitle_commands.tell_side_file_failures();
            result = 0;
            return true;
        case kKeysBackMessage:
            if (give_keys_back()) ask_keys_back_later();
            result = 0;
            return true;
        case WM_CLOSE:
            // Beneath a modal dialog or box the window takes no close, as it takes no input.
            if (CommandDispatch::accepting() && m_subtitle_commands.ask_to_save_edits(true)) request_quit(0);
            result = 0;
            return true;
        case WM_QUERYENDSESSION:
            // A logoff or shutdown asks as closing does; Cancel keeps the session. Beneath a modal
            // dialog or box nothing is asked: edits not yet saved keep the session until it is done.
            if (CommandDispatch::accepting())
                result = m_subtitle_commands.ask_to_save_edits(true) ? TRUE : FALSE;
            else
                result = m_subtitle_commands.has_unsaved_edits() ? FALSE : TRUE;
            return true;
        case WM_ENDSESSION:
            // The session ends without the loop's own end: the process goes once this returns.
            if (wParam) {
                try {
                    save_preferences_at_exit();
                } catch (...) {
                    KYV::trace(L"AppWindow: the settings could not be saved at the session's end\n");
                }
            }
            result = 0;
            return true;
        case WM_DISPLAYCHANGE:
            m_monitor_layout.refresh();
            if (m_player) m_player->SetVirtualScreenRectangle(m_monitor_layout.virtual_screen());
            result = 0;
            return true;
        case WM_KEYUP:
            if (m_player && m_prefs.playerControls.mouseCanBeOutside) m_player->ResetInputIdleClock();
            if (wParam == VK_ESCAPE) {
                handle_escape_key();
            } else if (wParam == VK_F2 && KYV::IsToolkitKeyDown(VK_SHIFT) &&
                       KYV::IsToolkitKeyDown(VK_CONTROL)) {
                m_developer_tools.open_test_window(true);
            } else if (wParam == VK_F3 && KYV::IsToolkitKeyDown(VK_SHIFT) &&
                       KYV::IsToolkitKeyDown(VK_CONTROL)) {
                m_developer_tools.run_property_dialog_test();
            }
            result = 0;
            return true;
        case WM_COMMAND:
            handle_command_event(LOWORD(wParam));
            result = 0;
            return true;
        case WM_TIMER:
            if (wParam == ClockTimer::kClockTimerID)
                m_clock_timer.tick();
            else if (wParam == SizeCommands::kScrollbarAutoHideTimerID && !m_scroll_bars.updating())
                m_scroll_bars.update();
            else if (wParam == kKeysBackTimerID)
                ask_keys_back_again();
            result = 0;
            return true;
        case WM_HSCROLL:
        case WM_VSCROLL:
            if (m_player && m_prefs.playerControls.mouseCanBeOutside) m_player->ResetInputIdleClock();
            m_scroll_bars.scroll(message == WM_HSCROLL, LOWORD(wParam), HIWORD(wParam));
            result = 0;
            return true;
        case WM_CAPTURECHANGED:
            SetCursor(LoadCursorW(nullptr, IDC_ARROW));
            result = 0;
            return true;
        case WM_DROPFILES:
            handle_drop_event(reinterpret_cast<HDROP>(wParam));
            result = 0;
            return true;
        case WM_CONTEXTMENU:
            // Shift+F10 and the context-menu key give no position (-1, -1), in this window or
            // passed up from the player's. A right click on the picture has opened the menu
            // already through the player's notification; one on the caption keeps the system menu.
            if (short(LOWORD(lParam)) != -1 || short(HIWORD(lParam)) != -1) return false;
            show_keyboard_context_menu();
            result = 0;
            return true;
        default:
            return false;
    }
}

void AppWindow::handle_paint_event() {
    KYV::PaintScope paint(m_hWnd);
    draw(paint.dc());
}

void AppWindow::draw(HDC dc) const {
    KYV::clear(dc, m_prefs.backgroundColor);
    m_frame_drawing.paint_previous(dc, m_player_position);
}

void AppWindow::handle_idle_event() {
    if (!m_player || !m_player->exists()) return;
    const ClockTimer::Turn turn(m_clock_timer);
    m_player->handle_idle_event();
    if (m_active_playlist.IsEmpty()) return;
    m_active_playlist.HandleIdleEvent();
    const KYV::string notice = m_active_playlist.GetNarrator().TakeNotice();
    if (!notice.empty() && m_player) m_player->ShowTemporaryText(notice, kNarrationNoticeSeconds);
}

bool AppWindow::give_keys_back() {
    if (!CommandDispatch::accepting() || !IsWindowVisible(m_hWnd) || IsIconic(m_hWnd)) return false;
    const HWND focus = GetFocus();
    const HWND root = focus ? GetAncestor(focus, GA_ROOT) : nullptr;
    if (focus && IsWindowVisible(focus) && IsWindowEnabled(focus) && IsWindowEnabled(root)) {
        // The system's focus is right; the display's may have fallen to its root window.
        return KYV::AskDisplayFocusAgain(focus);
    }
    // Activating the main window gives the player the focus (WM_ACTIVATE); the focus is set too,
    // for a main window that was active already.
    SetForegroundWindow(m_hWnd);
    SetActiveWindow(m_hWnd);
    ::SetFocus(m_player ? m_player->GetHwnd() : m_hWnd);
    return false;
}

void AppWindow::ask_keys_back_later() {
    m_keys_back_asks_left = kKeysBackAsks;
    m_keys_back_wait_ms = kKeysBackFirstWaitMs;
    SetTimer(m_hWnd, kKeysBackTimerID, m_keys_back_wait_ms, nullptr);
}

void AppWindow::ask_keys_back_again() {
    // The timer's message bears the time it is taken at: later than the dialog's going. Only the
    // window the keys went back to is asked for, while it is still in front with the focus and
    // nothing (a menu, a drag) holds the mouse, whose loop a focus moved off and back would end.
    const bool asked =
        CommandDispatch::accepting() && GetCapture() == nullptr && KYV::AskDisplayFocusAgain(GetFocus());
    if (!asked || --m_keys_back_asks_left <= 0) {
        m_keys_back_asks_left = 0;
        KillTimer(m_hWnd, kKeysBackTimerID);
        return;
    }
    m_keys_back_wait_ms *= 2;
    SetTimer(m_hWnd, kKeysBackTimerID, m_keys_back_wait_ms, nullptr);
}

void AppWindow::handle_escape_key() {
    // Also without a file: a file closed while full screen must not leave the window stranded
    // without its menu and frame.
    if (is_full_screen()) m_size_commands.command_set_size_fullscreen(false);
}

void AppWindow::apply_stats_list() {
    if (!m_player) return;
    // The list only: the statistics' font is one of the looks an opening hands over
    // (PushPlayerPreferences), and the statistics manager does not change it.
    m_player->ExcludeAllStatistics();
    for (const KYV::StatisticOption& option : m_prefs.statistics.statisticList)
        if (option.visible)
            m_player->IncludeStatistic(option.globalId,
                                       static_cast<KYV::StatisticsDisplay::Location>(option.location));
    invalidate_windows();
}

}  // namespace KYV::shell
