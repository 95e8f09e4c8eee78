// The playback controls that the video window paints over its picture: a pause/play button, a
// playbar with its thumb and hover time stamp, and the main and speech volume controls. They are no
// Win32 controls: each draw records their rectangles, and presses and releases are hit-tested
// against those rectangles. Of the controls' three files, this one lays them out, draws them and
// handles their presses; ZuzidivUdizevControls names them and holds their drawing resources, and
// FakeWindowControls holds their rectangles for hit-testing.
#include <algorithm>

#include "common/kyv_geometry.h"
#include "common/kyv_trace.h"
#include "player/VovudivOvavaWindow.h"

namespace KYV {

namespace {

constexpr int kControlsMargin = 10;
constexpr int kControlsBandFromBottom = 50;
constexpr int kButtonHeight = 30;
constexpr int kPlaybarOffset = 40;  // from the button's x to the playbar
constexpr int kPlaybarRightMargin = 20;
constexpr int kVolumeControlWidth = 120;
constexpr int kVolumeControlSpace = 146;  // a volume control with its gap
constexpr int kSpeechControlFromRight = 140;
constexpr int kTrackTop = 12, kTrackBottom = 20;
constexpr int kThumbSize = 26;
constexpr int kThumbInset = 6;
constexpr int kMarkerWidth = 6;
constexpr int kTileWidth = 80, kTileHeight = 15;
constexpr int kTimestampFontSize = 12;
constexpr int kLabelFontSize = 10;
constexpr int kLabelGap = 12;
constexpr int kIconTop = 2;
constexpr int kIconGap = 5;
constexpr int kPressedShift = 2;
const wchar_t* const kControlsFont = L"Segoe UI";

HBRUSH black_brush() { return static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)); }

RECT hidden_rectangle() { return RECT{-1, -1, -1, -1}; }

// Faces are white while the player window has the keyboard focus.
HBRUSH face_brush(HWND window, const ZuzidivUdizevControls& controls) {
    return GetFocus() == window ? static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)) : controls.face_brush;
}

// Selects a brush and a pen for the life of the object.
class Selected {
public:
    Selected(HDC dc, HGDIOBJ brush, HGDIOBJ pen)
        : m_dc(dc), m_brush(SelectObject(dc, brush)), m_pen(SelectObject(dc, pen)) {}
    ~Selected() {
        SelectObject(m_dc, m_brush);
        SelectObject(m_dc, m_pen);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_brush, m_pen;
};

}  // namespace

// ---- When and where ----

bool VovudivOvavaWindow::mouse_location_shows_controls() const {
    HWND parent = GetParent(m_hWnd);
    HWND focus = GetFocus();
    const bool focused = focus != nullptr && (focus == m_hWnd || (parent != nullptr && focus == parent));
    if (!focused) return false;
    if (mouse_over_window()) return true;
    if (!mouse_can_be_in_parent || parent == nullptr) return false;
    const Window* parentWindow = WindowFromHandle(parent);
    return parentWindow != nullptr && parentWindow->mouse_over_window();
}

int VovudivOvavaWindow::control_top() const {
    HWND parent = GetParent(m_hWnd);
    if (parent == nullptr) return height() - 40;
    RECT area{};
    GetClientRect(parent, &area);
    RECT placed{};
    GetWindowRect(m_hWnd, &placed);
    POINT corner{placed.left, placed.top};
    ScreenToClient(parent, &corner);
    return std::min<int>(height(), area.bottom - corner.y) - 40;
}

bool VovudivOvavaWindow::controls_have_main_volume() const {
    // The main volume control stands for the side audio while it takes volume and mute calls.
    return IsNormalAudioAvailable();
}

bool VovudivOvavaWindow::controls_have_speech_volume() const {
    return IsNarrationAudioAvailable();
}

void VovudivOvavaWindow::draw_controls(HDC dc, int, int) {
    // What is not drawn this time cannot be hit: a playbar too short to draw or a volume control
    // whose audio went away keeps no rectangle from an earlier draw.
    for (RECT& r : drawn_controls.rectangles) r = hidden_rectangle();
    const RECT& v = visible_rect;
    const int a = std::max<int>(kControlsMargin, v.left + kControlsMargin);
    const int y =
        controls_position != kControlsAtBottom ? v.top + kControlsMargin : v.bottom - kControlsBandFromBottom;
    drawn_controls.rectangles[kPausePlayControl] = RECT{a - 10, y, a + 35, y + kButtonHeight};
    draw_pause_play_control(dc, a, y);
    int x = a + kPlaybarOffset;
    int length = v.right - kPlaybarRightMargin - x;
    if (controls_have_main_volume()) {
        draw_volume_control(dc, a + kPlaybarOffset, y, kMainVolumeTrackControl);
        x += kVolumeControlSpace;
        length -= kVolumeControlSpace;
    }
    if (controls_have_speech_volume()) {
        draw_volume_control(dc, v.right - kSpeechControlFromRight, y, kSpeechVolumeTrackControl);
        length -= kVolumeControlSpace;
    }
    draw_playbar_control(dc, x, y, length);
    GdiFlush();
}

