#include "app/window/AnsweredReadings.h"

#include <optional>

#include "app/playlist/PlaylistReading.h"
#include "app/program/ResourceModule.h"
#include "app/resources/resource.h"

namespace KYV::shell {

bool AnsweredReadings::read_playlist(const KYV::string& path, ActivePlaylist& into) {
    PlaylistReading reading(path);
    // The window knows of the reading before its thread starts: File > Close (Ctrl+W) stops it
    // even with no file open, and its accelerator is translated only while the item is enabled.
    try {
        m_window.reading_under_way(&reading.UnderWay());
        reading.Start();
        answer_until_ended(reading.UnderWay());
    } catch (...) {
        m_window.reading_under_way(nullptr);
        throw;
    }
    m_window.reading_under_way(nullptr);
    if (reading.Stopped()) return false;
    into.Adopt(reading.Take());
    into.Enable(true);
    return true;
}

void AnsweredReadings::answer_until_ended(KYV::ReadingUnderWay& reading) {
    HACCEL accelerators = LoadAcceleratorsW(ResourceModule(), MAKEINTRESOURCEW(IDR_ACCELERATORS));
    std::optional<int> quit;
    const bool hadWindow = m_window.exists();
    // A quit asked before the reading began (whose loop has not ended yet) is not one asked of it.
    const bool quitAskedBefore = m_window.quit_asked();
    reading.AnswerUntilEnded(
        [&](MSG& message) {
            if (message.message == WM_QUIT) {
                quit = static_cast<int>(message.wParam);
                return;
            }
            try {
                m_window.take(message, accelerators);
            } catch (...) {
                m_window.show_current_error();
            }
        },
        [&] { return (hadWindow && !m_window.exists()) || (!quitAskedBefore && m_window.quit_asked()) || quit; });
    // The quit message is the main loop's: it goes back for the loop to end on.
    if (quit) PostQuitMessage(*quit);
}

}  // namespace KYV::shell
