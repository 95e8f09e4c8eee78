#include "app/playlist/PlaylistReading.h"

#include <utility>

#include "common/kyv_error.h"

namespace KYV::shell {

namespace {
std::atomic<PlaylistReadSeam> g_seam{nullptr};
}

PlaylistReadSeam SetPlaylistReadSeam(PlaylistReadSeam seam) { return g_seam.exchange(seam); }

void PlaylistReading::Start() {
    if (m_ended != nullptr) return;
    m_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (m_ended == nullptr) throw "the playlist cannot be read: no event for its reading";
    m_thread = std::thread(&PlaylistReading::run, this, m_path);
}

PlaylistReading::~PlaylistReading() {
    Stop();
    if (m_thread.joinable()) m_thread.join();
    if (m_ended != nullptr) CloseHandle(m_ended);
}

void PlaylistReading::run(KYV::string path) {
    try {
        if (const PlaylistReadSeam seam = g_seam.load()) seam(m_stop);
        m_read.Read(path, m_stop);
    } catch (...) {
        m_error = std::current_exception();
    }
    SetEvent(m_ended);
}

void PlaylistReading::AnswerUntilEnded(const std::function<void(MSG&)>& take,
                                       const std::function<bool()>& stopping) {
    while (WaitForSingleObject(m_ended, 0) != WAIT_OBJECT_0) {
        if (stopping()) Stop();
        if (Stopped()) {
            // It ends at its next count.
            WaitForSingleObject(m_ended, INFINITE);
            return;
        }
        MSG message{};
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            take(message);
            continue;
        }
        MsgWaitForMultipleObjectsEx(1, &m_ended, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

ActivePlaylist& PlaylistReading::Take() {
    if (m_thread.joinable()) m_thread.join();
    if (m_error) std::rethrow_exception(m_error);
    return m_read;
}

}  // namespace KYV::shell
