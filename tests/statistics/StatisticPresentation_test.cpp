/*
 * Draws statistics through their presentations and compares the canvas pixel by pixel with a
 * reference canvas, on which the expected picture is put together from the drawing primitives.
 * Draw takes an origin, three column offsets and an array of four widths, which it fills with the
 * space taken by value, minimum, bar and maximum. The tests check both results, because a picture
 * can be right while the reported widths are wrong. Bar colours are checked by counting pixels
 * along one row through the bar's middle.
 */
#include "statistics/StatisticPresentation.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/kyv_geometry.h"
#include "statistics/Statistic.h"
#include "support/stat_canvas.h"

namespace {

using KYV::string;
using stat_test::Canvas;
using stat_test::kBackground;
using stat_test::kBlack;
using stat_test::kGreen;
using stat_test::kGreen153;
using stat_test::kRed;
using stat_test::kWhite;
using stat_test::kYellow;

class PresentationTest : public ::testing::Test {
protected:
    // Equal size and background mean that the two canvases have no differences until one is drawn
    // on. The tests that expect nothing to be drawn compare against the untouched reference.
    PresentationTest() : canvas(900, 60, kBackground), reference(900, 60, kBackground) {}

    // A percentage statistic with the range 0 to 100 locked, as the player presets them.
    KYV::NumericalStatistic* percentage(double value) {
        // The second format is what makes the statistic track a range; without it the values 0 and
        // 100 would leave no bounds behind.
        auto* statistic =
            new KYV::NumericalStatistic(0, 28, L"Played", KYV::kPercentageUnitID,
                                        formats.GetFormat(L"Integer"), formats.GetFormat(L"Integer"));
        m_owned.emplace_back(statistic);
        *statistic = 0.0;
        *statistic = 100.0;
        // Locked only after 0 and 100 were assigned, since those assignments set the bounds. The
        // value that follows no longer moves them, so a bar for 30 fills 30 % of the scale.
        statistic->LockRange(true);
        *statistic = value;
        return statistic;
    }

    // The bar's rectangle (frame excluded) as the presentation places it at (x, y).
    RECT bar_at(int x, int y) const {
        const SIZE xj = canvas.extent(L"Xj");
        // The bar takes three quarters of the text height and is centred in the line: with a
        // height of 16 it is 12 high and starts 2 below y. Its width is 20 times that of the text
        // "Xj".
        const int height = KYV::round(0.75 * xj.cy);
        const int top = y + (xj.cy - height) / 2;
        return RECT{x, top, x + 20 * xj.cx, top + height};
    }

    // Writes text into the reference as a statistic writes its texts: white, protected in black.
    void reference_text(const wchar_t* text, int x, int y, KYV::TextProtectionMode mode) {
        KYV::draw_text(reference.dc(), text, x, y, kWhite, kBlack, mode);
    }

