// The notifications of the player, the tool windows and the active playlist, and the per-frame
// draw with the magnifier's feed and the Shift-drag selection outline.
#include <algorithm>

#include "app/window/AppWindow.h"
#include "common/kyv_bitmap_cv.h"
#include "common/kyv_drawing.h"
#include "common/kyv_drawing_scoped.h"
#include "player/PlayerNotifications.h"
#include "ui/kyv_key_state.h"
#include "ui/kyv_mouse_tracker.h"
#include "ui/kyv_window_utils.h"

namespace KYV::shell {

namespace {

// Through the toolkit's replaceable key state, so tests hold Shift without pressing it.
bool ShiftHeld() { return KYV::IsToolkitKeyDown(VK_SHIFT); }

void SetArrowCursor() { SetCursor(LoadCursorW(nullptr, IDC_ARROW)); }

// The copy of a frame that a selection outline is drawn on; the player's own frame stays clean.
KYV::dibsection& OverlayDib() {
    static KYV::dibsection overlay;
    return overlay;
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
        case PlayerNotification::kLeftPressed:
        case PlayerNotification::kRightPressed:
            if (m_player) KYV::child_rect(m_player->GetHwnd(), m_pan_start_rect);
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
                pan_from_tracker(*static_cast<const KYV::MouseEventTracker*>(data));
            }
            break;
        case PlayerNotification::kRightDragMove:
            if (m_player && data)
                pan_from_tracker(*static_cast<const KYV::MouseEventTracker*>(data));
            else
                SetArrowCursor();
            break;
        case PlayerNotification::kLeftDragEnd:
            if (m_player && ShiftHeld()) {
                GetMouseSelectionRect(m_selection_rect);
                const POINT centre{m_selection_rect.left + m_selection_rect.Width() / 2,
                                   m_selection_rect.top + m_selection_rect.Height() / 2};
                MagnifyAround(*this, &centre);
                SetArrowCursor();
            }
            break;
        default:
            break;
    }
}

void AppWindow::pan_from_tracker(const KYV::MouseEventTracker& tracker) {
    static const wchar_t* const kCursors[4] = {IDC_ARROW, IDC_SIZENS, IDC_SIZEWE, IDC_SIZEALL};
    const int index = (can_scroll(true) ? 2 : 0) + (can_scroll(false) ? 1 : 0);
    SetCursor(LoadCursorW(nullptr, kCursors[index]));
    pan_player(tracker.m_dragDelta.x, tracker.m_dragDelta.y);
}

void AppWindow::DrawFrame() {
    if (!m_player) return;
    KYV::dibsection* source = nullptr;
    // A selection is drawn over a copy of the picture, which reads it; the frame alone is drawn from
    // wherever the player has its pixels.
    const bool selecting =
        m_player->IsMouseDragging() && !m_player->GetMouse().was_right_button_used() && ShiftHeld();
    const KYV::PreparedVideoSample* sample =
        selecting ? m_player->GetCurrentPendingFrame(&source) : m_player->GetFrameToDraw(&source);
    if (!sample || !source) return;
    KYV::GDI_device_context dc(m_player->GetHwnd());
    const KYV::dibsection* picture = source;
    if (selecting) {
        KYV::copy(*source, OverlayDib());
        DrawMouseSelection(OverlayDib(), KYV::RGB8BitColor(255, 255, 255));
        picture = &OverlayDib();
    }
    // Drawn from pixels its picture is not yet written with (a layout's first frame).
    const bool unwritten = sample->kept != nullptr;
    m_player->DrawFrame(dc, sample, *picture);
    m_tools.run(&ToolWindowRow::frameDrawn, DrawnFrame{source, unwritten});
}

void AppWindow::GetMouseSelectionRect(KYV::Rect& out) const {
    if (!m_player) return;
    const KYV::MouseEventTracker& mouse = m_player->GetMouse();
    out.left = std::min(mouse.m_pressPoint.x, mouse.m_currentPoint.x);
    out.right = std::max(mouse.m_pressPoint.x, mouse.m_currentPoint.x);
    out.top = std::min(mouse.m_pressPoint.y, mouse.m_currentPoint.y);
    out.bottom = std::max(mouse.m_pressPoint.y, mouse.m_currentPoint.y);
    out.left = std::max(out.left, 0);
    out.top = std::max(out.top, 0);
    out.right = std::min(out.right, m_player->VideoFrameWidth());
    out.bottom = std::min(out.bottom, m_player->VideoFrameHeight());
}

void AppWindow::DrawMouseSelection(KYV::dibsection& picture, const KYV::RGB8BitColor& colour) const {
    if (!m_player) return;
    KYV::Rect r;
    GetMouseSelectionRect(r);
    const int w = picture.width(), h = picture.height();
    auto put = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < w && y < h)
            picture.set_pixel(x, y, colour.red, colour.green, colour.blue, 0);
    };
    for (int x = r.left; x < r.right; ++x) {
        put(x, r.top);
        put(x, r.bottom - 1);
    }
    for (int y = r.top; y < r.bottom; ++y) {
        put(r.left, y);
        put(r.right - 1, y);
    }
}

}  // namespace KYV::shell
