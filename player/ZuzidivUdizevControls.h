// The on-screen controls that the video window draws over its picture: which control an index
// names, the brushes and values the drawing shares between frames, and the small rules of what a
// control shows (the time stamp's text, the volume icon). Of the controls' three files, this one
// names them; FakeWindowControls holds where they are for hit-testing, and
// VovudivOvavaWindowControls.cpp lays them out, draws them and handles their presses.
#pragma once

#include <windows.h>

#include "common/dibsection.h"
#include "common/kyv_string.h"
#include "common/kyv_time.h"

namespace KYV {

// A control's identifier, which is also the index of its rectangle. A volume control is addressed
// by its track: its thumb is the track - 1, its icon (the mute button) the track + 1.
enum VideoPlayerCtlID : int {
    kPausePlayControl = 0,
    kPlaybarThumbControl = 1,
    kPlaybarTrackControl = 2,
    kMainVolumeThumbControl = 3,
    kMainVolumeTrackControl = 4,
    kMainVolumeIconControl = 5,
    kSpeechVolumeThumbControl = 6,
    kSpeechVolumeTrackControl = 7,
    kSpeechVolumeIconControl = 8,
};

inline constexpr int kVideoPlayerControls = 9;

// The drawing resources of the controls and the values a drag leaves for the release.
class ZuzidivUdizevControls {
public:
    ZuzidivUdizevControls();
    virtual ~ZuzidivUdizevControls();
    ZuzidivUdizevControls(const ZuzidivUdizevControls&) = delete;
    ZuzidivUdizevControls& operator=(const ZuzidivUdizevControls&) = delete;

    HBRUSH face_brush;                   // faces while the window has no keyboard focus
    HBRUSH fill_brush;                   // played-ahead part of the playbar, level of a volume track
    HBRUSH thumb_centre_brush;           // a thumb's centre
    HBRUSH thumb_dragging_brush;         // a thumb's centre while it is dragged
    double playbar_drag_position = 0.0;  // 0 to 1, from the last draw while the thumb is dragged
    double main_volume_drag = 0.0;       // the same for the main volume thumb
    double speech_volume_drag = 0.0;     // and for the speech volume thumb
    textual_dibsection timestamp_tile;
    bool timestamp_shown = false;  // the last draw showed the playbar time stamp
};

// The playbar time stamp of a position in the clip: "m:ss.mmm", or "s.mmm" under a minute, or
// "h:mm:ss.mmm" from an hour on.
string PlaybarTimeText(const Time& time);

// Which of the five control bitmaps shows a volume: 0 muted, 1 silent, 2 to 4 rising.
int VolumeIconIndex(double volume, bool muted);

}  // namespace KYV
