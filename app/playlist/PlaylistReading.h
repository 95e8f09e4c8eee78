// A playlist file read on a thread of its own (ActivePlaylist::Read), so that the window that
// opens it still answers a close, an exit or another open meanwhile: each of these stops the
// reading, which ends at its next count, and its entries are never taken.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>

#include "app/playlist/ActivePlaylist.h"
#include "common/kyv_string.h"
#include "ui/kyv_reading_under_way.h"

namespace KYV::shell {

// Test seam: called on the reading thread before it reads anything, with the reading's stop flag.
// A test holds the reading there (until the flag is set, as the reading itself would end); the
// program never sets it. Returns the previous seam.
using PlaylistReadSeam = void (*)(const std::atomic<bool>& stop);
PlaylistReadSeam SetPlaylistReadSeam(PlaylistReadSeam seam);

class PlaylistReading {
public:
    // The reading of the playlist file at path, its thread started by Start.
    explicit PlaylistReading(const KYV::string& path) : m_path(path) {}
    PlaylistReading(const PlaylistReading&) = delete;
    PlaylistReading& operator=(const PlaylistReading&) = delete;

    // Starts the thread that flattens the file (once).
    void Start();
    // From any thread; the reading ends at its next count.
    void Stop() { m_under_way.Stop(); }
    bool Stopped() const { return m_under_way.Stopped(); }
    // Signalled once the reading has ended (for a wait among the thread's messages).
    HANDLE Ended() const { return m_under_way.Ended(); }
    // Hands this thread's messages (all of its windows') to take, one at a time, until the reading
    // ends; before each, stopping is asked, and once it says so the reading is stopped and only its
    // end is waited for, no message taken meanwhile.
    void AnswerUntilEnded(const std::function<void(MSG&)>& take, const std::function<bool()>& stopping) {
        m_under_way.AnswerUntilEnded(take, stopping);
    }
    // Waits for the thread; the playlist read (its entries and narration to adopt), or what the
    // reading threw (reader_work_stopped when it was stopped).
    ActivePlaylist& Take();
    // The thread and its stop, as every reading under way has them.
    KYV::ReadingUnderWay& UnderWay() { return m_under_way; }

private:
    KYV::string m_path;
    bool m_started = false;
    ActivePlaylist m_read{false};
    // Last: its end (a stop and a wait for the thread) comes before the playlist it reads into goes.
    KYV::ReadingUnderWay m_under_way;
};

}  // namespace KYV::shell
