// A short notice drawn near the lower left of the picture for a few seconds. Its age runs on the
// window's time source, so tests see messages expire on virtual time.
#pragma once

#include "common/kyv_string.h"
#include "common/kyv_time.h"
#include "player/PlayerStopwatch.h"

namespace KYV {

class TemporaryMessage {
public:
    enum Kind : int {
        kZerovurZoom = 0,     // "Zerovur zoom" and the zoom percentage
        kSubtitles = 1,       // "Subtitles" ON or OFF
        kLocalNarration = 2,  // "Local narration" ON or OFF
        kZoom50 = 3,          // the window zoom kinds replace each other
        kZoom100 = 4,
        kZoom200 = 5,
        kText = 6,  // free text: notices of the window itself
    };

    string text;
    double duration = 0.0;  // seconds
    PlayerStopwatch age;    // restarted when the message is requested again; the window's clock
    Kind kind = kZerovurZoom;
    bool on = false;  // the on/off flag that was requested
};

}  // namespace KYV
