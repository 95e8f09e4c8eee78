// The main window's layout arithmetic and the command line's path, without any window.
#include <gtest/gtest.h>

#include <ostream>

#include "app/program/AppCommandLine.h"
#include "app/window/AppLayout.h"
#include "common/kyv_geometry.h"

using namespace KYV::shell;

using namespace AppLayout;

namespace {

struct PlaceCase {
    ChildWindowResizePolicy policy;
    int clientWidth, clientHeight, playerWidth, playerHeight;
    bool centre;
    Placement expected;
};

class PlaceTable : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceTable, PutsThePlayerWhereItsPolicySays) {
    const PlaceCase& c = GetParam();
    const Placement p =
        Place(c.policy, c.clientWidth, c.clientHeight, c.playerWidth, c.playerHeight, c.centre);
    EXPECT_EQ(p.move, c.expected.move);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
    EXPECT_EQ(p.width, c.expected.width);
    EXPECT_EQ(p.height, c.expected.height);
}

INSTANTIATE_TEST_SUITE_P(
    Policies, PlaceTable,
    ::testing::Values(
        // Kept size: centred, a larger player hangs over both sides when centring is on...
        PlaceCase{kKeepChildSize, 1280, 720, 1920, 1080, true, {true, -320, -180, 1920, 1080}},
        // ...and sticks to the top left corner when it is off.
        PlaceCase{kKeepChildSize, 1280, 720, 1920, 1080, false, {true, 0, 0, 1920, 1080}},
        PlaceCase{kKeepChildSize, 640, 480, 320, 241, true, {true, 160, 119, 320, 241}},
        // Odd differences divide toward zero.
        PlaceCase{kKeepChildSize, 100, 100, 103, 105, true, {true, -1, -2, 103, 105}},
        // Fit: the whole client area.
        PlaceCase{kFitChildToClient, 1000, 700, 320, 240, true, {true, 0, 0, 1000, 700}},
        // Scale: the worked case (562.5 rounds up), and snapping within one pixel.
        PlaceCase{kScaleChildToFit, 1000, 1000, 1280, 720, true, {true, 0, 218, 1000, 563}},
        PlaceCase{kScaleChildToFit, 641, 480, 320, 240, true, {true, 0, 0, 641, 480}},
        PlaceCase{kScaleChildToFit, 300, 600, 320, 240, true, {true, 0, 187, 300, 225}},
        // Any other policy leaves the player alone.
        PlaceCase{static_cast<ChildWindowResizePolicy>(7), 640, 480, 320, 240, true, {false, 0, 0, 0, 0}}));

struct BarsCase {
    int bareWidth, bareHeight, playerWidth, playerHeight;
    bool horizontal, vertical;
};

void PrintTo(const BarsCase& c, std::ostream* out) {
    *out << c.bareWidth << "x" << c.bareHeight << " for " << c.playerWidth << "x" << c.playerHeight;
}

class NeededBarsTable : public ::testing::TestWithParam<BarsCase> {};

TEST_P(NeededBarsTable, AreDecidedFromTheClientAreaWithoutBars) {
    // Bars 17 pixels thick.
    const BarsCase& c = GetParam();
    const Bars bars = NeededBars(c.bareWidth, c.bareHeight, c.playerWidth, c.playerHeight, 17, 17);
    EXPECT_EQ(bars.horizontal, c.horizontal);
    EXPECT_EQ(bars.vertical, c.vertical);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, NeededBarsTable,
    ::testing::Values(
        // A player of the client area's own size needs none; one pixel more in a direction needs
        // that direction's bar, and the other one too unless the player leaves room for the bar.
        BarsCase{640, 360, 640, 360, false, false}, BarsCase{640, 360, 641, 343, true, false},
        BarsCase{640, 360, 641, 360, true, true}, BarsCase{640, 360, 623, 361, false, true},
        BarsCase{640, 360, 640, 361, true, true}, BarsCase{640, 360, 1280, 720, true, true},
        // The same for a player much larger in one direction...
        BarsCase{640, 737, 1280, 720, true, false}, BarsCase{640, 736, 1280, 720, true, true},
        BarsCase{1297, 360, 1280, 720, false, true}, BarsCase{1296, 360, 1280, 720, true, true},
        // ...and a player no larger than the client area needs neither.
        BarsCase{400, 300, 100, 100, false, false}));

TEST(ScrollBars, PageIsTheVisibleShareOfAHundred) {
    EXPECT_EQ(ScrollPage(1280, 1920), 67);
    EXPECT_EQ(ScrollPage(720, 1080), 67);
    EXPECT_EQ(ScrollPage(100, 400), 25);
}

