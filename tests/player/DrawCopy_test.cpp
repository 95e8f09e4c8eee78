// The frame the clock draws goes to the screen in its slot's own picture, with no copy on the UI
// thread, and a step back still finds the frames drawn. Where the frame is copied for its draw
// instead, the copy into the picture the shell draws next is made with the cache's mutex free: a
// loader publishing or taking a retired frame's picture meanwhile does not wait for the whole
// picture's pixels. The copy still shows the frame it was made of.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <vector>

#include "player/PlayerNotifications.h"
#include "support/lock_taken_elsewhere.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/reference_pictures.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "ui/support/kyv_key_state_override.h"
#include "ui/support/kyv_message_pump.h"

using namespace KYV;

namespace {

// Long enough for any loader's hold of the mutex, which never spans a copy of a picture: a thread
// that cannot take it in this time finds it held by the thread that waits for it to end.
constexpr DWORD kLoaderHoldMostMs = 10000;
// The copies looked at, until one is found made under the mutex: each such look costs
// kLoaderHoldMostMs.
constexpr int kCopiesLooked = 6;

// Looks at the cache's mutex as each copy for a draw begins, and at the picture it made. Its
// frames due are copied for their draws, not handed over in their slots' pictures.
class WatchedCopyWindow : public playertest::TestVideoWindow {
public:
    bool pictures_exchangeable(const PreparedVideoSample&, const PreparedVideoSample&) const override {
        return false;
    }
    void copy_for_draw(const PreparedVideoSample& from, const KeptDecodedFrame* kept,
                       PreparedVideoSample& to) override {
        const bool look = copies < kCopiesLooked && copies_under_mutex == 0;
        if (look && !playertest::TakenElsewhereWithin(frame_cache.Mutex(), kLoaderHoldMostMs))
            ++copies_under_mutex;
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

namespace {

// Subscribed before the harness, which draws: notes the tail's frame and picture when the clock
// says a frame is due, and once it was drawn, whether the draw showed that very picture, and the
// right frame in it.
class DueFrameWatch : public Listener {
public:
    void OnNotify(Broadcaster&, int code, void*) override {
        if (window == nullptr || harness == nullptr) return;
        if (code == PlayerNotification::kFrameDue) {
            resource_lock lock(window->frame_cache.Mutex());
            due = window->NumberOfVideoFramesCached() > 0 ? &window->frame_cache.OldestFrame() : nullptr;
            due_number = due != nullptr ? due->frame_number : -1;
            due_pixels = due != nullptr && due->frame.exists() ? due->frame.pixel_addr() : nullptr;
            return;
        }
        // Only after a draw of the frame due, and before the loader is told the slot is free.
        if (code != PlayerNotification::kFrameAdvanced || due_pixels == nullptr || harness->drawn.empty()) return;
        const playertest::DrawnFrame& drawn = harness->drawn.back();
        if (drawn.frame_number != due_number) return;
        ++due_draws;
        if (drawn.source != due_pixels) ++copied;
        dibsection shown;
        if (!window->GetLastDrawnFrame(shown) || !playertest::ShowsReference(*window, shown, *reference, due_number))
            ++wrong;
        due_pixels = nullptr;
    }
    playertest::TestVideoWindow* window = nullptr;
    playertest::PlaybackHarness* harness = nullptr;
    const std::vector<std::vector<uint8_t>>* reference = nullptr;
    const PreparedVideoSample* due = nullptr;
    int due_number = -1;
    const uint8_t* due_pixels = nullptr;
    int due_draws = 0;
    int copied = 0;
    int wrong = 0;
};

}  // namespace

TEST(DrawCopy, TheClocksFrameGoesToTheScreenInItsSlotsOwnPicture) {
    kyvtest::TempFolder folder;
    // Longer than the cache, and looping: the ring runs full, the loader publishes into the slots
    // just drawn from, and the frames pass the loop's wrap.
    const playertest::FractalVideo video = playertest::WriteClip(folder.path(), L"handed", 40, 5);
    DueFrameWatch watch;
    playertest::PlaybackHarness h;
    h.make_window = [&watch] {
        auto window = std::make_unique<playertest::TestVideoWindow>();
        window->Subscribe(&watch);
        return window;
    };
    DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
    p.loop = true;
    p.cache_size_mb = 1;  // 15 frames cached of the 40
    h.Open(p);
    auto& w = h.Window();
    unsigned long long bytes = 0;
    const std::vector<std::vector<uint8_t>> reference =
        playertest::ReferenceFrames(*w.decoder, playertest::Samples(video), bytes);
    watch.window = &w;
    watch.harness = &h;
    watch.reference = &reference;
    w.Play();
    h.step = 1.0 / w.PlayerVideoFrameRate();
    ASSERT_TRUE(h.RunUntil([&] { return watch.due_draws >= 60; }));
    EXPECT_EQ(watch.copied, 0) << "of " << watch.due_draws << " frames drawn due";
    EXPECT_EQ(watch.wrong, 0);
    // The two frames last drawn left their slots' pictures to the screen: a step back still shows
    // the one before the frame on screen, and a step forward the next.
    long long result = 0;
    w.handle_keyboard_event(VK_SPACE, result);
    ASSERT_TRUE(w.IsPaused());
    for (const bool forward : {false, false, true, true}) {
        const int from = h.drawn.back().frame_number;
        const int expected = forward ? (from + 1) % 40 : (from + 39) % 40;
        kyvtest::KeyStateOverride keys;  // nothing held
        SendMessageW(w, WM_KEYDOWN, forward ? VK_RIGHT : VK_LEFT, MAKELPARAM(1, 0));
        SendMessageW(w, WM_KEYUP, forward ? VK_RIGHT : VK_LEFT, MAKELPARAM(1, 0xC000));
        ASSERT_TRUE(h.RunUntil([&] { return !w.needs_idle_events(); }));
        kyvtest::PumpMessages();
        EXPECT_EQ(h.drawn.back().frame_number, expected) << (forward ? "forward" : "back") << " from " << from;
        dibsection shown;
        ASSERT_TRUE(w.GetLastDrawnFrame(shown));
        EXPECT_TRUE(playertest::ShowsReference(w, shown, reference, expected));
    }
    h.Close();
}
