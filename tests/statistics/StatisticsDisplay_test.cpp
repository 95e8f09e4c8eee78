/*
 * Statistics are drawn by a display onto an in-memory canvas, and the resulting pixels and column
 * positions are compared with values computed from measured text extents. A typical test fills a
 * display, sets its location, calls Update to lay out the name column and row height, and then
 * calls Draw, which widens the value columns to fit what it meets. Because the widened columns
 * count from the next draw on, tests that check final positions draw once, clear the canvas and
 * draw again. Expected numbers are derived from the canvas font, so no test depends on a
 * particular font size.
 */
#include "statistics/StatisticsDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "common/kyv_geometry.h"
#include "statistics/Statistic.h"
#include "statistics/StatisticPresentation.h"
#include "support/stat_canvas.h"

namespace {

using KYV::StatisticsDisplay;
using KYV::string;
using stat_test::Canvas;
using stat_test::kBackground;
using stat_test::kBlack;
using stat_test::kLine;
using stat_test::kWhite;

// The fixture owns the canvas, the formats, one shared presentation and the statistics made by
// number(). Displays are locals of the test bodies, so they are gone before the statistics they
// point at.
class DisplayTest : public ::testing::Test {
protected:
    DisplayTest() : canvas(800, 400, kBackground) {}

    KYV::NumericalStatistic* number(const wchar_t* name, double value, const wchar_t* format = L"Integer") {
        // The current count serves as the second argument, so statistics made in one test get 0,
        // 1, 2 and so on.
        auto* statistic = new KYV::NumericalStatistic(0, int(m_owned.size()), name, KYV::kNullUnitID,
                                                      formats.GetFormat(format));
        m_owned.emplace_back(statistic);
        *statistic = value;
        statistic->SetPresentation(&numeric);
        return statistic;
    }

    static string text(const KYV::Statistic* statistic) {
        string out;
        return statistic->Text(out);
    }

