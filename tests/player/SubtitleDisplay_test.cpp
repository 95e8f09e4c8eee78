// Subtitles over a playing video under Xvfb: where and how the text is drawn (bottom centre,
// wrapped at three quarters of the visible width, mask and colour or an opaque box, above the play
// bar of visible controls), on which frames each item shows with a clip start other than 0 and
// player rates other than the native one, again in each pass of a looping clip and after a seek
// back; and a screenshot of a playing window with a subtitle.
#include <gtest/gtest.h>

#include "support/subtitle_clip.h"
#include "ui/support/kyv_message_pump.h"
#include "ui/support/kyv_window_capture.h"

using namespace KYV;
using namespace KYV::PlayerNotification;
using playertest::DrawnFrame;
using playertest::SubtitleClip;

namespace {

constexpr COLORREF kYellow = RGB(255, 255, 0);

// Drawn in the colour where the picture is not: the letters of a subtitle in that colour.
auto Painted(COLORREF colour) {
    return [colour](COLORREF drawn, COLORREF picture) { return drawn == colour && picture != colour; };
}

// The bounds of the pixels of a drawn frame in the colour where the picture has another.
RECT PaintedBounds(const SubtitleClip& c, const DrawnFrame& d, COLORREF colour) {
    RECT box{LONG(c.options.width), LONG(c.options.height), -1, -1};
    for (LONG y = 0; y < LONG(c.options.height); ++y)
        for (LONG x = 0; x < LONG(c.options.width); ++x)
            if (c.Count(d, RECT{x, y, x + 1, y + 1}, Painted(colour)) == 1) {
                box = RECT{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                           std::max(box.bottom, y + 1)};
            }
    return box.right < 0 ? RECT{0, 0, 0, 0} : box;
}

int LineHeight() {
    textual_dibsection probe;
    probe.create(10, 10, L"Arial", 16, false);
    SIZE extent{};
    GetTextExtentPoint32W(probe.dc(), L"Xj", 2, &extent);
    return extent.cy;
}

}  // namespace

TEST(SubtitleDisplay, APlayingWindowShowsTheSubtitleWrappedAndCentredAtTheBottomOverThePicture) {
    SubtitleClip c;
    c.Open({.frames = 30,
            .height = 192,
            .subtitles = {
                {L"A subtitle over the playing picture, wrapped at three quarters of its width", 0, 5000}}});
    c.W().EnableSubtitles(true);
    c.h.capture = true;
    c.W().Play();
    ASSERT_TRUE(c.h.RunUntil([&] { return c.h.advanced.size() >= 8; }));
    const int W = 320, H = 192, h = LineHeight();
    ASSERT_FALSE(c.h.drawn.empty());
    for (const DrawnFrame& d : c.h.drawn) {
        SCOPED_TRACE(d.frame_number);
        const RECT box = c.Changed(d);
        // The picture's bottom edge 5 pixels above the window's; the text 2 pixels inside it.
        EXPECT_LE(box.bottom, H - 5);
        EXPECT_GE(box.bottom, H - 5 - 4);
        EXPECT_GE(box.bottom - box.top, 2 * h);  // wrapped onto two lines or more
        EXPECT_LE(box.right - box.left, W * 3 / 4 + 2);
        EXPECT_LE(std::abs(box.left - (W - box.right)), 3);  // centred
        // The letters in the text colour, their black outline, and the picture between them.
        EXPECT_GT(c.Count(d, box, Painted(kYellow)), 100);
        EXPECT_GT(c.Count(d, box, Painted(RGB(0, 0, 0))), 100);
        EXPECT_GT(c.Count(d, box, [](COLORREF a, COLORREF b) { return a == b; }), 200);
    }
    // The window as it plays, for people.
    EXPECT_FALSE(c.W().IsPaused());
    EXPECT_TRUE(kyvtest::SaveScreenshot(c.W(), L"player_subtitle"));
}

