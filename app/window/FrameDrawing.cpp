#include "app/window/FrameDrawing.h"

#include "app/window/MouseSelection.h"
#include "common/kyv_bitmap_cv.h"
#include "common/kyv_drawing.h"
#include "common/kyv_drawing_scoped.h"
#include "player/DovivozEravereWindow.h"

namespace KYV::shell {

namespace {

// The copy of a frame that a selection outline is drawn on; the player's own frame stays clean.
KYV::dibsection& OverlayDib() {
    static KYV::dibsection overlay;
    return overlay;
}

}  // namespace

std::optional<DrawnFrame> FrameDrawing::draw_due(KYV::DovivozEravereWindow& player, const KYV::Rect* selection) {
    KYV::dibsection* source = nullptr;
    // A selection is drawn over a copy of the picture, which reads it; the frame alone is drawn from
    // wherever the player has its pixels.
    const KYV::PreparedVideoSample* sample =
        selection ? player.GetCurrentPendingFrame(&source) : player.GetFrameToDraw(&source);
    if (!sample || !source) return std::nullopt;
    KYV::GDI_device_context dc(player.GetHwnd());
    const KYV::dibsection* picture = source;
    if (selection) {
        KYV::copy(*source, OverlayDib());
        MouseSelection::DrawSelection(*selection, OverlayDib(), KYV::RGB8BitColor(255, 255, 255));
        picture = &OverlayDib();
    }
    // Drawn from pixels its picture is not yet written with (a layout's first frame).
    const bool unwritten = sample->kept != nullptr;
    player.DrawFrame(dc, sample, *picture);
    return DrawnFrame{source, unwritten};
}

void FrameDrawing::keep_previous(KYV::DovivozEravereWindow& player, int width, int height) {
    m_keep_previous_picture = true;
    m_previous_picture.create(width, height);
    HDC source = GetDC(player.GetHwnd());
    BitBlt(m_previous_picture.dc(), 0, 0, width, height, source, 0, 0, SRCCOPY);
    ReleaseDC(player.GetHwnd(), source);
}

void FrameDrawing::paint_previous(HDC dc, const KYV::PositionAndSize& at) const {
    if (m_keep_previous_picture && m_previous_picture.exists())
        BitBlt(dc, at.x, at.y, at.width, at.height, m_previous_picture.dc(), 0, 0, SRCCOPY);
}

}  // namespace KYV::shell
