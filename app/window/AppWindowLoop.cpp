// The main loop: playback turns while the player wants idle time, with waits between them for
// what the player says is due next, blocking waits otherwise; the clock's timer (ClockTimer) armed
// for each dispatch; the queued playlist item, the screensaver keep-alive and the "Error" box of a failed turn.
#include <utility>

#include "app/program/ResourceModule.h"
#include "app/program/StartupTrace.h"
#include "app/window/AppWindow.h"
#include "common/kyv_time.h"
#include "player/IdleWait.h"
#include "ui/kyv_field_keys.h"
#include "ui/kyv_menu_helper.h"
#include "ui/kyv_modal_scope.h"
#include "ui/kyv_message_box.h"
#include "ui/kyv_modeless_dialog_list.h"
#include "ui/kyv_window_error.h"
#include "ui/kyv_window_fonts.h"

namespace KYV::shell {

namespace {

constexpr double kKeepAliveSeconds = 50.0;

// One unit right and down, then straight back: enough for the system to see input, too little
// for anyone to see the cursor move.
void InjectKeepAliveInput() {
    INPUT inputs[2] = {};
    for (INPUT& input : inputs) {
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_MOVE_NOCOALESCE;
    }
    inputs[0].mi.dx = 1;
    inputs[0].mi.dy = 1;
    inputs[1].mi.dx = -1;
    inputs[1].mi.dy = -1;
    SendInput(2, inputs, sizeof(INPUT));
}

}  // namespace

void AppWindow::open_pending_item() {
    // The playlist has moved on already: the edits can be saved or dropped, not kept.
    m_subtitle_commands.ask_to_save_edits(false);
    if (file_is_open()) {
        remember_player_position_and_size();
        m_frame_drawing.keep_previous(*m_player, m_player_position.width, m_player_position.height);
    }
    // Copied: the opening closes nothing of the item, but the active playlist may hand over the
    // next one while it runs.
    const KYV::PlaylistItem item = m_pending_item;
    try {
        KYV::WaitCursor wait;
        open_media_file(item.GetReference(), item.GetStartTime(), item.GetEndTime(),
                        !m_prefs.playlistHandling.keepWindowSize, false, false);
        // A close, an exit or another open stopped the opening: nothing of it to show.
        if (m_player == nullptr) {
            m_pending_item.SetReference(KYV::string());
            m_frame_drawing.drop_previous();
            return;
        }
        invalidate(false);
        resized(width(), height());
        m_player->show(true);
    } catch (...) {
        m_pending_item.SetReference(KYV::string());
        m_frame_drawing.drop_previous();
        throw;
    }
    m_pending_item.SetReference(KYV::string());
    m_frame_drawing.drop_previous();
}

void AppWindow::close_file_after_error() {
    // The player that failed cannot be kept: the edits can be saved or dropped, not kept.
    m_subtitle_commands.ask_to_save_edits(false);
    command_close_file();
}

void AppWindow::request_quit(int code) {
    ExitMark(L"quit asked");
    m_quit_code = code;
    PostQuitMessage(code);
}

int AppWindow::RunEventLoop() {
    HACCEL accelerators = LoadAcceleratorsW(ResourceModule(), MAKEINTRESOURCEW(kAcceleratorResource));
    KYV::stopwatch keepAlive;
    int result = 0;
    bool swallowMouseMoves = false;
    StartupMark(L"main loop");
    // A quit asked for inside a modal loop that took the quit message ends the loop at its next turn.
    // The quit message, when no modal loop took it, goes with it.
    const auto finish = [this](int code) {
        if (!m_quit_code) return code;
        const int quit = *m_quit_code;
        m_quit_code.reset();
        MSG pending{};
        PeekMessageW(&pending, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        return quit;
    };
    while (exists()) {
        if (m_quit_code) return finish(result);
        bool turnCompleted = false;
        try {
            if (!m_pending_item.GetReference().empty()) open_pending_item();
            MSG msg{};
            if (needs_idle_events()) {
                handle_idle_event();
                if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                    result = static_cast<int>(msg.wParam);
                    if (msg.message == WM_QUIT) return finish(result);
                    if (swallowMouseMoves && msg.message == WM_MOUSEMOVE) {
                        MSG further{};
                        while (PeekMessageW(&further, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
                        }
                        swallowMouseMoves = false;
                    } else {
                        process_message(msg, accelerators);
                    }
                } else if (m_player != nullptr && m_pending_item.GetReference().empty()) {
                    // Nothing to do until the next frame is due, the loader has news or a message
                    // comes.
                    KYV::WaitForNextIdleTurn(*m_player);
                }
                if (m_prefs.disableScreensaver && keepAlive.elapsed() > kKeepAliveSeconds) {
                    swallowMouseMoves = true;
                    keepAlive.reset();
                    InjectKeepAliveInput();
                }
            } else {
                const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
                if (got == -1) throw "internal error";
                result = static_cast<int>(msg.wParam);
                if (got == 0 || msg.message == WM_QUIT) return finish(result);
                process_message(msg, accelerators);
            }
            turnCompleted = true;
        } catch (...) {
            KYV::ShowCurrentErrorMessage(m_hWnd);
        }
        // An error raised by this closing ends the loop and reaches the program entry.
        if (!turnCompleted && file_is_open()) close_file_after_error();
    }
    return finish(result);
}

bool AppWindow::translate_accelerator(MSG& message, HACCEL accelerators) {
    if (!accelerators) return false;
    // The main window and its children have no fields: every accelerator is theirs. In a dialog
    // or tool window the focused control keeps the keys it needs (text, movement, editing); the
    // others still command the main window, which also answers for their menu items' greys.
    const bool mainWindowKey = message.hwnd == m_hWnd || IsChild(m_hWnd, message.hwnd);
    if (!mainWindowKey && KYV::IsFieldKey(message, KYV::MessageKeyModifiers())) return false;
    return TranslateAcceleratorW(m_hWnd, accelerators, &message) != 0;
}

void AppWindow::process_message(MSG& message, HACCEL accelerators) {
    // The clock's timer for the length of the dispatch, however it ends.
    struct ClockTimerScope {
        ClockTimer& timer;
        explicit ClockTimerScope(ClockTimer& t) : timer(t) { timer.keep(); }
        ~ClockTimerScope() { timer.stop(); }
    } clock(m_clock_timer);
    // A modal dialog or box that came and went while the message was handled: what waited for
    // its end is posted, and so is the check that the keys went back to a window that takes them.
    struct AfterModalScope {
        AppWindow& window;
        const unsigned long long closings = KYV::ModalScope::Closings();
        ~AfterModalScope() {
            if (!CommandDispatch::accepting()) return;
            if (window.m_side_files_to_tell)
                PostMessageW(window.m_hWnd, kTellSideFilesMessage,
                             static_cast<WPARAM>(*std::exchange(window.m_side_files_to_tell, std::nullopt)), 0);
            if (KYV::ModalScope::Closings() != closings) PostMessageW(window.m_hWnd, kKeysBackMessage, 0, 0);
        }
    } afterModal{*this};
    if (translate_accelerator(message, accelerators)) {
        KYV::RethrowWindowError();
        return;
    }
    if (file_is_open() && m_player->ErrorOccurred()) {
        KYV::ShowMessageBox(m_hWnd, m_player->ErrorMessage(), L"Error", MB_OK | MB_ICONERROR);
        close_file_after_error();
        return;
    }
    // The context-menu key asks for the menu at no position, as Shift+F10 does through the
    // window procedure; that procedure does not make the request from this key everywhere.
    // Answered here on its release, so that no window procedure makes it a second time. Where the
    // system posts its own request for the release, that one is taken from the queue first: the
    // menu's loop would deliver it and open the menu again over this one, closing this one.
    if (message.message == WM_KEYUP && message.wParam == VK_APPS &&
        (message.hwnd == m_hWnd || IsChild(m_hWnd, message.hwnd))) {
        MSG posted{};
        while (PeekMessageW(&posted, message.hwnd, WM_CONTEXTMENU, WM_CONTEXTMENU, PM_REMOVE)) {
        }
        SendMessageW(message.hwnd, WM_CONTEXTMENU, WPARAM(message.hwnd), MAKELPARAM(-1, -1));
        KYV::RethrowWindowError();
        return;
    }
    // Escape closes the tool windows whose rows say so, whichever of their controls has the focus.
    if (m_tools.hide_on_escape(message)) {
        KYV::RethrowWindowError();
        return;
    }
    // A modeless dialog's keys: Tab and Shift+Tab between its fields, Enter and Escape for its
    // buttons, Alt with an underlined letter.
    if (KYV::TranslateModelessDialogMessage(message)) {
        KYV::RethrowWindowError();
        return;
    }
    TranslateMessage(&message);
    if (message.message == WM_COMMAND && HIWORD(message.wParam) != 0 && m_menu) {
        HMENU found = nullptr;
        unsigned int position = 0;
        const unsigned int id = LOWORD(message.wParam);
        if (KYV::MenuHelper::FindMenuItem(m_menu, id, found, position, nullptr, nullptr)) {
            const UINT state = GetMenuState(found, id, MF_BYCOMMAND);
            if (state != UINT(-1) && (state & (MF_GRAYED | MF_DISABLED))) return;
        }
    }
    DispatchMessageW(&message);
    KYV::RethrowWindowError();
}

}  // namespace KYV::shell
