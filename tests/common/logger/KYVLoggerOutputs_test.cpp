/*
 * Checks the files that CLogFileTabDelimited and CLogFileHTML produce, byte for byte where the
 * layout matters. Most tests start from sample_event, change a field or two, write it through a
 * log in an inner block, and read the file once the block has closed the log. The HTML rows take
 * turns between two background colours, and that turn is shared by the whole process, so tests
 * must work out which colour came first. Failures arrive as thrown const char* texts, which the
 * tests catch and compare.
 */
#include "common/logger/KYVLoggerOutputs.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <io.h>
#include <string>
#include <vector>

#include "support/kyv_bitmap_fixture.h"

using kyvtest::ScratchFile;

namespace {

KYV::loggerHost_logevent sample_event()
{
    KYV::loggerHost_logevent e;
    // Appears as 01:02:03:0004:0005:0006 in the tab-delimited log; the HTML log leaves off the
    // nanoseconds.
    e.time = KYV::loggerHost_time_from_seconds(3723.004005006);
    e.level = 7;
    e.severity = 0;
    e.file = "a.cpp";
    e.line = 12;
    e.function = "f";
    e.context = "ctx";
    e.message = "hello";
    e.process_id = 100;
    e.thread_id = 200;
    return e;
}

TEST(TabLog, HeaderAndLineLayout)
{
    ScratchFile file(L"tablog.txt");
    {
        // The last argument, false, leaves lines buffered until the log closes, so the file is
        // read after this block.
        KYV::CLogFileTabDelimited log(file.narrow_stem().c_str(), "My title", false);
        log.write(sample_event());
        KYV::loggerHost_logevent none = sample_event();
        // The tab-delimited log prints a line of -1 as it is, "a.cpp(-1)"; the HTML log drops the
        // brackets and the number.
        none.line = -1;
        none.severity = -100;
        log.write(none);
    }
    EXPECT_EQ(file.text(),
              "My title\r\n\r\n"
              "Time\tLevel\tSeverity\t\tProcess\tThread\tModule\tFunction\tContext\tMessage\r\n"
              "01:02:03:0004:0005:0006\t7\t0\tInfo\t100\t200\ta.cpp(12)\tf()\tctx\thello\r\n"
              "01:02:03:0004:0005:0006\t7\t-100\tDebug\t100\t200\ta.cpp(-1)\tf()\tctx\thello\r\n");
}

// The placeholders take the severity, its name, and the bracketed line such as "(12)", or nothing
// for an event without a line.
const char kRowTail[] =
    "<td class='number'>7</td>\r\n<td class='number'>%d</td>\r\n<td>%s</td>\r\n"
    "<td class='number'>100</td>\r\n<td class='number'>200</td>\r\n<td>a.cpp%s</td>\r\n<td>f</td>\r\n"
    "<td>ctx</td>\r\n<td>hello</td></tr>\r\n";

std::string row(const char* cls, const char* style, int severity, const char* name, const char* line)
{
    char tail[512];
    std::snprintf(tail, sizeof tail, kRowTail, severity, name, line);
    // The blank after the class stays even when the style is empty, so an error row begins with
    // "<tr class='error' >".
    return std::string("<tr class='") + cls + "' " + style + "><td>01:02:03:0004:0005</td>\r\n" + tail;
}

const std::string kFirstColour = "style='background-color:#dcebe3'";
const std::string kSecondColour = "style='background-color:#fff'";

// The style text of every event row, in order.
std::vector<std::string> row_styles(const std::string& html)
{
    std::vector<std::string> styles;
    for (size_t at = html.find("<tr class='"); at != std::string::npos; at = html.find("<tr class='", at + 1)) {
        // The 11 skips "<tr class='" itself, so the search finds the quote that ends the class
        // name, and the 2 steps over that quote and the blank. What remains up to '>' is the
        // style. In an error row '>' follows at once, which gives an empty string.
        const size_t from = html.find("' ", at + 11) + 2;
        styles.push_back(html.substr(from, html.find('>', from) - from));
    }
    return styles;
}

// A log of rows of severities 0, 250 and 100, the last without a line.
std::string three_rows(const wchar_t* name)
{
    ScratchFile file(name);
    {
        KYV::CLogFileHTML log(file.narrow_stem().c_str(), "T", false);
        KYV::loggerHost_logevent e = sample_event();
        log.write(e);
        e.severity = 250;
        log.write(e);
        e.severity = 100;
        e.line = -1;
        log.write(e);
    }
    return file.text();
}

TEST(HtmlLog, RowLayoutAndColoursBySeverity)
{
    const std::string html = three_rows(L"htmllog.htm");
    const std::string header = "<html><head><title>T</title></head><body>\r\n<style>\r\ntd\r\n{\r\n";
    ASSERT_EQ(html.compare(0, header.size(), header), 0) << html;
    EXPECT_NE(html.find("<h1>T</h1>\r\n<table style='border-spacing:0px;'>\r\n<tr>\r\n<td class='head'>Time</td>"),
              std::string::npos);
    // Rows written earlier in this process decide which colour comes first; the error row takes no turn.
    const std::vector<std::string> styles = row_styles(html);
    ASSERT_EQ(styles.size(), 3u);
    // The first row tells whose turn it was, and the rest follows from it. If the info row has
    // #dcebe3, the error row has no style and the warning row must have #fff.
    const bool firstTurn = styles[0] == kFirstColour;
    const std::string& first = firstTurn ? kFirstColour : kSecondColour;
    const std::string& second = firstTurn ? kSecondColour : kFirstColour;
    const std::string rows = row("info", first.c_str(), 0, "Info", "(12)") + row("error", "", 250, "Error", "(12)") +
                             row("warning", second.c_str(), 100, "Warning", "");
    // The table's heading row has no class, so this finds the first event row. Comparing from
    // there to the end of the file also catches anything extra after the rows.
    const size_t at = html.find("<tr class='info'");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(html.substr(at), rows + "</table></body></html>\r\n");
}

// Exits with 0 when the rows colour as in a process that has written no row before.
[[noreturn]] void exit_with_fresh_row_colours()
{
    const std::vector<std::string> styles = row_styles(three_rows(L"htmllog_fresh.htm"));
    for (const std::string& style : styles)
        std::fprintf(stderr, "[%s]\n", style.c_str());
    // Comparing whole vectors checks the number of rows too. The styles printed above show what
    // went wrong when the exit code is 1.
    std::exit(styles == std::vector<std::string>{kFirstColour, "", kSecondColour} ? 0 : 1);
}

// On Windows googletest runs the statement in a newly started copy of the test program that goes
// straight to this test, so no earlier test has written a row there.
TEST(HtmlLogDeathTest, AProcessStartsItsRowColoursWithTheFirst)
{
    // The alternation is process-wide, so only a fresh process shows where it starts.
    EXPECT_EXIT(exit_with_fresh_row_colours(), testing::ExitedWithCode(0), "");
}

TEST(HtmlLog, EveryLogFileSharesTheAlternation)
{
    ScratchFile fileA(L"htmlshare_a.htm"), fileB(L"htmlshare_b.htm");
    {
        KYV::CLogFileHTML a(fileA.narrow_stem().c_str(), "A", false), b(fileB.narrow_stem().c_str(), "B", false);
        const KYV::loggerHost_logevent e = sample_event();
        // The three writes take the first, second and first turn, so both rows of a match and the
        // row of b differs. With a turn kept per file, the two rows of a would differ instead.
        a.write(e);
        b.write(e);
        a.write(e);
    }
    const std::vector<std::string> inA = row_styles(fileA.text()), inB = row_styles(fileB.text());
    ASSERT_EQ(inA.size(), 2u);
    ASSERT_EQ(inB.size(), 1u);
    EXPECT_NE(inA[0], inB[0]);
    EXPECT_EQ(inA[0], inA[1]);
    EXPECT_TRUE(inB[0] == kFirstColour || inB[0] == kSecondColour) << inB[0];
}

struct MessageCase {
    const char* message;
    const char* cell;
};

TEST(HtmlLog, MessagesAreEscapedAndLinksExpanded)
{
    // Each pair holds a message and the cell it must become. Markup characters are escaped in
    // plain text and inside a link's address, so in the last case the quote turns into &#39; and
    // does not end the attribute. An $img tag and a "[$" that is never closed stay as text.
    const MessageCase cases[] = {
        {"see [$href:http://x/y?a=1&b=2]", "see <a href='http://x/y?a=1&amp;b=2'>LINK</a>"},
        {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
        {"[$img:file:///c:/secret.bmp] stays text", "[$img:file:///c:/secret.bmp] stays text"},
        {"open [$ tag", "open [$ tag"},
        {"a[$href:'>]b", "a<a href='&#39;&gt;'>LINK</a>b"},
    };
    for (const MessageCase& c : cases) {
        ScratchFile file(L"htmlmsg.htm");
        {
            KYV::CLogFileHTML log(file.narrow_stem().c_str(), "T", false);
            KYV::loggerHost_logevent e = sample_event();
            e.message = c.message;
            log.write(e);
        }
        const std::string html = file.text();
        // The closing tags are part of the search, so a cell with the right start but extra text
        // behind it does not match.
        EXPECT_NE(html.find(std::string("<td>") + c.cell + "</td></tr>"), std::string::npos) << c.message << "\n" << html;
    }
}

// A log file the user marked read-only is never written over: the log cannot open, and the file
// keeps its bytes.
TEST(TabLog, AReadOnlyFileIsNotWrittenOver)
{
    ScratchFile file(L"locked.txt");
    file.write({'k', 'e', 'p', 't'});
    ASSERT_TRUE(SetFileAttributesW(file.wide(), FILE_ATTRIBUTE_READONLY));
    try {
        KYV::CLogFileTabDelimited log(file.narrow_stem().c_str(), "T", false);
        // ADD_FAILURE lets the test go on, where FAIL would return and leave the file marked
        // read-only.
        ADD_FAILURE() << "opened";
    } catch (const char* text) {
        EXPECT_EQ(std::string(text), "can't open log file for writing (\"" + file.narrow_stem() +
                                         ".txt\": the file is read-only)");
    }
    EXPECT_EQ(file.text(), "kept");
    // Windows refuses to delete a read-only file, so the mark has to come off at the end.
    SetFileAttributesW(file.wide(), FILE_ATTRIBUTE_NORMAL);
}

TEST(HtmlLog, UnknownTagFails)
{
    ScratchFile file(L"htmltag.htm");
    KYV::CLogFileHTML log(file.narrow_stem().c_str(), "T", false);
    KYV::loggerHost_logevent e = sample_event();
    e.message = "x [$zap:1] y";
    try {
        // The tag is looked at when the row is written, so the error comes from write and not from
        // the constructor.
        log.write(e);
        FAIL() << "no throw";
    } catch (const char* text) {
        EXPECT_STREQ(text, "unrecognized tag embedded into description");
    }
}

// A bitmap file of the given size whose pixels tell their column and row.
void write_bitmap(const ScratchFile& file, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> rgba;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            rgba.insert(rgba.end(), {uint8_t(x), uint8_t(y), 7, 255});
    KYV::CBitmap b;
    // A failed ASSERT leaves just this helper; the calling test carries on.
    ASSERT_TRUE(b.SetBits(rgba.data(), width, int32_t(height), 0xFF, 0xFF00, 0xFF0000, 0xFF000000));
    ASSERT_TRUE(b.Save(file.wide(), 24));
}

std::string image_cell(const KYV::loggerHost_logevent& e)
{
    ScratchFile file(L"htmlimg.htm");
    {
        KYV::CLogFileHTML log(file.narrow_stem().c_str(), "T", false);
        log.write(e);
    }
    const std::string html = file.text();
    const size_t start = html.find("<td>hello");
    // Gives the message cell without its closing tags. If the cell is not there, the whole page is
    // returned, so the failed comparison shows it.
    return start == std::string::npos ? html : html.substr(start, html.find("</td></tr>", start) - start);
}

TEST(HtmlLog, SmallLocalBitmapsAreEnlargedBesideThemselves)
{
    // tiny8_upscaled.bmp is not written here: the log creates it beside tiny8.bmp when it writes
    // the row.
    ScratchFile small(L"tiny8.bmp"), upscaled(L"tiny8_upscaled.bmp"), tall(L"tall20.bmp");
    write_bitmap(small, 4, 8);
    write_bitmap(tall, 4, 20);
    KYV::loggerHost_logevent e = sample_event();

    e.image = "file:///" + small.narrow();
    // The 4 x 8 picture is enlarged to a height of 16, and its width follows as 4 x 16 / 8 = 8.
    // The row then links the enlarged copy, with a &sect; sign in front. The picture 20 high is
    // linked as it is.
    EXPECT_EQ(image_cell(e), "<td>hello&sect;<img src='file:///" + upscaled.narrow() + "'/>");
    KYV::CBitmap enlarged;
    ASSERT_TRUE(enlarged.Load(upscaled.wide()));
    EXPECT_EQ(enlarged.GetHeight(), 16u);
    EXPECT_EQ(enlarged.GetWidth(), 8u);
    EXPECT_EQ(enlarged.GetBitCount(), 32u);

    e.image = "file:///" + tall.narrow();
    EXPECT_EQ(image_cell(e), "<td>hello<img src='file:///" + tall.narrow() + "'/>");
    // A web address goes into the row unchanged, even though it ends in .bmp.
    e.image = "http://example.invalid/a.bmp";
    EXPECT_EQ(image_cell(e), "<td>hello<img src='http://example.invalid/a.bmp'/>");
}

TEST(HtmlLog, NearestPixelEnlargement)
{
    std::vector<uint8_t> rgba;
    for (uint8_t y = 0; y < 2; ++y)
        for (uint8_t x = 0; x < 3; ++x)
            rgba.insert(rgba.end(), {x, y, 0, 255});
    KYV::CBitmap source, result;
    ASSERT_TRUE(source.SetBits(rgba.data(), 3, 2, 0xFF, 0xFF00, 0xFF0000, 0xFF000000));
    KYV::resize_bitmap_using_box_filter(source, 5, result);
    ASSERT_EQ(result.GetHeight(), 5u);
    ASSERT_EQ(result.GetWidth(), 8u);  // 3 x 5 / 2 = 7.5, rounded
    // Row i comes from source row i x 2/5, column j from j x 3/8.
    for (uint32_t i = 0; i < 5; ++i)
        for (uint32_t j = 0; j < 8; ++j) {
            // Eight pixels of 4 bytes make a row, with no padding between rows. The casts below
            // cut the fraction: for i = 4 and j = 7 the source column is 7 x 3 / 8 = 2.625, so 2,
            // and the source row is 4 x 2 / 5 = 1.6, so 1.
            const uint8_t* p = result.GetBits() + (i * 8 + j) * 4;
            EXPECT_EQ(p[0], uint32_t(j * 3.0 / 8)) << i << " " << j;
            EXPECT_EQ(p[1], uint32_t(i * 2.0 / 5)) << i << " " << j;
        }
}

// A log whose file goes away under it: its buffered lines cannot be written.
class BrokenTabLog : public KYV::CLogFileTabDelimited {
public:
    using CLogFileTabDelimited::CLogFileTabDelimited;
    // Closes the descriptor underneath while m_file still counts as open, so the failure shows
    // when the buffer has to be written out.
    void break_file() { _close(_fileno(m_file)); }
};

TEST(LogFile, FailedFlushOrCloseIsReported)
{
    ScratchFile file(L"broken.txt");
    BrokenTabLog log(file.narrow_stem().c_str(), "t", false);
    log.write(sample_event());  // buffered: flushes only at close
    log.break_file();
    try {
        log.close();
        FAIL() << "no throw";
    } catch (const char* text) {
        EXPECT_STREQ(text, "can't close log file");
    }
    log.close();  // closed all the same: nothing more to do
}

TEST(LogFile, FoldersAreCreatedAndFailuresThrow)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kyv_gfx_logs" / "deeper";
    std::error_code ec;
    // Clears what an earlier run may have left, so that the log has to create both folder levels.
    // With ec given, a failure here is not thrown.
    std::filesystem::remove_all(folder.parent_path(), ec);
    {
        KYV::CLogFileTabDelimited log((folder / "log").string().c_str(), "t", true);
        log.write(sample_event());
        // The caller passes the name without an extension, and the log adds ".txt".
        EXPECT_TRUE(std::filesystem::exists(folder / "log.txt"));
    }
    // Comes after the block because Windows does not remove a file that the log still holds open.
    std::filesystem::remove_all(folder.parent_path(), ec);

    const std::string tooLong(1100, 'a');
    try {
        KYV::CLogFileHTML log(tooLong.c_str(), "t", false);
        FAIL() << "no throw";
    } catch (const char* text) {
        // The text quotes just the first 40 characters of a name that is too long, followed by
        // "...".
        EXPECT_EQ(std::string(text), "can't open log file for writing (\"" + tooLong.substr(0, 40) +
                                         "...\": the name is longer than 1023 characters)");
    }
    // A folder in the log's place: the name and the cause.
    const std::filesystem::path blocked = std::filesystem::temp_directory_path() / "kyv_blocked_log.htm";
    // The folder carries the full name, ending in .htm, while the constructor gets the name
    // without it and adds the ending, so the two collide.
    std::filesystem::create_directories(blocked, ec);
    try {
        KYV::CLogFileHTML log((blocked.parent_path() / "kyv_blocked_log").string().c_str(), "t", false);
        ADD_FAILURE() << "opened";
    } catch (const char* text) {
        EXPECT_EQ(std::string(text), "can't open log file for writing (\"" + blocked.string() +
                                         "\": a folder has that name)");
    }
    std::filesystem::remove_all(blocked, ec);
}

}  // namespace
