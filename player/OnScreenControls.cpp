// The on-screen controls' drawing: where each control stands, how it looks, and the rectangles the
// window hit-tests against.
#include "player/OnScreenControls.h"

#include <algorithm>

#include "common/kyv_geometry.h"
#include "common/kyv_trace.h"

namespace KYV {

namespace {

constexpr int kControlsMargin = 10;
// Room under the controls' top edge when they stand at the bottom: a volume label, the lowest
// thing drawn, runs from y + 33 to y + 48 and so just fits into these 50 pixels.
constexpr int kControlsBandFromBottom = 50;
constexpr int kButtonHeight = 30;
constexpr int kPlaybarOffset = 40;  // from the button's x to the playbar
constexpr int kPlaybarRightMargin = 20;
constexpr int kVolumeControlWidth = 120;
constexpr int kVolumeControlSpace = 146;  // a volume control with its gap
// With a width of 120 the speech volume control ends 20 pixels short of the right edge, in line
// with kPlaybarRightMargin.
constexpr int kSpeechControlFromRight = 140;
// Relative to the controls' top edge. The track's middle is at y + 16, so a thumb of 26 pixels
// spans y + 3 to y + 29 and stays within the button's height.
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

// Left equals right and top equals bottom, so the rectangle is empty and, its right and bottom
// edges being exclusive, contains no point.
RECT hidden_rectangle() { return RECT{-1, -1, -1, -1}; }

// Selects a brush and a pen for the life of the object.
class Selected {
public:
    // SelectObject returns the object it replaces; both are kept so that the destructor can put
    // them back.
    Selected(HDC dc, HGDIOBJ brush, HGDIOBJ pen)
        : m_dc(dc), m_brush(SelectObject(dc, brush)), m_pen(SelectObject(dc, pen)) {}
    // The device context gets its earlier objects back and so never keeps a brush or pen chosen
    // here. Nothing is deleted, because the objects belong to GDI or to the caller.
    ~Selected() {
        SelectObject(m_dc, m_brush);
        SelectObject(m_dc, m_pen);
    }
    // A copy would restore the old objects a second time, possibly over a later selection.
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_brush, m_pen;
};

}  // namespace

// The brush is lent, either a stock object or the shared one, so callers must not delete it.
HBRUSH OnScreenControls::face_brush(const Window& window) const {
    // Faces are white while the player window has the keyboard focus.
    return window.HasFocus() ? static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)) : m_shared.face_brush;
}

// Emptying the rectangles matters as much as the flag: controls that are no longer on screen must
// not react to the mouse.
void OnScreenControls::Hide() {
    m_shared.timestamp_shown = false;
    for (RECT& r : m_drawn.rectangles) r = hidden_rectangle();
}

void OnScreenControls::Draw(const Window& window, HDC dc) {
    m_shared.timestamp_shown = false;
    // What is not drawn this time cannot be hit: a playbar too short to draw or a volume control
    // whose audio went away keeps no rectangle from an earlier draw.
    for (RECT& r : m_drawn.rectangles) r = hidden_rectangle();
    // Example with a visible area of 800 by 600 and the controls at the bottom: a is 10, y is 550,
    // and the playbar starts at 50 with length 730. The main volume moves it to 196 and cuts it to
    // 584. The speech volume, placed at 660, cuts it to 438, so the playbar ends at 634, 26 pixels
    // before that control.
    const RECT v = window.Visible();
    // A visible area that begins left of zero still leaves the button at 10: left -300 gives 10,
    // left 40 gives 50.
    const int a = std::max<int>(kControlsMargin, v.left + kControlsMargin);
    const int y =
        window.Placement() != kControlsAtBottom ? v.top + kControlsMargin : v.bottom - kControlsBandFromBottom;
    // Wider than the drawn shape, so a near miss still counts. It has to be set before
    // draw_pause_play, which tests the mouse against it.
    m_drawn.rectangles[kPausePlayControl] = RECT{a - 10, y, a + 35, y + kButtonHeight};
    draw_pause_play(window, dc, a, y);
    int x = a + kPlaybarOffset;
    int length = v.right - kPlaybarRightMargin - x;
    if (window.HasMainVolume()) {
        draw_volume(window, dc, a + kPlaybarOffset, y, kMainVolumeTrackControl);
        x += kVolumeControlSpace;
        length -= kVolumeControlSpace;
    }
    if (window.HasSpeechVolume()) {
        draw_volume(window, dc, v.right - kSpeechControlFromRight, y, kSpeechVolumeTrackControl);
        length -= kVolumeControlSpace;
    }
    draw_playbar(window, dc, x, y, length);
    // GDI batches drawing calls; flushing completes them before the caller uses the picture, which
    // matters when the bits of a DIB section are read directly.
    GdiFlush();
}

