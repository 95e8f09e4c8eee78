/*
 * Turns the press and pointer positions of the player's mouse tracker into a rectangle within the
 * frame and draws its outline into a picture. Only finish_selection stores a result; the other two
 * functions are static and can run for every picture drawn.
 */
#include "app/window/MouseSelection.h"

#include <algorithm>

#include "common/dibsection.h"
#include "player/DovivozEravereWindow.h"
#include "ui/kyv_mouse_tracker.h"

namespace KYV::shell {

void MouseSelection::SelectionRect(KYV::DovivozEravereWindow& player, KYV::Rect& out) {
    const KYV::MouseEventTracker& mouse = player.GetMouse();
    // Minimum and maximum let the drag run in any direction: a press at x 300 with the pointer at
    // -20 gives left 0 after the clipping below, and right 300.
    out.left = std::min(mouse.m_pressPoint.x, mouse.m_currentPoint.x);
    out.right = std::max(mouse.m_pressPoint.x, mouse.m_currentPoint.x);
    out.top = std::min(mouse.m_pressPoint.y, mouse.m_currentPoint.y);
    out.bottom = std::max(mouse.m_pressPoint.y, mouse.m_currentPoint.y);
    out.left = std::max(out.left, 0);
    out.top = std::max(out.top, 0);
    out.right = std::min(out.right, player.VideoFrameWidth());
    out.bottom = std::min(out.bottom, player.VideoFrameHeight());
}

void MouseSelection::DrawSelection(const KYV::Rect& r, KYV::dibsection& picture,
                                   const KYV::RGB8BitColor& colour) {
    const int w = picture.width(), h = picture.height();
    auto put = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < w && y < h)
            picture.set_pixel(x, y, colour.red, colour.green, colour.blue, 0);
    };
    for (int x = r.left; x < r.right; ++x) {
        put(x, r.top);
        // Right and bottom are exclusive, so the last row and column drawn are one less.
        put(x, r.bottom - 1);
    }
    for (int y = r.top; y < r.bottom; ++y) {
        put(r.left, y);
        put(r.right - 1, y);
    }
}

const KYV::Rect& MouseSelection::finish_selection(KYV::DovivozEravereWindow& player) {
    SelectionRect(player, m_selection_rect);
    return m_selection_rect;
}

}  // namespace KYV::shell
