// The video window's keys as one table: what each key does on release (seeks, pause/play, the
// main volume and its mute, Escape's notification), that Left and Right step on every press, and
// on its auto-repeats while the key is held, and that the release keys do nothing on their press.
#include <gtest/gtest.h>

#include <optional>

#include "support/controls_test_window.h"
#include "support/player_test_host.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "ui/support/kyv_key_state_override.h"
#include "ui/support/kyv_message_pump.h"

using namespace KYV;
using namespace KYV::PlayerNotification;
using playertest::ControlsWindow;
using playertest::PlaybackHarness;

namespace {

constexpr int kFrames = 21;  // physical frame f is at position (f - 1) / 20

enum Message { kRelease, kPress };

struct KeyCase {
    const char* name;
    Message message;
    int key;
    int repeats = 1;      // the press message's repeat count
    bool repeat = false;  // an auto-repeat: the key was down before the message (lParam bit 30)
    bool held = true;     // the key is still down when the press is handled
    bool control = false;
    int frame = 11;  // the physical frame shown before the key
    bool playing = false;
    bool audio = true;
    double volume = 0.5;
    bool muted = false;
    // Expected.
    bool handled = true;
    std::vector<double> seeks = {};
    int frameAfter = 0;  // 0: as before (when nothing seeks)
    std::optional<bool> pausedAfter = {};
    std::optional<double> volumeAfter = {};
    std::optional<bool> mutedAfter = {};
    int escapes = 0;
};

std::vector<KeyCase> Cases() {
    std::vector<KeyCase> c;
    auto row = [&](const char* name, Message message, int key) -> KeyCase& {
        c.push_back(KeyCase{});
        c.back().name = name;
        c.back().message = message;
        c.back().key = key;
        return c.back();
    };
    row("Escape", kRelease, VK_ESCAPE).escapes = 1;
    row("Space plays", kRelease, VK_SPACE).pausedAfter = false;
    {
        KeyCase& k = row("Space pauses", kRelease, VK_SPACE);
        k.playing = true;
        k.pausedAfter = true;
    }
    row("Page Up", kRelease, VK_PRIOR).seeks = {0.4};
    {
        KeyCase& k = row("Page Up near the start", kRelease, VK_PRIOR);
        k.frame = 2;
        k.seeks = {0.0};
    }
    row("Page Down", kRelease, VK_NEXT).seeks = {0.6};
    {
        KeyCase& k = row("Page Down near the end", kRelease, VK_NEXT);
        k.frame = 20;
        k.seeks = {1.0};
    }
    row("Home", kRelease, VK_HOME).seeks = {0.0};
    row("End", kRelease, VK_END).seeks = {0.9};
    row("1", kRelease, '1').seeks = {0.0};
    row("5", kRelease, '5').seeks = {4.0 / 9};
    row("9", kRelease, '9').seeks = {8.0 / 9};
    row("0 is no key of the player", kRelease, '0').handled = false;
    row("A is no key of the player", kRelease, 'A').handled = false;
    row("Left on release does nothing", kRelease, VK_LEFT).handled = false;
    row("Up", kRelease, VK_UP).volumeAfter = 0.6;
    row("Down", kRelease, VK_DOWN).volumeAfter = 0.4;
    {
        KeyCase& k = row("Up at the top", kRelease, VK_UP);
        k.volume = 0.95;
        k.volumeAfter = 1.0;
    }
    {
        KeyCase& k = row("Down at the bottom", kRelease, VK_DOWN);
        k.volume = 0.05;
        k.volumeAfter = 0.0;
    }
    {
        KeyCase& k = row("Ctrl+Up unmutes", kRelease, VK_UP);
        k.control = true;
        k.muted = true;
        k.mutedAfter = false;
        k.volumeAfter = 0.5;
    }
    {
        KeyCase& k = row("Ctrl+Up when not muted", kRelease, VK_UP);
        k.control = true;
        k.mutedAfter = false;
        k.volumeAfter = 0.5;
    }
    {
        KeyCase& k = row("Ctrl+Down mutes", kRelease, VK_DOWN);
        k.control = true;
        k.mutedAfter = true;
        k.volumeAfter = 0.5;
    }
    {
        KeyCase& k = row("Up without side audio", kRelease, VK_UP);
        k.audio = false;
        k.volumeAfter = 0.5;
    }
    {
        KeyCase& k = row("Ctrl+Down without side audio", kRelease, VK_DOWN);
        k.audio = false;
        k.control = true;
        k.mutedAfter = false;
    }
    {
        KeyCase& k = row("Left, repeated 3 times", kPress, VK_LEFT);
        k.repeats = 3;
        k.frameAfter = 8;
        k.pausedAfter = true;
    }
    {
        KeyCase& k = row("Right, repeated twice", kPress, VK_RIGHT);
        k.repeats = 2;
        k.frameAfter = 13;
        k.pausedAfter = true;
    }
    {
        KeyCase& k = row("Right while playing pauses and steps", kPress, VK_RIGHT);
        k.playing = true;
        k.frameAfter = -1;  // one after the frame shown when the key came
        k.pausedAfter = true;
    }
    {
        // Pressed and let go before the window read the press: it still steps, once.
        KeyCase& k = row("Left pressed and already released", kPress, VK_LEFT);
        k.held = false;
        k.frameAfter = 10;
        k.pausedAfter = true;
    }
    {
        KeyCase& k = row("Right pressed 3 times over, already released", kPress, VK_RIGHT);
        k.held = false;
        k.repeats = 3;
        k.frameAfter = 12;
        k.pausedAfter = true;
    }
    {
        // The repeats that queued up behind a slow step end with the release.
        KeyCase& k = row("Left auto-repeat no longer held", kPress, VK_LEFT);
        k.repeat = true;
        k.held = false;
        k.repeats = 2;
    }
    {
        KeyCase& k = row("Right auto-repeat, held", kPress, VK_RIGHT);
        k.repeat = true;
        k.repeats = 2;
        k.frameAfter = 13;
        k.pausedAfter = true;
    }
    {
        KeyCase& k = row("Right at the last frame", kPress, VK_RIGHT);
        k.frame = kFrames;
    }
    {
        KeyCase& k = row("Left at the first frame", kPress, VK_LEFT);
        k.frame = 1;
    }
    // The release keys act on release only.
    for (int key : {VK_SPACE, VK_PRIOR, VK_NEXT, VK_HOME, VK_END, int('5'), VK_UP, VK_DOWN, VK_ESCAPE})
        row("a release key pressed", kPress, key).handled = false;
    return c;
}

class PlayerKeys : public testing::Test {
protected:
    void SetUp() override {
        video = playertest::WriteClip(folder.path(), L"keys", kFrames, 5);
        playertest::UseControlsWindow(h);
        h.OpenFile(video.path, [](auto& p) {
            p.loop = true;
            p.cache_size_mb = 1;
        });
        h.step = 1.0 / 25;
        Settle();
    }
    ControlsWindow& W() { return playertest::Controls(h); }
    // A paused window's seek refills the cache before anything else happens; then the redraw.
    void Settle() {
        ASSERT_TRUE(h.RunUntil([&] { return !W().IsRefillingVideoFrameCache(); }));
        kyvtest::PumpMessages();
    }