TEST(SubtitleDisplay, TheBlockedStyleHidesThePictureBehindTheWholeBox) {
    SubtitleClip c;
    c.Open({.frames = 10, .subtitles = {{L"Boxed", 0, 5000}}});
    c.W().EnableSubtitles(true);
    c.W().GetSubtitles().SetProtection(TextProtectionBlocked);
    c.h.capture = true;
    c.W().Play();
    ASSERT_TRUE(c.h.RunUntil([&] { return c.h.advanced.size() >= 3; }));
    const DrawnFrame& d = c.h.drawn.back();
    const RECT box = c.Changed(d);
    ASSERT_GT(box.right - box.left, 20);
    const int all = (box.right - box.left) * (box.bottom - box.top);
    const int black = c.Count(d, box, [](COLORREF a, COLORREF) { return a == RGB(0, 0, 0); });
    const int text = c.Count(d, box, [](COLORREF a, COLORREF) { return a == kYellow; });
    EXPECT_GT(text, 20);
    // Box and letters only (and the letters' blended edges), and the picture nowhere.
    EXPECT_GE(black + text, all * 80 / 100);
    EXPECT_EQ(
        c.Count(d, box, [](COLORREF a, COLORREF b) { return a == b && b != RGB(0, 0, 0) && b != kYellow; }),
        0);
    // The box's edge sits 5 pixels above the bottom.
    EXPECT_EQ(box.bottom, 96 - 5);
}

TEST(SubtitleDisplay, VisibleControlsAtTheBottomLiftTheSubtitleAboveThePlayBar) {
    SubtitleClip c;
    c.Open({.frames = 10, .height = 192, .subtitles = {{L"Above the bar", 0, 5000}}});
    auto& w = c.W();
    w.EnableSubtitles(true);
    w.SetControlsAutoHide(false);
    w.SetControlsRequireMouseOver(false);
    w.drawn_controls.rectangles[2] = RECT{20, 150, 300, 160};
    c.h.capture = true;
    c.Redraw();
    ASSERT_FALSE(c.h.drawn.empty());
    const RECT bar = w.drawn_controls.rectangles[2];  // as the controls laid it out for this frame
    ASSERT_NE(bar.left, -1);
    const int picture = w.GetSubtitles().text_bitmap.height();
    // The letters lie inside the picture, whose bottom edge is 10 pixels above the bar.
    const auto inPictureAbove = [&](int bottom) {
        const RECT text = PaintedBounds(c, c.h.drawn.back(), kYellow);
        EXPECT_GT(text.right, text.left);
        EXPECT_LE(text.bottom, bottom - 2);
        EXPECT_GE(text.bottom, bottom - 2 - picture / 2);
        EXPECT_GE(text.top, bottom - picture + 1);
    };
    inPictureAbove(bar.top - 10);

    // Controls at the top leave the bottom to the subtitle.
    w.SetControlsPosition(kControlsAtTop);
    c.Redraw();
    inPictureAbove(192 - 5);
}

namespace {

// Which item a drawn frame shows: 0 none, 1 the narrow "I", 2 the wide one.
int Shown(const SubtitleClip& c, const DrawnFrame& d) {
    const RECT box = c.Changed(d);
    const int width = box.right - box.left;
    if (width == 0) return 0;
    if (width < 20) return 1;
    if (width > 60) return 2;
    return -1;
}

// Which item covers a clip frame (from 1): the items' times are the file's.
int Expected(double clipStart, int physical, const std::vector<std::pair<double, double>>& items) {
    const double t = clipStart + (physical - 1) / 25.0;
    for (size_t i = 0; i < items.size(); ++i)
        if (t >= items[i].first - 1e-9 && t <= items[i].second + 1e-9) return static_cast<int>(i) + 1;
    return 0;
}

struct TimingCase {
    double start;  // clip start, seconds
    double rate;   // player rate, 0: native
};

void PrintTo(const TimingCase& c, std::ostream* os) { *os << "start " << c.start << " s, rate " << c.rate; }

class SubtitleTiming : public testing::TestWithParam<TimingCase> {};

}  // namespace

