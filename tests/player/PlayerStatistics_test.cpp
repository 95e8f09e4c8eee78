// The statistics the player offers and its two value formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "player/PlayerStatistics.h"
#include "statistics/PlayerStatRecorder.h"
#include "tests/common/support/kyv_same_list.h"

using namespace KYV;

// The content recorder's statistics by identifier, then the file's and the read-ahead buffer's
// read rates; a statistic added to the table joins them with no count to change here.
TEST(PlayerStatistics, OffersEveryContentStatisticThenTheTwoReadRates) {
    // If the three blank entries survived, ids would come out three longer than expected and their
    // empty names would fail the checks in the loop.
    std::vector<StatisticDescription> descriptions(3);  // replaced, not appended to
    EnumerateZuzidivUdizevStatistics(descriptions);
    std::vector<int> ids, expected;
    for (const StatisticDescription& d : descriptions) {
        ids.push_back(d.id);
        EXPECT_FALSE(d.name.empty()) << d.id;
        EXPECT_FALSE(d.description.empty()) << d.id;
    }
    // The order counts as well as the content: identifiers run from 0 without a gap, then come the
    // file rate and the buffered rate.
    for (int id = 0; id < DovivozEravereStatRecorder::kStatCount; ++id) expected.push_back(id);
    expected.push_back(ZuzidivUdizevStatisticDescriptions::kFileReadBase);
    expected.push_back(ZuzidivUdizevStatisticDescriptions::kBufferedReadBase);
    EXPECT_TRUE(kyvtest::SameList(ids, expected));
    struct Row {
        int id;
        const wchar_t* name;
        const wchar_t* description;
    };
    // Identifiers the registry keeps, with their texts.
    const Row rows[] = {
        {0, L"Filename", L"Media file's filename."},
        {4, L"Elapsed time", L"Time elapsed since the media file was opened."},
        {17, L"File bandwidth",
         L"The media file's size divided by the the file's playback duration. If multiple streams are "
         L"present, "
         L"this value is higher than the video stream bandwidth."},
        {28, L"Percent played", L"Percentage of media clip played."},
        {37, L"Frame budgeted time",
         L"How much time each video frame is displayed for (i.e., the inverse of the frame rate)"},
        {43, L"Frame total time",
         L"How much time the video frame took to read, decode, and post production like zoom and tracking"},
        {1000, L"Physical read rate", L"How much data per second can be directly read from the file."},
        {2000, L"Buffered read rate",
         L"How much data per second can be read when file buffering is enabled."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        // Rows are found by identifier, not by position, so the table above may skip identifiers
        // freely.
        const auto found = std::find_if(descriptions.begin(), descriptions.end(),
                                        [&](const StatisticDescription& d) { return d.id == row.id; });
        // Must be the fatal form: it leaves the test before the lines below dereference the end
        // iterator. The rows after a missing one then go unchecked.
        ASSERT_NE(found, descriptions.end());
        EXPECT_EQ(found->name, row.name);
        EXPECT_EQ(found->description, row.description);
    }
}

TEST(PlayerStatistics, GopCountFormat) {
    GopCountFormat format;
    EXPECT_STREQ(format.GetName(), L"GOP count");
    struct Case {
        double value;
        const wchar_t* text;
    };
    // Positive values lose their fraction, so 12.9 gives 12 and 0.5 gives 0. Negative ones show
    // their magnitude in brackets, cut the same way: -0.5 gives [0], whereas an exact 0 has no
    // brackets. NaN reads like 0. Magnitudes beyond the int range stop at 2147483647, since
    // converting such a double directly to int is undefined in C++.
    const Case cases[] = {
        {0, L"Calculating..."},
        {-3, L"Calculating... [3]"},
        {-0.5, L"Calculating... [0]"},
        {12.9, L"12"},
        {1, L"1"},
        {0.5, L"0"},
        {NAN, L"Calculating..."},
        {1e12, L"2147483647"},
        {-1e12, L"Calculating... [2147483647]"},
    };
    for (const Case& c : cases) {
        // The buffer starts with text in it, so a result that kept the old contents, such as
        // "old12" for 12.9, would not match.
        string out = L"old";
        EXPECT_EQ(format.Format(c.value, out), c.text) << c.value;
    }
}

// Six decimals, rounded and not cut: 1/24 is 0.0416666..., which must end in 7. Short values are
// padded with zeros. The flag case guards overload choice: an override for double alone would hide
// the base's other overloads, and true would convert to 1.0 and print as a number.
TEST(PlayerStatistics, HighPrecisionFormat) {
    HighPrecisionFormat format;
    EXPECT_STREQ(format.GetName(), L"High precision");
    string out;
    EXPECT_EQ(format.Format(1.0 / 24, out), L"0.041667");
    EXPECT_EQ(format.Format(-2.5, out), L"-2.500000");
    EXPECT_EQ(format.Format(0.0, out), L"0.000000");
    // Flags and texts keep the base's forms.
    EXPECT_EQ(format.Format(true, out), L"Yes");
}

TEST(PlayerStatistics, TheFormatsJoinAWindowsRegistryBesideTheStandardOnes) {
    ValueFormatFactory formats;
    // Both pointers are fetched before anything is registered, so the comparisons below can tell
    // the first format from a newcomer of the same name.
    const ValueFormat* videoFrameType = formats.GetFormat(L"Video frame type");
    const ValueFormat* ratio = formats.GetFormat(L"Ratio");
    // The two standard names stay with their first formats; the player's own are added.
    EXPECT_EQ(formats.RegisterFormat(new VideoFrameTypeFormat()), videoFrameType);
    EXPECT_EQ(formats.RegisterFormat(new RatioFormat()), ratio);
    // For a name not yet taken, the pointer returned by registration must be the one a later
    // lookup finds. The lookup strings are the names GetName gives in the two format tests above.
    const ValueFormat* high = formats.RegisterFormat(new HighPrecisionFormat());
    const ValueFormat* gop = formats.RegisterFormat(new GopCountFormat());
    EXPECT_EQ(formats.GetFormat(L"High precision"), high);
    EXPECT_EQ(formats.GetFormat(L"GOP count"), gop);
}
