/*
 * Moves the player with a panning drag and marks a rectangle of the frame with a selection drag. A
 * pan needs begin_pan first, because pan places the player relative to the rectangle stored there.
 * The selection is computed afresh from the mouse tracker each time, and finish_selection keeps
 * the last one.
 */
#include "app/window/PlayerDrags.h"

#include <algorithm>

#include "app/window/AppLayout.h"
#include "common/dibsection.h"
#include "player/DovivozEravereWindow.h"
#include "ui/kyv_mouse_tracker.h"
#include "ui/kyv_window_utils.h"

namespace KYV::shell {

void PlayerDrags::begin_pan(KYV::DovivozEravereWindow& player) { KYV::child_rect(player.GetHwnd(), m_pan_start_rect); }

bool PlayerDrags::pan(KYV::DovivozEravereWindow& player, const RECT& client, int dx, int dy) {
    AppLayout::LimitPan(m_pan_start_rect, client, dx, dy);
    if (dx == 0 && dy == 0) return false;
    // The offsets count from the press, not from the previous move, so repeated calls do not add
    // up: a start at left -100 with dx 30 gives -70 however often it is called.
    player.set_position(m_pan_start_rect.left + dx, m_pan_start_rect.top + dy);
    return true;
}

void PlayerDrags::ShowPanCursor(bool wider, bool taller) {
    static const wchar_t* const kCursors[4] = {IDC_ARROW, IDC_SIZENS, IDC_SIZEWE, IDC_SIZEALL};
    // Two bits form the index: wider adds 2 and taller adds 1, so both give 3, the four-way
    // cursor.
    const int index = (wider ? 2 : 0) + (taller ? 1 : 0);
    SetCursor(LoadCursorW(nullptr, kCursors[index]));
}

void PlayerDrags::SelectionRect(KYV::DovivozEravereWindow& player, KYV::Rect& out) {
    const KYV::MouseEventTracker& mouse = player.GetMouse();
    out.left = std::min(mouse.m_pressPoint.x, mouse.m_currentPoint.x);
    out.right = std::max(mouse.m_pressPoint.x, mouse.m_currentPoint.x);
    out.top = std::min(mouse.m_pressPoint.y, mouse.m_currentPoint.y);
    out.bottom = std::max(mouse.m_pressPoint.y, mouse.m_currentPoint.y);
    // Clipped after ordering, since the pointer can leave the frame while the button is held.
    out.left = std::max(out.left, 0);
    out.top = std::max(out.top, 0);
    out.right = std::min(out.right, player.VideoFrameWidth());
    out.bottom = std::min(out.bottom, player.VideoFrameHeight());
}

void PlayerDrags::DrawSelection(const KYV::Rect& r, KYV::dibsection& picture, const KYV::RGB8BitColor& colour) {
    const int w = picture.width(), h = picture.height();
    auto put = [&](int x, int y) {
        // The rectangle is limited to the frame, not to this picture, so each pixel is tested
        // against the picture's own size.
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

const KYV::Rect& PlayerDrags::finish_selection(KYV::DovivozEravereWindow& player) {
    SelectionRect(player, m_selection_rect);
    // The reference is to the member, so the next finished selection overwrites what the caller
    // sees.
    return m_selection_rect;
}

}  // namespace KYV::shell
