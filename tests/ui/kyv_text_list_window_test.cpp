/*
 * Checks a window that lists lines of text, and the font handling of the text window it is tried
 * alongside. The list tests share a fixture that shows a list of ten rows in a host window and
 * fills it with numbered lines, so that a row can be told by its text. Scrolling is driven by
 * sending WM_VSCROLL and judged by the first visible row and by a count of paints. The last test
 * captures the client area and looks for ink and blank paper where the rows should be.
 */
#include "ui/kyv_text_list_window.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "kyv_message_pump.h"
#include "kyv_scroll_bar.h"
#include "kyv_test_host.h"
#include "kyv_window_capture.h"

namespace {

using kyvtest::CapturedImage;
using kyvtest::HostWindow;

constexpr COLORREF kWhite = RGB(255, 255, 255);

// A list that counts its paints.
class CountingList : public KYV::TextListWindow {
public:
    // Counts and then hands on to the base, so the list still draws as usual and the pixel test
    // can use the same class.
    void draw(HDC dc) override {
        ++draws;
        KYV::TextListWindow::draw(dc);
    }
    int draws = 0;
};

// A shown list of 300 x 150 pixels in rows of 15: 10 displayable rows.
struct ListFixture {
    // The host is declared before the list and so is built first and destroyed last: the list has
    // a live parent for its whole life. The leading of 15 makes 150 / 15 = 10 rows.
    ListFixture() : host(400, 300) {
        list.Create(host);
        list.SetFont(KYV::Font(L"Consolas", false, false, 12, 15));
        list.ResizeDecorated(300, 150);
        list.show(true);
    }
    // The number runs on over several calls, so a second add(10, ...) starts at "Xline 11". The
    // scroll flag is passed to the list unchanged.
    void add(int count, bool scroll) {
        for (int i = 0; i < count; ++i) list.Add(KYV::string(L"Xline ") + ++added, scroll);
    }
    int added = 0;
    HostWindow host;
    CountingList list;
};

// The default leading of 14 is a value of its own, not derived from the size: setting the same
// size 11 again turns it into 11 x 1.5, rounded to 17.
TEST(TextWindow, FontDefaultsAndLeadingFromSize) {
    KYV::TextWindow window;
    EXPECT_EQ(window.GetFont().faceName, L"Tahoma");
    EXPECT_EQ(window.GetFont().size, 11);
    EXPECT_EQ(window.GetFont().leading, 14);
    EXPECT_FALSE(window.GetFont().bold);
    window.SetFontSize(11);
    EXPECT_EQ(window.GetFont().leading, 17);  // 16.5 rounded half up
    window.SetFontSize(12);
    EXPECT_EQ(window.GetFont().leading, 18);
    window.SetFontBold(true);
    window.SetFontFace(L"Arial");
    EXPECT_TRUE(window.GetFont().bold);
    EXPECT_EQ(window.GetFont().faceName, L"Arial");
}

TEST(TextWindow, TextHeightIsMeasuredWithTheWindowsFont) {
    HostWindow host(200, 100);
    KYV::TextWindow window;
    window.Create(120, 40, KYV::Font(L"Tahoma", false, false, 20, 30), false, host, L"kyv_test_text_height");
    SIZE extent{};
    // The text is measured in the device context of the window's own bitmap, so the bitmap must
    // exist first.
    ASSERT_TRUE(window.dib().exists());
    GetTextExtentPoint32W(window.dib().dc(), L"Xj", 2, &extent);
    EXPECT_EQ(window.TextHeight(), extent.cy);
    EXPECT_GE(window.TextHeight(), 20);
    const int big = window.TextHeight();
    window.SetFontSize(8);
    // A new size must take effect on the next measurement; a height remembered from the old font
    // would fail here.
    EXPECT_LT(window.TextHeight(), big);
}

TEST(TextListWindow, KeepsTheLast100Lines) {
    ListFixture f;
    f.add(150, false);
    ASSERT_EQ(f.list.NumberOfDataRows(), 100);
    // Of 150 lines the first 50 are dropped, so the oldest one left is number 51.
    EXPECT_EQ(f.list.Lines().front(), L"Xline 51");
    EXPECT_EQ(f.list.Lines().back(), L"Xline 150");
}

TEST(TextListWindow, AddingPastThePageScrollsAndShowsTheBar) {
    ListFixture f;
    EXPECT_EQ(f.list.NumberOfDisplayableRows(), 10);
    f.add(10, true);
    EXPECT_EQ(f.list.FirstVisibleRow(), 0);
    // Ten lines exactly fill the ten rows, which must not yet bring up the bar.
    EXPECT_FALSE(GetWindowLongW(f.list, GWL_STYLE) & WS_VSCROLL);
    f.add(10, true);
    EXPECT_EQ(f.list.FirstVisibleRow(), 10);
    EXPECT_EQ(f.list.LastVisibleRow(), 19);
    EXPECT_TRUE(GetWindowLongW(f.list, GWL_STYLE) & WS_VSCROLL);
    SCROLLINFO info;
    ASSERT_TRUE(kyvtest::ReadScrollBar(f.list, SB_VERT, info));
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 2000);
    // 1999 x 10 / 20 is 999.5, rounded up to 1000. The position is the first row's share of the
    // lines on the 0 .. 2000 track: 10 / 20 x 2000 = 1000.
    EXPECT_EQ(info.nPage, 1000u);  // round(1999 x 10 / 20)
    EXPECT_EQ(info.nPos, 1000);
}

