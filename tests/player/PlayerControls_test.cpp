// The on-screen controls of the video window under a real window: where each control sits for
// each set of controls, checked against the pixels drawn; presses, drags and releases as messages
// (pause/play, seeking with the playbar, the two volumes and their mute buttons); the hover time
// stamp and labels; when the focus and the mouse show the controls; hiding after 5 idle seconds
// on virtual time; and a screenshot of a playing window with its controls.
#include <gtest/gtest.h>

#include <cmath>

#include "common/kyv_geometry.h"
#include "support/controls_test_window.h"
#include "support/player_test_host.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "ui/support/kyv_message_pump.h"
#include "ui/support/kyv_trace_recorder.h"
#include "ui/support/kyv_window_capture.h"

using namespace KYV;
using namespace KYV::PlayerNotification;
using playertest::ControlsWindow;
using playertest::PlaybackHarness;

namespace {

constexpr int kWidth = 480, kHeight = 160;
constexpr int kFrames = 21;  // positions are k / 20
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGrey = RGB(153, 153, 153);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 83, 186);
constexpr COLORREF kThumbCentre = RGB(204, 204, 204);
constexpr COLORREF kThumbDragged = RGB(128, 128, 128);

// A captured client area (32-bit rows of kWidth pixels).
struct Shot {
    std::vector<uint8_t> pixels;
    COLORREF at(int x, int y) const {
        const uint8_t* p = &pixels[(size_t(y) * kWidth + size_t(x)) * 4];
        return RGB(p[2], p[1], p[0]);
    }
    int differences(const Shot& other, const RECT& r) const {
        int n = 0;
        for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, kHeight); ++y)
            for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, kWidth); ++x)
                if (at(x, y) != other.at(x, y)) ++n;
        return n;
    }
};

bool IsFace(COLORREF c) { return c == kGrey || c == kWhite; }

COLORREF Halved(COLORREF c) { return RGB(GetRValue(c) / 2, GetGValue(c) / 2, GetBValue(c) / 2); }

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

RECT Grown(RECT r, int by) {
    InflateRect(&r, by, by);
    return r;
}

std::string Describe(const RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + ")";
}

class PlayerControls : public testing::Test {
protected:
    void Open(bool audio, bool speech, bool loop = false, int width = kWidth, int height = kHeight) {
        video = playertest::WriteClip(folder.path(), L"controls", kFrames, 5, width, height, 1);
        if (speech)
            folder.write(L"controls.narration",
                         std::string("1\r\n00:00:00,000 --> 00:00:00,500\r\nspoken\r\n\r\n"));
        else
            DeleteFileW((folder.path() + L"\\controls.narration").c_str());
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
        p.loop = loop;
        p.cache_size_mb = 1;  // a few frames: the playbar's fill ends inside the track
        p.control_bitmaps = bitmaps.get();
        p.speech_system = &speech_engine;
        playertest::UseControlsWindow(h);
        h.Open(p);
        h.step = 1.0 / 25;
        W().audio_available = audio;
        W().SetControlsRequireMouseOver(false);
        W().SetControlsAutoHide(false);
        // The narration is read beside the first picture: its controls are drawn once it is in.
        ASSERT_TRUE(h.RunUntil([&] { return !W().IsRefillingVideoFrameCache() && W().SideListsTakenIn(); }));
        h.capture = true;
    }
    ControlsWindow& W() { return playertest::Controls(h); }
    const RECT& R(int id) { return W().drawn_controls.rectangles[static_cast<size_t>(id)]; }

