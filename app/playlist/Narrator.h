// Speaks a playlist's narration side file: an SRT file whose elements are spoken at their times,
// measured on the narrator's own clock from the start of the playlist (not from the position of
// the video being played). After the last element the narration starts over.
#pragma once

#include <functional>
#include <memory>

#include "common/kyv_speech.h"
#include "common/kyv_string.h"
#include "common/kyv_time.h"
#include "media/VideoSubtitle.h"

namespace KYV::shell {

// UI thread only; no locks.
class Narrator {
public:
    // Seconds on a clock that never goes back; the narrator measures its own time as the
    // difference from the reading at its last restart.
    using TimeSource = std::function<double()>;

    Narrator() = default;
    Narrator(const Narrator&) = delete;
    Narrator& operator=(const Narrator&) = delete;
    virtual ~Narrator();

    // Loads the narration file and restarts the clock; the first element waits to be spoken.
    // SRT reading errors and the bare narrow text "Playlist narration file is empty." go to the
    // caller and leave the narrator closed.
    void Open(const string& path);
    // The loading alone, for any thread (a playlist's reading): the list of the narration file, or
    // Open's errors. The work is counted as the readers' (a budget armed on the thread stops it).
    static std::unique_ptr<SpokenSubtitles> Load(const string& path);
    // Open with a list that Load read: the narrator takes it (not null) and restarts the clock.
    void Open(std::unique_ptr<SpokenSubtitles> list);
    void Close();
    bool Exists() const { return m_list != nullptr; }
    // Not owned; null speaks nothing (due elements are passed over all the same).
    void Set(ITextToSpeechSystem* speech) { m_speech = speech; }
    // Restarts the clock; the current element stays.
    void Reset();
    void Enable(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    // Skips the elements whose end has passed, then speaks the current element when it is due:
    // at most one element per call.
    void HandleIdleEvent();
    // The next element; after the last one the narration starts over (clock restarted, list
    // sought to time zero). When no element ends after time zero there is nothing to start over
    // with: the narration stops (no current element) and leaves a notice saying why.
    void GetNextElement();
    // The notice left by a narration that stopped, once; empty when there is none.
    string TakeNotice();
    static constexpr const wchar_t* kCannotStartOverNotice =
        L"Playlist narration stopped: no element of it ends after its start, so it cannot start over.";

    // Replaces the clock's time source (null: the performance counter) and restarts the clock.
    void SetTimeSource(TimeSource source);
    // Seconds since the clock's last restart.
    double Elapsed() const;
    // The element waiting to be spoken; null while closed.
    const VideoSubtitle* CurrentElement() const { return m_current; }

private:
    void RestartClock();

    std::unique_ptr<SpokenSubtitles> m_list;
    VideoSubtitle* m_current = nullptr;  // points into m_list
    ITextToSpeechSystem* m_speech = nullptr;
    stopwatch m_clock;  // used while no time source is set
    TimeSource m_timeSource;
    double m_clockStart = 0.0;  // the time source's reading at the last restart
    string m_notice;
    bool m_enabled = true;
};

}  // namespace KYV::shell
