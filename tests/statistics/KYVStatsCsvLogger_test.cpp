/*
 * Checks the statistics log from the outside: statistics are built, a log is opened on them, rows
 * are written, and the bytes of the file are compared with the expected CSV. Several tests read
 * the file while the log is still open, so they also require a finished line to have reached the
 * disk. The failure tests divert trace output into a shared vector and expect one message however
 * many rows follow. A fixture owns the statistics, the formats and a temporary folder, and tests
 * pass plain pointers to the logger.
 */
#include "statistics/KYVStatsCsvLogger.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/kyv_filelib.h"
#include "common/kyv_trace.h"
#include "statistics/Statistic.h"
#include "support/csv_fixture.h"
#include "support/print_string.h"

namespace {

using KYV::string;
using stat_test::read_bytes;
using stat_test::TempFolder;

// At namespace level because the sink is a plain function with no object of its own to store into.
// The lines outlast a TraceCapture until the next one clears them.
std::vector<string> g_traced;

void keep_trace(const wchar_t* line) { g_traced.push_back(line); }

// Collects trace lines while it lives.
class TraceCapture {
public:
    // Keeps the sink that was in force and empties the shared vector, so lines of an earlier test
    // are not counted. Two captures alive at once would share, and clear, the same lines.
    TraceCapture() : m_previous(KYV::set_trace_sink(keep_trace)) { g_traced.clear(); }
    // Puts the former sink back, so traces of later tests do not end up in g_traced.
    ~TraceCapture() { KYV::set_trace_sink(m_previous); }
    const std::vector<string>& lines() const { return g_traced; }

private:
    KYV::TraceSink m_previous;
};

// Locals of a test body are destroyed before the fixture, so a log declared in a test is gone
// before the statistics and the folder.
class CsvLogTest : public ::testing::Test {
protected:
    // The returned pointer does not own the statistic: m_owned does, and the pointer stays valid
    // until the fixture is destroyed. Tests keep it to assign new values or change units between
    // rows.
    KYV::NumericalStatistic* number(const wchar_t* name, double value, const wchar_t* format,
                                    KYV::MeasurementUnitID unit = KYV::kNullUnitID) {
        auto* statistic = new KYV::NumericalStatistic(0, 0, name, unit, formats.GetFormat(format));
        m_owned.emplace_back(statistic);
        *statistic = value;
        return statistic;
    }
    KYV::TextualStatistic* text(const wchar_t* name, const string& value) {
        auto* statistic = new KYV::TextualStatistic(0, 0, name, nullptr);
        m_owned.emplace_back(statistic);
        *statistic = value;
        return statistic;
    }

    // Opens the log at base for list and writes one row of its values.
    static ::testing::AssertionResult open_with_one_row(KYV::StatsCsvLogger& log, const string& base,
                                                        const std::vector<KYV::Statistic*>& list) {
        // Returned as an AssertionResult so that the caller's ASSERT_TRUE prints this text and
        // stops the test there.
        if (!log.Open(base, list)) return ::testing::AssertionFailure() << "the log did not open";
        log.WriteRow(list);
        return ::testing::AssertionSuccess();
    }

