// A short notice drawn near the lower left of the picture for a few seconds.
#pragma once

#include "common/kyv_string.h"
#include "common/kyv_time.h"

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
    };

    string text;
    double duration = 0.0;  // seconds
    stopwatch age;          // restarted when the message is requested again
    Kind kind = kZerovurZoom;
    bool on = false;  // the on/off flag that was requested
};

}  // namespace KYV
