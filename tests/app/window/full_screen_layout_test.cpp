// The arithmetic of the player-size and full-screen commands: the automatic rectangle for monitor
// layouts, the player scaled into its work area, the manual rectangle and the dialogs' fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window/FullScreenLayout.h"

using namespace KYV::shell;

namespace {

using FullScreenLayout::AutomaticRect;

// The fallback answer: AutomaticRect must return it whenever the monitors do not form an accepted
// arrangement. It has the size of a single 1920 x 1080 monitor, so in the one-monitor case the
// union and the fallback are the same rectangle.
const RECT kDesktop{0, 0, 1920, 1080};

struct LayoutCase {
    const char* name;
    std::vector<KYV::Rect> monitors;
    bool union_expected;  // else the desktop window's rectangle
};

// Takes a position and a size, while KYV::Rect takes edges: R(1920, 0, 1280, 1024) has its right
// edge at 3200 and its bottom at 1024.
KYV::Rect R(int x, int y, int w, int h) { return KYV::Rect(x, y, x + w, y + h); }

// Cells touch without gaps and are listed row by row from the top left. An origin of (-3840, 0)
// with three columns of 1920 puts the last column at x = 0, and two rows of 1080 then give the
// union (-3840, 0, 1920, 2160).
std::vector<KYV::Rect> Grid(int columns, int rows, int w, int h, int x0 = 0, int y0 = 0) {
    std::vector<KYV::Rect> cells;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) cells.push_back(R(x0 + c * w, y0 + r * h, w, h));
    return cells;
}

TEST(FullScreenLayoutTest, AutomaticRectangleFromMonitorGroups) {
    // Touching monitors are not enough for the union: stacks of two or three in one column, and a
    // pair of unequal size, fall back to the desktop. For two side by side the listing order must
    // not matter.
    const std::vector<LayoutCase> cases = {
        {"one monitor", {R(0, 0, 1920, 1080)}, false},
        {"two side by side", Grid(2, 1, 1920, 1080), true},
        {"two side by side, second listed first", {R(1920, 0, 1920, 1080), R(0, 0, 1920, 1080)}, true},
        {"two stacked", Grid(1, 2, 1920, 1080), false},
        {"1920x1080 left of 1280x1024", {R(0, 0, 1920, 1080), R(1920, 0, 1280, 1024)}, false},
        {"three in a row", Grid(3, 1, 1280, 1024), true},
        {"four in a row", Grid(4, 1, 1024, 768), true},
        {"two by two", Grid(2, 2, 1920, 1080), true},
        {"three by two left of the primary", Grid(3, 2, 1920, 1080, -3840, 0), true},
        {"three by three", Grid(3, 3, 800, 600), true},
        {"four by three", Grid(4, 3, 800, 600), true},
        {"four by four", Grid(4, 4, 640, 480), true},
        // The grid test asks only that every cell is a monitor: the first four of five hold.
        {"five in a row", Grid(5, 1, 800, 600), true},
        {"three stacked", Grid(1, 3, 800, 600), false},
        {"side by side with a gap", {R(0, 0, 1920, 1080), R(2000, 0, 1920, 1080)}, false},
        {"no monitors", {}, false},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        KYV::RectangleGroup monitors(c.monitors.begin(), c.monitors.end());
        // With no monitors Bounds() is not called; a default rectangle stands in, and the desktop
        // is expected anyway.
        const KYV::Rect b = monitors.empty() ? KYV::Rect() : monitors.Bounds();
        const RECT virtualScreen{b.left, b.top, b.right, b.bottom};
        const RECT got = AutomaticRect(monitors, virtualScreen, kDesktop);
        // The expected union covers the whole group, not just the cells that matched: five
        // monitors of 800 in a row must give a width of 4000, not 3200.
        const RECT& expected = c.union_expected ? virtualScreen : kDesktop;
        EXPECT_TRUE(EqualRect(&got, &expected))
            << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    }
}

