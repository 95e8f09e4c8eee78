// The sound that plays beside a video, as the content and the window drive it. The content starts
// it at every repositioning and pauses it after opening; the playback clock reads its position and
// waits for it; the window's volume and mute calls go to it. The Media Foundation helper implements
// it, and tests put a fake in its place.
#pragma once

#include "common/kyv_string.h"
#include "common/kyv_time.h"

namespace KYV {

class ISideAudio {
public:
    virtual ~ISideAudio() = default;
    // Starts or restarts the sound at the position, in stream time.
    virtual void Play(const Time& position) = 0;
    virtual void Pause() = 0;

    // The rest answers as a file without sound unless the back end says otherwise.

    // The file has an audio stream that the session renders.
    virtual bool HasStream() const { return false; }
    // The session's topology is ready: volume and muting work.
    virtual bool IsReady() const { return false; }
    // The presentation reached its end, a start lay outside it, or the sound counts as ended.
    virtual bool IsEndOfAudioStream() const { return false; }
    // The sound stalled: it counts as ended until its next successful start.
    virtual void MarkEnded() {}
    // The presentation clock's time, in stream time; 0 without sound.
    virtual Time GetSessionTime() { return Time(); }

    virtual void SetVolume(float) {}
    virtual float GetVolume() { return 0.0f; }
    virtual void SetMute(bool) {}
    virtual bool IsMute() const { return true; }

    // True once after the sound of a file that has one (a side file, or an audio stream found in
    // the video) could not be built or run and the object turned inert; the reason goes to text.
    virtual bool TakeFailure(string& /*text*/) { return false; }

    // Closes the sound and gives up an object made with new; the pointer is not used again.
    // Never throws.
    virtual void Dispose() noexcept { delete this; }
};

// Makes the side audio of a video window from the video's path; the window disposes of it.
using SideAudioFactory = ISideAudio* (*)(const string& videoPath);
// Test seam, the only one of the side audio: video windows created from now on make their side
// audio with factory (null, the player's own choice: the Media Foundation helper). Returns the
// previous factory. The player never sets it; the player tests play against a fake through it
// (tests/player/support/audio_test_support.h).
SideAudioFactory SetSideAudioFactory(SideAudioFactory factory);

}  // namespace KYV