    KYV::ValueFormatFactory formats;
    TempFolder folder{L"csvlog"};

private:
    // Declared last, so the statistics are destroyed before the formats they were given.
    std::vector<std::unique_ptr<KYV::Statistic>> m_owned;
};

TEST_F(CsvLogTest, HeaderOfNamesThenOneLineOfTextsPerRow) {
    std::vector<KYV::Statistic*> list = {number(L"Frame", 1, L"Integer"),
                                         number(L"Timecode", 62.5, L"Standard time", KYV::kSecondUnitID),
                                         number(L"Frame rate", 24, L"Standard samples per second")};
    // Without its unit the value 62.5 appears as the bare time 00:01:02.500.
    list[1]->ShowUnits(false);
    KYV::StatsCsvLogger log;
    EXPECT_FALSE(log.IsOpen());
    const string base = folder.path() + L"\\stats";
    ASSERT_TRUE(log.Open(base, list));
    EXPECT_TRUE(log.IsOpen());
    // Read before any row and without Close, so a header left in a stream buffer would fail here.
    EXPECT_EQ(read_bytes(base + L".csv"), "Frame,Timecode,Frame rate\r\n") << "the header is on disk at once";
    log.WriteRow(list);
    *static_cast<KYV::NumericalStatistic*>(list[0]) = 2;
    log.WriteRow(list);
    // The blanks after 1, 2 and 24 belong to the value texts. The logger writes them as they are
    // and does not trim.
    EXPECT_EQ(read_bytes(base + L".csv"),
              "Frame,Timecode,Frame rate\r\n1  ,00:01:02.500,24  \r\n2  ,00:01:02.500,24  \r\n");
    log.Close();
    EXPECT_FALSE(log.IsOpen());
    const std::string written = read_bytes(base + L".csv");
    // WriteRow on a closed log must be ignored, neither failing nor opening the file again.
    log.WriteRow(list);
    EXPECT_EQ(read_bytes(base + L".csv"), written) << "nothing after Close";
}

TEST_F(CsvLogTest, FieldsWithCommasQuotesOrLineBreaksAreQuoted) {
    struct Case {
        const wchar_t* text;
        const char* field;
    };
    // A comma, a quote, a CR or an LF each cause quoting on their own, and inner quotes are
    // doubled: a lone quote becomes four. Blanks at either end do not cause it, and an empty text
    // stays empty without quotes. Each character outside ASCII turns into one underscore.
    const Case cases[] = {
        {L"plain text", "plain text"},
        {L"8 to 16 px ", "8 to 16 px "},
        {L"1,234,567", "\"1,234,567\""},
        {L"say \"hi\"", "\"say \"\"hi\"\"\""},
        {L"\"", "\"\"\"\""},
        {L"two\r\nlines", "\"two\r\nlines\""},
        {L"cr\ronly", "\"cr\ronly\""},
        {L"lf\nonly", "\"lf\nonly\""},
        {L"", ""},
        {L" leading and trailing ", " leading and trailing "},
        {L"Dur\u00e9e \u4e2d", "Dur_e _"},
    };
    for (const Case& c : cases) EXPECT_EQ(KYV::csv_field(c.text), c.field) << c.field;
}

TEST_F(CsvLogTest, NamesAndValuesAreNarrowedAndCutTo255Characters) {
    string longText;
    // Gives 300 characters, so 45 of them have to go.
    for (int i = 0; i < 30; ++i) longText += L"word, \"q\" ";  // 10 characters each
    std::vector<KYV::Statistic*> list = {text(L"Dur\u00e9e", L"caf\u00e9"), nullptr, text(L"Long", longText)};
    KYV::StatsCsvLogger log;
    const string base = folder.path() + L"\\narrow";
    ASSERT_TRUE(open_with_one_row(log, base, list));
    std::string cut;
    // The limit counts characters before quoting. 25 pieces of 10 plus "word," make 255, but with
    // the inner quotes doubled they take 25 * 12 + 5 = 305 bytes in the file, and the two
    // enclosing quotes come on top.
    for (int i = 0; i < 25; ++i) cut += "word, \"\"q\"\" ";
    cut += "word,";  // 255 characters in all, before quoting
    EXPECT_EQ(read_bytes(base + L".csv"), "Dur_e,,Long\r\ncaf_,,\"" + cut + "\"\r\n")
        << "a null entry gives an empty field";
}

TEST_F(CsvLogTest, OpenCreatesTheFolderChainAndReplacesTheFile) {
    // The forward slash between b and c is deliberate: both separators have to split the chain
    // into folders.
    const string base = folder.path() + L"\\a\\b/c\\stats";
    std::vector<KYV::Statistic*> list = {number(L"Frame", 1, L"Integer")};
    KYV::StatsCsvLogger log;
    ASSERT_TRUE(open_with_one_row(log, base, list));
    EXPECT_TRUE(KYV::folder_exists(folder.path() + L"\\a"));
    EXPECT_TRUE(KYV::folder_exists(folder.path() + L"\\a\\b"));
    EXPECT_TRUE(KYV::folder_exists(folder.path() + L"\\a\\b\\c"));
    // The first log is still open at this point. The row it wrote must be gone afterwards, leaving
    // only the new header.
    ASSERT_TRUE(log.Open(base, list)) << "opening again closes the first file";
    EXPECT_EQ(read_bytes(base + L".csv"), "Frame\r\n") << "the file is replaced";
}

TEST_F(CsvLogTest, NonAsciiTemporaryFolderWorks) {
    const string base = folder.path() + L"\\statistiques-\u00e9t\u00e9\\\u7d71\u8a08\\stats_clip";
    std::vector<KYV::Statistic*> list = {number(L"Frame", 3, L"Integer")};
    KYV::StatsCsvLogger log;
    ASSERT_TRUE(open_with_one_row(log, base, list));
    log.Close();
    // Only the contents are narrowed. The path has to stay wide, or a folder with underscores in
    // its name would be made instead of this one.
    EXPECT_TRUE(KYV::folder_exists(folder.path() + L"\\statistiques-\u00e9t\u00e9\\\u7d71\u8a08"));
    EXPECT_EQ(read_bytes(base + L".csv"), "Frame\r\n3  \r\n");
}

// A log the user marked read-only is never written over: the log does not open, says why once, and
// the file keeps its bytes.
TEST_F(CsvLogTest, AReadOnlyLogIsNotWrittenOver) {
    const string base = folder.path() + L"\\stats";
    FILE* file = _wfopen((base + L".csv").c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    // Known bytes, so that a truncated file can be told from an untouched one at the end.
    fputs("kept", file);
    fclose(file);
    ASSERT_TRUE(SetFileAttributesW((base + L".csv").c_str(), FILE_ATTRIBUTE_READONLY));
    std::vector<KYV::Statistic*> list = {number(L"Frame", 1, L"Integer")};
    KYV::StatsCsvLogger log;
    TraceCapture trace;
    EXPECT_FALSE(log.Open(base, list));
    // A row after the failed Open must add no second message, which the count of one below relies
    // on.
    log.WriteRow(list);
    ASSERT_EQ(trace.lines().size(), 1u);
    EXPECT_NE(trace.lines()[0].find(L"read-only"), string::npos) << trace.lines()[0].c_str();
    EXPECT_EQ(read_bytes(base + L".csv"), "kept");
    // Windows does not delete a file marked read-only, so the mark is taken off before the
    // temporary folder goes.
    SetFileAttributesW((base + L".csv").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(CsvLogTest, FileThatCannotBeCreatedIsReportedOnceAndLaterRowsDoNothing) {
    // A file where a folder of the chain should be: neither the folder nor the log can be made.
    const string blocker = folder.path() + L"\\blocker";
    FILE* file = _wfopen(blocker.c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    fclose(file);
    std::vector<KYV::Statistic*> list = {number(L"Frame", 1, L"Integer")};
    KYV::StatsCsvLogger log;
    TraceCapture trace;
    EXPECT_FALSE(log.Open(blocker + L"\\sub\\stats", list));
    EXPECT_FALSE(log.IsOpen());
    ASSERT_EQ(trace.lines().size(), 1u);
    // The message has to name the full file, with the ".csv" that the logger added, and not just
    // the base it was given.
    EXPECT_NE(trace.lines()[0].find(blocker + L"\\sub\\stats.csv"), string::npos) << trace.lines()[0].c_str();
    EXPECT_NE(trace.lines()[0].find(L"errno"), string::npos);
    log.WriteRow(list);
    log.WriteRow(list);
    EXPECT_EQ(trace.lines().size(), 1u) << "reported once";
    EXPECT_FALSE(KYV::file_exists(blocker + L"\\sub\\stats.csv"));
    // The blocking file is still there and still empty, so the failed attempt neither replaced it
    // nor wrote into it.
    EXPECT_EQ(read_bytes(blocker), "");
}

TEST_F(CsvLogTest, ALineThatCannotBeWrittenIsReportedOnce) {
    // The log is the writing end of a pipe: once the reading end is gone, every write fails, as
    // on a full disk.
    const string base = L"\\\\.\\pipe\\kyv_csv_log_" + string(std::to_wstring(GetCurrentProcessId()));
    // Inbound means that this end only reads, so the logger's open connects as the writer. The
    // pipe must exist before Open is called.
    HANDLE reader = CreateNamedPipeW((base + L".csv").c_str(), PIPE_ACCESS_INBOUND,
                                     PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    std::vector<KYV::Statistic*> list = {number(L"Frame", 1, L"Integer")};
    KYV::StatsCsvLogger log;
    TraceCapture trace;
    ASSERT_TRUE(log.Open(base, list));
    char header[64] = {};
    DWORD read = 0;
    // A blocking read: it returns because Open has already pushed the header out, and would wait
    // for data if the header were still buffered.
    ASSERT_TRUE(ReadFile(reader, header, sizeof header, &read, nullptr));
    EXPECT_EQ(std::string(header, read), "Frame\r\n");
    // From here on writes to the pipe fail. Three rows follow, and only the first failure may be
    // reported.
    CloseHandle(reader);
    log.WriteRow(list);
    log.WriteRow(list);
    log.WriteRow(list);
    ASSERT_EQ(trace.lines().size(), 1u) << "reported once";
    EXPECT_NE(trace.lines()[0].find(base + L".csv"), string::npos) << trace.lines()[0].c_str();
    EXPECT_NE(trace.lines()[0].find(L"cannot be written"), string::npos) << trace.lines()[0].c_str();
    EXPECT_NE(trace.lines()[0].find(L"errno"), string::npos);
    log.Close();
}

TEST_F(CsvLogTest, WriteRowBeforeOpenDoesNothing) {
    std::vector<KYV::Statistic*> list = {number(L"Frame", 1, L"Integer")};
    KYV::StatsCsvLogger log;
    TraceCapture trace;
    log.WriteRow(list);
    // Close without a file must be as quiet as WriteRow is.
    log.Close();
    EXPECT_TRUE(trace.lines().empty());
}

TEST_F(CsvLogTest, TextThatThrowsLeavesNoHalfLine) {
    KYV::NumericalStatistic* broken = number(L"Elapsed", 1, L"Integer", KYV::kSecondUnitID);
    // The statistic that throws comes second, so the text of Frame has been made by the time the
    // exception leaves. A logger writing field by field would already have put "1  ," into the
    // file.
    std::vector<KYV::Statistic*> list = {number(L"Frame", 1, L"Integer"), broken};
    KYV::StatsCsvLogger log;
    const string base = folder.path() + L"\\throws";
    ASSERT_TRUE(log.Open(base, list));
    // Changed only after Open, which has written the header by then. With this base unit the row
    // throws instead of giving a text.
    broken->SetBaseUnits(KYV::kMillisecondUnitID);
    EXPECT_THROW(log.WriteRow(list), KYV::data_exception);
    // With the unit restored the same open log takes the row, so an exception must not close it or
    // leave part of a line for the next row to continue.
    broken->SetBaseUnits(KYV::kSecondUnitID);
    log.WriteRow(list);
    EXPECT_EQ(read_bytes(base + L".csv"), "Frame,Elapsed\r\n1  ,1 sec \r\n");
}

}  // namespace
