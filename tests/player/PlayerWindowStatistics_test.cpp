// The statistics list an opened window builds, its subscriptions, and the corners' choice of it.
#include <gtest/gtest.h>

#include "player/WindowStatistics.h"
#include "support/player_fixture_files.h"
#include "support/player_test_host.h"
#include "support/test_player_window.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "tests/common/support/kyv_same_list.h"

using namespace KYV;
using playertest::TestPlayerWindow;

namespace {

// Opens a newly written clip for each test, so a test may change values and corners without
// affecting the next one.
class OpenedWindow : public testing::Test {
protected:
    void SetUp() override {
        playertest::FractalVideoRecipe recipe;
        recipe.stream = playertest::SmallStream(32, 16, 4, 4);
        const std::wstring path = playertest::WriteFractalVideo(m_folder.path(), L"clip", recipe).path;
        // An exception from Create fails the test here. Buffered reading stays as OpenParameters
        // sets it, and the expected rows include 2000 and 22, which are listed only with
        // buffering.
        window.Create(playertest::OpenParameters(path));
    }

    // Searches by global identifier, since local ones repeat: 1000 and 2000 both have local
    // identifier 0. Returns null for an identifier that is not in the list, which the tests also
    // use to prove absence.
    Statistic* ById(int id) {
        for (Statistic* s : window.statistics->List())
            if (s->GetGlobalID() == id) return s;
        return nullptr;
    }