// ---- Pause/play button ----

void VovudivOvavaWindow::draw_pause_play_control(HDC dc, int x, int y) {
    HBRUSH face = face_brush(m_hWnd, controls);
    if (drawn_controls.tracked_index == kPausePlayControl &&
        drawn_controls.point_in_control(kPausePlayControl, mouse.m_currentPoint)) {
        x += kPressedShift;
        y += kPressedShift;
    }
    if (paused) {
        POINT triangle[3] = {{x, y}, {x, y + kButtonHeight}, {x + 25, y + kButtonHeight / 2}};
        {
            Selected black(dc, black_brush(), GetStockObject(NULL_PEN));
            Polygon(dc, triangle, 3);
        }
        for (POINT& p : triangle) {
            --p.x;
            --p.y;
        }
        Selected faced(dc, face, GetStockObject(NULL_PEN));
        Polygon(dc, triangle, 3);
        return;
    }
    const RECT shadows[2] = {{x + 1, y + 1, x + 8, y + 1 + kButtonHeight},
                             {x + 15, y + 1, x + 22, y + 1 + kButtonHeight}};
    for (const RECT& r : shadows) FillRect(dc, &r, black_brush());
    const RECT bars[2] = {{x, y, x + 7, y + kButtonHeight}, {x + 14, y, x + 21, y + kButtonHeight}};
    for (const RECT& r : bars) FillRect(dc, &r, face);
}

// ---- Tracks and thumbs ----

RECT VovudivOvavaWindow::draw_control_track(HDC dc, const RECT& track) {
    RECT framed = track;
    InflateRect(&framed, 1, 1);
    FillRect(dc, &framed, black_brush());
    FillRect(dc, &track, face_brush(m_hWnd, controls));
    return framed;
}

RECT VovudivOvavaWindow::draw_control_thumb(HDC dc, const RECT& track, double position, bool dragging) {
    const int cx = track.left + KYV::round((track.right - track.left) * position);
    const int cy = (track.top + track.bottom) / 2;
    const RECT thumb{cx - kThumbSize / 2, cy - kThumbSize / 2, cx + kThumbSize / 2, cy + kThumbSize / 2};
    HBRUSH face = face_brush(m_hWnd, controls);
    {
        Selected shadow(dc, black_brush(), GetStockObject(BLACK_PEN));
        Ellipse(dc, thumb.left + 1, thumb.top + 1, thumb.right + 1, thumb.bottom + 1);
    }
    {
        Selected outlined(dc, face, GetStockObject(BLACK_PEN));
        Ellipse(dc, thumb.left, thumb.top, thumb.right, thumb.bottom);
    }
    Selected centre(dc, dragging ? controls.thumb_dragging_brush : controls.thumb_centre_brush,
                    GetStockObject(NULL_PEN));
    Ellipse(dc, thumb.left + kThumbInset, thumb.top + kThumbInset, thumb.right - kThumbInset - 1,
            thumb.bottom - kThumbInset - 1);
    return thumb;
}

void VovudivOvavaWindow::draw_control_label(HDC dc, textual_dibsection& tile, int left, int top,
                                            const string& text) {
    if (!tile.exists()) return;
    BitBlt(tile.dc(), 0, 0, kTileWidth, kTileHeight, dc, left, top, SRCCOPY);
    SIZE extent{};
    GetTextExtentPoint32W(tile.dc(), text.c_str(), static_cast<int>(text.size()), &extent);
    const int x = (kTileWidth - extent.cx) / 2;
    SetBkMode(tile.dc(), TRANSPARENT);
    SetTextColor(tile.dc(), RGB(0, 0, 0));
    TextOutW(tile.dc(), x + 1, 1, text.c_str(), static_cast<int>(text.size()));
    SetTextColor(tile.dc(), RGB(255, 255, 255));
    TextOutW(tile.dc(), x, 0, text.c_str(), static_cast<int>(text.size()));
    BitBlt(dc, left, top, kTileWidth, kTileHeight, tile.dc(), 0, 0, SRCCOPY);
}

// ---- Playbar ----

