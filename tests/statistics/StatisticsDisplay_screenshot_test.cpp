// A picture with all four corner displays over a frame-like background, ranged bars among them,
// saved as build/screenshots/statistics_corner_displays.png for people to look at.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/kyv_drawing_brushes.h"
#include "statistics/Statistic.h"
#include "statistics/StatisticPresentation.h"
#include "statistics/StatisticsDisplay.h"
#include "support/stat_canvas.h"

namespace {

using KYV::StatisticsDisplay;
using KYV::string;

// Four displays are laid out, drawn twice and checked by coarse colour counts, so the look of the
// picture can still change without failing the test. Declaration order matters: formats, library
// and maps outlive the presentations, these outlive the statistics, and the displays that point at
// the statistics are destroyed first.
TEST(StatisticsDisplayScreenshot, FourCornersWithRangedBars) {
    const int width = 1600, height = 900;
    stat_test::Canvas canvas(width, height, 0, 15);
    // A soft gradient stands in for a video frame.
    auto paintFrame = [&] {
        // GDI may batch its drawing, so the queue is flushed before pixels are written directly.
        // Otherwise late text from an earlier draw could land on top of the fresh background.
        GdiFlush();
        // The first two channels run from 40 to 159 and from 60 to 159 (at x = 1599 the added term
        // is 1599 * 120 / 1600 = 119). Neither reaches 255, so the white counted at the end cannot
        // come from the background.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                canvas.section().set_pixel(x, y, uint8_t(40 + x * 120 / width),
                                           uint8_t(60 + y * 100 / height), 110, 0);
    };
    paintFrame();

    KYV::ValueFormatFactory formats;
    auto format = [&](const wchar_t* name) { return formats.GetFormat(name); };
    KYV::BrushMapLibrary library;
    KYV::TemperateBrushMap temperate;
    KYV::ReverseTemperateBrushMap reverse;
    KYV::RainbowBrushMap rainbow;
    temperate.SetLibrary(&library);
    reverse.SetLibrary(&library);
    rainbow.SetLibrary(&library);
    KYV::StandardNumericStatisticPresentation plain;
    KYV::StandardRangedStatisticPresentation barWhite, barTemperate, barRainbow, barReverse;
    barTemperate.SetBrushMap(&temperate);
    barRainbow.SetBrushMap(&rainbow);
    barReverse.SetBrushMap(&reverse);

    std::vector<std::unique_ptr<KYV::NumericalStatistic>> owned;
    // The returned pointers stay valid while the vector grows, because growth moves the owning
    // unique_ptrs and not the statistics. Leaving out low and high makes them equal, which means
    // no range and no range format.
    auto add = [&](const wchar_t* name, KYV::MeasurementUnitID unit, const wchar_t* valueFormat, double value,
                   KYV::IStatisticPresentation* presentation, double low = 0, double high = 0) {
        const bool ranged = low != high;
        owned.push_back(std::make_unique<KYV::NumericalStatistic>(0, 0, name, unit, format(valueFormat),
                                                                  ranged ? format(L"Integer") : nullptr));
        KYV::NumericalStatistic* statistic = owned.back().get();
        // Assigning both ends stretches the range to them, and the lock then keeps it there before
        // the displayed value is set. A value of 58 in a range of 0 to 200 therefore stands at 29
        // percent of the scale.
        if (ranged) {
            *statistic = low;
            *statistic = high;
            statistic->LockRange(true);
        }
        *statistic = value;
        statistic->SetPresentation(presentation);
        return statistic;
    };

    StatisticsDisplay displays[4];
    displays[0].assign(
        {add(L"Frame", KYV::kNullUnitID, L"Integer", 1234, &plain),
         add(L"Timecode", KYV::kSecondUnitID, L"Standard time", 51.48, &plain),
         add(L"Frame rate", KYV::kFramesPerSecondUnitID, L"Standard samples per second", 24, &plain),
         add(L"Played", KYV::kPercentageUnitID, L"Integer", 37, &barWhite, 0, 100)});
    displays[1].assign(
        {add(L"Frame cache usage", KYV::kPercentageUnitID, L"Integer", 62, &barReverse, 0, 100),
         add(L"Frames cached", KYV::kNullUnitID, L"Integer", 31, &plain)});
    displays[2].assign(
        {add(L"Frame budget", KYV::kPercentageUnitID, L"Integer", 58, &barRainbow, 0, 200),
         add(L"Frame decode time", KYV::kMillisecondUnitID, L"Standard milliseconds", 12.5, &plain),
         add(L"Frame type", KYV::kNullUnitID, L"Video frame type", 1, &plain)});
    displays[3].assign(
        {add(L"Frame size", KYV::kBinaryKilobyteUnitID, L"Integer", 85, &barTemperate, 0, 100),
         add(L"Physical read rate", KYV::kBinaryMegabytesPerSecondUnitID, L"Standard MB/sec", 812.25, &plain),
         add(L"Video compression ratio", KYV::kNullUnitID, L"Ratio", 41.7, &plain)});
    const RECT area{8, 8, width - 8, height - 8};
    for (int corner = 0; corner < 4; ++corner) {
        // The cast needs enumerators 0 to 3 to be the corners in the order of the quadrants below,
        // or the colour checks look in the wrong place.
        displays[corner].SetLocation(StatisticsDisplay::Location(corner));
        // Update has to follow SetLocation, since a hidden display is not laid out.
        displays[corner].Update(canvas.dc());
        displays[corner].Draw(canvas.dc(), area);  // settles the columns
    }
    // Repainting wipes the first pass, whose text was placed before the columns had their final
    // widths.
    paintFrame();
    for (StatisticsDisplay& display : displays) display.Draw(canvas.dc(), area);

    // Each quadrant holds text, and the bar colours are where their displays are.
    const RECT quadrants[4] = {{0, 0, width / 2, height / 2},
                               {width / 2, 0, width, height / 2},
                               {0, height / 2, width / 2, height},
                               {width / 2, height / 2, width, height}};
    for (const RECT& quadrant : quadrants) EXPECT_GT(canvas.count_of(RGB(255, 255, 255), quadrant), 100);
    // These are exact colour matches, so changing a value, a range or a brush map above can break
    // them.
    EXPECT_GT(canvas.count_of(RGB(50, 200, 0), quadrants[1]), 0) << "reverse temperate green, upper right";
    EXPECT_GT(canvas.count_of(RGB(153, 227, 0), quadrants[2]), 0) << "rainbow, lower left";
    EXPECT_GT(canvas.count_of(RGB(255, 255, 0), quadrants[3]), 0) << "temperate yellow, lower right";

    // The expectations above do not end the test on failure, so the picture is still written when
    // one of them fails and can be used to see why.
    const string path = stat_test::screenshot_path(L"statistics_corner_displays.png");
    EXPECT_TRUE(stat_test::save_png(canvas.section(), path)) << path.c_str();
}

}  // namespace