    // Declared before the window, so it is destroyed after it: the player is gone before the
    // folder that holds its clip.
    kyvtest::TempFolder m_folder;
    TestPlayerWindow window;
};

// Names the presentation object a row expects: Plain is the shared numeric one, RangeA to RangeC
// are ranged presentations 0 to 2.
enum Shape { Plain, RangeA, RangeB, RangeC };

// What one position of the list must look like. Rows are matched to the list by index, so their
// order is part of the expectation.
struct Row {
    int id;
    const wchar_t* name;
    MeasurementUnitID unit;
    const wchar_t* format;
    // False for the rows measured in seconds, which use the "Standard time" format.
    bool unitsShown;
    double low, high;  // the locked range; high 0: none
    Shape shape;
};

// The order is that of the window's list, not of the identifiers; a statistic added to the list
// needs its row at the same position. Shape and locked range are independent: "Frame size" has a
// ranged presentation but no locked range.
const Row kRows[] = {
    {2, L"Frame", kNullUnitID, L"Integer", true, 0, 0, Plain},
    {3, L"Timecode", kSecondUnitID, L"Standard time", false, 0, 0, Plain},
    {1000, L"Physical read rate", kBinaryMegabytesPerSecondUnitID, L"Standard MB/sec", true, 0, 0, Plain},
    {2000, L"Buffered read rate", kBinaryMegabytesPerSecondUnitID, L"Standard MB/sec", true, 0, 0, Plain},
    {22, L"Buffered vs. physical read rate", kPercentageUnitID, L"Integer", true, 0, 0, Plain},
    {38, L"Frame blit time", kMillisecondUnitID, L"Standard milliseconds", true, 0, 0, Plain},
    {37, L"Frame budgeted time", kMillisecondUnitID, L"Standard milliseconds", true, 0, 0, Plain},
    {36, L"Frame update time", kMillisecondUnitID, L"Integer", true, 0, 0, Plain},
    {35, L"Statistics render time", kMillisecondUnitID, L"Integer", true, 0, 0, Plain},
    {34, L"Read-ahead buffer size", kBinaryMegabyteUnitID, L"Integer", true, 0, 0, Plain},
    {26, L"Frames", kNullUnitID, L"Integer", true, 0, 0, Plain},
    {27, L"Duration", kSecondUnitID, L"Standard time", false, 0, 0, Plain},
    {28, L"Played", kPercentageUnitID, L"Integer", true, 0, 100, RangeA},
    {29, L"Time remaining", kSecondUnitID, L"Standard time", false, 0, 0, Plain},
    {43, L"Frame total time", kMillisecondUnitID, L"Standard milliseconds", true, 0, 0, Plain},
    {14, L"GOP", kNullUnitID, L"GOP count", true, 0, 0, Plain},
    {4, L"Elapsed", kSecondUnitID, L"Standard time", false, 0, 0, Plain},
    {5, L"Frame rate", kFramesPerSecondUnitID, L"Standard samples per second", true, 0, 0, Plain},
    {6, L"Frames cached", kNullUnitID, L"Integer", true, 0, 0, Plain},
    {8, L"Frame cache duration", kSecondUnitID, L"Standard time", false, 0, 0, Plain},
    {7, L"Frame cache usage", kPercentageUnitID, L"Integer", true, 0, 100, RangeC},
    {1, L"Max. decoding threads", kNullUnitID, L"Integer", true, 0, 0, Plain},
    {24, L"Active decoding threads", kNullUnitID, L"Integer", true, 0, 0, Plain},
    {23, L"Threaded decoding performance", kPercentageUnitID, L"Integer", true, 0, 0, Plain},
    {9, L"Frame size", kBinaryKilobyteUnitID, L"Integer", true, 0, 0, RangeA},
    {10, L"Frame budget", kPercentageUnitID, L"Integer", true, 0, 200, RangeB},
    {25, L"Frame budget (smoothed over 72 frames)", kPercentageUnitID, L"Integer", true, 0, 200, RangeB},
    {11, L"Frame decode time", kMillisecondUnitID, L"Standard milliseconds", true, 0, 0, Plain},
    {18, L"Frame copy time", kMillisecondUnitID, L"Standard milliseconds", true, 0, 0, Plain},
    {15, L"I/O bandwidth", kBinaryMegabitsPerSecondUnitID, L"Standard Mb/sec", true, 0, 0, Plain},
    {17, L"File bandwidth", kBinaryMegabitsPerSecondUnitID, L"Standard Mb/sec", true, 0, 0, Plain},
    {16, L"Bit rate", kBinaryMegabitsPerSecondUnitID, L"Standard Mb/sec", true, 0, 0, Plain},
    {13, L"Frame type", kNullUnitID, L"Video frame type", true, 0, 0, Plain},
    {12, L"Block size", kPixelUnitID, L"Integer", true, 0, 0, Plain},
    {21, L"Frame lag", kNullUnitID, L"Integer", true, 0, 0, Plain},
    {19, L"Statistics update time", kMillisecondUnitID, L"Standard milliseconds", true, 0, 0, Plain},
    {30, L"Video compression ratio", kNullUnitID, L"Ratio", true, 0, 0, Plain},
    {31, L"Video compression percentage", kPercentageUnitID, L"FullPrecision", true, 0, 100, RangeA},
    {32, L"Video compression ratio (zoomed)", kNullUnitID, L"Ratio", true, 0, 0, Plain},
    {33, L"Video compression percentage (zoomed)", kPercentageUnitID, L"FullPrecision", true, 0, 100, RangeA},
    {39, L"Video stream compression ratio", kNullUnitID, L"Ratio", true, 0, 0, Plain},
    {40, L"Video stream compression percentage", kPercentageUnitID, L"FullPrecision", true, 0, 100, RangeA},
    {41, L"Video stream compression ratio (zoomed)", kNullUnitID, L"Ratio", true, 0, 0, Plain},
    {42, L"Video stream compression percentage (zoomed)", kPercentageUnitID, L"FullPrecision", true, 0, 100,
     RangeA},
};

}  // namespace