    kyvtest::TempFolder folder;
    playertest::FractalVideo video;
    PlaybackHarness h;
};

TEST_F(PlayerKeys, TheKeyTable) {
    for (const KeyCase& c : Cases()) {
        SCOPED_TRACE(testing::Message() << c.name << " (key " << c.key << ")");
        // The state before the key.
        // A pause shows the cache's tail; its redraw makes that frame the current one.
        if (!W().IsPaused()) W().Pause();
        Settle();
        W().SeekToVideoFrameHighLevel(c.frame);
        Settle();
        ASSERT_EQ(W().CurrentPhysicalVideoFrame(), c.frame);
        if (c.playing) {
            W().Play();
            const size_t before = h.advanced.size();
            ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= before + 2; }));
        }
        W().audio_available = c.audio;
        W().volume = c.volume;
        W().muted = c.muted;
        W().seeks.clear();
        W().volumes_set.clear();
        h.counts.clear();
        const int shown = W().CurrentPhysicalVideoFrame();
        const bool wasPaused = W().IsPaused();
        kyvtest::KeyStateOverride keys;
        if (c.control) keys.Hold(VK_CONTROL);

        if (c.message == kRelease) {
            long long result = -1;
            EXPECT_EQ(W().handle_keyboard_event(c.key, result), c.handled);
            if (c.handled) {
                EXPECT_EQ(result, 0);
            }
        } else {
            const bool step = c.key == VK_LEFT || c.key == VK_RIGHT;
            if (!step) {
                long long result = -1;
                EXPECT_FALSE(W().handle_keydown_event(c.key, result));
            }
            // The press message, with its repeat count in the low word of lParam and whether the key
            // was down before it in bit 30; a repeat acts only while the key is still down.
            if (c.held) keys.Hold(c.key);
            const LPARAM lParam = MAKELPARAM(c.repeats, 0) | (c.repeat ? LPARAM(1) << 30 : 0);
            SendMessageW(W(), WM_KEYDOWN, static_cast<WPARAM>(c.key), lParam);
        }

        ASSERT_EQ(W().seeks.size(), c.seeks.size());
        for (size_t i = 0; i < c.seeks.size(); ++i) EXPECT_NEAR(W().seeks[i], c.seeks[i], 1e-12);
        int frameAfter = shown;  // nothing seeks or steps
        if (c.frameAfter > 0) frameAfter = c.frameAfter;
        if (c.frameAfter < 0) frameAfter = shown + 1;
        if (!c.seeks.empty()) frameAfter = KYV::round(lerp(1, kFrames, c.seeks.back()));
        if (W().IsPaused()) {
            EXPECT_EQ(W().CurrentPhysicalVideoFrame(), frameAfter);
        }
        EXPECT_EQ(W().IsPaused(), c.pausedAfter.value_or(wasPaused));
        if (c.message == kPress && c.handled && (c.held || !c.repeat)) {
            // A step leaves the loader stopped and nothing refilling.
            EXPECT_FALSE(W().loader_running());
            EXPECT_FALSE(W().IsRefillingVideoFrameCache());
        }
        EXPECT_NEAR(W().volume, c.volumeAfter.value_or(c.volume), 1e-12);
        EXPECT_EQ(W().muted, c.mutedAfter.value_or(c.muted));
        if (!c.volumeAfter || *c.volumeAfter == c.volume) {
            EXPECT_TRUE(W().volumes_set.empty());
        }
        EXPECT_EQ(h.counts[kEscape], c.escapes);
        kyvtest::PumpMessages();
    }
}

