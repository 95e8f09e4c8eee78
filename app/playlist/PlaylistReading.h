// A playlist file read on a thread of its own (ActivePlaylist::Read), so that the window that
// opens it still answers a close, an exit or another open meanwhile: each of these stops the
// reading, which ends at its next count, and its entries are never taken.
#pragma once

#include <windows.h>

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

#include "app/playlist/ActivePlaylist.h"
#include "common/kyv_string.h"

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
    // Stops the reading and waits for its thread.
    ~PlaylistReading();
    PlaylistReading(const PlaylistReading&) = delete;
    PlaylistReading& operator=(const PlaylistReading&) = delete;

    // Starts the thread that flattens the file (once).
    void Start();
    // From any thread; the reading ends at its next count.
    void Stop() { m_stop.store(true); }
    bool Stopped() const { return m_stop.load(); }
    // Signalled once the reading has ended (for a wait among the thread's messages).
    HANDLE Ended() const { return m_ended; }
    // Hands this thread's messages (all of its windows') to take, one at a time, until the reading
    // ends; before each, stopping is asked, and once it says so the reading is stopped and only its
    // end is waited for, no message taken meanwhile.
    void AnswerUntilEnded(const std::function<void(MSG&)>& take, const std::function<bool()>& stopping);
    // Waits for the thread; the playlist read (its entries and narration to adopt), or what the
    // reading threw (reader_work_stopped when it was stopped).
    ActivePlaylist& Take();

private:
    void run(KYV::string path);

    KYV::string m_path;
    std::atomic<bool> m_stop{false};
    ActivePlaylist m_read{false};
    std::exception_ptr m_error;
    HANDLE m_ended = nullptr;
    std::thread m_thread;
};

}  // namespace KYV::shell