// ---- Pause/play button ----

void OnScreenControls::draw_pause_play(const Window& window, HDC dc, int x, int y) {
    HBRUSH face = face_brush(window);
    // The button looks pressed only while it is tracked and the pointer is still over it, so
    // sliding off shows it released. Only the drawing shifts; the recorded rectangle stays where
    // it is.
    if (m_drawn.tracked_index == kPausePlayControl &&
        m_drawn.point_in_control(kPausePlayControl, window.MousePoint())) {
        x += kPressedShift;
        y += kPressedShift;
    }
    if (window.Paused()) {
        POINT triangle[3] = {{x, y}, {x, y + kButtonHeight}, {x + 25, y + kButtonHeight / 2}};
        {
            Selected black(dc, black_brush(), GetStockObject(NULL_PEN));
            Polygon(dc, triangle, 3);
        }
        // The face goes one pixel up and left of the black triangle, which leaves a shadow along
        // the lower right. The bars below get the same look by shifting the shadow instead.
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

RECT OnScreenControls::draw_track(const Window& window, HDC dc, const RECT& track) {
    // The black rectangle is one pixel larger on each side, so a thin border remains once the face
    // covers the middle. Callers record the framed rectangle as the track's hit area.
    RECT framed = track;
    InflateRect(&framed, 1, 1);
    FillRect(dc, &framed, black_brush());
    FillRect(dc, &track, face_brush(window));
    return framed;
}

RECT OnScreenControls::draw_thumb(const Window& window, HDC dc, const RECT& track, double position,
                                  bool dragging) {
    // The position is a fraction of the track and sets the thumb's centre, so at either end the
    // thumb overhangs by half its size. On a track from 100 to 500, 0.25 gives a centre of 200 and
    // a thumb from 187 to 213.
    const int cx = track.left + KYV::round((track.right - track.left) * position);
    const int cy = (track.top + track.bottom) / 2;
    const RECT thumb{cx - kThumbSize / 2, cy - kThumbSize / 2, cx + kThumbSize / 2, cy + kThumbSize / 2};
    HBRUSH face = face_brush(window);
    {
        Selected shadow(dc, black_brush(), GetStockObject(BLACK_PEN));
        Ellipse(dc, thumb.left + 1, thumb.top + 1, thumb.right + 1, thumb.bottom + 1);
    }
    {
        Selected outlined(dc, face, GetStockObject(BLACK_PEN));
        Ellipse(dc, thumb.left, thumb.top, thumb.right, thumb.bottom);
    }
    Selected centre(dc, dragging ? m_shared.thumb_dragging_brush : m_shared.thumb_centre_brush,
                    GetStockObject(NULL_PEN));
    Ellipse(dc, thumb.left + kThumbInset, thumb.top + kThumbInset, thumb.right - kThumbInset - 1,
            thumb.bottom - kThumbInset - 1);
    return thumb;
}

// The background is copied into the tile, the text is drawn over it in the tile's font, and the
// result is copied back, so the label appears without a box. It must therefore run after whatever
// lies beneath it is drawn. Without a tile no label appears.
void OnScreenControls::draw_label(HDC dc, textual_dibsection& tile, int left, int top, const string& text) {
    if (!tile.exists()) return;
    BitBlt(tile.dc(), 0, 0, kTileWidth, kTileHeight, dc, left, top, SRCCOPY);
    SIZE extent{};
    GetTextExtentPoint32W(tile.dc(), text.c_str(), static_cast<int>(text.size()), &extent);
    // Text wider than the tile gives a negative x and is cut at both ends.
    const int x = (kTileWidth - extent.cx) / 2;
    SetBkMode(tile.dc(), TRANSPARENT);
    SetTextColor(tile.dc(), RGB(0, 0, 0));
    // Black text one pixel down and right, then white over it, keeps the label readable on light
    // and dark pictures.
    TextOutW(tile.dc(), x + 1, 1, text.c_str(), static_cast<int>(text.size()));
    SetTextColor(tile.dc(), RGB(255, 255, 255));
    TextOutW(tile.dc(), x, 0, text.c_str(), static_cast<int>(text.size()));
    BitBlt(dc, left, top, kTileWidth, kTileHeight, tile.dc(), 0, 0, SRCCOPY);
}

// ---- Playbar ----

void OnScreenControls::draw_playbar(const Window& window, HDC dc, int x, int y, int length) {
    // The playbar's rectangles stay hidden, as Draw left them, so a window too narrow for it has
    // nothing to hit here.
    if (length <= 0) return;
    const RECT track{x, y + kTrackTop, x + length, y + kTrackBottom};
    const RECT framed = draw_track(window, dc, track);
    // Recorded before the hover test and the timestamp, which both read it.
    m_drawn.rectangles[kPlaybarTrackControl] = framed;

    // How far the decoded frames reach ahead.
    const double ahead = std::clamp(window.DecodedAheadPosition(), 0.0, 1.0);
    const RECT filled{track.left, track.top, KYV::round(lerp(track.left, track.right, ahead)), track.bottom};
    FillRect(dc, &filled, m_shared.fill_brush);

    const POINT mousePoint = window.MousePoint();
    const int tracked = m_drawn.tracked_index;
    // While the track is held, the marker stays where the press began and does not follow the
    // pointer.
    if (tracked == kPlaybarTrackControl) {
        const int px = window.PressPoint().x;
        const RECT marker{px - kMarkerWidth / 2, framed.top, px + kMarkerWidth / 2, framed.bottom};
        FillRect(dc, &marker, black_brush());
    } else if (m_drawn.point_in_control(kPlaybarTrackControl, mousePoint)) {
        // A hover line in a darker shade of what lies under it.
        const COLORREF under = GetPixel(dc, mousePoint.x, framed.top + 3);
        const COLORREF shade = under == CLR_INVALID
                                   ? RGB(0, 0, 0)
                                   : RGB(GetRValue(under) / 2, GetGValue(under) / 2, GetBValue(under) / 2);
        HBRUSH line = CreateSolidBrush(shade);
        const RECT hover{mousePoint.x, framed.top + 1, mousePoint.x + 2, framed.bottom - 2};
        FillRect(dc, &hover, line);
        // The brush was never selected into the device context, so it can be deleted at once; each
        // hover draw would otherwise leak a GDI handle.
        DeleteObject(line);
    }

    double position = window.CurrentPosition();
    // During a drag the thumb follows the mouse, held to the track's ends, instead of the playing
    // position. The stored value is what draw_playbar_timestamp reads below, so it must be set
    // first.
    if (tracked == kPlaybarThumbControl) {
        position = std::clamp(norm(mousePoint.x, track.left, track.right), 0.0, 1.0);
        m_shared.playbar_drag_position = position;
    }
    m_drawn.rectangles[kPlaybarThumbControl] =
        draw_thumb(window, dc, track, position, tracked == kPlaybarThumbControl);

    if (tracked == kPlaybarThumbControl || m_drawn.point_in_control(kPlaybarThumbControl, mousePoint) ||
        m_drawn.point_in_control(kPlaybarTrackControl, mousePoint))
        draw_playbar_timestamp(window, dc);
}

void OnScreenControls::draw_playbar_timestamp(const Window& window, HDC dc) {
    m_shared.timestamp_tile.create32(kTileWidth, kTileHeight, kControlsFont, kTimestampFontSize, false);
    const RECT& thumb = m_drawn.rectangles[kPlaybarThumbControl];
    const RECT& track = m_drawn.rectangles[kPlaybarTrackControl];
    const POINT mousePoint = window.MousePoint();
    int centre = (thumb.left + thumb.right) / 2;
    double position = window.CurrentPosition();
    // A drag comes first and keeps the label under the thumb even when the pointer leaves the
    // track. Otherwise a pointer on the track gets the time at that spot, also where the thumb
    // overlaps it. A pointer on the thumb alone gets the current time.
    if (m_drawn.tracked_index == kPlaybarThumbControl) {
        position = m_shared.playbar_drag_position;
    } else if (m_drawn.point_in_control(kPlaybarTrackControl, mousePoint)) {
        position = norm(mousePoint.x, track.left, track.right);
        centre = mousePoint.x;
    }
    draw_label(dc, m_shared.timestamp_tile, centre - kTileWidth / 2, thumb.bottom,
               PlaybarTimeText(window.TimeAt(position)));
    m_shared.timestamp_shown = true;
}

// ---- Volume controls ----

void OnScreenControls::draw_volume(const Window& window, HDC dc, int x, int y, VideoPlayerCtlID track) {
    const bool main = track == kMainVolumeTrackControl;
    // The ids of thumb, track and icon must stay adjacent and in this order, since they also index
    // the rectangles.
    const int thumbId = track - 1, iconId = track + 1;
    const double volume = main ? window.MainVolume() : window.SpeechVolume();
    const bool muted = main ? window.MainMuted() : window.SpeechMuted();
    const POINT mousePoint = window.MousePoint();
    const int tracked = m_drawn.tracked_index;

    int iconWidth = 0;
    // Without bitmaps there is no icon, its rectangle stays hidden and the track takes the
    // control's full width.
    if (const dibsection* bitmaps = window.Bitmaps(); bitmaps != nullptr) {
        const dibsection& icon = bitmaps[VolumeIconIndex(volume, muted)];
        const RECT place{x, y + kIconTop, x + icon.width(), y + kIconTop + icon.height()};
        m_drawn.rectangles[static_cast<size_t>(iconId)] = place;
        const int shift = tracked == iconId && m_drawn.point_in_control(iconId, mousePoint) ? kPressedShift : 0;
        if (icon.exists())
            BitBlt(dc, place.left + shift, place.top + shift, icon.width(), icon.height(), icon.dc(), 0, 0,
                   SRCCOPY);
        // Measured on the first bitmap rather than the one shown, so the track does not move when
        // the icon changes with the volume or mute.
        iconWidth = bitmaps[0].width() + kIconGap;
    }

    const RECT bar{x + iconWidth, y + kTrackTop, x + kVolumeControlWidth, y + kTrackBottom};
    const RECT framed = draw_track(window, dc, bar);
    m_drawn.rectangles[static_cast<size_t>(track)] = framed;
    const RECT level{bar.left, bar.top, KYV::round(lerp(bar.left, bar.right, std::clamp(volume, 0.0, 1.0))),
                     bar.bottom};
    FillRect(dc, &level, m_shared.fill_brush);
    if (tracked == track) {
        const int px = window.PressPoint().x;
        const RECT marker{px - kMarkerWidth / 2, framed.top, px + kMarkerWidth / 2, framed.bottom};
        FillRect(dc, &marker, black_brush());
    }

    double position = std::clamp(volume, 0.0, 1.0);
    // The drag position is only recorded here. The level above keeps showing the volume the window
    // reports, while the thumb follows the mouse.
    if (tracked == thumbId) {
        position = std::clamp(norm(mousePoint.x, bar.left, bar.right), 0.0, 1.0);
        (main ? m_shared.main_volume_drag : m_shared.speech_volume_drag) = position;
        trace(L"Volume thumb dragged to %.3f\n", position);
    }
    m_drawn.rectangles[static_cast<size_t>(thumbId)] = draw_thumb(window, dc, bar, position, tracked == thumbId);

    if (m_drawn.point_in_control(track, mousePoint) || m_drawn.point_in_control(thumbId, mousePoint) ||
        m_drawn.point_in_control(iconId, mousePoint))
        draw_volume_identifier(dc, track);
}

void OnScreenControls::draw_volume_identifier(HDC dc, VideoPlayerCtlID track) {
    const bool main = track == kMainVolumeTrackControl;
    textual_dibsection& tile = main ? m_main_volume_label : m_speech_volume_label;
    tile.create32(kTileWidth, kTileHeight, kControlsFont, kLabelFontSize, false);
    // The track's rectangle must already be recorded, as draw_volume does. Its bottom is y + 21,
    // so the label starts at y + 33, clear of the thumb, which ends at y + 29.
    const RECT& r = m_drawn.rectangles[static_cast<size_t>(track)];
    draw_label(dc, tile, (r.left + r.right) / 2 - kTileWidth / 2, r.bottom + kLabelGap,
                       main ? L"Main volume" : L"Speech volume");
}

}  // namespace KYV