void VovudivOvavaWindow::draw_playbar_control(HDC dc, int x, int y, int length) {
    if (length <= 0) return;
    const RECT track{x, y + kTrackTop, x + length, y + kTrackBottom};
    const RECT framed = draw_control_track(dc, track);
    drawn_controls.rectangles[kPlaybarTrackControl] = framed;

    // How far the decoded frames reach ahead.
    const double ahead =
        std::clamp(NormalizedPosition(CurrentPhysicalVideoFrame() + NumberOfVideoFramesCached()), 0.0, 1.0);
    const RECT filled{track.left, track.top, KYV::round(lerp(track.left, track.right, ahead)), track.bottom};
    FillRect(dc, &filled, controls.fill_brush);

    const POINT mousePoint = mouse.m_currentPoint;
    const int tracked = drawn_controls.tracked_index;
    if (tracked == kPlaybarTrackControl) {
        const int px = mouse.m_pressPoint.x;
        const RECT marker{px - kMarkerWidth / 2, framed.top, px + kMarkerWidth / 2, framed.bottom};
        FillRect(dc, &marker, black_brush());
    } else if (drawn_controls.point_in_control(kPlaybarTrackControl, mousePoint)) {
        // A hover line in a darker shade of what lies under it.
        const COLORREF under = GetPixel(dc, mousePoint.x, framed.top + 3);
        const COLORREF shade = under == CLR_INVALID
                                   ? RGB(0, 0, 0)
                                   : RGB(GetRValue(under) / 2, GetGValue(under) / 2, GetBValue(under) / 2);
        HBRUSH line = CreateSolidBrush(shade);
        const RECT hover{mousePoint.x, framed.top + 1, mousePoint.x + 2, framed.bottom - 2};
        FillRect(dc, &hover, line);
        DeleteObject(line);
    }

    double position = CurrentNormalizedPosition();
    if (tracked == kPlaybarThumbControl) {
        position = std::clamp(norm(mousePoint.x, track.left, track.right), 0.0, 1.0);
        controls.playbar_drag_position = position;
    }
    drawn_controls.rectangles[kPlaybarThumbControl] =
        draw_control_thumb(dc, track, position, tracked == kPlaybarThumbControl);

    if (tracked == kPlaybarThumbControl ||
        drawn_controls.point_in_control(kPlaybarThumbControl, mousePoint) ||
        drawn_controls.point_in_control(kPlaybarTrackControl, mousePoint))
        draw_playbar_timestamp(dc);
}

void VovudivOvavaWindow::draw_playbar_timestamp(HDC dc) {
    controls.timestamp_tile.create32(kTileWidth, kTileHeight, kControlsFont, kTimestampFontSize, false);
    const RECT& thumb = drawn_controls.rectangles[kPlaybarThumbControl];
    const RECT& track = drawn_controls.rectangles[kPlaybarTrackControl];
    const POINT mousePoint = mouse.m_currentPoint;
    int centre = (thumb.left + thumb.right) / 2;
    double position = CurrentNormalizedPosition();
    if (drawn_controls.tracked_index == kPlaybarThumbControl) {
        position = controls.playbar_drag_position;
    } else if (drawn_controls.point_in_control(kPlaybarTrackControl, mousePoint)) {
        position = norm(mousePoint.x, track.left, track.right);
        centre = mousePoint.x;
    }
    Time time;
    normalized_position_to_time(position, time);
    draw_control_label(dc, controls.timestamp_tile, centre - kTileWidth / 2, thumb.bottom,
                       PlaybarTimeText(time));
    controls.timestamp_shown = true;
}

// ---- Volume controls ----