TEST(ScrollBars, TheThumbReachesBothEndsOfTheExtent) {
    // A 1920-pixel player in a 1280-pixel client area: page 67, so the thumb's last position is
    // 100 - 67 + 1 = 34, and that position is the player's far end.
    const int page = ScrollPage(1280, 1920);
    EXPECT_EQ(ThumbPosition(1.0, 0, 100, page), 34);
    EXPECT_EQ(ThumbPosition(0.0, 0, 100, page), 0);
    EXPECT_DOUBLE_EQ(ThumbFraction(34, 0, 100, page), 1.0);
    EXPECT_DOUBLE_EQ(ThumbFraction(17, 0, 100, page), 0.5);
    double t = 0.0;
    ASSERT_TRUE(ScrollFraction(SB_THUMBTRACK, 0.0, 34, 0, 100, page, 1280, 640, t));
    EXPECT_EQ(KYV::round(640 * t), 640);
    ASSERT_TRUE(ScrollFraction(SB_THUMBPOSITION, 0.0, 17, 0, 100, page, 1280, 640, t));
    EXPECT_EQ(KYV::round(640 * t), 320);
    // Positions beyond the last one the system allows still mean the end.
    EXPECT_DOUBLE_EQ(ThumbFraction(99, 0, 100, page), 1.0);
    // A page covering the whole range leaves one position.
    EXPECT_EQ(ThumbPosition(1.0, 0, 100, 100), 1);
    EXPECT_EQ(ThumbPosition(0.7, 0, 100, 101), 0);
    EXPECT_DOUBLE_EQ(ThumbFraction(5, 0, 100, 101), 0.0);
}

struct ScrollCase {
    int code;
    double current;
    int thumb;
    bool changes;
    double expected;
};

class ScrollCodes : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollCodes, MoveTheFractionOfTheExtent) {
    // Extent 640 for a 1280-pixel client: a line is 32 / 640, a page 960 / 640 (clamped).
    const ScrollCase& c = GetParam();
    double t = -1.0;
    EXPECT_EQ(ScrollFraction(c.code, c.current, c.thumb, 0, 100, 67, 1280, 640, t), c.changes);
    if (c.changes) {
        EXPECT_NEAR(t, c.expected, 1e-12);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ScrollCodes,
    ::testing::Values(ScrollCase{SB_LINEUP, 0.5, 0, true, 0.45}, ScrollCase{SB_LINEDOWN, 0.5, 0, true, 0.55},
                      ScrollCase{SB_LINEUP, 0.01, 0, true, 0.0}, ScrollCase{SB_PAGEDOWN, 0.2, 0, true, 1.0},
                      ScrollCase{SB_PAGEUP, 0.9, 0, true, 0.0}, ScrollCase{SB_TOP, 0.7, 0, true, 0.0},
                      ScrollCase{SB_BOTTOM, 0.1, 0, true, 1.0}, ScrollCase{SB_ENDSCROLL, 0.3, 0, false, 0.0},
                      ScrollCase{42, 0.3, 0, true, 0.3}));

TEST(Panning, IsLimitedToWhereThePlayerCoversTheClientArea) {
    const RECT client{0, 0, 1280, 720};
    // The player's left edge 40 pixels left of the client area: a pull right moves it 40 only.
    RECT start{-40, -100, 1880, 980};
    int dx = 100, dy = 0;
    LimitPan(start, client, dx, dy);
    EXPECT_EQ(dx, 40);
    EXPECT_EQ(dy, 0);
    dx = -1000;
    dy = -1000;
    LimitPan(start, client, dx, dy);
    EXPECT_EQ(dx, -600);
    EXPECT_EQ(dy, -260);
    // Not larger than the client area in that direction: no movement at all.
    RECT small{100, 100, 400, 300};
    dx = 50;
    dy = -50;
    LimitPan(small, client, dx, dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
}

TEST(Scaling, DescriptionNamesScaleAndZoom) {
    EXPECT_EQ(DescribeScaling(1.0, 1.0, 1.0), L"");
    EXPECT_EQ(DescribeScaling(2.0, 2.0, 2.0), L"200s200fz");
    EXPECT_EQ(DescribeScaling(1.5, 1.49, 1.0), L"150s");
    EXPECT_EQ(DescribeScaling(1.5, 1.4, 1.0), L"150sx140sy");
    EXPECT_EQ(DescribeScaling(1.0, 1.0, 0.5), L"50fz");
}

struct CommandLineCase {
    const wchar_t* line;
    const wchar_t* path;
};

class CommandLineTable : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTable, NamesOnePath) {
    EXPECT_EQ(CommandLinePath(GetParam().line), std::wstring(GetParam().path));
}

INSTANTIATE_TEST_SUITE_P(Quotes, CommandLineTable,
                         ::testing::Values(CommandLineCase{L"", L""}, CommandLineCase{L"\"\"", L""},
                                           CommandLineCase{L"\"", L""},
                                           CommandLineCase{L"\"C:\\a b.kyv\"", L"C:\\a b.kyv"},
                                           // No closing quote: nothing but the opening one is dropped.
                                           CommandLineCase{L"\"C:\\a.kyv", L"C:\\a.kyv"},
                                           CommandLineCase{L"C:\\my clips\\a.kyv", L"C:\\my clips\\a.kyv"},
                                           CommandLineCase{L"C:\\a.kyv\"", L"C:\\a.kyv\""}));

}  // namespace
