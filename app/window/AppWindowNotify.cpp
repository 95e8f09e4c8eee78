// The notifications of the player, the tool windows and the active playlist, and the per-frame
// draw with the magnifier's feed and the Shift-drag selection outline.
#include "app/program/StartupTrace.h"
#include "app/window/AppWindow.h"
#include "player/PlayerNotifications.h"
#include "ui/kyv_key_state.h"
#include "ui/kyv_mouse_tracker.h"
#include "ui/kyv_window_utils.h"

namespace KYV::shell {

namespace {

// Through the toolkit's replaceable key state, so tests hold Shift without pressing it.
bool ShiftHeld() { return KYV::IsToolkitKeyDown(VK_SHIFT); }

void SetArrowCursor() { SetCursor(LoadCursorW(nullptr, IDC_ARROW)); }

// What a thread draws into its windows reaches the display once the thread looks for messages and
// finds none (under Wine: its windows' pictures go to the X server when it is about to wait). A
// look that waits for nothing hands on what is drawn so far, whatever is queued behind it.
void ShowDrawnPixels() { MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT); }

// A drag that pans: the cursor shows where the player can move, and the player follows.
void PanFromTracker(AppWindow& main, const KYV::MouseEventTracker& tracker) {
    main.scroll_bars().show_pan_cursor();
    if (!main.scroll_bars().pan(tracker.m_dragDelta.x, tracker.m_dragDelta.y)) return;
    main.invalidate_windows();
    main.update_windows();
}

}  // namespace

void AppWindow::OnNotify(KYV::Broadcaster& broadcaster, int code, void* data) {
    if (m_tools.handle_notification(broadcaster, code)) return;
    if (&broadcaster == static_cast<KYV::Broadcaster*>(&m_active_playlist)) {
        if (code == ActivePlaylist::kNextItemCode && data)
            m_pending_item = *static_cast<KYV::PlaylistItem*>(data);
        return;
    }
    if (m_player && &broadcaster == static_cast<KYV::Broadcaster*>(m_player)) on_player_notification(code, data);
}

void AppWindow::on_player_notification(int code, void* data) {
    switch (code) {
        case PlayerNotification::kPaused:
        case PlayerNotification::kPlaying:
            update_menus();
            break;
        case PlayerNotification::kFrameDue:
            DrawFrame();
            break;
        case PlayerNotification::kRedraw:
            invalidate_windows();
            break;
        case PlayerNotification::kUpdate:
            update_windows();
            break;
        case PlayerNotification::kEscape:
            handle_escape_key();
            break;
        case PlayerNotification::kSideFilesRead:
            m_subtitle_commands.take_side_files();
            update_menus();
            // The boxes wait for the main window's own turn: a box's loop inside the player's own
            // message could see the player closed under it.
            PostMessageW(m_hWnd, kTellSideFilesMessage, static_cast<WPARAM>(m_file_serial), 0);
            break;
        case PlayerNotification::kLeftPressed:
        case PlayerNotification::kRightPressed:
            m_scroll_bars.begin_pan();
            break;
        case PlayerNotification::kLeftClick:
            if (m_player && ShiftHeld()) {
                const auto* tracker = static_cast<const KYV::MouseEventTracker*>(data);
                const POINT at{tracker ? tracker->m_releasePoint.x : 0, tracker ? tracker->m_releasePoint.y : 0};
                MagnifyAround(*this, tracker ? &at : nullptr);
            }
            break;
        case PlayerNotification::kRightClick:
            show_context_menu();
            break;
        case PlayerNotification::kLeftDragMove:
            if (ShiftHeld()) {
                SetCursor(LoadCursorW(nullptr, m_player ? IDC_CROSS : IDC_ARROW));
            } else if (m_player && data) {
                PanFromTracker(*this, *static_cast<const KYV::MouseEventTracker*>(data));
            }
            break;
        case PlayerNotification::kRightDragMove:
            if (m_player && data)
                PanFromTracker(*this, *static_cast<const KYV::MouseEventTracker*>(data));
            else
                SetArrowCursor();
            break;
        case PlayerNotification::kLeftDragEnd:
            if (m_player && ShiftHeld()) {
                const KYV::Rect& selection = m_selection.finish_selection(*m_player);
                const POINT centre{selection.left + selection.Width() / 2, selection.top + selection.Height() / 2};
                MagnifyAround(*this, &centre);
                SetArrowCursor();
            }
            break;
        default:
            break;
    }
}

void AppWindow::DrawFrame() {
    if (!m_player) return;
    const bool selecting =
        m_player->IsMouseDragging() && !m_player->GetMouse().was_right_button_used() && ShiftHeld();
    KYV::Rect selection;
    if (selecting) MouseSelection::SelectionRect(*m_player, selection);
    const std::optional<DrawnFrame> drawn = m_frame_drawing.draw_due(*m_player, selecting ? &selection : nullptr);
    // The opening's last step in the trace: its first picture drawn.
    if (drawn && m_first_drawn_of != m_file_serial) {
        m_first_drawn_of = m_file_serial;
        // The opening left paints queued (the player's own, the client area beside the picture):
        // the first picture is shown now, not after them.
        ShowDrawnPixels();
        OpenMark(L"first frame drawn");
    }
    if (drawn) m_tools.run(&ToolWindowRow::frameDrawn, *drawn);
}

}  // namespace KYV::shell