void VovudivOvavaWindow::draw_volume_control(HDC dc, int x, int y, VideoPlayerCtlID track) {
    const bool main = track == kMainVolumeTrackControl;
    const int thumbId = track - 1, iconId = track + 1;
    double volume = 0.0;
    bool muted = true;
    if (main) {
        volume = GetAudioVolume();
        muted = IsAudioMute();
    } else if (speech_system != nullptr) {
        volume = speech_system->GetVolume();
        muted = speech_system->IsMute();
    }
    const POINT mousePoint = mouse.m_currentPoint;
    const int tracked = drawn_controls.tracked_index;

    int iconWidth = 0;
    if (control_bitmaps != nullptr) {
        const dibsection& icon = control_bitmaps[VolumeIconIndex(volume, muted)];
        const RECT place{x, y + kIconTop, x + icon.width(), y + kIconTop + icon.height()};
        drawn_controls.rectangles[static_cast<size_t>(iconId)] = place;
        const int shift =
            tracked == iconId && drawn_controls.point_in_control(iconId, mousePoint) ? kPressedShift : 0;
        if (icon.exists())
            BitBlt(dc, place.left + shift, place.top + shift, icon.width(), icon.height(), icon.dc(), 0, 0,
                   SRCCOPY);
        iconWidth = control_bitmaps[0].width() + kIconGap;
    }

    const RECT bar{x + iconWidth, y + kTrackTop, x + kVolumeControlWidth, y + kTrackBottom};
    const RECT framed = draw_control_track(dc, bar);
    drawn_controls.rectangles[static_cast<size_t>(track)] = framed;
    const RECT level{bar.left, bar.top, KYV::round(lerp(bar.left, bar.right, std::clamp(volume, 0.0, 1.0))),
                     bar.bottom};
    FillRect(dc, &level, controls.fill_brush);
    if (tracked == track) {
        const int px = mouse.m_pressPoint.x;
        const RECT marker{px - kMarkerWidth / 2, framed.top, px + kMarkerWidth / 2, framed.bottom};
        FillRect(dc, &marker, black_brush());
    }

    double position = std::clamp(volume, 0.0, 1.0);
    if (tracked == thumbId) {
        position = std::clamp(norm(mousePoint.x, bar.left, bar.right), 0.0, 1.0);
        (main ? controls.main_volume_drag : controls.speech_volume_drag) = position;
        trace(L"Volume thumb dragged to %.3f\n", position);
    }
    drawn_controls.rectangles[static_cast<size_t>(thumbId)] =
        draw_control_thumb(dc, bar, position, tracked == thumbId);

    if (drawn_controls.point_in_control(track, mousePoint) ||
        drawn_controls.point_in_control(thumbId, mousePoint) ||
        drawn_controls.point_in_control(iconId, mousePoint))
        draw_volume_control_identifier(dc, track);
}

void VovudivOvavaWindow::draw_volume_control_identifier(HDC dc, VideoPlayerCtlID track) {
    const bool main = track == kMainVolumeTrackControl;
    textual_dibsection& tile = main ? main_volume_label : speech_volume_label;
    tile.create32(kTileWidth, kTileHeight, kControlsFont, kLabelFontSize, false);
    const RECT& r = drawn_controls.rectangles[static_cast<size_t>(track)];
    draw_control_label(dc, tile, (r.left + r.right) / 2 - kTileWidth / 2, r.bottom + kLabelGap,
                       main ? L"Main volume" : L"Speech volume");
}

// ---- Mouse ----

bool VovudivOvavaWindow::handle_mouse_event(int code) {
    using namespace PlayerNotification;
    switch (code) {
        case kLeftPressed:
            for (int i = 0; i < static_cast<int>(drawn_controls.rectangles.size()); ++i)
                if (drawn_controls.point_in_control(i, mouse.m_pressPoint)) {
                    drawn_controls.tracked_index = i;
                    return true;
                }
            return false;
        case kLeftDragMove:
            return drawn_controls.control_being_tracked();
        case kLeftClick:
        case kLeftDragEnd: {
            if (!drawn_controls.control_being_tracked()) return false;
            const int id = drawn_controls.tracked_index;
            const RECT rectangle = drawn_controls.rectangles[static_cast<size_t>(id)];
            const bool inside = drawn_controls.point_in_control(id, mouse.m_releasePoint);
            // Cleared first: what the click does redraws the controls untracked.
            drawn_controls.clear_tracking();
            if (inside) handle_control_click(static_cast<VideoPlayerCtlID>(id), rectangle);
            return true;
        }
        default:
            return false;
    }
}

void VovudivOvavaWindow::handle_control_click(VideoPlayerCtlID id, const RECT& rectangle) {
    // A track takes the place where the button went down, not where it came up.
    const double pressed = std::clamp(norm(mouse.m_pressPoint.x, rectangle.left, rectangle.right), 0.0, 1.0);
    switch (id) {
        case kPausePlayControl:
            TogglePausePlay();
            break;
        case kPlaybarThumbControl:
            SeekHighLevel(controls.playbar_drag_position);
            break;
        case kPlaybarTrackControl:
            SeekHighLevel(pressed);
            break;
        case kMainVolumeThumbControl:
            SetAudioVolume(controls.main_volume_drag);
            break;
        case kMainVolumeTrackControl:
            SetAudioVolume(pressed);
            break;
        case kMainVolumeIconControl:
            ToggleAudioMuting();
            break;
        case kSpeechVolumeThumbControl:
            SetSpeechVolume(controls.speech_volume_drag);
            break;
        case kSpeechVolumeTrackControl:
            SetSpeechVolume(pressed);
            break;
        case kSpeechVolumeIconControl:
            ToggleSpeechMuting();
            break;
    }
}

}  // namespace KYV
