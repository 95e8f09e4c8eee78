// The sound that plays beside a video, as the content and the window drive it. The content starts
// it at every repositioning and pauses it after opening; the audio back end implements it.
#pragma once

#include "common/kyv_time.h"

namespace KYV {

class ISideAudio {
public:
    virtual ~ISideAudio() = default;
    // Starts or restarts the sound at the position, in stream time.
    virtual void Play(const Time& position) = 0;
    virtual void Pause() = 0;
};

}  // namespace KYV
