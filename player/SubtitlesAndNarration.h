// The subtitles drawn over the video window's picture and the narration spoken through the speech
// interface, one step per drawn frame, and the window's edits of both lists. UI thread only.
//
// Both lists are timed in the video stream's time, so the frame on screen is placed there as the
// clip start plus its distance from the clip's first frame at the stream's own rate: the
// "Timecode" statistic's time base. The player's rate only changes how fast frames come, never
// which subtitle belongs to a frame.
#pragma once

#include <windows.h>

#include "common/kyv_time.h"
#include "media/VideoSubtitle.h"
#include "player/ContentStreams.h"

namespace KYV {

class SubtitlesAndNarration {
public:
    // What the part takes from its window.
    class Window {
    public:
        virtual ~Window() = default;
        // The frame on screen, numbered from 1 (0 before the first).
        virtual int PhysicalFrame() const = 0;
        // The stream's own frames a second, the lists' time base (0: unknown).
        virtual double NativeFrameRate() const = 0;
        // The stream time of the clip's first frame.
        virtual Time ClipStart() const = 0;
        // Whether the frame drawn is one the running clock shows: only those speak.
        virtual bool FollowsPlayback() const = 0;
        // The picture's visible part, in the window's client coordinates.
        virtual RECT Visible() const = 0;
        // The play bar while the controls sit at the bottom, as laid out last (null otherwise).
        virtual const RECT* BottomPlayBar() const = 0;
        // The speech interface: whether there is one, and what it is told.
        virtual bool HasSpeech() const = 0;
        virtual void Speak(const wchar_t* text) = 0;
        virtual void CancelSpeech() = 0;
    };

    // The lists shown and spoken: the content's, which outlive the part.
    SubtitlesAndNarration(SubtitleContent& subtitles, NarrationContent& narration)
        : m_subtitles(subtitles), m_narration(narration) {}

    // The lists' time of a frame numbered from 1 (0: before the first), in seconds: clipStart +
    // (physicalFrame - 1) / nativeRate (clipStart alone at an unknown rate).
    static double FrameTime(int physicalFrame, double nativeRate, const Time& clipStart);
    // A speech interface (speech) and something to speak: narration, or subtitles that are spoken.
    bool SpeechAvailable(bool speech) const;

    // The additions throw a bare narrow text when the item overlaps one.
    void AddSubtitle(const VideoSubtitle& item);
    void DeleteSubtitle(const Time& time);
    void AddNarrationItem(const VideoSubtitle& item);

    // The step of a drawn frame: the subtitle of its time drawn (above the play bar while the
    // controls show), its narration and spoken subtitle told to the speech interface once. A frame
    // before the last one drawn puts the lists back at its time.
    void Draw(Window& window, HDC dc, bool controlsVisible);

private:
    void draw_subtitle(Window& window, HDC dc, bool controlsVisible);
    void speak_narration(Window& window);
    static double frame_time(const Window& window);

    SubtitleContent& m_subtitles;
    NarrationContent& m_narration;
    // The frame that the subtitles and narration followed last.
    int m_followed_frame = 0;
};

}  // namespace KYV