TEST_F(OpenedWindow, TheListHasItsStatisticsInOrderWithUnitsFormatsRangesAndPresentations) {
    // Identifier and name are joined into one text per statistic, so a failed comparison shows
    // which entry is missing or out of place.
    std::vector<std::wstring> shown, expected;
    for (Statistic* s : window.statistics->List())
        shown.push_back(std::to_wstring(s->GetGlobalID()) + L" " + s->GetName());
    for (const Row& row : kRows) expected.push_back(std::to_wstring(row.id) + L" " + row.name);
    // Stops the test on a mismatch, because the loop below indexes the list by row number and
    // would run past the end of a shorter one.
    ASSERT_TRUE(kyvtest::SameList(shown, expected, kyvtest::Narrow));
    // The rows with a ranged presentation, plus 12: "Block size" tracks its minimum and maximum
    // although it is presented as a plain number.
    const std::vector<int> rangedIds = {28, 7, 9, 10, 25, 31, 33, 40, 42, 12};
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const Row& row = kRows[i];
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.name)));
        auto* s = dynamic_cast<NumericalStatistic*>(window.statistics->List()[i]);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetGlobalID(), row.id);
        // For example, 2000 gives 0 and 22 stays 22.
        EXPECT_EQ(s->GetLocalID(), row.id % 1000);
        EXPECT_EQ(s->GetName(), row.name);
        EXPECT_EQ(s->BaseUnit()->id(), row.unit);
        EXPECT_STREQ(s->GetValueFormat()->GetName(), row.format);
        EXPECT_EQ(s->UnitsShown(), row.unitsShown);
        EXPECT_EQ(s->TracksRange(), collection_contains(rangedIds, row.id));
        const IStatisticPresentation* expected = row.shape == Plain    ? window.statistics->NumericPresentation()
                                                 : row.shape == RangeA ? window.statistics->RangedPresentation(0)
                                                 : row.shape == RangeB ? window.statistics->RangedPresentation(1)
                                                                       : window.statistics->RangedPresentation(2);
        // Compares addresses: statistics of the same shape must share one presentation object of
        // the window.
        EXPECT_EQ(s->Presentation(), expected);
        // For a range of 0 to 100 the values set are 300 and then -50. A range that followed its
        // values would end as -50 to 300; a locked one still reads 0 to 100.
        if (row.high > 0) {
            // Locked: values beyond the range move the value but not its bounds.
            *s = row.high * 3;
            *s = row.low - 50;
            EXPECT_EQ(s->Minimum(), row.low);
            EXPECT_EQ(s->Maximum(), row.high);
        }
    }
    // The sample count has to agree with the "72 frames" written in this statistic's name.
    EXPECT_EQ(dynamic_cast<SmoothNumericalStatistic*>(ById(25))->SampleCount(), 72);
    EXPECT_EQ(ById(0), nullptr);  // offered, never shown
    EXPECT_EQ(ById(20), nullptr);
    EXPECT_EQ(window.statistics->Displayed().frame_budget_smoothed, ById(25));
    EXPECT_EQ(window.statistics->Displayed().block_size, ById(12));
    // The player's formats joined the window's registry.
    EXPECT_STREQ(window.statistics->Formats().GetFormat(L"GOP count")->GetName(), L"GOP count");
    // No row above uses this format, so its registration is checked only here.
    EXPECT_STREQ(window.statistics->Formats().GetFormat(L"High precision")->GetName(), L"High precision");
}

