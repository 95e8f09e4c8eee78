/*
 * Holds the table of statistic descriptions to its expected contents, so that a change to a row
 * shows up as a failed comparison. The tests cover the marker values used in the bounds and
 * averaging fields, the order of the rows, the lookup by id with its error for ids that have none,
 * visibility, and the texts. The widest test turns each row into one line with describe_row and
 * compares it with the line at the same index in kRowFields, so that list has to follow the order
 * of the table and not the order of the ids.
 */
#include "statistics/core/StatDescription.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "common/kyv_error.h"

namespace {

using KYV::StatDescriptions;
using KYV::StatName;
using KYV::StatParameters;

// Copies the bytes, since reading a double through a pointer to an integer type is undefined in
// C++.
uint64_t bits_of(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// The bits are pinned because a bound is recognised as a marker by exact comparison, so a slightly
// different constant would be taken for an ordinary bound.
TEST(StatDescriptions, MarkersHaveTheirExactBitPatterns) {
    EXPECT_EQ(0xC1696E6AAA8F5C29ull, bits_of(KYV::NONE));
    EXPECT_EQ(0xC16B8CF38E147AE1ull, bits_of(KYV::CALC));
    // Both averaging markers are negative, which keeps them apart from window lengths such as 20
    // and 50.
    EXPECT_EQ(-13, KYV::NO_AVG);
    EXPECT_EQ(-14, KYV::ALL_DATA);
}

TEST(StatDescriptions, RowsStandInTableOrder) {
    const std::vector<StatParameters>& rows = StatDescriptions::getStatParametersVector();
    std::vector<int> ids;
    for (const StatParameters& row : rows) ids.push_back(row.id);
    std::vector<int> expected;
    for (int i = 0; i <= 21; ++i) expected.push_back(i);
    // Row 42 stands between 21 and 22, and 41 does not exist. An id therefore equals its index
    // only up to 21: row 22 is at index 23, and row 43 at index 42.
    expected.push_back(42);
    for (int i = 22; i <= 40; ++i) expected.push_back(i);
    for (int i = 43; i <= 53; ++i) expected.push_back(i);
    EXPECT_EQ(expected, ids);
}

TEST(StatDescriptions, LookupFindsTheRowInTheVector) {
    const StatParameters& timeLag = StatDescriptions::getStatParameters(KYV::kStatTimeLag);
    // Compares addresses, so the lookup has to return the row in the vector and not a copy. Index
    // 22 holds row 42, which an id used directly as an index would miss.
    EXPECT_EQ(&StatDescriptions::getStatParametersVector()[22], &timeLag);
    EXPECT_EQ(L"Time Lag", timeLag.name);
    EXPECT_EQ(L"Amount of time lagging behind the video stream's playback clock.", timeLag.description);
}

TEST(StatDescriptions, MissingRowsThrow) {
    // The gap in the ids, the first number past the last row, and a negative one that would be out
    // of range as an index.
    for (int id : {41, 54, -1}) {
        SCOPED_TRACE(id);
        try {
            StatDescriptions::getStatParameters(static_cast<StatName>(id));
            ADD_FAILURE() << "no exception";
        } catch (const KYV::exception& e) {
            EXPECT_EQ(L"Requested Stat is not defined.", e.describe_simple());
            EXPECT_STREQ("getStatParameters", e.function());
        }
        // A missing row throws here as well, so a result of false can only mean a row that exists
        // and is hidden.
        EXPECT_THROW(StatDescriptions::isVisible(static_cast<StatName>(id)), KYV::exception);
    }
}

TEST(StatDescriptions, Visibility) {
    // The same ids whose flags begin with S in kRowFields below; a row that changes its visibility
    // has to change in both places.
    const std::set<int> visible = {0,  1,  2,  3,  4,  5,  6,  7,  9,  10, 11, 13, 18, 21, 24, 27, 28, 29, 30, 31,
                                   34, 37, 39, 40, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53};
    // Goes over every row and not just the visible ones, so a hidden row that becomes visible
    // fails too.
    for (const StatParameters& row : StatDescriptions::getStatParametersVector()) {
        EXPECT_EQ(visible.count(row.id) == 1, StatDescriptions::isVisible(row.id)) << row.id;
    }
}

TEST(StatDescriptions, NamesAndDescriptions) {
    struct Text {
        StatName id;
        const wchar_t* name;
        const wchar_t* description;
    };
    // Texts are compared whole, so the wording, the punctuation and a leading blank all count.
    const Text texts[] = {
        {KYV::kStatFilename, L"Filename", L"Media file's filename."},
        {KYV::kStatFrameBudget, L"Frame budget",
         L"The amount of time spent fully loading the current video frame as a percentage of the amount of time the "
         L"frame is displayed. E.g. a 24 fps movie has only 41.67 ms to process a frame."},
        {KYV::kStatFileBandwidth, L"File bandwidth",
         L"The media file's size divided by the the file's playback duration. If multiple streams are present, this "
         L"value is higher than the video stream bandwidth."},
        {KYV::kStatPhysicalReadRate, L"Physical read rate", L"How much data per second can be directly read from the file."},
        {KYV::kStatDrawingRate, L"Drawing rate", L"Number of frames per second (SPF) draw by the drawing engine."},
        {KYV::kStatPreParseTimeElapsed, L"Pre-parse time elapsed",
         L"Time elapsed from when the media file was opened till is was ready to play."},
        {KYV::kStatVideoSampleFetchTime, L" Video Sample Fetch Time", L"Time to fetch video sample."},
        {KYV::kStatVideoSampleReadTime, L" Video Sample Read Time", L"Read component in time to fetch video sample."},
        {KYV::kStatVideoSampleSeekTime, L" Video Sample Seek Time", L"Seek component in time to fetch video sample."},
        {KYV::kStatAudioSampleFetchTime, L" Audio Sample Fetch Time", L"Time to fetch audio sample."},
        {KYV::kStatAudioSampleReadTime, L" Audio Sample Read Time", L"Read component in time to fetch audio sample."},
        {KYV::kStatAudioSampleSeekTime, L" Audio Sample Seek Time", L"Seek component in time to fetch audio sample."},
    };
    for (const Text& t : texts) {
        const StatParameters& row = StatDescriptions::getStatParameters(t.id);
        EXPECT_EQ(t.name, row.name) << t.id;
        EXPECT_EQ(t.description, row.description) << t.id;
    }
    // Only these six names begin with a blank.
    int blankNames = 0;
    for (const StatParameters& row : StatDescriptions::getStatParametersVector()) {
        // The comparison gives 0 or 1, so the sum is the number of names that begin with a blank.
        blankNames += row.name[0] == L' ';
    }
    EXPECT_EQ(6, blankNames);
}

// The behavioural and presentation fields of every row, as the table lists them:
// id | value format | value type | units | flags (S T V m M A G U, '-' when clear) | codes | min | max | averaging.
const char* const kRowFields[] = {
    "0|Default|12|0|STV-----|11,10,10|NONE|NONE|NO_AVG",
    "1|Integer|14|0|STV-----|11,10,10|NONE|NONE|NO_AVG",
    "2|Integer|14|0|STV-----|11,10,10|NONE|NONE|NO_AVG",
    "3|Standard time|15|4|STV----U|11,10,10|NONE|NONE|NO_AVG",
    "4|Standard time|15|4|STV----U|11,10,10|NONE|NONE|NO_AVG",
    "5|Standard samples per second|14|12|STV----U|11,10,10|NONE|NONE|NO_AVG",
    "6|Integer|14|0|STV-----|11,10,10|NONE|NONE|NO_AVG",
    "7|Integer|14|1|STVmM-GU|11,11,11|0|100|NO_AVG",
    "8|Standard time|15|4|-TV-----|11,10,10|NONE|NONE|NO_AVG",
    "9|Integer|14|5|STVmM-GU|11,14,11|CALC|CALC|50",
    "10|Integer|14|1|STVmM-GU|11,14,11|0|100|50",
    "11|Standard milliseconds|14|3|STV----U|11,10,10|NONE|NONE|NO_AVG",
    "12|Integer|14|13|-TVmM-GU|11,11,11|CALC|CALC|NO_AVG",
    "13|Video frame type|14|0|STV-----|11,10,10|NONE|NONE|NO_AVG",
    "14|Integer|14|0|-TV-----|11,10,10|NONE|NONE|NO_AVG",
    "15|Standard Mb/sec|14|10|-TVmM-GU|11,14,11|CALC|CALC|50",
    "16|Standard Mb/sec|14|10|-TVmM-GU|11,14,11|CALC|CALC|50",
    "17|Standard Mb/sec|14|10|-TV----U|11,10,10|NONE|NONE|NO_AVG",
    "18|Standard milliseconds|15|3|STVmM-GU|11,14,11|CALC|CALC|50",
    "19|Standard milliseconds|14|3|-TVmM-GU|11,14,11|CALC|CALC|50",
    "20|Standard time|15|4|-TV----U|11,10,10|NONE|NONE|NO_AVG",
    "21|Integer|14|0|STVmM-G-|11,14,11|CALC|CALC|50",
    "42|Standard time|15|4|STV----U|11,10,10|NONE|NONE|NO_AVG",
    "22|Integer|14|1|-TVmM-GU|11,14,11|0|100|50",
    "23|Integer|14|1|-TV----U|11,10,10|NONE|NONE|NO_AVG",
    "24|Integer|14|0|STV-----|11,10,10|NONE|NONE|NO_AVG",
    "25|Integer|14|1|-TVmM-GU|11,14,11|0|100|50",
    "26|Integer|14|0|-TV-----|11,10,10|NONE|NONE|NO_AVG",
    "27|Standard time|15|4|STV-----|11,10,10|NONE|NONE|NO_AVG",
    "28|Integer|14|1|STVmM-GU|11,14,11|0|100|50",
    "29|Standard time|15|4|STV-----|11,10,10|NONE|NONE|NO_AVG",
    "30|Ratio|15|0|STVmM-G-|11,14,11|CALC|CALC|50",
    "31|FullPrecision|15|1|STVmM-GU|11,14,11|0|100|50",
    "32|Ratio|15|0|-TVmM-G-|11,14,11|CALC|CALC|50",
    "33|FullPrecision|15|1|-TVmM-GU|11,14,11|0|100|50",
    "34|Integer|14|6|STV-----|11,10,10|NONE|NONE|NO_AVG",
    "35|Integer|14|3|-TV----U|11,10,10|NONE|NONE|NO_AVG",
    "36|Integer|14|3|-TV----U|11,10,10|NONE|NONE|NO_AVG",
    "37|Standard milliseconds|14|3|STV----U|11,10,10|NONE|NONE|NO_AVG",
    "38|Standard milliseconds|14|3|-TV----U|11,10,10|NONE|NONE|NO_AVG",
    "39|Standard MB/sec|15|6|STV----U|14,14,11|0|100|50",
    "40|Standard MB/sec|15|6|STV----U|14,14,11|0|100|50",
    "43|Standard samples per second|14|12|STV----U|11,10,10|NONE|NONE|NO_AVG",
    "44|Standard time|15|4|STV----U|11,10,10|NONE|NONE|NO_AVG",
    "45|FullPrecision|15|6|STVmM-GU|11,14,11|CALC|CALC|20",
    "46|Standard time|15|4|STV----U|11,10,10|NONE|NONE|NO_AVG",
    "47|Standard milliseconds|15|3|STVmM-GU|11,14,11|CALC|CALC|20",
    "48|Standard milliseconds|15|3|STVmM-GU|11,14,11|CALC|CALC|20",
    "49|Standard milliseconds|15|3|STVmM-GU|11,14,11|CALC|CALC|20",
    "50|Standard time|15|4|STV----U|11,10,10|NONE|NONE|NO_AVG",
    "51|Standard milliseconds|15|3|STVmM-GU|11,14,11|CALC|CALC|20",
    "52|Standard milliseconds|15|3|STVmM-GU|11,14,11|CALC|CALC|20",
    "53|Standard milliseconds|15|3|STVmM-GU|11,14,11|CALC|CALC|20",
};

// Cuts each wide character down to a char, which keeps the text intact only for plain ASCII such
// as the format names here.
std::string narrow(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

// Gives the markers by name and other bounds as plain numbers, so 100.0 becomes 100. The markers
// are told apart by their bits, as printing them with the stream's default six digits would lose
// the fraction.
std::string bound_text(double b) {
    if (bits_of(b) == bits_of(KYV::NONE)) return "NONE";
    if (bits_of(b) == bits_of(KYV::CALC)) return "CALC";
    std::ostringstream out;
    out << b;
    return out.str();
}

// Builds a line in the layout of kRowFields. Row 7, for example, has every flag but averageShown
// set, which gives STVmM-GU, and its bounds print as 0 and 100. A change to the layout has to be
// made in every line of the list as well.
std::string describe_row(const StatParameters& row) {
    // The order has to match the letters in the literal below, because both are read with the same
    // index.
    const unsigned char flags[8] = {row.shown,        row.title,        row.value, row.minimumShown,
                                    row.maximumShown, row.averageShown, row.graph, row.unitsShown};
    std::string flagText;
    for (int i = 0; i < 8; ++i) {
        // The flags are bytes, so a value such as 2 would still print as set; this catches it.
        EXPECT_LE(flags[i], 1) << row.id;
        flagText += flags[i] ? "STVmMAGU"[i] : '-';
    }
    std::ostringstream out;
    // Only NO_AVG is written by name. Any other averaging prints as a number, so a row with
    // ALL_DATA would end in -14.
    out << row.id << '|' << narrow(row.valueFormat) << '|' << row.valueType << '|' << row.units << '|' << flagText
        << '|' << row.presentation[0] << ',' << row.presentation[1] << ',' << row.presentation[2] << '|'
        << bound_text(row.minimum) << '|' << bound_text(row.maximum) << '|'
        << (row.averaging == KYV::NO_AVG ? std::string("NO_AVG") : std::to_string(row.averaging));
    return out.str();
}

TEST(StatDescriptions, EveryRowCarriesItsFields) {
    const std::vector<StatParameters>& rows = StatDescriptions::getStatParametersVector();
    // Fatal, because the loop indexes both lists by the size of one of them.
    ASSERT_EQ(std::size(kRowFields), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // Compares by index, so a row that moved is reported along with a row that changed.
        EXPECT_EQ(kRowFields[i], describe_row(rows[i])) << "index " << i;
        // These fields are not part of the printed line, so they are checked apart from it.
        EXPECT_EQ(rows[i].units, rows[i].units2);
        EXPECT_EQ(0u, rows[i].reserved);
        EXPECT_FALSE(rows[i].name.empty());
        EXPECT_FALSE(rows[i].description.empty());
    }
}

TEST(StatDescriptions, CalcIsAnExactMarker) {
    // One row whose bounds are tracked and one with fixed bounds of 0 and 100, so the marker is
    // seen both to match and not to match.
    const StatParameters& tracked = StatDescriptions::getStatParameters(KYV::kStatMatroskaMemoryBuffer);
    const StatParameters& bounded = StatDescriptions::getStatParameters(KYV::kStatFrameCacheUsage);
    EXPECT_TRUE(tracked.minimum == KYV::CALC);
    EXPECT_FALSE(bounded.minimum == KYV::CALC);
    EXPECT_EQ(0.0, bounded.minimum);
    EXPECT_EQ(100.0, bounded.maximum);
    // Doubles of this size lie about 2e-9 apart, so adding 1e-8 moves the value by a few steps. A
    // comparison with a tolerance would still accept it as the marker.
    EXPECT_FALSE(-14444444.44 + 1e-8 == KYV::CALC);
}

}  // namespace
