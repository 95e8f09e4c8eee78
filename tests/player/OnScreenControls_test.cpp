// The on-screen controls as a part of their own: drawn over a picture for a window the test plays
// the part of, the rectangles each draw records, the faces' colour with and without the focus, the
// time stamp over the playbar and a thumb dragged.
#include "player/OnScreenControls.h"

#include <gtest/gtest.h>

using namespace KYV;

namespace {

class FakeWindow : public OnScreenControls::Window {
public:
    bool HasFocus() const override { return focus; }
    bool Paused() const override { return paused; }
    RECT Visible() const override { return visible; }
    ZuzidivUdizevControlsPosition Placement() const override { return placement; }
    double CurrentPosition() const override { return position; }
    double DecodedAheadPosition() const override { return ahead; }
    Time TimeAt(double at) const override { return Time(at * 60.0 * 1e7); }  // a clip of a minute
    bool HasMainVolume() const override { return main_volume; }
    bool HasSpeechVolume() const override { return speech_volume; }
    double MainVolume() const override { return 0.5; }
    bool MainMuted() const override { return false; }
    double SpeechVolume() const override { return 0.25; }
    bool SpeechMuted() const override { return false; }
    const dibsection* Bitmaps() const override { return nullptr; }
    POINT MousePoint() const override { return mouse; }
    POINT PressPoint() const override { return press; }

    bool focus = false;
    bool paused = true;
    RECT visible{0, 0, 640, 360};
    ZuzidivUdizevControlsPosition placement = kControlsAtBottom;
    double position = 0.0;
    double ahead = 0.0;
    bool main_volume = false;
    bool speech_volume = false;
    POINT mouse{-100, -100};
    POINT press{-100, -100};
};

class OnScreenControlsTest : public testing::Test {
protected:
    OnScreenControlsTest() {
        drawn.rectangles.assign(kVideoPlayerControls, RECT{-1, -1, -1, -1});
        picture.create32(640, 360);
    }
    void Draw() { part.Draw(window, picture.dc()); }
    const RECT& R(int id) const { return drawn.rectangles[static_cast<size_t>(id)]; }
    static bool Hidden(const RECT& r) { return r.left == -1 && r.top == -1 && r.right == -1 && r.bottom == -1; }
    // The pixel at (x, y) of the picture as RGB.
    COLORREF Pixel(int x, int y) {
        GdiFlush();
        const unsigned char* p = picture.pixel_addr() + static_cast<size_t>(y) * picture.rowbytes() + x * 4;
        return RGB(p[2], p[1], p[0]);
    }

    FakeWindowControls drawn;
    OnScreenControls part{drawn};
    FakeWindow window;
    dibsection picture;
};

}  // namespace

TEST_F(OnScreenControlsTest, ADrawRecordsWhereEachShownControlStandsAndHidesTheRest) {
    Draw();
    // The button 10 pixels in, in the band 50 pixels above the bottom; the playbar after it.
    EXPECT_EQ(R(kPausePlayControl).left, 0);
    EXPECT_EQ(R(kPausePlayControl).top, 310);
    EXPECT_FALSE(Hidden(R(kPlaybarTrackControl)));
    EXPECT_FALSE(Hidden(R(kPlaybarThumbControl)));
    for (int id = kMainVolumeThumbControl; id <= kSpeechVolumeIconControl; ++id) EXPECT_TRUE(Hidden(R(id))) << id;
    const LONG playbarLeft = R(kPlaybarTrackControl).left;

    window.main_volume = true;
    window.speech_volume = true;
    window.placement = kControlsAtTop;
    Draw();
    EXPECT_EQ(R(kPausePlayControl).top, 10);
    EXPECT_FALSE(Hidden(R(kMainVolumeTrackControl)));
    EXPECT_FALSE(Hidden(R(kSpeechVolumeTrackControl)));
    EXPECT_GT(R(kPlaybarTrackControl).left, playbarLeft);  // the main volume stands before it
    EXPECT_TRUE(Hidden(R(kMainVolumeIconControl)));         // no bitmaps, no mute button

    // A picture too narrow for a playbar keeps none from the draw before.
    window.main_volume = window.speech_volume = false;
    window.visible = RECT{0, 0, 60, 360};
    Draw();
    EXPECT_TRUE(Hidden(R(kPlaybarTrackControl)));
    EXPECT_TRUE(Hidden(R(kMainVolumeTrackControl)));

    part.Hide();
    for (int id = 0; id < kVideoPlayerControls; ++id) EXPECT_TRUE(Hidden(R(id))) << id;
}

TEST_F(OnScreenControlsTest, FacesAreWhiteOnlyWithTheFocus) {
    Draw();
    const RECT& track = R(kPlaybarTrackControl);
    const int x = (track.left + track.right) / 2, y = (track.top + track.bottom) / 2;
    EXPECT_EQ(Pixel(x, y), RGB(153, 153, 153));
    window.focus = true;
    Draw();
    EXPECT_EQ(Pixel(x, y), RGB(255, 255, 255));
    // The part decoded ahead is filled.
    window.ahead = 1.0;
    Draw();
    EXPECT_EQ(Pixel(x, y), RGB(0, 83, 186));
}

TEST_F(OnScreenControlsTest, TheTimeStampShowsOverThePlaybarAndADraggedThumbFollowsTheMouse) {
    Draw();
    EXPECT_FALSE(part.Shared().timestamp_shown);
    const RECT track = R(kPlaybarTrackControl);
    window.mouse = POINT{(track.left + track.right) / 2, (track.top + track.bottom) / 2};
    Draw();
    EXPECT_TRUE(part.Shared().timestamp_shown);

    drawn.tracked_index = kPlaybarThumbControl;
    window.mouse = POINT{track.right + 50, track.top};  // past the end: the thumb stops there
    Draw();
    EXPECT_EQ(part.Shared().playbar_drag_position, 1.0);
    EXPECT_TRUE(part.Shared().timestamp_shown);
    part.Hide();
    EXPECT_FALSE(part.Shared().timestamp_shown);
}