    // The paused picture without overlays.
    Shot Picture() {
        Shot s;
        const dibsection& f = W().current_frame.frame;
        GdiFlush();
        s.pixels.assign(f.pixel_addr(), f.pixel_addr() + f.rowbytes() * f.height());
        return s;
    }
    // The paused window drawn again with its overlays.
    Shot Redraw() {
        // A seek refills the cache first; the paused window draws once it is full.
        EXPECT_TRUE(h.RunUntil([&] { return !W().IsRefillingVideoFrameCache(); }));
        h.drawn.clear();
        InvalidateRect(W(), nullptr, FALSE);
        for (int i = 0; i < 100 && h.drawn.empty(); ++i) {
            Pump();
            if (h.drawn.empty())
                MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        }
        EXPECT_FALSE(h.drawn.empty());
        return LastDrawn();
    }
    Shot LastDrawn() {
        Shot s;
        if (!h.drawn.empty()) s.pixels = h.drawn.back().pixels;
        return s;
    }
    // Mouse messages as the system sends them; a paused window redraws after each press and release
    // (and each move while the button is down), which the pump carries out.
    void Press(int x, int y) {
        const size_t before = h.drawn.size();
        SendMessageW(W(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        AwaitDraw(before);
    }
    // A paused window with a full cache redraws after a press or a drag: waits for that draw.
    void AwaitDraw(size_t before) {
        const bool redraws = W().IsPaused() && !W().IsRefillingVideoFrameCache();
        for (int i = 0; i < 200; ++i) {
            Pump();
            if (!redraws || h.drawn.size() > before) return;
            MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        }
        ADD_FAILURE() << "no redraw";
    }
    // Dispatches what is waiting; an error of a window procedure fails the test with its text.
    void Pump() {
        try {
            kyvtest::PumpMessages();
        } catch (const KYV::exception& e) {
            ADD_FAILURE() << "window error: " << std::string(e.describe().begin(), e.describe().end());
        } catch (const wchar_t* text) {
            ADD_FAILURE() << "window error: " << std::string(text, text + wcslen(text));
        } catch (const char* text) {
            ADD_FAILURE() << "window error: " << text;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "window error: " << e.what();
        } catch (const KYV::string& text) {
            ADD_FAILURE() << "window error: " << std::string(text.begin(), text.end());
        } catch (...) {
            ADD_FAILURE() << "window error of another type";
        }
    }
    void Drag(int x, int y) {
        const size_t before = h.drawn.size();
        SendMessageW(W(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
        AwaitDraw(before);
    }
    void Hover(int x, int y) { SendMessageW(W(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }
    void Release(int x, int y) {
        SendMessageW(W(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        Pump();
    }
    int ShellSaw(int code) { return h.counts[code]; }

    kyvtest::TempFolder folder;
    playertest::FractalVideo video;
    std::unique_ptr<dibsection[]> bitmaps = playertest::MakeControlBitmaps();
    playertest::FakeSpeech speech_engine;
    PlaybackHarness h;
};

// ---- Layout: rectangles by hand, then the pixels at and around them ----

struct LayoutCase {
    const char* name;
    bool audio, speech, top;
    // Expected rectangles by control id; left = -1 for a hidden control.
    RECT expected[9];
};

// Visible rectangle (0, 0, 480, 160): a = 10, the row at y = 110 (bottom) or 10 (top). Thumbs at
// position 0 (frame 1) and volume 0.5; icons 20 x 16 so that volume tracks start 25 pixels in.
constexpr RECT H{-1, -1, -1, -1};
const LayoutCase kLayouts[] = {
    {"none",
     false,
     false,
     false,
     {{0, 110, 45, 140}, {37, 113, 63, 139}, {49, 121, 461, 131}, H, H, H, H, H, H}},
    {"main volume",
     true,
     false,
     false,
     {{0, 110, 45, 140},
      {183, 113, 209, 139},
      {195, 121, 461, 131},
      {110, 113, 136, 139},
      {74, 121, 171, 131},
      {50, 112, 70, 128},
      H,
      H,
      H}},
    {"speech volume",
     false,
     true,
     false,
     {{0, 110, 45, 140},
      {37, 113, 63, 139},
      {49, 121, 315, 131},
      H,
      H,
      H,
      {400, 113, 426, 139},
      {364, 121, 461, 131},
      {340, 112, 360, 128}}},
    {"both",
     true,
     true,
     false,
     {{0, 110, 45, 140},
      {183, 113, 209, 139},
      {195, 121, 315, 131},
      {110, 113, 136, 139},
      {74, 121, 171, 131},
      {50, 112, 70, 128},
      {400, 113, 426, 139},
      {364, 121, 461, 131},
      {340, 112, 360, 128}}},
    {"both at the top",
     true,
     true,
     true,
     {{0, 10, 45, 40},
      {183, 13, 209, 39},
      {195, 21, 315, 31},
      {110, 13, 136, 39},
      {74, 21, 171, 31},
      {50, 12, 70, 28},
      {400, 13, 426, 39},
      {364, 21, 461, 31},
      {340, 12, 360, 28}}},
};

TEST_F(PlayerControls, ControlsSitWhereHitTestingPutsThem) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        Open(c.audio, c.speech);
        if (c.top) W().SetControlsPosition(kControlsAtTop);
        const Shot picture = Picture();
        const Shot shot = Redraw();
        ASSERT_FALSE(shot.pixels.empty());
        for (int id = 0; id < 9; ++id)
            EXPECT_EQ(Describe(R(id)), Describe(c.expected[id])) << "control " << id;

        // Nothing is drawn outside the controls (a thumb's shadow reaches one pixel beyond it).
        int outside = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                bool covered = false;
                for (int id = 0; id < 9; ++id) covered = covered || Inside(Grown(R(id), 1), x, y);
                if (!covered && shot.at(x, y) != picture.at(x, y)) ++outside;
            }
        EXPECT_EQ(outside, 0);

        // The paused button is a play triangle in the face colour.
        const RECT& button = R(0);
        EXPECT_TRUE(IsFace(shot.at(button.left + 14, button.top + 15)))
            << shot.at(button.left + 14, button.top + 15);
        EXPECT_EQ(shot.at(button.left + 40, button.top + 2), picture.at(button.left + 40, button.top + 2));

        // Tracks: black frames, blue up to the level (the frames cached ahead, the volume), the face
        // colour after it, the thumb's centre at the position.
        auto checkTrack = [&](int trackId, int thumbId, double level) {
            const RECT& framed = R(trackId);
            const RECT inner = Grown(framed, -1);
            const int end = KYV::round(lerp(inner.left, inner.right, level));
            const RECT thumb = Grown(R(thumbId), 1);
            const int free = Inside(thumb, inner.right - 2, framed.top) ? inner.left + 1 : inner.right - 2;
            EXPECT_EQ(shot.at(free, framed.top), kBlack);
            EXPECT_EQ(shot.at(free, framed.bottom - 1), kBlack);
            const int y = (inner.top + inner.bottom) / 2;
            for (int x = inner.left; x < inner.right; ++x) {
                if (Inside(thumb, x, y)) continue;
                const COLORREF seen = shot.at(x, y);
                if (x < end)
                    EXPECT_EQ(seen, kBlue) << "x " << x;
                else
                    EXPECT_TRUE(IsFace(seen)) << "x " << x << " " << seen;
            }
            const RECT& t = R(thumbId);
            EXPECT_EQ(shot.at((t.left + t.right) / 2, (t.top + t.bottom) / 2), kThumbCentre);
        };
        const double ahead =
            (W().CurrentPhysicalVideoFrame() + W().NumberOfVideoFramesCached() - 1.0) / (kFrames - 1);
        ASSERT_LT(ahead, 0.9);
        checkTrack(2, 1, ahead);
        if (c.audio) checkTrack(4, 3, 0.5);
        if (c.speech) checkTrack(7, 6, 0.5);
        // A volume of 0.5 shows bitmap 3, whole.
        for (int icon : {5, 8}) {
            if (R(icon).left < 0) continue;
            const RECT& r = R(icon);
            int other = 0;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    if (shot.at(x, y) != playertest::IconColour(3)) ++other;
            EXPECT_EQ(other, 0) << "icon " << icon;
        }
        h.Close();
    }
}

TEST_F(PlayerControls, APlaybarWithNoRoomIsNeitherDrawnNorHit) {
    // 200 pixels: the playbar would start at 196 and end at 180 with the main volume shown.
    Open(true, false, false, 200, 64);
    Redraw();
    EXPECT_EQ(R(1).left, -1);
    EXPECT_EQ(R(2).left, -1);
    EXPECT_EQ(Describe(R(4)), Describe(RECT{74, 25, 171, 35}));
}

TEST_F(PlayerControls, TheIconFollowsTheVolumeAndTheMute) {
    struct Case {
        double volume;
        bool muted;
        int icon;
    };
    const Case cases[] = {{0.5, true, 0},   {0.0, false, 1},  {0.3, false, 2},
                          {0.01, false, 2}, {0.66, false, 3}, {1.0, false, 4},
                          {-0.5, false, 1}, {2.0, false, 4},  {0.0, true, 0}};
    for (const Case& c : cases) EXPECT_EQ(VolumeIconIndex(c.volume, c.muted), c.icon) << c.volume;
    EXPECT_EQ(VolumeIconIndex(std::nan(""), false), 1);

    Open(true, false);
    for (const Case& c : {cases[0], cases[2], cases[5]}) {
        SCOPED_TRACE(c.volume);
        W().volume = c.volume;
        W().muted = c.muted;
        const Shot shot = Redraw();
        EXPECT_EQ(shot.at(R(5).left + 3, R(5).top + 3), playertest::IconColour(c.icon));
    }
    // Without bitmaps there is no icon and the track takes the whole width.
    h.Close();
    bitmaps.reset();
    Open(true, false);
    Redraw();
    EXPECT_EQ(R(5).left, -1);
    EXPECT_EQ(Describe(R(4)), Describe(RECT{49, 121, 171, 131}));
}

TEST(PlaybarTime, TextsByLength) {
    struct Case {
        double seconds;
        const wchar_t* text;
    };
    const Case cases[] = {{0.0, L" 0.000"},           {7.25, L" 7.250"},     {59.999, L"59.999"},
                          {61.5, L" 1:01.500"},       {600.0, L"10:00.000"}, {3600.0, L" 1:00:00.000"},
                          {3725.042, L" 1:02:05.042"}};
    for (const Case& c : cases) {
        Time t;
        t.SetTotalMilliseconds(std::round(c.seconds * 1000.0));
        EXPECT_EQ(PlaybarTimeText(t), string(c.text)) << c.seconds;
    }
}

// ---- Clicks and drags ----

TEST_F(PlayerControls, ThePausePlayButtonTogglesAndAReleaseOutsideDoesNothing) {
    Open(false, false);
    const Shot up = Redraw();
    const RECT button = R(0);
    Press(20, 125);
    EXPECT_EQ(W().drawn_controls.tracked_index, 0);
    // Pressed: the triangle moves 2 pixels right and down.
    const Shot pressed = LastDrawn();
    int faces = 0, moved = 0;
    // The triangle spans 25 pixels from a = 10; the playbar's thumb begins at 37.
    for (int y = button.top; y < button.bottom - 2; ++y)
        for (int x = button.left; x < button.left + 34; ++x)
            if (IsFace(up.at(x, y))) {
                ++faces;
                if (pressed.at(x + 2, y + 2) == up.at(x, y)) ++moved;
            }
    EXPECT_GT(faces, 200);
    EXPECT_EQ(moved, faces);
    EXPECT_GT(pressed.differences(up, button), 20);
    Release(22, 126);
    EXPECT_FALSE(W().IsPaused());
    EXPECT_EQ(W().drawn_controls.tracked_index, -1);
    W().Pause();
    Pump();

    // Down on the button, up away from it: nothing happens and the shell sees neither.
    Redraw();
    h.counts.clear();
    Press(20, 125);
    Release(200, 40);
    EXPECT_TRUE(W().IsPaused());
    EXPECT_EQ(W().drawn_controls.tracked_index, -1);
    EXPECT_EQ(ShellSaw(kLeftPressed) + ShellSaw(kLeftClick) + ShellSaw(kLeftDragEnd), 0);

    // Down outside every control reaches the shell.
    Press(200, 40);
    Release(200, 40);
    EXPECT_EQ(ShellSaw(kLeftPressed), 1);
    EXPECT_EQ(ShellSaw(kLeftClick), 1);
    EXPECT_TRUE(W().IsPaused());
}

TEST_F(PlayerControls, DraggingThePlaybarThumbRedrawsOnEveryMoveAndSeeksOnRelease) {
    Open(true, true);
    Redraw();
    const RECT thumb = R(1);
    const RECT framed = R(2);
    const int left = framed.left + 1, right = framed.right - 1;  // the track itself
    h.counts.clear();
    Press((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
    ASSERT_EQ(W().drawn_controls.tracked_index, 1);
    size_t draws = h.drawn.size();
    for (int x : {220, 260, 290}) {
        Drag(x, 120);
        EXPECT_GT(h.drawn.size(), draws) << "a move redraws";
        draws = h.drawn.size();
        EXPECT_NEAR(W().controls.Shared().playbar_drag_position, std::clamp(norm(x, left, right), 0.0, 1.0), 1e-12);
        // The thumb follows the mouse with its dragging centre.
        EXPECT_EQ(LastDrawn().at(x, 126), kThumbDragged) << x;
        EXPECT_TRUE(W().seeks.empty());
    }
    EXPECT_EQ(ShellSaw(kLeftDragMove), 0);  // the shell does not pan
    Release(290, 120);
    ASSERT_EQ(W().seeks.size(), 1u);
    const double p = norm(290, left, right);
    EXPECT_NEAR(W().seeks[0], p, 1e-12);
    EXPECT_EQ(W().CurrentPhysicalVideoFrame(), KYV::round(lerp(1, kFrames, p)));
    EXPECT_EQ(ShellSaw(kLeftDragEnd), 0);
    EXPECT_EQ(W().drawn_controls.tracked_index, -1);

    // Dragged beyond the track's end: the position stops at 1.
    Redraw();
    const RECT t2 = R(1);
    Press((t2.left + t2.right) / 2, 126);
    Drag(470, 100);
    EXPECT_EQ(W().controls.Shared().playbar_drag_position, 1.0);
    // Released away from the thumb's new place at the end: no seek.
    Release(470, 100);
    EXPECT_EQ(W().drawn_controls.tracked_index, -1);
    EXPECT_EQ(W().seeks.size(), 1u);
}

TEST_F(PlayerControls, AnotherWindowTakingTheCaptureEndsTheTracking) {
    Open(false, false);
    Redraw();
    Press(300, 126);
    ASSERT_EQ(W().drawn_controls.tracked_index, 2);
    SetCapture(playertest::SharedHost());
    EXPECT_EQ(W().drawn_controls.tracked_index, -1);
    ReleaseCapture();
    Release(300, 126);
    EXPECT_TRUE(W().seeks.empty());
}

TEST_F(PlayerControls, ClickingThePlaybarSeeksWhereTheButtonWentDown) {
    Open(false, false);
    Redraw();
    const RECT framed = R(2);
    auto expected = [&](int x) { return norm(x, framed.left, framed.right); };

    // A click whose release lies a few pixels on: the press point counts; the marker shows it.
    Press(300, 126);
    EXPECT_EQ(W().drawn_controls.tracked_index, 2);
    const Shot marked = LastDrawn();
    for (int x = 297; x < 303; ++x) EXPECT_EQ(marked.at(x, framed.top + 4), kBlack) << x;
    Release(304, 127);
    ASSERT_EQ(W().seeks.size(), 1u);
    EXPECT_NEAR(W().seeks[0], expected(300), 1e-12);

    // A drag along the track ends inside it: still the press point.
    Redraw();
    Press(250, 126);
    Drag(400, 126);
    Release(400, 126);
    ASSERT_EQ(W().seeks.size(), 2u);
    EXPECT_NEAR(W().seeks[1], expected(250), 1e-12);

    // Released off the track: no seek.
    Redraw();
    h.counts.clear();
    Press(150, 126);
    EXPECT_EQ(W().drawn_controls.tracked_index, 2);
    Release(150, 60);
    EXPECT_EQ(W().seeks.size(), 2u);
    EXPECT_EQ(ShellSaw(kLeftClick) + ShellSaw(kLeftDragEnd), 0);
}

TEST_F(PlayerControls, VolumeControlsSetTheVolumesAndMute) {
    Open(true, true);
    Redraw();
    // Main track: a click sets the volume where it went down.
    const RECT mainTrack = R(4);
    Press(150, 126);
    Release(151, 126);
    ASSERT_EQ(W().volumes_set.size(), 1u);
    EXPECT_NEAR(W().volume, norm(150, mainTrack.left, mainTrack.right), 1e-12);

    // Main thumb: the value of the last draw before the release, traced while dragging.
    Redraw();
    const RECT thumb = R(3);
    kyvtest::TraceRecorder traces;
    Press((thumb.left + thumb.right) / 2, 126);
    Drag(90, 126);
    const double dragged = norm(90, mainTrack.left + 1, mainTrack.right - 1);
    EXPECT_NEAR(W().controls.Shared().main_volume_drag, dragged, 1e-12);
    wchar_t line[64];
    swprintf(line, 64, L"Volume thumb dragged to %.3f\n", dragged);
    EXPECT_TRUE(traces.Contains(line));
    Release(90, 126);
    ASSERT_EQ(W().volumes_set.size(), 2u);
    EXPECT_NEAR(W().volume, dragged, 1e-12);

    // Main icon: mute and unmute.
    Redraw();
    Press(60, 120);
    Release(60, 120);
    EXPECT_TRUE(W().muted);
    Redraw();
    Press(60, 120);
    Release(60, 120);
    EXPECT_FALSE(W().muted);

    // Speech: the same through the speech system.
    Redraw();
    const RECT speechTrack = R(7);
    Press(440, 126);
    Release(440, 126);
    ASSERT_EQ(speech_engine.volumes_set.size(), 1u);
    EXPECT_NEAR(speech_engine.volume, norm(440, speechTrack.left, speechTrack.right), 1e-12);
    Redraw();
    const RECT speechThumb = R(6);
    Press((speechThumb.left + speechThumb.right) / 2, 126);
    Drag(380, 126);
    Release(380, 126);
    ASSERT_EQ(speech_engine.volumes_set.size(), 2u);
    EXPECT_NEAR(speech_engine.volume, norm(380, speechTrack.left + 1, speechTrack.right - 1), 1e-12);
    Redraw();
    Press(350, 120);
    Release(350, 120);
    EXPECT_TRUE(speech_engine.muted);
    EXPECT_EQ(W().volumes_set.size(), 2u);  // the main volume was left alone
}

TEST_F(PlayerControls, HoveringShowsTheTimeStampAndTheLabels) {
    Open(true, false);
    const Shot picture = Picture();
    Redraw();
    EXPECT_FALSE(W().controls.Shared().timestamp_shown);
    const RECT framed = R(2);
    const RECT thumb = R(1);

    // Over the track: a darker line at the mouse and the time under the mouse, below the thumb.
    Hover(400, 126);
    const Shot shot = Redraw();
    EXPECT_TRUE(W().controls.Shared().timestamp_shown);
    EXPECT_EQ(shot.at(400, framed.top + 4), Halved(shot.at(403, framed.top + 4)));
    EXPECT_EQ(shot.at(401, framed.top + 4), Halved(shot.at(403, framed.top + 4)));
    const RECT tile{360, thumb.bottom, 440, thumb.bottom + 15};
    EXPECT_GT(shot.differences(picture, tile), 20);
    EXPECT_EQ(shot.differences(picture, RECT{440, thumb.bottom, 480, 160}), 0);
    EXPECT_EQ(shot.differences(picture, RECT{220, thumb.bottom, 360, 160}), 0);

    // Over the main volume: its label under its track; no time stamp.
    Hover(150, 126);
    const Shot label = Redraw();
    EXPECT_FALSE(W().controls.Shared().timestamp_shown);
    const RECT& track = R(4);
    const int centre = (track.left + track.right) / 2;
    EXPECT_GT(
        label.differences(picture, RECT{centre - 40, track.bottom + 12, centre + 40, track.bottom + 27}), 20);
    EXPECT_EQ(label.differences(picture, RECT{200, thumb.bottom, 480, 160}), 0);

    // Away from every control: neither.
    Hover(300, 40);
    const Shot plain = Redraw();
    EXPECT_FALSE(W().controls.Shared().timestamp_shown);
    EXPECT_EQ(plain.differences(picture, RECT{0, thumb.bottom + 1, 480, 160}), 0);
}

// ---- When the controls show ----

TEST_F(PlayerControls, FocusAndMouseDecideWhetherTheControlsShow) {
    Open(false, false);
    HWND player = W();
    HWND host = playertest::SharedHost();
    enum Where { kNowhere, kPlayer, kParent };
    struct Case {
        Where focus, over;
        bool parentMayShow;
        bool shows;
    };
    const Case cases[] = {
        {kPlayer, kPlayer, true, true},   {kParent, kPlayer, true, true},    {kNowhere, kPlayer, true, false},
        {kPlayer, kParent, true, true},   {kParent, kParent, true, true},    {kPlayer, kParent, false, false},
        {kPlayer, kNowhere, true, false}, {kParent, kNowhere, false, false},
    };
    auto handle = [&](Where w) { return w == kPlayer ? player : w == kParent ? host : HWND(nullptr); };
    SetForegroundWindow(host);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "focus " << c.focus << " over " << c.over << " parent " << c.parentMayShow);
        SendMessageW(player, WM_MOUSELEAVE, 0, 0);
        SendMessageW(host, WM_MOUSELEAVE, 0, 0);
        SetFocus(handle(c.focus));
        ASSERT_EQ(GetFocus(), handle(c.focus));
        if (c.over != kNowhere) SendMessageW(handle(c.over), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
        W().SetMouseCanBeInParentWindow(c.parentMayShow);
        EXPECT_EQ(W().mouse_location_shows_controls(), c.shows);
        W().SetControlsRequireMouseOver(true);
        EXPECT_EQ(W().controls_visible(), c.shows);
        W().SetControlsRequireMouseOver(false);
        EXPECT_TRUE(W().controls_visible());
    }
    // Idle for more than 5 s hides them whatever the mouse, unless they do not auto-hide.
    W().SetControlsAutoHide(true);
    h.time.Advance(5.01);
    EXPECT_FALSE(W().controls_visible());
    W().SetControlsAutoHide(false);
    EXPECT_TRUE(W().controls_visible());
    W().SetControlsAutoHide(true);
    W().ResetInputIdleClock();
    EXPECT_TRUE(W().controls_visible());
    EXPECT_DOUBLE_EQ(W().InputIdleSeconds(), 0.0);
    SetFocus(nullptr);
}

TEST_F(PlayerControls, ControlsHideAfterFiveIdleSecondsOfVirtualTime) {
    Open(false, false, true);
    unsigned long long bytes = 0;
    const auto reference = playertest::ReferenceFrames(*W().decoder, playertest::Samples(video), bytes);
    W().SetControlsAutoHide(true);
    W().ResetInputIdleClock();
    W().Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 3; }));
    const RECT row{0, 110, kWidth, 140};
    auto rowOfLastDrawnDiffers = [&] {
        const playertest::DrawnFrame& d = h.drawn.back();
        Shot drawn{d.pixels}, frame;
        frame.pixels = reference[static_cast<size_t>(d.frame_number)];
        return drawn.differences(frame, row);
    };
    EXPECT_EQ(R(0).left, 0);
    EXPECT_GT(rowOfLastDrawnDiffers(), 100);
    {
        // Playing: two pause bars at a = 10 and a + 14, 7 wide, the picture between them.
        const playertest::DrawnFrame& d = h.drawn.back();
        Shot drawn{d.pixels}, frame;
        frame.pixels = reference[static_cast<size_t>(d.frame_number)];
        for (int x : {10, 16, 24, 30}) EXPECT_TRUE(IsFace(drawn.at(x, 125))) << x;
        for (int x : {18, 19, 20, 21}) EXPECT_EQ(drawn.at(x, 125), frame.at(x, 125)) << x;
        EXPECT_EQ(drawn.at(17, 125), kBlack);  // the first bar's shadow
    }

    // Just under 5 s without input: still shown.
    h.time.Advance(4.8 - W().InputIdleSeconds());
    size_t drawn = h.drawn.size();
    ASSERT_TRUE(h.RunUntil([&] { return h.drawn.size() > drawn; }));
    EXPECT_LE(W().InputIdleSeconds(), 5.0);
    EXPECT_EQ(R(0).left, 0);
    EXPECT_GT(rowOfLastDrawnDiffers(), 100);

    // Past 5 s: the next drawn frame has none, and nothing can be hit.
    h.time.Advance(0.3);
    drawn = h.drawn.size();
    ASSERT_TRUE(h.RunUntil([&] { return h.drawn.size() > drawn; }));
    EXPECT_GT(W().InputIdleSeconds(), 5.0);
    for (const RECT& r : W().drawn_controls.rectangles) EXPECT_EQ(r.left, -1);
    EXPECT_EQ(rowOfLastDrawnDiffers(), 0);

    // A key or a mouse move brings them back at the next frame.
    SendMessageW(W(), WM_KEYUP, 'A', 0);
    EXPECT_DOUBLE_EQ(W().InputIdleSeconds(), 0.0);
    drawn = h.drawn.size();
    ASSERT_TRUE(h.RunUntil([&] { return h.drawn.size() > drawn; }));
    EXPECT_EQ(R(0).left, 0);
    h.time.Advance(6.0);
    Hover(300, 40);
    drawn = h.drawn.size();
    ASSERT_TRUE(h.RunUntil([&] { return h.drawn.size() > drawn; }));
    EXPECT_EQ(R(0).left, 0);
    W().Pause();
}

TEST_F(PlayerControls, TheControlTopIsFortyAboveTheLowerOfTheWindowAndTheParentBottom) {
    Open(false, false);
    playertest::SharedHost().resize(640, 480);
    EXPECT_EQ(W().control_top(), kHeight - 40);
    MoveWindow(W(), 0, 400, kWidth, kHeight, FALSE);
    EXPECT_EQ(W().control_top(), 80 - 40);
    MoveWindow(W(), 0, 0, kWidth, kHeight, FALSE);
}

// ---- For people ----

TEST_F(PlayerControls, ScreenshotOfAPlayingWindowWithItsControls) {
    Open(true, true, true, 480, 272);
    W().volume = 0.7;
    W().Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 5; }));
    Hover(250, 238);  // over the playbar: its time stamp shows
    const size_t drawn = h.drawn.size();
    ASSERT_TRUE(h.RunUntil([&] { return h.drawn.size() > drawn; }));
    EXPECT_TRUE(W().controls.Shared().timestamp_shown);
    EXPECT_FALSE(W().IsPaused());
    EXPECT_TRUE(kyvtest::SaveScreenshot(W(), L"player_controls"));
    W().Pause();
}

}  // namespace