    KYV::ValueFormatFactory formats;
    Canvas canvas;
    Canvas reference;
    // Offsets from the x passed to Draw, for value, minimum and bar. The maximum has no offset of
    // its own; it follows the right end of the bar.
    const int columns[3] = {120, 200, 260};

private:
    // Owns what percentage() returns, so those pointers are valid until the test ends. As the last
    // member it is destroyed first, while the formats the statistics point to still exist.
    std::vector<std::unique_ptr<KYV::Statistic>> m_owned;
};

TEST_F(PresentationTest, NumericTextGoesInTheValueColumn) {
    KYV::StandardNumericStatisticPresentation presentation;
    KYV::NumericalStatistic decode(0, 11, L"Frame decode time", KYV::kMillisecondUnitID,
                                   formats.GetFormat(L"Standard milliseconds"));
    decode = 12.5;
    decode.SetPresentation(&presentation);
    // Started at -1 so that the zeros expected for the three unused columns must have been written
    // by Draw.
    int widths[4] = {-1, -1, -1, -1};
    decode.Draw(canvas.dc(), KYV::TextProtectionOutlined, 10, columns, 20, widths);

    reference_text(L"12.500 ms ", 10 + columns[0], 20, KYV::TextProtectionOutlined);
    EXPECT_EQ(canvas.differences(reference), 0);
    // Guards the comparison above, which two blank canvases would pass as well.
    EXPECT_GT(canvas.count_of(kWhite), 0);
    EXPECT_EQ(widths[0], canvas.text_width(L"12.500 ms "));
    EXPECT_EQ(widths[1], 0);
    EXPECT_EQ(widths[2], 0);
    EXPECT_EQ(widths[3], 0);
}

TEST_F(PresentationTest, TextGoesInTheValueColumnOrOverTheNameAsATitle) {
    KYV::TextualStatistic name(0, 0, L"", nullptr);
    name = string(L"a_rather_long_file_name.kyv");
    const int width = canvas.text_width(L"a_rather_long_file_name.kyv");
    ASSERT_GT(width, columns[0]) << "the title must reach past the name column for this test";

    KYV::StandardTextStatisticPresentation standard;
    name.SetPresentation(&standard);
    int widths[4] = {-1, -1, -1, -1};
    name.Draw(canvas.dc(), KYV::TextProtectionNone, 5, columns, 3, widths);
    reference_text(L"a_rather_long_file_name.kyv", 5 + columns[0], 3, KYV::TextProtectionNone);
    EXPECT_EQ(canvas.differences(reference), 0);
    EXPECT_EQ(widths[0], width);

    // Both canvases are wiped, since the text of the first half would otherwise remain under the
    // title and spoil the comparison.
    canvas.fill(kBackground);
    reference.fill(kBackground);
    KYV::TitleTextStatisticPresentation title;
    name.SetPresentation(&title);
    name.Draw(canvas.dc(), KYV::TextProtectionShadowed, 5, columns, 3, widths);
    reference_text(L"a_rather_long_file_name.kyv", 5, 3, KYV::TextProtectionShadowed);
    EXPECT_EQ(canvas.differences(reference), 0);
    // The title starts at the name column, so only its overhang counts for the value column: a
    // text 150 wide over a name column of 120 reports 30.
    EXPECT_EQ(widths[0], width - columns[0]) << "only what reaches past the name column";
    EXPECT_EQ(widths[1] + widths[2] + widths[3], 0);

    // This text is narrower than the name column, so the same subtraction would go below zero; the
    // reported width has to stop at 0.
    name = string(L"x");
    name.Draw(canvas.dc(), KYV::TextProtectionNone, 5, columns, 3, widths);
    EXPECT_EQ(widths[0], 0) << "a short title widens nothing";
}

TEST_F(PresentationTest, WrongKindOfStatisticOrNoPresentationDrawsNothing) {
    KYV::StandardNumericStatisticPresentation numeric;
    KYV::TextualStatistic text(0, 0, L"Filename", nullptr);
    text = string(L"clip.kyv");
    text.SetPresentation(&numeric);
    // A marker value. A presentation that draws sets unused widths to 0, so a 7 that survives
    // shows that Draw gave up before it touched the array.
    int widths[4] = {7, 7, 7, 7};
    text.Draw(canvas.dc(), KYV::TextProtectionNone, 0, columns, 0, widths);
    EXPECT_EQ(canvas.differences(reference), 0);
    EXPECT_EQ(widths[0], 7) << "widths stay as they were";

    KYV::BooleanStatistic flag(0, 1, L"Looping", nullptr);
    flag.SetPresentation(&numeric);
    flag.Draw(canvas.dc(), KYV::TextProtectionNone, 0, columns, 0, widths);
    // Has neither a presentation nor a format, so drawing it has to end before either is needed.
    KYV::NumericalStatistic bare(0, 2, L"Frame", KYV::kNullUnitID, nullptr);
    bare.Draw(canvas.dc(), KYV::TextProtectionNone, 0, columns, 0, widths);
    EXPECT_EQ(canvas.differences(reference), 0);
    EXPECT_EQ(widths[3], 7);
}

TEST_F(PresentationTest, RangedStatisticDrawsMinimumBarAndMaximumAtTheColumns) {
    KYV::StandardRangedStatisticPresentation ranged;
    KYV::NumericalStatistic* played = percentage(30.0);
    played->SetPresentation(&ranged);
    int widths[4] = {};
    const int x = 4, y = 10;
    played->Draw(canvas.dc(), KYV::TextProtectionOutlined, x, columns, y, widths);

    const SIZE xj = canvas.extent(L"Xj");
    const int barWidth = 20 * xj.cx;
    // The value column includes a gap of two "Xj" widths before the minimum. The bounds need no
    // such addition, because their gaps are blanks within the measured texts.
    EXPECT_EQ(widths[0], canvas.text_width(L"30 % ") + 2 * xj.cx);
    EXPECT_EQ(widths[1], canvas.text_width(L"0  ")) << "bounds without units";
    EXPECT_EQ(widths[2], barWidth);
    EXPECT_EQ(widths[3], canvas.text_width(L"  100 "));
    // The bounds are printed with units hidden for the moment. If the flag were not put back, the
    // next drawing would show the value without its unit too.
    EXPECT_TRUE(played->UnitsShown()) << "units are switched back on";

    // The same picture built from the drawing primitives at the expected places.
    const auto mode = KYV::TextProtectionOutlined;
    reference_text(L"30 % ", x + columns[0], y, mode);
    reference_text(L"0  ", x + columns[1], y, mode);
    reference_text(L"  100 ", x + columns[2] + barWidth, y, mode);
    // The bar takes a fraction of the range and not the value: (30 - 0) / (100 - 0) = 0.3. The
    // null brush map stands for the white fill counted below.
    KYV::draw_bar(reference.dc(), x + columns[2], y, 0.3, false, nullptr, nullptr, barWidth,
                  KYV::round(0.75 * xj.cy), xj.cy);
    EXPECT_EQ(canvas.differences(reference), 0);

    // Without a brush map the bar fills white: 30 % of the inside on a row through its middle.
    const RECT bar = bar_at(x + columns[2], y);
    // One pixel high, and one pixel in from the bar's rectangle on both sides, which leaves
    // barWidth - 2 pixels. With a bar 302 wide, 90 of the 300 inner pixels are white and 210
    // black.
    const RECT row{bar.left + 1, (bar.top + bar.bottom) / 2, bar.right - 1, (bar.top + bar.bottom) / 2 + 1};
    EXPECT_EQ(canvas.count_of(kWhite, row), KYV::round(0.3 * (barWidth - 2)));
    EXPECT_EQ(canvas.count_of(kBlack, row), barWidth - 2 - KYV::round(0.3 * (barWidth - 2)));
    // The frame lies just outside the rectangle that bar_at gives, so its corners are one pixel up
    // and left of the top left, and exactly at right and bottom, which a RECT excludes.
    EXPECT_EQ(canvas.at(bar.left - 1, bar.top - 1), kWhite) << "white frame";
    EXPECT_EQ(canvas.at(bar.right, bar.bottom), kWhite);
}

TEST_F(PresentationTest, BarFillsTheValuesFractionInTheBrushMapsColours) {
    // Declared before the maps that are given its address, so it is destroyed after them.
    KYV::BrushMapLibrary library;
    KYV::TemperateBrushMap temperate;
    KYV::ReverseTemperateBrushMap reverse;
    KYV::RainbowBrushMap rainbow;
    for (KYV::BrushMap* map : std::initializer_list<KYV::BrushMap*>{&temperate, &reverse, &rainbow})
        map->SetLibrary(&library);

    // The temperate map and its reverse paint the whole filled part in one colour chosen by the
    // value: 30 % is green and 80 % yellow in the first, 60 % green and 10 % red in the second.
    // The rainbow map changes colour along the bar instead, so 60 % shows four segments and the
    // last one ends at the value.
    const struct {
        KYV::BrushMap* map;
        double percent;
        std::vector<std::pair<COLORREF, double>> segments;  // colour, fraction where it ends
    } cases[] = {
        {&temperate, 30.0, {{kGreen, 0.30}}},
        {&temperate, 80.0, {{kYellow, 0.80}}},
        {&temperate, 100.0, {{kRed, 1.0}}},
        {&reverse, 60.0, {{kGreen, 0.60}}},
        {&reverse, 10.0, {{kRed, 0.10}}},
        {&rainbow, 60.0, {{kGreen, 0.25}, {kGreen153, 0.375}, {kYellow, 0.5}, {kRed, 0.6}}},
        {&rainbow, 30.0, {{kGreen, 0.25}, {kGreen153, 0.30}}},
    };
    for (const auto& c : cases) {
        canvas.fill(kBackground);
        KYV::StandardRangedStatisticPresentation ranged;
        ranged.SetBrushMap(c.map);
        KYV::NumericalStatistic* statistic = percentage(c.percent);
        statistic->SetPresentation(&ranged);
        int widths[4] = {};
        statistic->Draw(canvas.dc(), KYV::TextProtectionNone, 0, columns, 10, widths);

        const RECT bar = bar_at(columns[2], 10);
        const int inside = bar.right - bar.left - 2;
        const int middle = (bar.top + bar.bottom) / 2;
        int start = 0, filled = 0;
        for (const auto& [colour, end] : c.segments) {
            // Cut down to whole pixels, not rounded as for the white fill: with 300 inner pixels
            // the rainbow's first three stops fall at 75, 112 (from 112.5) and 150.
            const int stop = int(end * inside);
            const RECT part{bar.left + 1 + start, middle, bar.left + 1 + stop, middle + 1};
            EXPECT_EQ(canvas.count_of(colour, part), stop - start)
                << c.percent << "% segment ending at " << end;
            filled += stop - start;
            // The next segment begins where this one ended, so a gap or an overlap between colours
            // shows up as a wrong count.
            start = stop;
        }
        const RECT rest{bar.left + 1 + start, middle, bar.right - 1, middle + 1};
        EXPECT_EQ(canvas.count_of(kBlack, rest), inside - filled) << c.percent << "%: the rest stays black";
    }
}

TEST_F(PresentationTest, EqualBoundsShowOnlyTheValueText) {
    KYV::StandardRangedStatisticPresentation ranged;
    KYV::NumericalStatistic size(0, 9, L"Frame size", KYV::kBinaryKilobyteUnitID,
                                 formats.GetFormat(L"Integer"), formats.GetFormat(L"Integer"));
    // A single value becomes both bounds, so the range has no width and the value's share of it
    // would be 0 / 0. The presentation has to notice this and leave out the bounds and the bar.
    size = 64.0;
    size.SetPresentation(&ranged);
    int widths[4] = {-1, -1, -1, -1};
    size.Draw(canvas.dc(), KYV::TextProtectionNone, 0, columns, 10, widths);
    reference_text(L"64 KiB ", columns[0], 10, KYV::TextProtectionNone);
    EXPECT_EQ(canvas.differences(reference), 0);
    // The text alone, without the gap of two "Xj" that is added when a minimum follows.
    EXPECT_EQ(widths[0], canvas.text_width(L"64 KiB "));
    EXPECT_EQ(widths[1], 0);
    EXPECT_EQ(widths[2], 0);
    EXPECT_EQ(widths[3], 0);
}

}  // namespace