TEST_F(PlayerKeys, KeyMessagesReachTheKeysAndCountAsInput) {
    auto& w = W();
    h.time.Advance(10.0);
    EXPECT_GT(w.InputIdleSeconds(), 5.0);
    // Space acts when it comes up, not when it goes down.
    kyvtest::KeyStateOverride keys;
    keys.Hold(VK_SPACE);
    SendMessageW(w, WM_KEYDOWN, VK_SPACE, MAKELPARAM(1, 0));
    EXPECT_TRUE(w.IsPaused());
    EXPECT_EQ(w.InputIdleSeconds(), 0.0);
    h.time.Advance(1.0);
    keys.Release(VK_SPACE);
    SendMessageW(w, WM_KEYUP, VK_SPACE, MAKELPARAM(1, 0xC000));
    EXPECT_FALSE(w.IsPaused());
    EXPECT_EQ(w.InputIdleSeconds(), 0.0);
    w.Pause();
    kyvtest::PumpMessages();
    // Right held with a repeat count of 4: four steps.
    const int before = w.CurrentPhysicalVideoFrame();
    keys.Hold(VK_RIGHT);
    SendMessageW(w, WM_KEYDOWN, VK_RIGHT, MAKELPARAM(4, 0));
    EXPECT_EQ(w.CurrentPhysicalVideoFrame(), before + 4);
    keys.Release(VK_RIGHT);
    SendMessageW(w, WM_KEYUP, VK_RIGHT, MAKELPARAM(1, 0xC000));
    EXPECT_EQ(w.CurrentPhysicalVideoFrame(), before + 4);
    kyvtest::PumpMessages();
}

}  // namespace