TEST(TextListWindow, GrowingPullsTheFirstRowBackUntilTheWindowIsFull) {
    ListFixture f;
    f.add(20, true);
    ASSERT_EQ(f.list.FirstVisibleRow(), 10);
    f.list.ResizeDecorated(300, 240);  // 16 rows
    f.list.resized(300, 240);
    // 240 / 15 = 16 rows, and 20 - 16 = 4 is the last first row that leaves no blank row at the
    // bottom.
    EXPECT_EQ(f.list.FirstVisibleRow(), 4);
    EXPECT_TRUE(GetWindowLongW(f.list, GWL_STYLE) & WS_VSCROLL);
    f.list.ResizeDecorated(300, 450);  // 30 rows: everything fits
    f.list.resized(300, 450);
    EXPECT_EQ(f.list.FirstVisibleRow(), 0);
    EXPECT_FALSE(GetWindowLongW(f.list, GWL_STYLE) & WS_VSCROLL);
}

struct ScrollCase {
    const char* name;
    int lines;
    int firstRow;
    int request;
    // In units of the 0 .. 2000 track, for the thumb requests: 500 is a quarter, and a quarter of
    // 20 lines is row 5.
    int position;
    int expectedFirstRow;
};

// GoogleTest finds this by the argument's type and prints the case's name instead of the bytes of
// the struct.
void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

class TextListScrolling : public testing::TestWithParam<ScrollCase> {};

TEST_P(TextListScrolling, ShowsTheExpectedFirstRow) {
    const ScrollCase& c = GetParam();
    ListFixture f;
    f.add(c.lines, true);
    f.list.SetFirstVisibleRow(c.firstRow);
    f.list.DrawNow();
    // Read after DrawNow, so that paints from filling and placing the list are not put down to the
    // request.
    const int draws = f.list.draws;
    // A line up from row 10 of 20 goes from 0.5 to 0.4, which is row 8. A page down from the top
    // reaches 0.7, row 14, and is held at 10.
    SendMessageW(f.list, WM_VSCROLL, MAKEWPARAM(c.request, c.position), 0);
    EXPECT_EQ(f.list.FirstVisibleRow(), c.expectedFirstRow);
    // The end of scrolling must not paint. The other requests paint once even when the row stays
    // the same, as for a line down at the end or an unknown request.
    if (c.request == SB_ENDSCROLL)
        EXPECT_EQ(f.list.draws, draws);
    else
        EXPECT_EQ(f.list.draws, draws + 1);  // repainted at once
}

