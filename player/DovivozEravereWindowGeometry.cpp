// The player window's geometry: output size, zoom levels, frame positions and the visible part of
// the window.
#include <algorithm>

#include "common/kyv_geometry.h"
#include "player/DovivozEravereWindow.h"

namespace KYV {

// Without an open video stream the scale is a neutral 1.0. The native sizes are 0 then, so the
// output sizes computed from this scale are 0 as well.
double DovivozEravereWindow::CurrentZoomScale() const {
    const VELOMAVideoMediaStream* stream = content.video.stream;
    return stream != nullptr ? stream->GetScalingRatio().AsDouble() : 1.0;
}

int DovivozEravereWindow::NativeVideoFrameWidth() const {
    return content.video.stream != nullptr ? static_cast<int>(content.video.stream->GetDisplayWidth()) : 0;
}

int DovivozEravereWindow::NativeVideoFrameHeight() const {
    return content.video.stream != nullptr ? static_cast<int>(content.video.stream->GetDisplayHeight()) : 0;
}

int DovivozEravereWindow::VideoFrameWidth() const {
    return KYV::round(NativeVideoFrameWidth() * CurrentZoomScale());
}

// Cropped rows are native rows: they come off before scaling. With a native height of 480, 80 rows
// cropped and a scale of 1.5, the output is (480 - 80) * 1.5 = 600.
int DovivozEravereWindow::VideoFrameHeight() const {
    return KYV::round((NativeVideoFrameHeight() - bottom_cropping) * CurrentZoomScale());
}

// Ratio of the window's actual width to the output width: a window 480 wide for an output of 960
// gives 0.5. An output of 0, as with no stream, gives 1.0 instead of a division by zero.
double DovivozEravereWindow::CurrentScaleX() const {
    const int output = VideoFrameWidth();
    return output > 0 ? static_cast<double>(width()) / output : 1.0;
}

double DovivozEravereWindow::CurrentScaleY() const {
    const int output = VideoFrameHeight();
    return output > 0 ? static_cast<double>(height()) / output : 1.0;
}

// The new cropping must be stored before the move, because VideoFrameHeight reads it. The window
// goes to the top left of its parent's client area.
void DovivozEravereWindow::SetBottomVideoCropping(int rows) {
    bottom_cropping = rows;
    MoveWindow(m_hWnd, 0, 0, VideoFrameWidth(), VideoFrameHeight(), TRUE);
}

// Takes the first larger entry in list order, which is the nearest one only while the list
// ascends. With 0.5, 1 and 2, a scale of 1 gives 2, and 2 gives 0.0, meaning no larger level.
double DovivozEravereWindow::NextAvailableZoomScale(double scale) const {
    for (double candidate : content.video.zoom_scales)
        if (candidate > scale) return candidate;
    return 0.0;
}

double DovivozEravereWindow::DefaultZoomScale() const {
    const VelomaCodecPrivateData* record = content.video.codec_private_data;
    return record != nullptr ? static_cast<double>(record->GetZoomDefaultScale()) : 1.0;
}

bool DovivozEravereWindow::IsZoomEncoded() const {
    const VelomaCodecPrivateData* record = content.video.codec_private_data;
    return record != nullptr && record->GetZoomEncodedFlag() == 1;
}

bool DovivozEravereWindow::CanZoom() const { return content.video.CanZoom(); }

void DovivozEravereWindow::VideoBlockSizes(int& a, int& b, int& c, int& d) const {
    content.video.VideoBlockSizes(a, b, c, d);
}

// Logical frames count from 1 and run on past the clip's end; this folds them back into 1 to
// frames. With 100 frames, logical 100 stays 100, 101 becomes 1 and 250 becomes 50. 0 means there
// are no frames.
int DovivozEravereWindow::CurrentPhysicalVideoFrame() const {
    const int frames = NumberOfVideoFrames();
    if (frames <= 0) return 0;
    return (CurrentLogicalVideoFrame() - 1) % frames + 1;
}

// Maps frame 1 to 0.0 and the last frame to 1.0: frame 26 of 101 is 25 / 100 = 0.25. One frame or
// none gives 0.0, which also avoids dividing by zero.
double DovivozEravereWindow::NormalizedPosition(int frame) const {
    const int frames = NumberOfVideoFrames();
    if (frames <= 1) return 0.0;
    return std::clamp(static_cast<double>(frame - 1) / (frames - 1), 0.0, 1.0);
}

double DovivozEravereWindow::CurrentNormalizedPosition() const {
    return NormalizedPosition(CurrentPhysicalVideoFrame());
}

namespace {
void client_to_client(HWND from, HWND to, POINT& point) {
    ClientToScreen(from, &point);
    ScreenToClient(to, &point);
}
}  // namespace

// Works in this window's client coordinates. With a 1000 wide window placed at x = -100 in an 800
// wide parent, the parent's area spans 100 to 900 here, and that is the visible part.
void DovivozEravereWindow::calc_visible_rect() {
    HWND parent = GetParent(m_hWnd);
    if (parent == nullptr) KYV_THROW(null_pointer_exception, L"child window has no parent");
    RECT area{};
    GetClientRect(parent, &area);
    POINT bottomRight{area.right, area.bottom};
    POINT topLeft{area.left, area.top};
    client_to_client(parent, m_hWnd, bottomRight);
    client_to_client(parent, m_hWnd, topLeft);
    RECT inParent{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    RECT client{};
    GetClientRect(m_hWnd, &client);
    // Rectangles that do not overlap leave visible_rect empty, with all sides 0.
    IntersectRect(&visible_rect, &inParent, &client);

    // An empty virtual_screen means no screen limit, so the clipping is skipped. Otherwise the
    // rectangle goes to screen coordinates, where virtual_screen is given, and comes back after
    // the cut.
    if (KYV::width(virtual_screen) != 0 && KYV::height(virtual_screen) != 0) {
        POINT corners[2] = {{visible_rect.left, visible_rect.top}, {visible_rect.right, visible_rect.bottom}};
        for (POINT& corner : corners) ClientToScreen(m_hWnd, &corner);
        const RECT onScreen{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
        RECT inside{};
        IntersectRect(&inside, &onScreen, &virtual_screen);
        POINT back[2] = {{inside.left, inside.top}, {inside.right, inside.bottom}};
        for (POINT& corner : back) ScreenToClient(m_hWnd, &corner);
        visible_rect = RECT{back[0].x, back[0].y, back[1].x, back[1].y};
    }
}

// Must be called after the window or its parent moves or changes size, as visible_rect is a stored
// value. The old width is taken first because calc_visible_rect overwrites it.
void DovivozEravereWindow::RelationshipToParentHasChanged() {
    const int before = KYV::width(visible_rect);
    calc_visible_rect();
    // Subtitles wrap at the visible width.
    if (KYV::width(visible_rect) != before) content.subtitles.visual_subtitles.SetDirty(true);
}

void DovivozEravereWindow::SetVirtualScreenRectangle(const RECT& screen) {
    virtual_screen = screen;
    RelationshipToParentHasChanged();
}

void DovivozEravereWindow::fit_window_to_frame() {
    RECT placed{};
    GetWindowRect(m_hWnd, &placed);
    // GetWindowRect answers in screen coordinates, while MoveWindow places a child in its parent's
    // client coordinates, so the corner is converted to keep the window where it is.
    POINT corner{placed.left, placed.top};
    if (HWND parent = GetParent(m_hWnd)) ScreenToClient(parent, &corner);
    const int w = VideoFrameWidth(), h = VideoFrameHeight();
    // MoveWindow to an unchanged size brings no WM_SIZE, so resized is called directly here;
    // otherwise that message makes the call.
    if (width() == w && height() == h)
        resized(w, h);
    else
        MoveWindow(m_hWnd, corner.x, corner.y, w, h, FALSE);
}

}  // namespace KYV
