// The parts of what a player window plays that can be switched on and off: the side lists of
// subtitles and narration (the video part is in DovivozEravere.h).
#pragma once

#include "media/VideoSubtitle.h"
#include "player/SideFile.h"
#include "player/VisualSubtitles.h"

namespace KYV {

class ContentStream {
public:
    virtual ~ContentStream() = default;
    virtual bool IsEnabled() const { return enabled; }
    virtual void Enable(bool on) { enabled = on; }

    bool enabled = true;
};

// The subtitles read from the "srt" side file; disabled until the shell turns them on.
class SubtitleContent : public ContentStream {
public:
    SubtitleContent() { enabled = false; }

    VisualSubtitles visual_subtitles;
    SideFile file;                               // where the list came from and goes back to
    const VideoSubtitle* last_spoken = nullptr;  // the item last handed to the speech interface
};

// The narration read from the "narration" side file; disabled until the shell turns it on.
class NarrationContent : public ContentStream {
public:
    NarrationContent() { enabled = false; }

    SpokenSubtitles spoken_subtitles;
    SideFile file;                               // where the list came from and goes back to
    const VideoSubtitle* last_spoken = nullptr;  // cleared on every repositioning
};

}  // namespace KYV