TEST_P(SubtitleTiming, EachItemShowsOnTheFramesOfItsTimeInTheFile) {
    const TimingCase tc = GetParam();
    SubtitleClip c;
    const std::vector<std::pair<double, double>> items{{0.8, 1.0}, {1.2, 1.4}};
    c.Open({.frames = 44,
            .start_seconds = tc.start,
            .rate = tc.rate,
            .subtitles = {{L"I", 800, 1000}, {L"WWWWWWWW", 1200, 1400}}});
    c.W().EnableSubtitles(true);
    c.h.capture = true;
    c.W().Play();
    ASSERT_TRUE(c.h.RunUntil([&] { return c.h.counts[kNoFramesLeft] > 0; }));
    const int frames = c.W().NumberOfVideoFrames();
    EXPECT_EQ(frames, 44 - int(tc.start * 25 + 0.5));
    std::vector<int> seen(static_cast<size_t>(frames) + 1, -2);
    for (const DrawnFrame& d : c.h.drawn) {
        const int physical = d.frame_number + 1;
        const int shown = Shown(c, d);
        EXPECT_EQ(shown, Expected(tc.start, physical, items)) << "frame " << physical;
        seen[static_cast<size_t>(physical)] = shown;
    }
    // Every frame was drawn, and the items showed on some of them.
    for (int p = 1; p <= frames; ++p) EXPECT_NE(seen[static_cast<size_t>(p)], -2) << "frame " << p;
    EXPECT_NE(std::count(seen.begin(), seen.end(), 1), 0);
    EXPECT_NE(std::count(seen.begin(), seen.end(), 2), 0);
}

INSTANTIATE_TEST_SUITE_P(StartsAndRates, SubtitleTiming,
                         testing::Values(TimingCase{0, 0}, TimingCase{0.4, 0}, TimingCase{0.4, 50},
                                         TimingCase{0.2, 10}));

TEST(SubtitleDisplay, ALoopingClipShowsItsSubtitleInEveryPass) {
    SubtitleClip c;
    c.Open({.frames = 20, .loop = true, .subtitles = {{L"WWWWWWWW", 200, 400}}});
    c.W().EnableSubtitles(true);
    c.h.capture = true;
    c.W().Play();
    ASSERT_TRUE(c.h.RunUntil([&] { return c.h.advanced.size() >= 55; }));
    int passesShown = 0, previous = 0;
    for (const DrawnFrame& d : c.h.drawn) {
        const int physical = d.frame_number + 1;
        const int shown = Shown(c, d);
        EXPECT_EQ(shown, Expected(0, physical, {{0.2, 0.4}}) * 2) << "frame " << physical;
        if (shown == 2 && previous != 2) ++passesShown;
        previous = shown;
    }
    EXPECT_GE(passesShown, 2);
}

TEST(SubtitleDisplay, ASeekBackWhilePausedShowsTheSubtitleOfTheFrameReached) {
    SubtitleClip c;
    c.Open({.frames = 40, .subtitles = {{L"I", 200, 400}, {L"WWWWWWWW", 1000, 1200}}});
    auto& w = c.W();
    w.EnableSubtitles(true);
    c.h.capture = true;
    w.Play();
    ASSERT_TRUE(c.h.RunUntil([&] { return c.h.advanced.size() >= 28; }));
    ASSERT_EQ(Shown(c, c.h.drawn.back()), 2);
    w.Pause();
    w.SeekToVideoFrameHighLevel(8);  // 0.28 s
    ASSERT_TRUE(c.h.RunUntil([&] {
        return !w.IsRefillingVideoFrameCache() && !c.h.drawn.empty() && c.h.drawn.back().frame_number == 7;
    }));
    EXPECT_EQ(Shown(c, c.h.drawn.back()), 1);
    // And forward again, inside the cache.
    w.SeekToVideoFrameHighLevel(30);  // 1.16 s
    ASSERT_TRUE(c.h.RunUntil([&] {
        return !w.IsRefillingVideoFrameCache() && !c.h.drawn.empty() && c.h.drawn.back().frame_number == 29;
    }));
    EXPECT_EQ(Shown(c, c.h.drawn.back()), 2);
}

TEST(SubtitleDisplay, DisabledOrEditedSubtitlesAreNotDrawn) {
    SubtitleClip c;
    c.Open({.frames = 20, .subtitles = {{L"WWWWWWWW", 0, 5000}}});
    auto& w = c.W();
    c.h.capture = true;
    c.Redraw();
    EXPECT_EQ(Shown(c, c.h.drawn.back()), 0);  // subtitles start disabled
    w.EnableSubtitles(true);
    c.Redraw();
    EXPECT_EQ(Shown(c, c.h.drawn.back()), 2);
    // An edit clears the list's place: nothing shows until the next seek.
    w.AddSubtitle(kyvtest::item(L"later", 6000, 7000));
    c.Redraw();
    EXPECT_EQ(Shown(c, c.h.drawn.back()), 0);
    EXPECT_TRUE(w.GetSubtitles().IsDirty());
}