    KYV::ValueFormatFactory formats;
    KYV::StandardNumericStatisticPresentation numeric;
    Canvas canvas;

private:
    // Declared last and so destroyed first, while the formats and the presentation that the
    // statistics refer to still exist.
    std::vector<std::unique_ptr<KYV::Statistic>> m_owned;
};

TEST_F(DisplayTest, StartsHiddenOutlinedWithLines) {
    StatisticsDisplay display;
    EXPECT_EQ(display.GetLocation(), StatisticsDisplay::Hidden);
    EXPECT_EQ(display.GetTextProtection(), KYV::TextProtectionOutlined);
    EXPECT_TRUE(display.LineDrawing());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(display.WidestWidth(i), 0);
}

// Update measures names but not values: the first column offset is the widest name plus three
// blanks, and the next two are placeholders 50 pixels apart until a draw measures the values.
TEST_F(DisplayTest, UpdateLaysOutTheNameColumnAndRowHeightForTheFont) {
    StatisticsDisplay display;
    display.push_back(number(L"Frame", 1));
    display.push_back(number(L"Frames cached", 2));
    display.Update(canvas.dc());
    EXPECT_EQ(display.RowHeight(), 0) << "a hidden display is not laid out";
    EXPECT_EQ(display.Column(0), 0);

    display.SetLocation(StatisticsDisplay::UpperLeft);
    display.Update(canvas.dc());
    const int nameColumn = canvas.text_width(L"Frames cached") + canvas.text_width(L"   ");
    EXPECT_EQ(display.RowHeight(), KYV::round(1.25 * canvas.extent(L"Xj").cy));
    EXPECT_EQ(display.Column(0), nameColumn);
    EXPECT_EQ(display.Column(1), nameColumn + 50);
    EXPECT_EQ(display.Column(2), nameColumn + 100);
}

// Every corner: the rows drawn by the display equal the names and value texts drawn by hand at
// positions computed from measured extents.
TEST_F(DisplayTest, RowsSitInTheirCornerAtMeasuredPositions) {
    const StatisticsDisplay::Location corners[] = {
        StatisticsDisplay::UpperLeft, StatisticsDisplay::UpperRight, StatisticsDisplay::LowerLeft,
        StatisticsDisplay::LowerRight};
    std::vector<KYV::Statistic*> rows = {
        number(L"Frame", 1234), number(L"Frame rate", 24.0, L"FullPrecision"), number(L"Frames cached", 7),
        number(L"GOP", 12), number(L"Frame lag", 0)};
    const RECT area{30, 20, 770, 380};
    for (StatisticsDisplay::Location corner : corners) {
        // A new display for each corner keeps the column widths of the previous corner out of this
        // one.
        StatisticsDisplay display;
        display.assign(rows.begin(), rows.end());
        display.SetLocation(corner);
        display.SetTextProtection(KYV::TextProtectionOutlined);
        // The reference canvas gets text only, so separator lines would count as differences.
        display.EnableLineDrawing(false);
        display.Update(canvas.dc());
        // The first draw widens the columns; the second is laid out with them.
        display.Draw(canvas.dc(), area);
        canvas.fill(kBackground);
        display.Draw(canvas.dc(), area);

        int nameColumn = 0, widestValue = 0;
        for (KYV::Statistic* statistic : rows) {
            nameColumn = std::max(nameColumn, canvas.text_width(statistic->GetName()));
            widestValue = std::max(widestValue, canvas.text_width(text(statistic)));
        }
        nameColumn += canvas.text_width(L"   ");
        const int rowHeight = KYV::round(1.25 * canvas.extent(L"Xj").cy);
        // With plain numbers the block ends after the widest value: name column, four blanks of
        // padding, value. The right-hand corners subtract this width from the area's right edge,
        // so an error here shifts whole rows.
        const int blockWidth = nameColumn + canvas.text_width(L"    ") + widestValue;
        const bool left = corner == StatisticsDisplay::UpperLeft || corner == StatisticsDisplay::LowerLeft;
        const bool top = corner == StatisticsDisplay::UpperLeft || corner == StatisticsDisplay::UpperRight;
        const int x = left ? area.left : area.right - blockWidth;
        // Lower corners are anchored by their last row. If "Xj" were 16 pixels high, a row would
        // be round(1.25 * 16) = 20 and five rows would start at 380 - 5 * 20 = 280.
        int y = top ? area.top : area.bottom - int(rows.size()) * rowHeight;

        Canvas reference(800, 400, kBackground);
        for (KYV::Statistic* statistic : rows) {
            KYV::draw_text(reference.dc(), statistic->GetName().c_str(), x, y, kWhite, kBlack,
                           KYV::TextProtectionOutlined);
            // The value starts right at the end of the name column; the four blanks in the block
            // width are room behind it, not an indent.
            KYV::draw_text(reference.dc(), text(statistic).c_str(), x + nameColumn, y, kWhite, kBlack,
                           KYV::TextProtectionOutlined);
            y += rowHeight;
        }
        EXPECT_EQ(canvas.differences(reference), 0) << "corner " << corner;
        const RECT drawn = canvas.box_of(kBlack);
        // The outline reaches one pixel beyond the text, hence the tolerance of one on both sides.
        EXPECT_GE(drawn.left, area.left - 1) << "corner " << corner;
        EXPECT_LE(drawn.right, area.right + 1) << "corner " << corner;
        canvas.fill(kBackground);
    }
}

TEST_F(DisplayTest, ValueColumnsWidenForWiderValuesUntilTheNextUpdate) {
    KYV::StandardRangedStatisticPresentation ranged;
    KYV::NumericalStatistic size(0, 9, L"Frame size", KYV::kNullUnitID,
                                 formats.GetFormat(L"ThousandsSeparated"), formats.GetFormat(L"Integer"));
    // The two assignments leave an unlocked range of 10 to 20, which later values can still
    // extend.
    size = 10.0;
    size = 20.0;
    size.SetPresentation(&ranged);
    StatisticsDisplay display;
    display.push_back(&size);
    display.SetLocation(StatisticsDisplay::UpperLeft);
    display.Update(canvas.dc());
    const int nameColumn = display.Column(0);
    const int fourBlanks = canvas.text_width(L"    ");
    // A ranged statistic keeps two average "Xj" widths free after its value, on top of the four
    // blanks.
    const int gap = 2 * canvas.extent(L"Xj").cx;
    const RECT area{0, 0, 800, 400};

    display.Draw(canvas.dc(), area);
    int valueWidth = canvas.text_width(text(&size)) + gap;
    EXPECT_EQ(display.Column(1), nameColumn + fourBlanks + valueWidth);
    // The space between these columns holds the lower end of the range, "10", and two blanks. It
    // is the same after the next value, because 1234567 raises only the upper end.
    EXPECT_EQ(display.Column(2), display.Column(1) + canvas.text_width(L"10  "));

    size = 1234567.0;  // wider text, and the range grows
    display.Draw(canvas.dc(), area);
    const int widerWidth = canvas.text_width(text(&size)) + gap;
    // Without a really wider text the following checks would pass even if the columns never grew,
    // so the test stops here in that case.
    ASSERT_GT(widerWidth, valueWidth);
    EXPECT_EQ(display.Column(1), nameColumn + fourBlanks + widerWidth);
    EXPECT_EQ(display.Column(2), display.Column(1) + canvas.text_width(L"10  "));

    size = 15.0;  // narrower again: the columns stay
    display.Draw(canvas.dc(), area);
    EXPECT_EQ(display.Column(1), nameColumn + fourBlanks + widerWidth);

    // The bar of the settled layout sits at the third column: its white frame starts one pixel left.
    canvas.fill(kBackground);
    display.Draw(canvas.dc(), area);
    const SIZE xj = canvas.extent(L"Xj");
    // The bar takes three quarters of the text height and is centred on it: for a height of 16 it
    // is 12 high and starts at (16 - 12) / 2 = 2. The area begins at 0, so this is also the canvas
    // row.
    const int barTop = (xj.cy - KYV::round(0.75 * xj.cy)) / 2;
    EXPECT_EQ(canvas.at(display.Column(2) - 1, barTop), kWhite);
    EXPECT_EQ(canvas.at(display.Column(2) - 2, barTop), kBackground);
    // The bar's inside is 20 "Xj" widths long, from the column to one pixel before this one, which
    // is the right side of the frame.
    EXPECT_EQ(canvas.at(display.Column(2) + 20 * xj.cx, barTop), kWhite);

    // Only Update gives the width back: the columns return to their placeholders and the widest
    // widths to zero.
    display.Update(canvas.dc());
    EXPECT_EQ(display.Column(1), nameColumn + 50);
    EXPECT_EQ(display.Column(2), nameColumn + 100);
    EXPECT_EQ(display.WidestWidth(0), 0);
}

TEST_F(DisplayTest, SeparatorLinesRunBetweenRowsOnly) {
    StatisticsDisplay display;
    for (const wchar_t* name : {L"One", L"Two", L"Three", L"Four"}) display.push_back(number(name, 5));
    display.SetLocation(StatisticsDisplay::LowerRight);
    display.SetTextProtection(KYV::TextProtectionNone);
    display.Update(canvas.dc());
    const RECT area{0, 0, 800, 400};
    display.Draw(canvas.dc(), area);
    canvas.fill(kBackground);
    display.Draw(canvas.dc(), area);

    const int rowHeight = display.RowHeight();
    // Column widths are read after the drawing, since Update alone would leave the placeholders in
    // them.
    const int blockWidth = display.Column(2) + display.WidestWidth(2) + display.WidestWidth(3);
    const int top = 400 - 4 * rowHeight;
    std::vector<int> lineRows;
    for (int y = 0; y < 400; ++y)
        if (canvas.count_of(kLine, RECT{0, y, 800, y + 1}) > 0) lineRows.push_back(y);
    // This has to be an ASSERT because the loop below indexes three entries.
    ASSERT_EQ(lineRows.size(), 3u) << "n - 1 lines, none below the last row";
    for (int i = 0; i < 3; ++i) {
        // A line lies nine tenths down its row. With rows of 20 pixels the block starts at 400 -
        // 80 = 320 and the lines fall on 338, 358 and 378.
        const int y = top + i * rowHeight + KYV::round(rowHeight * 0.9);
        EXPECT_EQ(lineRows[i], y);
        EXPECT_EQ(canvas.box_of(kLine, RECT{0, y, 800, y + 1}).left, 800 - blockWidth);
        EXPECT_EQ(canvas.box_of(kLine, RECT{0, y, 800, y + 1}).right, 800)
            << "the line ends at the block's edge";
    }

    canvas.fill(kBackground);
    display.EnableLineDrawing(false);
    display.Draw(canvas.dc(), area);
    EXPECT_EQ(canvas.count_of(kLine), 0);
}

TEST_F(DisplayTest, OutlinedProtectionSurroundsTheTextWithBlack) {
    StatisticsDisplay display;
    display.push_back(number(L"Frame", 42));
    display.SetLocation(StatisticsDisplay::UpperLeft);
    display.EnableLineDrawing(false);
    display.Update(canvas.dc());
    // Starting at 10 leaves space for the outline above and to the left, so the neighbour checks
    // below stay on the canvas.
    const RECT area{10, 10, 800, 400};

    // The unprotected draw comes first to give the baseline: its white pixel count and bounding
    // box are what the outlined draw is measured against.
    display.SetTextProtection(KYV::TextProtectionNone);
    display.Draw(canvas.dc(), area);
    const int plainWhite = canvas.count_of(kWhite);
    EXPECT_GT(plainWhite, 0);
    EXPECT_EQ(canvas.count_of(kBlack), 0);
    const RECT plain = canvas.box_of(kWhite);

    canvas.fill(kBackground);
    display.SetTextProtection(KYV::TextProtectionOutlined);
    display.Draw(canvas.dc(), area);
    EXPECT_EQ(canvas.count_of(kWhite), plainWhite) << "the text itself is unchanged";
    const RECT outline = canvas.box_of(kBlack);
    EXPECT_EQ(outline.left, plain.left - 1);
    EXPECT_EQ(outline.top, plain.top - 1);
    EXPECT_EQ(outline.right, plain.right + 1);
    EXPECT_EQ(outline.bottom, plain.bottom + 1);
    // Every white pixel's neighbours are white or black: nothing of the background touches the text.
    for (int y = plain.top; y < plain.bottom; ++y) {
        for (int x = plain.left; x < plain.right; ++x) {
            if (canvas.at(x, y) != kWhite) continue;
            // All eight neighbours are looked at, so an outline drawn only to the sides, above and
            // below would fail at the corners of the glyphs.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    ASSERT_NE(canvas.at(x + dx, y + dy), kBackground) << x << "," << y;
        }
    }
}

// Both Update and Draw walk over the null entry. With rows of 20 pixels the text must end between
// 20 and 39; had the null used up a row, the second statistic would start at 40.
TEST_F(DisplayTest, NullEntryIsSkippedWithoutUsingARow) {
    StatisticsDisplay display;
    display.push_back(number(L"Frame", 1));
    display.SetLocation(StatisticsDisplay::UpperLeft);
    display.SetTextProtection(KYV::TextProtectionNone);
    display.EnableLineDrawing(false);
    display.push_back(nullptr);
    display.push_back(number(L"Frame", 2));
    display.Update(canvas.dc());
    EXPECT_EQ(display.Column(0), canvas.text_width(L"Frame") + canvas.text_width(L"   "));
    display.Draw(canvas.dc(), RECT{0, 0, 800, 400});
    const RECT drawn = canvas.box_of(kWhite);
    EXPECT_LT(drawn.bottom, 2 * display.RowHeight()) << "the second statistic takes the second row";
    EXPECT_GE(drawn.bottom, display.RowHeight());
}

TEST_F(DisplayTest, HiddenOrEmptyDisplayDrawsNothing) {
    StatisticsDisplay display;
    display.push_back(number(L"Frame", 1));
    display.SetLocation(StatisticsDisplay::LowerRight);
    display.Update(canvas.dc());
    // Hiding after Update leaves a finished layout behind, so this shows that Draw itself looks at
    // the location.
    display.SetLocation(StatisticsDisplay::Hidden);
    display.Draw(canvas.dc(), RECT{0, 0, 800, 400});
    EXPECT_EQ(canvas.count_of(kBackground), 800 * 400);

    // A visible display without entries has to get through measuring and drawing with nothing to
    // measure.
    StatisticsDisplay empty;
    empty.SetLocation(StatisticsDisplay::UpperLeft);
    empty.Update(canvas.dc());
    empty.Draw(canvas.dc(), RECT{0, 0, 800, 400});
    EXPECT_EQ(canvas.count_of(kBackground), 800 * 400);
}

}  // namespace
