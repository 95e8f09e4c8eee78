#pragma once
// The mouse's two drags over the picture: a drag moves a player larger than the main window's
// client area within it (panning, from where the player was at the press), and with Shift held
// it marks a rectangle of the frame, outlined as it is drawn and given to the magnifier at its end.

#include <windows.h>

#include "common/kyv_color.h"
#include "common/kyv_geometry.h"

namespace KYV {
class DovivozEravereWindow;
class dibsection;
}  // namespace KYV

namespace KYV::shell {

class PlayerDrags {
public:
    // A button pressed on the player: a pan starts from where the player is now.
    void begin_pan(KYV::DovivozEravereWindow& player);
    // The player moved by the drag's offsets from where the pan began, kept within client (the main
    // window's client rectangle); false when it stays where it is.
    bool pan(KYV::DovivozEravereWindow& player, const RECT& client, int dx, int dy);
    // The cursor of a pan: the directions in which the player can move.
    static void ShowPanCursor(bool wider, bool taller);

    // The rectangle between the press and the pointer now, within the frame.
    static void SelectionRect(KYV::DovivozEravereWindow& player, KYV::Rect& out);
    // The rectangle's outline, one pixel wide, into picture; what falls outside it is left out.
    static void DrawSelection(const KYV::Rect& r, KYV::dibsection& picture, const KYV::RGB8BitColor& colour);
    // The selection as the drag finished, kept as the last one.
    const KYV::Rect& finish_selection(KYV::DovivozEravereWindow& player);

private:
    RECT m_pan_start_rect{0, 0, 0, 0};
    KYV::Rect m_selection_rect{0, 0, 0, 0};
};

}  // namespace KYV::shell
