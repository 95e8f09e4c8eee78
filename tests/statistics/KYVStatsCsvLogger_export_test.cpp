// Writes a statistics log for the host-side reader (support/csv_log_check.py), which parses it
// with python3's csv module. The folder comes from KYV_CSV_EXPORT_DIR; without it (a normal
// test run) the files go to a temporary folder and only this side's checks run. Beside the log,
// "expected.txt" holds each row's texts as the log should carry them (cut to 255 characters,
// narrowed), hex-coded so that no CSV rule is involved: one line per row, fields separated by
// blanks, "-" for an empty field.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/kyv_filelib.h"
#include "statistics/KYVStatsCsvLogger.h"
#include "statistics/Statistic.h"
#include "support/csv_fixture.h"

namespace {

using KYV::string;

// Cuts before coding, so at most 255 characters become at most 510 hex digits. "8 to" gives
// 3820746f. The "-" for an empty text cannot be mistaken for data, since hex digits do not include
// it.
std::string hex_field(const string& text) {
    const size_t length = text.size() < 255 ? text.size() : 255;
    if (length == 0) return "-";
    // One character longer than the copied part, which leaves room for a terminator. The loop
    // below reads only the first length characters.
    std::string narrow(length + 1, '\0');
    text.get(narrow.data(), length);
    std::string hex;
    char digits[3];
    for (size_t i = 0; i < length; ++i) {
        // Without the cast a char of 0x80 or above could be negative and widen to a value like
        // ffffffe9, of which the three-byte buffer would keep just "ff".
        snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(narrow[i]));
        hex += digits;
    }
    return hex;
}

// Separators go before every field but the first, so a line has no trailing blank and splits into
// exactly as many parts as there are fields.
void write_expected(FILE* file, const std::vector<string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i)
        fprintf(file, "%s%s", i ? " " : "", hex_field(fields[i]).c_str());
    fprintf(file, "\n");
}

TEST(StatsCsvLogExport, WritesALogWithAwkwardTextsForTheHostReader) {
    // Declared outside the branch so that the temporary folder lasts until the end of the test. It
    // stays null when the environment variable names a folder, whose files then remain for the
    // reader.
    std::unique_ptr<stat_test::TempFolder> temporary;
    string out;
    if (const wchar_t* dir = _wgetenv(L"KYV_CSV_EXPORT_DIR")) {
        out = dir;
        KYV::make_directory_chain(out);
    } else {
        temporary = std::make_unique<stat_test::TempFolder>(L"csvexport");
        out = temporary->path();
    }

    // Declared ahead of the statistics that use its formats, so it is destroyed after them.
    KYV::ValueFormatFactory formats;
    auto format = [&](const wchar_t* name) { return formats.GetFormat(name); };
    KYV::NumericalStatistic frame(0, 2, L"Frame", KYV::kNullUnitID, format(L"Integer"));
    KYV::NumericalStatistic timecode(0, 3, L"Timecode", KYV::kSecondUnitID, format(L"Standard time"));
    timecode.ShowUnits(false);
    // The comma in this name forces a quoted field in the header, as the block name does with its
    // quotes.
    KYV::NumericalStatistic size(0, 9, L"Frame size, KiB", KYV::kBinaryKilobyteUnitID,
                                 format(L"ThousandsSeparated"));
    KYV::NumericalStatistic block(0, 12, L"Block \"size\"", KYV::kPixelUnitID, format(L"Integer"),
                                  format(L"Integer"));
    block.ShowValueAsRange(true);
    KYV::NumericalStatistic played(0, 28, L"Played", KYV::kPercentageUnitID, format(L"Integer"),
                                   format(L"Integer"));
    // Both extremes are assigned before the range is locked. The row values, 0 to 100 in steps of
    // 25, stay within them.
    played = 0.0;
    played = 100.0;
    played.LockRange(true);
    KYV::TextualStatistic notes(0, 0, L"Notes", nullptr);
    KYV::TextualStatistic lines(0, 1, L"Multi-line", nullptr);
    KYV::NumericalStatistic type(0, 13, L"Frame type", KYV::kNullUnitID, format(L"Video frame type"));
    type.ShowUnits(false);
    KYV::TextualStatistic accented(0, 5, L"Dur\u00e9e", nullptr);
    KYV::NumericalStatistic ratio(0, 30, L"Compression ratio", KYV::kNullUnitID, format(L"Ratio"));
    KYV::SmoothNumericalStatistic budget(0, 25, L"Frame budget (smoothed over 72 frames)",
                                         KYV::kPercentageUnitID, format(L"FullPrecision"), format(L"Integer"),
                                         72);
    // The null entry has to keep its column: it gives an empty field in the header and in every
    // row.
    std::vector<KYV::Statistic*> list = {&frame, &timecode, &size, &block,    &played, &notes,
                                         &lines, nullptr,   &type, &accented, &ratio,  &budget};

    // None of these subfolders is created here, so Open has to make the chain, through names
    // outside ASCII. The logger adds ".csv" to the base itself.
    const string base = out + L"\\statistiques-\u00e9t\u00e9\\\u7d71\u8a08\\run\\stats";
    KYV::StatsCsvLogger log;
    ASSERT_TRUE(log.Open(base, list));
    FILE* expected = _wfopen((out + L"\\expected.txt").c_str(), L"wb");
    ASSERT_NE(expected, nullptr);
    std::vector<string> names;
    for (KYV::Statistic* statistic : list) names.push_back(statistic ? statistic->GetName() : string());
    write_expected(expected, names);

    for (int row = 0; row < 5; ++row) {
        frame = row + 1;
        // Starts at 90000 seconds, which is 25 hours, so the time format is tried beyond one day.
        timecode = 3600.0 * 25 + row * 0.04;
        size = 1234567.25 * (row + 1);
        block = 8.0 * (row + 1);
        played = row * 25.0;
        string text;
        // Appends row * 8 + 1 pieces, giving 18, 162, 306, 450 and 594 characters. From the third
        // row on the text passes 255, and the cut falls three characters into the fifteenth piece.
        for (int i = 0; i <= row * 8; ++i) text += L"a, \"quoted\" part; ";  // 18 characters
        notes = text;
        lines = string(L"first line\r\nsecond, \"line\"\nthird\r");
        type = row % 4;
        accented = string(L"caf\u00e9, cr\u00e8me");
        ratio = 1000.0 / (row + 3);
        budget = 50.0 + row;
        log.WriteRow(list);

        // No statistic is assigned between WriteRow and this loop, so both sides take their texts
        // from the same values.
        std::vector<string> texts;
        for (KYV::Statistic* statistic : list) {
            string value;
            if (statistic) statistic->Text(value);
            texts.push_back(value);
        }
        write_expected(expected, texts);
    }
    fclose(expected);
    log.Close();

    // This side's own checks; the host reader goes further.
    const std::string bytes = stat_test::read_bytes(base + L".csv");
    ASSERT_FALSE(bytes.empty());
    // The 22 characters end inside the third name and include its opening quote.
    EXPECT_EQ(bytes.substr(0, 22), "Frame,Timecode,\"Frame ");
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    // The first row holds only the value 8, so both ends of the range are 8. Commas directly
    // around the text show that its trailing blank is kept without quotes.
    EXPECT_NE(bytes.find(",8 to 8 px ,"), std::string::npos) << "comma-free fields are not quoted";
    EXPECT_NE(bytes.find("Dur_e"), std::string::npos);
}

}  // namespace