// 20 lines on 10 displayable rows: the line step is 1/10 of the fraction, the page step
// 7/10, and the first row is the fraction times 20, never past the last full page (10).
INSTANTIATE_TEST_SUITE_P(
    Requests, TextListScrolling,
    testing::Values(
        ScrollCase{"Top", 20, 10, SB_TOP, 0, 0}, ScrollCase{"Bottom", 20, 0, SB_BOTTOM, 0, 10},
        ScrollCase{"LineDown", 20, 0, SB_LINEDOWN, 0, 2},
        ScrollCase{"LineDownAtTheEnd", 20, 10, SB_LINEDOWN, 0, 10},
        ScrollCase{"LineUp", 20, 10, SB_LINEUP, 0, 8}, ScrollCase{"LineUpAtTheTop", 20, 0, SB_LINEUP, 0, 0},
        ScrollCase{"PageDown", 20, 0, SB_PAGEDOWN, 0, 10}, ScrollCase{"PageUp", 20, 10, SB_PAGEUP, 0, 0},
        ScrollCase{"ThumbTrackQuarter", 20, 0, SB_THUMBTRACK, 500, 5},
        ScrollCase{"ThumbPositionHalf", 20, 0, SB_THUMBPOSITION, 1000, 10},
        ScrollCase{"ThumbAtTheEndOfTheTrack", 20, 0, SB_THUMBPOSITION, 2000, 10},
        ScrollCase{"EndScrollChangesNothing", 20, 7, SB_ENDSCROLL, 0, 7},
        ScrollCase{"UnknownRequestKeepsTheRow", 20, 4, 99, 0, 4},
        ScrollCase{"NoLines", 0, 0, SB_LINEDOWN, 0, 0}, ScrollCase{"NoLinesBottom", 0, 0, SB_BOTTOM, 0, 0},
        ScrollCase{"FittingLinesLineDown", 5, 0, SB_LINEDOWN, 0, 0},
        ScrollCase{"FittingLinesPageDown", 5, 0, SB_PAGEDOWN, 0, 0},
        ScrollCase{"FittingLinesBottom", 5, 0, SB_BOTTOM, 0, 0},
        ScrollCase{"FittingLinesThumbEnd", 10, 0, SB_THUMBTRACK, 2000, 0},
        ScrollCase{"OneRowBeyondThePage", 11, 0, SB_BOTTOM, 0, 1}),
    [](const testing::TestParamInfo<ScrollCase>& info) { return info.param.name; });

TEST(TextListWindow, TextStandsInTheRowsOfTheMeasuredLeading) {
    ListFixture f;
    f.add(5, true);
    CapturedImage image;
    kyvtest::CaptureClientArea(f.list, image);
    ASSERT_EQ(image.width(), 300);
    ASSERT_EQ(image.height(), 150);
    const int leading = f.list.GetFont().leading;
    const int textHeight = f.list.TextHeight();
    ASSERT_GT(textHeight, 0);
    // The text must be no taller than its row, or the ink of one row could be counted in the next.
    ASSERT_LE(textHeight, leading);
    for (int row = 0; row < 5; ++row) {
        SIZE extent{};
        const KYV::string& line = f.list.Lines()[row];
        GetTextExtentPoint32W(f.list.dib().dc(), line.c_str(), int(line.size()), &extent);
        const int top = row * leading;
        // Text starts 5 pixels from the left edge; the box is as wide as this line measures in the
        // list's own device context.
        const RECT text{5, top, 5 + extent.cx, top + textHeight};
        EXPECT_GT(image.count_not(text, kWhite), 10) << "row " << row;
        EXPECT_GT(image.count(text, [](COLORREF c) { return GetRValue(c) < 100 && GetGValue(c) < 100; }), 0)
            << "row " << row << " has dark text";
        // Two pixels are left free after the measured width, so that glyph edges reaching past it
        // do not count as stray ink.
        const RECT right{5 + extent.cx + 2, top, 300, top + leading};
        EXPECT_TRUE(image.uniform(right, kWhite)) << "row " << row;
    }
    EXPECT_TRUE(image.uniform(RECT{0, 0, 4, 150}, kWhite));
    // Five rows of 15 end at 75; the lower half must stay blank.
    EXPECT_TRUE(image.uniform(RECT{0, 5 * leading, 300, 150}, kWhite));
    kyvtest::SaveScreenshot(f.host, L"text_list_window");
}

}  // namespace
