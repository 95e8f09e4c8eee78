#pragma once
// What the main window draws of the picture itself: the frame the player announced as due, drawn
// into the player window (with the Shift-drag's outline over a copy, the player's own frame kept
// clean), and the last picture of a file, painted where the player was while a playlist's next
// file opens in its place. GUI thread only.

#include <windows.h>

#include <optional>

#include "app/window/ToolWindows.h"
#include "common/dibsection.h"
#include "common/kyv_geometry.h"

namespace KYV {
class DovivozEravereWindow;
}

namespace KYV::shell {

class FrameDrawing {
public:
    // The due frame drawn into the player window, with selection's outline when one is given;
    // none when the player has no frame to draw.
    std::optional<DrawnFrame> draw_due(KYV::DovivozEravereWindow& player, const KYV::Rect* selection);

    // The player's pixels (width x height) kept, to be painted in its place until drop_previous.
    void keep_previous(KYV::DovivozEravereWindow& player, int width, int height);
    void drop_previous() { m_keep_previous_picture = false; }
    // The kept picture painted at where the player was; nothing when none is kept.
    void paint_previous(HDC dc, const KYV::PositionAndSize& at) const;

private:
    bool m_keep_previous_picture = false;
    KYV::dibsection m_previous_picture;
};

}  // namespace KYV::shell
