#pragma once
// The readings the main window answers beside: a playlist file read on a thread of its own, and
// the wait of any reading under way (a playlist's, a media file's opening) during which the
// window's thread goes on taking its messages. A close, an exit or another open taken meanwhile
// stops the reading; so do a quit asked, a WM_QUIT and the window's end.

#include <windows.h>

#include "app/playlist/ActivePlaylist.h"
#include "common/kyv_string.h"
#include "ui/kyv_reading_under_way.h"

namespace KYV::shell {

class AnsweredReadings {
public:
    // What the readings ask of the main window.
    class Window {
    public:
        virtual ~Window() = default;
        // The reading now under way, null once it has ended: the window opens nothing else
        // meanwhile, and keeps File > Close enabled so that its key stops the reading.
        virtual void reading_under_way(KYV::ReadingUnderWay* reading) = 0;
        // One message of the thread, as the main loop takes it (accelerators may be null).
        virtual void take(MSG& message, HACCEL accelerators) = 0;
        // What take threw, shown as the main loop shows it; the answering goes on.
        virtual void show_current_error() = 0;
        virtual bool exists() const = 0;
        virtual bool quit_asked() const = 0;
    };

    // The window outlives the readings.
    explicit AnsweredReadings(Window& window) : m_window(window) {}
    AnsweredReadings(const AnsweredReadings&) = delete;
    AnsweredReadings& operator=(const AnsweredReadings&) = delete;

    // Reads the playlist file at path on a thread of its own, the window answered meanwhile, and
    // hands what it read to into (adopted and enabled). False when the reading was stopped: into
    // is then left as it was. Throws what the reading threw.
    bool read_playlist(const KYV::string& path, ActivePlaylist& into);
    // This thread's messages to the window until the reading ends. The window's end, a quit asked
    // or a WM_QUIT taken stops it (a quit asked, or a window gone, before the answering began is
    // not one of these); a WM_QUIT taken is posted again for the main loop to end on.
    void answer_until_ended(KYV::ReadingUnderWay& reading);

private:
    Window& m_window;
};

}  // namespace KYV::shell
