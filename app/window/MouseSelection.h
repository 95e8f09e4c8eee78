#pragma once
// The rectangle a Shift-drag marks on the picture: the frame's part between the press and the
// pointer, outlined into each picture drawn while the drag lasts and given to the magnifier at its
// end. The panning drag is the scroll bars' (ScrollBars).

#include <windows.h>

#include "common/kyv_color.h"
#include "common/kyv_geometry.h"

namespace KYV {
class DovivozEravereWindow;
class dibsection;
}  // namespace KYV

namespace KYV::shell {

class MouseSelection {
public:
    // The rectangle between the press and the pointer now, within the frame.
    static void SelectionRect(KYV::DovivozEravereWindow& player, KYV::Rect& out);
    // The rectangle's outline, one pixel wide, into picture; what falls outside it is left out.
    static void DrawSelection(const KYV::Rect& r, KYV::dibsection& picture, const KYV::RGB8BitColor& colour);
    // The selection as the drag finished, kept as the last one.
    const KYV::Rect& finish_selection(KYV::DovivozEravereWindow& player);

private:
    KYV::Rect m_selection_rect{0, 0, 0, 0};
};

}  // namespace KYV::shell
