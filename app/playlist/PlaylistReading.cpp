/*
 * Runs one playlist read on a worker thread: Start launches it at most once, the thread fills
 * m_read, and Take waits for its end before handing that object out.
 */
#include "app/playlist/PlaylistReading.h"

namespace KYV::shell {

namespace {
std::atomic<PlaylistReadSeam> g_seam{nullptr};
}

PlaylistReadSeam SetPlaylistReadSeam(PlaylistReadSeam seam) { return g_seam.exchange(seam); }

void PlaylistReading::Start() {
    if (m_started) return;
    m_started = true;
    m_under_way.Start([this](const std::atomic<bool>& stop) {
        if (const PlaylistReadSeam seam = g_seam.load()) seam(stop);
        m_read.Read(m_path, stop);
    });
}

ActivePlaylist& PlaylistReading::Take() {
    m_under_way.Wait();
    return m_read;
}

}  // namespace KYV::shell
