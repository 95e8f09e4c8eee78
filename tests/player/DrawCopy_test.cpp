// The copy of the frame the clock draws into the picture the shell draws next is made with the
// cache's mutex free: a loader publishing or taking a retired frame's picture meanwhile does not
// wait for the whole picture's pixels. The copy still shows the frame it was made of.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <vector>

#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/reference_pictures.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;

namespace {

// Long enough for any loader's hold of the mutex, which never spans a copy of a picture: a thread
// that cannot take it in this time finds it held by the thread that waits for it to end.
constexpr DWORD kLoaderHoldMostMs = 10000;
// The copies looked at, until one is found made under the mutex: each such look costs
// kLoaderHoldMostMs.
constexpr int kCopiesLooked = 6;

DWORD WINAPI TryMutex(void* mutex) {
    const DWORD taken = WaitForSingleObject(static_cast<HANDLE>(mutex), kLoaderHoldMostMs);
    if (taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED) ReleaseMutex(static_cast<HANDLE>(mutex));
    return taken == WAIT_OBJECT_0 ? 1 : 0;
}

// Whether another thread can take the mutex while the calling thread waits for it.
bool FreeForOthers(HANDLE mutex) {
    const HANDLE thread = CreateThread(nullptr, 0, &TryMutex, mutex, 0, nullptr);
    if (thread == nullptr) return false;
    WaitForSingleObject(thread, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    return code == 1;
}

// Looks at the cache's mutex as each copy for a draw begins, and at the picture it made.
class WatchedCopyWindow : public playertest::TestVideoWindow {
public:
    void copy_for_draw(const PreparedVideoSample& from, const KeptDecodedFrame* kept,
                       PreparedVideoSample& to) override {
        const bool look = copies < kCopiesLooked && copies_under_mutex == 0;
        if (look && !FreeForOthers(frame_cache.Mutex())) ++copies_under_mutex;
        VovudivOvavaWindow::copy_for_draw(from, kept, to);
        if (look && reference != nullptr &&
            !playertest::ShowsReference(*this, to.frame, *reference, to.frame_number))
            ++copies_wrong;
        ++copies;
    }
    const std::vector<std::vector<uint8_t>>* reference = nullptr;
    int copies = 0;
    int copies_under_mutex = 0;
    int copies_wrong = 0;
};

}  // namespace

TEST(DrawCopy, TheClocksFrameIsCopiedWithTheCacheMutexFree) {
    kyvtest::TempFolder folder;
    const playertest::FractalVideo video = playertest::WriteClip(folder.path(), L"copy", 30, 5);
    playertest::PlaybackHarness h;
    h.make_window = [] { return std::make_unique<WatchedCopyWindow>(); };
    DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
    p.loop = true;
    h.Open(p);
    auto& w = static_cast<WatchedCopyWindow&>(h.Window());
    unsigned long long bytes = 0;
    const std::vector<std::vector<uint8_t>> reference =
        playertest::ReferenceFrames(*w.decoder, playertest::Samples(video), bytes);
    w.reference = &reference;
    w.Play();
    h.step = 1.0 / w.PlayerVideoFrameRate();
    ASSERT_TRUE(h.RunUntil([&] { return w.copies >= kCopiesLooked && h.advanced.size() >= 10; }));
    EXPECT_EQ(w.copies_under_mutex, 0);
    EXPECT_EQ(w.copies_wrong, 0);
}
