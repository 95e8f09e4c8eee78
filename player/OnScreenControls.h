// The playback controls that the video window paints over its picture: a pause/play button, a
// playbar with its thumb and hover time stamp, and the main and speech volume controls. They are no
// Win32 controls: each draw records their rectangles (FakeWindowControls, the window's, which
// hit-tests presses against them), and what a draw does not show keeps a hidden rectangle. The
// window answers the part's face and handles the presses. UI thread only.
#pragma once

#include <windows.h>

#include "common/dibsection.h"
#include "common/kyv_time.h"
#include "player/FakeWindowControls.h"
#include "player/PlayerTypes.h"
#include "player/ZuzidivUdizevControls.h"

namespace KYV {

class OnScreenControls {
public:
    // What the controls take from their window.
    class Window {
    public:
        virtual ~Window() = default;
        // The window has the keyboard focus: the faces are white then.
        virtual bool HasFocus() const = 0;
        // The button shows play while paused, pause while playing.
        virtual bool Paused() const = 0;
        // The picture's visible part, in the window's client coordinates, and where the controls sit.
        virtual RECT Visible() const = 0;
        virtual ZuzidivUdizevControlsPosition Placement() const = 0;
        // The playbar, in the clip's positions 0 to 1: the frame on screen, and how far the decoded
        // frames reach ahead of it; the clip's time of a position.
        virtual double CurrentPosition() const = 0;
        virtual double DecodedAheadPosition() const = 0;
        virtual Time TimeAt(double position) const = 0;
        // The volume controls: whether each shows, and its volume (0 to 1) and muting.
        virtual bool HasMainVolume() const = 0;
        virtual bool HasSpeechVolume() const = 0;
        virtual double MainVolume() const = 0;
        virtual bool MainMuted() const = 0;
        virtual double SpeechVolume() const = 0;
        virtual bool SpeechMuted() const = 0;
        // The shell's five control bitmaps (VolumeIconIndex), null without them.
        virtual const dibsection* Bitmaps() const = 0;
        // Where the mouse is and where its button last went down, in client coordinates.
        virtual POINT MousePoint() const = 0;
        virtual POINT PressPoint() const = 0;
    };

    // drawn: the window's rectangles and tracking, which outlive the part.
    explicit OnScreenControls(FakeWindowControls& drawn) : m_drawn(drawn) {}

    // Draws the controls on dc and records their rectangles; a playbar too short to draw or a volume
    // control whose audio went away keeps no rectangle from an earlier draw.
    void Draw(const Window& window, HDC dc);
    // The controls are not shown: every rectangle hidden, no time stamp.
    void Hide();

    // The drawing resources, and what a drag leaves for the release (the thumbs' positions) and
    // whether the last draw showed the time stamp.
    const ZuzidivUdizevControls& Shared() const { return m_shared; }

private:
    void draw_pause_play(const Window& window, HDC dc, int x, int y);
    void draw_playbar(const Window& window, HDC dc, int x, int y, int length);
    void draw_playbar_timestamp(const Window& window, HDC dc);
    void draw_volume(const Window& window, HDC dc, int x, int y, VideoPlayerCtlID track);
    void draw_volume_identifier(HDC dc, VideoPlayerCtlID track);
    // A thumb centred on the track at position (0 to 1); returns its rectangle.
    RECT draw_thumb(const Window& window, HDC dc, const RECT& track, double position, bool dragging);
    // A track framed in black; returns the framed rectangle.
    RECT draw_track(const Window& window, HDC dc, const RECT& track);
    // Text centred on the tile, white with a black shadow, over the picture at (left, top).
    void draw_label(HDC dc, textual_dibsection& tile, int left, int top, const string& text);
    HBRUSH face_brush(const Window& window) const;

    FakeWindowControls& m_drawn;
    ZuzidivUdizevControls m_shared;
    textual_dibsection m_main_volume_label;
    textual_dibsection m_speech_volume_label;
};

}  // namespace KYV