// The room for the video is the work area less the window frame, here 1920 - 16 by 1080 - 39. A
// video too large for it shrinks by one ratio for both sides, so its proportions hold up to
// rounding: 3840 * 1041 / 2160 = 1850.67 becomes 1851.
TEST(FullScreenLayoutTest, PlayerSizeKeepsInsideTheWorkArea) {
    struct Case {
        int videoWidth, videoHeight;
        // Multiplies the video size, with halves rounded up: 321 x 241 at 0.5 is 160.5 x 120.5 and
        // becomes 161 x 121.
        double factor;
        bool monitor;
        int workWidth, workHeight, frameWidth, frameHeight;
        int width, height;
    };
    const Case cases[] = {
        // Available 1904 x 1041: ratios 0.4958 and 0.4819, the smaller one wins.
        {3840, 2160, 1.0, true, 1920, 1080, 16, 39, 1851, 1041},
        {320, 240, 1.0, true, 1920, 1080, 16, 39, 320, 240},
        {320, 240, 2.0, true, 1920, 1080, 16, 39, 640, 480},
        {321, 241, 0.5, true, 1920, 1080, 16, 39, 161, 121},
        // Only too high: both sides shrink by the height's ratio.
        {1000, 2000, 1.0, true, 1920, 1080, 16, 39, 521, 1041},
        // Exactly the available size fits.
        {1904, 1041, 1.0, true, 1920, 1080, 16, 39, 1904, 1041},
        // Without the monitor's information, or without positive room, nothing is scaled.
        {3840, 2160, 1.0, false, 0, 0, 0, 0, 3840, 2160},
        {3840, 2160, 1.0, true, 10, 10, 16, 39, 3840, 2160},
        {0, 0, 1.0, true, 1920, 1080, 16, 39, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.videoWidth) + "x" + std::to_string(c.videoHeight));
        const FullScreenLayout::Size size =
            FullScreenLayout::PlayerSize(c.videoWidth, c.videoHeight, c.factor, c.monitor, c.workWidth,
                                         c.workHeight, c.frameWidth, c.frameHeight);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

// The two corners may come in any order, and each axis is sorted by itself. Negative coordinates
// are kept, as a monitor left of the primary has them.
TEST(FullScreenLayoutTest, ManualRectangleIsOrderedAndMustHaveAnArea) {
    RECT r = FullScreenLayout::OrderedFullScreenRect(100, 200, 0, 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 100);
    EXPECT_EQ(r.bottom, 200);
    r = FullScreenLayout::OrderedFullScreenRect(-1920, 0, 1920, 1080);
    EXPECT_EQ(r.left, -1920);
    EXPECT_EQ(r.right, 1920);
    // No width, no height, and neither: one zero side is enough to be refused.
    for (const RECT& bad : {RECT{50, 10, 50, 500}, RECT{0, 7, 640, 7}, RECT{0, 0, 0, 0}}) {
        try {
            FullScreenLayout::OrderedFullScreenRect(bad.left, bad.top, bad.right, bad.bottom);
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // rectangles are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const char* text) {
            EXPECT_STREQ(text, "Invalid rectangle coordinates.");
        }
    }
}

struct FieldCase {
    const wchar_t* text;
    const wchar_t* message;  // empty: the text passes
};

// Both validators share this signature: the result tells whether the text passes, and the message
// comes back through the second argument. The message is compared only after a refusal, so its
// content after a pass is left open.
void CheckField(bool (*validate)(const KYV::string&, KYV::string&), const std::vector<FieldCase>& cases) {
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        KYV::string message;
        const bool passed = validate(c.text, message);
        EXPECT_EQ(passed, std::wstring(c.message).empty());
        if (!passed) {
            EXPECT_EQ(std::wstring(message), std::wstring(c.message));
        }
    }
}

// The limits 0 and 64 both pass. The form of the text decides the message: "-1" counts as a number
// and fails on range, while "+8" is not taken as a number at all. A leading zero is refused too,
// and "00" has a message of its own.
TEST(FullScreenLayoutTest, CroppingField) {
    CheckField(&FullScreenLayout::ValidateBottomCropping, {{L"0", L""},
                                                           {L"8", L""},
                                                           {L"64", L""},
                                                           {L"65", L"Invalid cropping value."},
                                                           {L"-1", L"Invalid cropping value."},
                                                           {L"abc", L"Please enter a number."},
                                                           {L"", L"Please enter a number."},
                                                           {L"+8", L"Please enter a number."},
                                                           {L"2.5", L"Please enter a whole number."},
                                                           {L"08", L"Please enter a whole number."},
                {L"00", L"'00' is not an integer"}});
}

// The minimum is tested before the multiple of four: 3 breaks both rules but reports the minimum,
// and 0 and -8 are multiples of four yet too small. 542 leaves a remainder of 2, so it gets the
// other message.
TEST(FullScreenLayoutTest, DisplayHeightField) {
    CheckField(&FullScreenLayout::ValidateDisplayHeight,
               {{L"540", L""},
                {L"4", L""},
                {L"542", L"Display height must be a multiple of four."},
                {L"0", L"Display height cannot be less than four pixels."},
                {L"3", L"Display height cannot be less than four pixels."},
                {L"-8", L"Display height cannot be less than four pixels."},
                {L"x", L"Please enter a number."},
                {L"540.5", L"Please enter a whole number."},
                {L"0540", L"Please enter a whole number."},
                {L"00", L"'00' is not an integer"}});
}

}  // namespace