TEST_F(OpenedWindow, EachShownRowsMemberPointsAtItsStatistic) {
    // One table row as seen from the window: the member's name for failure messages, the pointer
    // it holds and the global identifier it should point at.
    struct Kept {
        const char* member;
        Statistic* pointer;
        int id;
    };
    using Descriptions = ZuzidivUdizevStatisticDescriptions;
    // The table is expanded with two macros that turn each of its rows into an initializer, so a
    // new row is checked without any edit here. A read rate row has no identifier of its own: it
    // is the row's base plus kReadRate, as with 1000 and 2000.
    const Kept kept[] = {
#define KYV_CONTENT_STATISTIC(id, enumerator, name, description, member, shown) \
    {#member, window.statistics->Displayed().member, id},
#define KYV_READ_RATE_STATISTIC(base, name, description, member, shown) \
    {#member, window.statistics->Displayed().member, Descriptions::base + ByteStreamStatRecorder::kReadRate},
#include "statistics/PlayerStatisticTable.h"
    };
    // Every statistic of the list is some row's.
    std::vector<int> kept_ids, listed;
    for (const Kept& k : kept) kept_ids.push_back(k.id);
    for (Statistic* s : window.statistics->List()) listed.push_back(s->GetGlobalID());
    EXPECT_TRUE(kyvtest::SameItems(listed, kept_ids));
    for (const Kept& k : kept) {
        // Needed beside the comparison below: if the member were null and the list lacked the
        // identifier, both sides would be null and compare equal.
        EXPECT_NE(k.pointer, nullptr) << k.member;
        EXPECT_EQ(k.pointer, ById(k.id)) << k.member;
    }
}

TEST_F(OpenedWindow, StatisticsListenToTheirRecorders) {
    // Values are set on the recorder, never on the statistics, so they reach the displayed members
    // only through the subscriptions made while opening.
    window.statistics->ContentRecorder()->Set(DovivozEravereStatRecorder::kFrame, 7.0);
    window.statistics->ContentRecorder()->Set(DovivozEravereStatRecorder::kGOP, -2.0);
    EXPECT_EQ(double(*window.statistics->Displayed().frame), 7.0);
    string text;
    // A negative count is shown as a text with its magnitude: -2 becomes "[2]".
    EXPECT_EQ(window.statistics->Displayed().gop->Text(text), L"Calculating... [2]  ");
    // The two recorders get different values, so subscriptions swapped between physical and
    // buffered reading would show up.
    window.statistics->FileReadRecorder().SetReadRate(3.5);
    window.statistics->BufferedReadRecorder().SetReadRate(12.25);
    EXPECT_EQ(double(*window.statistics->Displayed().physical_read_rate), 3.5);
    EXPECT_EQ(double(*window.statistics->Displayed().buffered_read_rate), 12.25);
    EXPECT_NE(double(*window.statistics->Displayed().frame), 3.5);  // the read rates' local identifier 0 is not "Frame"
}

TEST_F(OpenedWindow, CornersShowTheIncludedStatisticsInOrder) {
    // Corners are indexed by their location value, and opening a window leaves them empty until a
    // statistic is included.
    for (int location = 0; location < 4; ++location) {
        EXPECT_EQ(window.statistics->Corner(location).GetLocation(), location);
        EXPECT_TRUE(window.statistics->Corner(location).empty());
    }
    // LowerLeft is corner 2, UpperRight corner 1 and UpperLeft corner 0 in the checks below.
    window.IncludeStatistic(2, StatisticsDisplay::LowerLeft);
    window.IncludeStatistic(14, StatisticsDisplay::LowerLeft);
    window.IncludeStatistic(2, StatisticsDisplay::LowerLeft);  // twice: shown twice
    window.IncludeStatistic(1000, StatisticsDisplay::UpperRight);
    // Shown nowhere: offered-only identifiers, unknown ones, the hidden location and locations
    // outside the four corners.
    window.IncludeStatistic(0, StatisticsDisplay::UpperLeft);
    window.IncludeStatistic(20, StatisticsDisplay::UpperLeft);
    window.IncludeStatistic(999, StatisticsDisplay::UpperLeft);
    window.IncludeStatistic(3, StatisticsDisplay::Hidden);
    window.IncludeStatistic(3, static_cast<StatisticsDisplay::Location>(5));
    window.IncludeStatistic(3, static_cast<StatisticsDisplay::Location>(-1));
    window.IncludeStatistic(3, static_cast<StatisticsDisplay::Location>(1000000));
    EXPECT_TRUE(window.statistics->Corner(0).empty());
    // Stops the test unless there is exactly one entry, since the next line reads the first.
    ASSERT_EQ(window.statistics->Corner(1).size(), 1u);
    EXPECT_EQ(window.statistics->Corner(1)[0], ById(1000));
    // A corner keeps the order in which statistics were included, not that of the list, and holds
    // the repeated one as the same pointer twice.
    EXPECT_EQ(window.statistics->Corner(2), (std::vector<Statistic*>{ById(2), ById(14), ById(2)}));
    EXPECT_TRUE(window.statistics->Corner(3).empty());

    // Both settings have to reach the four corners, including those that show nothing.
    window.SetStatisticsTextProtection(TextProtectionShadowed);
    window.SetStatisticsLineDrawing(false);
    for (int location = 0; location < 4; ++location) {
        EXPECT_EQ(window.statistics->Corner(location).GetTextProtection(), TextProtectionShadowed);
        EXPECT_FALSE(window.statistics->Corner(location).LineDrawing());
    }

    // Excluding empties the corners only; the statistics themselves stay in the window's list.
    const size_t count = window.statistics->List().size();
    window.ExcludeAllStatistics();
    for (int location = 0; location < 4; ++location) EXPECT_TRUE(window.statistics->Corner(location).empty());
    EXPECT_EQ(window.statistics->List().size(), count);
}

// Does not use the fixture, because buffering has to be switched off before Create and the fixture
// has already opened its window by then.
TEST(PlayerWindowStatistics, WithoutBufferingTheBufferedReadRateIsShownNowhere) {
    kyvtest::TempFolder folder;
    playertest::FractalVideoRecipe recipe;
    recipe.stream = playertest::SmallStream(32, 16, 2, 2);
    DovivozEravereWindowCreationParameters p =
        playertest::OpenParameters(playertest::WriteFractalVideo(folder.path(), L"clip", recipe).path);
    p.buffered = false;
    TestPlayerWindow window;
    window.Create(p);
    // Both identifiers are valid with buffering but absent from this window's list; including them
    // must be ignored quietly and must not put a null entry in the corner.
    window.IncludeStatistic(2000, StatisticsDisplay::UpperLeft);
    window.IncludeStatistic(22, StatisticsDisplay::UpperLeft);
    EXPECT_TRUE(window.statistics->Corner(0).empty());
}
