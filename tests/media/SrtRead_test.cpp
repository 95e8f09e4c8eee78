/*
 * Feeds SRT text to the subtitle reader and compares what the list holds afterwards, and the exact
 * error message, with tables of expected results. Lower-level tests call the time parser and the
 * UTF-8 decoder directly; the others go through a load into a subtitle list. The table tests and
 * the encoding fixture repeat each load for every source in kSrtSources, so that a file and the
 * other ways of handing over the bytes must agree. Items are compared even after a failure,
 * because entries read before the error stay in the list.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/kyv_error.h"
#include "media/SrtText.h"
#include "media/VideoSubtitle.h"
#include "support/SubtitleTestSupport.h"

namespace {

using kyvtest::Bytes;
using kyvtest::Entry;

// One text for parse_time with the four fields it must give. Where error is set the numbers are
// not looked at, so those rows hold zeros.
struct TimeCase {
    const wchar_t* text;
    int hours, minutes, seconds, milliseconds;
    const wchar_t* error;  // null when the text reads
};

// Colon and comma both separate fields and empty pieces are dropped: "00,00,01:500" reads as 0 h 0
// min 1 s 500 ms, and "00::00:01,,500" gives the same. A point is no separator, so "00:00:01.500"
// has only three pieces and fails on the format. Signs are refused unevenly: "+1" and "-0" are not
// integers, while "-1" is reported as negative for hours and as out of range for minutes.
TEST(SrtTimeStamp, ReadsFourFieldsOrFailsWithTheFieldsMessage) {
    // The 7 is the subtitle number handed to parse_time below, which must come back in the
    // message.
    const std::wstring prefix = L"data error: Subtitle file error near subtitle 7: ";
    const TimeCase cases[] = {
        {L"00:00:01,500", 0, 0, 1, 500, nullptr},
        {L"1:2:3,4", 1, 2, 3, 4, nullptr},
        {L"00,00,01:500", 0, 0, 1, 500, nullptr},
        {L"00::00:01,,500", 0, 0, 1, 500, nullptr},
        {L":23:59:59,999,", 23, 59, 59, 999, nullptr},
        {L"0007:0:00:0000", 7, 0, 0, 0, nullptr},
        {L"00:00:01.500", 0, 0, 0, 0, L"timestamp does not have hh:mm:ss,mss format"},
        {L"00:00:01", 0, 0, 0, 0, L"timestamp does not have hh:mm:ss,mss format"},
        {L"00:00:00:01,500", 0, 0, 0, 0, L"timestamp does not have hh:mm:ss,mss format"},
        {L"", 0, 0, 0, 0, L"timestamp does not have hh:mm:ss,mss format"},
        {L"x:00:01,500", 0, 0, 0, 0, L"timestamp hours is not an integer"},
        {L"+1:00:01,500", 0, 0, 0, 0, L"timestamp hours is not an integer"},
        {L"99999999999:00:01,500", 0, 0, 0, 0, L"timestamp hours is not an integer"},
        {L"-1:00:01,500", 0, 0, 0, 0, L"timestamp hours is negative"},
        {L"00:1.5:01,500", 0, 0, 0, 0, L"timestamp minutes is not an integer"},
        {L"00:60:00,000", 0, 0, 0, 0, L"timestamp minutes is out of range"},
        {L"00:-1:00,000", 0, 0, 0, 0, L"timestamp minutes is out of range"},
        {L"00:00:1e1,000", 0, 0, 0, 0, L"timestamp seconds is not an integer"},
        {L"00:00:60,000", 0, 0, 0, 0, L"timestamp seconds is out of range"},
        {L"00:00:00,-0", 0, 0, 0, 0, L"timestamp milliseconds is not an integer"},
        {L"00:00:00,1000", 0, 0, 0, 0, L"timestamp milliseconds is out of range"},
    };
    // The text is streamed into each check, since the rows have no names to tell a failing one by.
    for (const TimeCase& c : cases) {
        // The four parsed fields start at 9, so a field that parse_time forgot to set would not
        // pass for an expected 0.
        KYV::Time time(2, 9, 9, 9, 9, 77);  // days and nanoseconds must stay
        try {
            KYV::parse_time(7, c.text, time);
            // Reached only when nothing was thrown, so it catches a text that should have been
            // refused but was read.
            EXPECT_EQ(c.error, nullptr) << c.text;
            EXPECT_EQ(time.Hours(), c.hours) << c.text;
            EXPECT_EQ(time.Minutes(), c.minutes) << c.text;
            EXPECT_EQ(time.Seconds(), c.seconds) << c.text;
            EXPECT_EQ(time.Milliseconds(), c.milliseconds) << c.text;
            EXPECT_EQ(time.Days(), 2) << c.text;
            EXPECT_EQ(time.Nanoseconds(), 77) << c.text;
        } catch (const KYV::data_exception& e) {
            // Must be an ASSERT: the next line appends c.error to a string, which is undefined for
            // a null pointer.
            ASSERT_NE(c.error, nullptr) << c.text << ": " << testing::PrintToString(e.describe_simple());
            EXPECT_EQ(e.describe_simple(), prefix + c.error) << c.text;
        }
    }
    // An hour of 24 is a number and not negative, so it gets past the messages tested above and is
    // refused with another exception type, whose text carries no subtitle number.
    KYV::Time time;
    EXPECT_THROW(KYV::parse_time(1, L"24:00:00,000", time), KYV::range_check_exception);
    // EXPECT_THROW does not hand over the exception, so a second call fetches the message. This
    // block alone would pass if nothing were thrown; the check before it rules that out.
    try {
        KYV::parse_time(1, L"24:00:00,000", time);
    } catch (const KYV::exception& e) {
        EXPECT_EQ(e.describe_simple(), L"out of range: Hours cannot be more than 23");
    }
}

// An SRT file given as text, and how it reads.
struct ReadCase {
    // Shown through PrintTo only. The suite is instantiated without a name generator, so the
    // blanks in these names do no harm, though they could not stand in a test name.
    const char* name;
    // Must be ASCII with bare LF line ends: the test narrows each character to one byte and makes
    // the CR LF form itself.
    std::wstring text;
    std::vector<Entry> items;  // read, also before a failure
    std::wstring error;        // describe_simple of the failure, or empty
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its name instead of
// dumping the bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class SrtRead : public testing::TestWithParam<ReadCase> {
protected:
    // GoogleTest builds a new fixture for each case, so no file is left over from one case to the
    // next.
    kyvtest::TempFolder m_folder;
};

// Followed in the expected messages by a subtitle number, which is not the line number that at()
// gives. It is the last index accepted, or 1 before there is one: index -3 after index 4 is
// reported near subtitle 4.
const std::wstring kData = L"data error: Subtitle file error near subtitle ";

// The place every reading error names first.
std::wstring at(int line) { return L"case.srt, line " + std::to_wstring(line) + L": "; }

// One expected message serves each encoding and line ending, so the line number in it must not
// depend on them: CR LF has to count as one line end, and a byte-order mark must not shift
// anything.
TEST_P(SrtRead, GivesTheItemsOrTheMessage) {
    const ReadCase& c = GetParam();
    // Every case reads the same as UTF-8, as UTF-16 in both byte orders and with CR LF line ends.
    std::string narrow;
    for (wchar_t ch : c.text) narrow += static_cast<char>(ch);  // the cases are ASCII
    std::wstring crlf;
    // "A\nB" becomes "A\r\nB"; the other characters are copied as they are.
    for (wchar_t ch : c.text) crlf += ch == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, ch);
    const Bytes encodings[] = {kyvtest::utf8(narrow), kyvtest::utf16(c.text, false),
                               kyvtest::utf16(c.text, true), kyvtest::utf16(crlf, false)};
    for (const Bytes& bytes : encodings) {
        for (kyvtest::SrtSource source : kyvtest::kSrtSources) {
            // A new list for each load, because a load adds to the items already held.
            KYV::Subtitles list;
            // Stays empty when nothing is thrown, which is how a case without a failure states its
            // expectation.
            std::wstring error;
            try {
                kyvtest::load_srt(list, source, m_folder, L"case.srt", bytes);
            } catch (const KYV::exception& e) {
                error = e.describe_simple();
            }
            EXPECT_EQ(error, c.error) << kyvtest::source_name(source);
            // For a failing case these are the entries completed before the error, put in order of
            // their start times.
            EXPECT_EQ(kyvtest::entries(list), c.items) << kyvtest::source_name(source);
            // A failed load leaves the flag as it was.
            EXPECT_EQ(list.IsDirty(), !c.error.empty()) << kyvtest::source_name(source);
            EXPECT_EQ(list.current, nullptr);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SrtRead,
    testing::Values(
        ReadCase{"two entries",
                 L"1\n00:00:01,000 --> 00:00:02,500\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n\n",
                 {{L"Hello", 1000, 2500}, {L"World", 3000, 4000}},
                 L""},
        ReadCase{"out of order, blank lines and white space",
                 L"\n\n  5  \n 00:00:03,000   -->   00:00:04,000 \n\t World \t\n\n\n\n3\n00:00:01,000 --> "
                 L"00:00:02,000\nHello\n",
                 {{L"Hello", 1000, 2000}, {L"World", 3000, 4000}},
                 L""},
        ReadCase{"touching items",
                 L"1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:02,000 --> 00:00:03,000\nB\n",
                 {{L"A", 1000, 2000}, {L"B", 2000, 3000}},
                 L""},
        ReadCase{"overlap",
                 L"1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:01,999 --> 00:00:03,000\nB\n",
                 {{L"A", 1000, 2000}, {L"B", 1999, 3000}},
                 at(4) + L"data error: subtitle temporal overlap detected"},
        ReadCase{
            "overlap found after sorting",
            L"1\n00:00:05,000 --> 00:00:06,000\nC\n2\n00:00:01,000 --> 00:00:09,000\nA\n3\n00:00:02,000 --> "
            L"00:00:03,000\nB\n",
            {{L"A", 1000, 9000}, {L"B", 2000, 3000}, {L"C", 5000, 6000}},
            at(7) + L"data error: subtitle temporal overlap detected"},
        ReadCase{"end equal to start", L"1\n00:00:01,000 --> 00:00:01,000\nA\n", {{L"A", 1000, 1000}}, L""},
        ReadCase{"end before start",
                 L"1\n00:00:02,000 --> 00:00:01,000\nA\n",
                 {},
                 at(2) + L"data error: bad subtitle timing"},
        ReadCase{"arrow not examined", L"1\n00:00:01,000 xx 00:00:02,000\nA\n", {{L"A", 1000, 2000}}, L""},
        ReadCase{"index 7 after 1",
                 L"1\n0:0:1,0 --> 0:0:2,0\nA\n7\n0:0:3,0 --> 0:0:4,0\nB\n",
                 {{L"A", 1000, 2000}, {L"B", 3000, 4000}},
                 L""},
        ReadCase{"index with leading zeros",
                 L"007\n00:00:01,000 --> 00:00:02,000\nA\n",
                 {},
                 at(1) + kData + L"1: expected next index number, text found instead"},
        ReadCase{"index of zeros",
                 L"00\n00:00:01,000 --> 00:00:02,000\nA\n",
                 {},
                 at(1) + kData + L"1: expected next index number, text found instead"},
        ReadCase{"index 0",
                 L"0\n00:00:01,000 --> 00:00:02,000\nA\n",
                 {},
                 at(1) + kData + L"1: index number is negative"},
        ReadCase{"index -3 after 4",
                 L"4\n00:00:01,000 --> 00:00:02,000\nA\n-3\n00:00:03,000 --> 00:00:04,000\nB\n",
                 {{L"A", 1000, 2000}},
                 at(4) + kData + L"4: index number is negative"},
        ReadCase{"text first",
                 L"Hello\n",
                 {},
                 at(1) + kData + L"1: expected next index number, text found instead"},
        ReadCase{"times of two pieces",
                 L"2\n00:00:01,000 -->00:00:02,000\nA\n",
                 {},
                 at(2) + kData + L"2: expected start/end times not found"},
        ReadCase{"times separated by a tab",
                 L"2\n00:00:01,000\t-->\t00:00:02,000\nA\n",
                 {},
                 at(2) + kData + L"2: expected start/end times not found"},
        ReadCase{"point before the milliseconds",
                 L"3\n00:00:01.500 --> 00:00:02,000\nA\n",
                 {},
                 at(2) + kData + L"3: timestamp does not have hh:mm:ss,mss format"},
        ReadCase{"24 hours",
                 L"1\n24:00:00,000 --> 24:00:01,000\nA\n",
                 {},
                 at(2) + L"out of range: Hours cannot be more than 23"},
        ReadCase{"bad minutes in a later entry",
                 L"1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:60:00,000 --> 01:00:00,000\nB\n",
                 {{L"A", 1000, 2000}},
                 at(5) + kData + L"2: timestamp minutes is out of range"},
        ReadCase{"ends after the index",
                 L"1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n",
                 {{L"A\n2", 1000, 2000}},
                 L""},
        ReadCase{"ends after the times",
                 L"1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03,000 --> 00:00:04,000\n",
                 {{L"A", 1000, 2000}},
                 at(4) + L"unexpected end of file reached: I/O error: Next subtitle expected"},
        ReadCase{"empty", L"", {}, L""}, ReadCase{"blank lines only", L"\n \n\t\n", {}, L""},
        ReadCase{
            "several text lines",
            L"1\n00:00:01,000 --> 00:00:02,000\nLine one\n  Line two  \nLine three\n\n2\n00:00:03,000 --> "
            L"00:00:04,000\nNext\n",
            {{L"Line one\nLine two\nLine three", 1000, 2000}, {L"Next", 3000, 4000}},
            L""},
        ReadCase{
            "a number inside a text",
            L"1\n00:00:01,000 --> 00:00:02,000\nChapter\n2\nbegins\n3\n00:00:03,000 --> 00:00:04,000\n42\n",
            {{L"Chapter\n2\nbegins", 1000, 2000}, {L"42", 3000, 4000}},
            L""},
        ReadCase{"a number and three words inside a text",
                 L"1\n00:00:01,000 --> 00:00:02,000\nChapter\n2\nThe end game\n\n2\n00:00:03,000 --> "
                 L"00:00:04,000\nNext\n",
                 {{L"Chapter\n2\nThe end game", 1000, 2000}, {L"Next", 3000, 4000}},
                 L""},
        ReadCase{"a number and a clock time inside a text",
                 L"1\n00:00:01,000 --> 00:00:02,000\nRoom\n12\n10:30 - 11:00\n",
                 {{L"Room\n12\n10:30 - 11:00", 1000, 2000}},
                 L""},
        ReadCase{"a damaged times line after a text is still an entry",
                 L"1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03.000 --> 00:00:04,000\nB\n",
                 {{L"A", 1000, 2000}},
                 at(5) + kData + L"2: timestamp does not have hh:mm:ss,mss format"},
        ReadCase{"text lines without a blank line between entries",
                 L"1\n00:00:01,000 --> 00:00:02,000\nA\nB\n2\n00:00:03,000 --> 00:00:04,000\nC\n",
                 {{L"A\nB", 1000, 2000}, {L"C", 3000, 4000}},
                 L""}));

// Damaged files as bytes, read once each: where an entry is missing a part the reader names the
// file and the line instead of taking a line of one entry into the text of another.
struct DamagedCase {
    // Streamed into the failure messages, as these cases run in a loop inside one test.
    const char* name;
    // A std::string because it can hold the zero bytes of the UTF-16 case as well as plain text.
    std::string bytes;
    std::vector<Entry> items;  // read, also before a failure
    std::wstring error;        // describe_simple of the failure, or empty
};

// Unlike the table above, each case has its own encoding and line ends, so the bytes are loaded
// just as they stand, once from each source.
TEST(SrtDamaged, ReadsWhatIsWholeAndNamesTheLineOfWhatIsNot) {
    // The three spans are a second apart and in rising order, so an overlap arises only in the
    // case that uses t1 twice.
    const std::string t1 = "00:00:01,000 --> 00:00:02,000";
    const std::string t2 = "00:00:03,000 --> 00:00:04,000";
    const std::string t3 = "00:00:05,000 --> 00:00:06,000";
    // The bytes of an ASCII text as UTF-16 with its mark, low byte first.
    auto utf16 = [](const std::string& text) {
        // Widening character by character is right only for ASCII, which is all the lambda is
        // given.
        const kyvtest::Bytes bytes = kyvtest::utf16(std::wstring(text.begin(), text.end()), false);
        // Built from a range and not from a C string, which would end at the first zero byte, the
        // high byte of the first ASCII character.
        return std::string(bytes.begin(), bytes.end());
    };
    // The number is fixed at 1 because in each case that uses this message the first entry is the
    // one without a text.
    const std::wstring missingText =
        L"data error: Subtitle file error near subtitle 1: subtitle text missing";
    const DamagedCase cases[] = {
        {"missing text", "1\n" + t1 + "\n\n2\n" + t2 + "\nB\n", {}, at(4) + missingText},
        {"missing text before a times line", "1\n" + t1 + "\n" + t2 + "\nB\n", {}, at(3) + missingText},
        {"missing text with CR LF",
         "1\r\n" + t1 + "\r\n\r\n2\r\n" + t2 + "\r\nB\r\n",
         {},
         at(4) + missingText},
        {"missing index",
         "1\n" + t1 + "\nA\n\n" + t2 + "\nB\n",
         {},
         at(5) + kData + L"1: times found without an index number"},
        {"missing first index",
         t1 + "\nA\n",
         {},
         at(1) + kData + L"1: expected next index number, text found instead"},
        {"missing blank lines",
         "1\n" + t1 + "\nA\n2\n" + t2 + "\nB\n3\n" + t3 + "\nC\n",
         {{L"A", 1000, 2000}, {L"B", 3000, 4000}, {L"C", 5000, 6000}},
         L""},
        {"times out of order in an entry",
         "1\n" + t1 + "\nA\n\n2\n00:00:04,000 --> 00:00:03,000\nB\n",
         {{L"A", 1000, 2000}},
         at(6) + L"data error: bad subtitle timing"},
        {"entries out of order",
         "3\n" + t3 + "\nC\n\n1\n" + t1 + "\nA\n\n2\n" + t2 + "\nB\n",
         {{L"A", 1000, 2000}, {L"B", 3000, 4000}, {L"C", 5000, 6000}},
         L""},
        {"overlapping entries",
         "1\n" + t1 + "\nA\n\n2\n" + t1 + "\nB\n",
         {{L"A", 1000, 2000}, {L"B", 1000, 2000}},
         at(5) + L"data error: subtitle temporal overlap detected"},
        {"UTF-8 byte-order mark",
         "\xEF\xBB\xBF"
         "1\n" +
             t1 + "\nA\n",
         {{L"A", 1000, 2000}},
         L""},
        {"UTF-8 byte-order mark before missing text",
         "\xEF\xBB\xBF"
         "1\n" +
             t1 + "\n\n\n2\n" + t2 + "\nB\n",
         {},
         at(5) + missingText},
        {"UTF-16 byte-order mark before missing text",
         utf16("1\n" + t1 + "\n\n2\n" + t2 + "\nB\n"),
         {},
         at(4) + missingText},
        {"CR LF, LF and lone CR mixed",
         "1\r\n" + t1 + "\rA\n\r\n2\r\n" + t2 + "\nB",
         {{L"A", 1000, 2000}, {L"B", 3000, 4000}},
         L""},
        {"a lone CR counts as a line",
         "1\r" + t1 + "\rA\r\r2\r00:00:03.000 --> 00:00:04,000\rB\r",
         {{L"A", 1000, 2000}},
         at(6) + kData + L"2: timestamp does not have hh:mm:ss,mss format"},
        {"last entry without a line end",
         "1\n" + t1 + "\nA\n\n2\n" + t2 + "\nB",
         {{L"A", 1000, 2000}, {L"B", 3000, 4000}},
         L""},
        {"last entry cut in its times",
         "1\n" + t1 + "\nA\n\n2\n00:00:03,0",
         {{L"A", 1000, 2000}},
         at(6) + kData + L"2: expected start/end times not found"},
        {"last entry cut after its times",
         "1\n" + t1 + "\nA\n\n2\n" + t2,
         {{L"A", 1000, 2000}},
         at(5) + L"unexpected end of file reached: I/O error: Next subtitle expected"},
    };
    kyvtest::TempFolder folder;
    for (const DamagedCase& c : cases) {
        for (kyvtest::SrtSource source : kyvtest::kSrtSources) {
            KYV::Subtitles list;
            std::wstring error;
            try {
                // Here utf8 only has to pass the bytes on unchanged: one case is UTF-16 already.
                kyvtest::load_srt(list, source, folder, L"case.srt", kyvtest::utf8(c.bytes));
            } catch (const KYV::exception& e) {
                error = e.describe_simple();
            }
            EXPECT_EQ(error, c.error) << c.name << ", " << kyvtest::source_name(source);
            EXPECT_EQ(kyvtest::entries(list), c.items) << c.name << ", " << kyvtest::source_name(source);
        }
    }
}

// Loads the same bytes from every source and hands one result to the test, so the encoding tests
// need not loop over the sources themselves.
class SrtEncoding : public testing::Test {
protected:
    // The items, which every way of handing over the bytes must give alike.
    std::vector<Entry> load(const Bytes& bytes) {
        // Filled by the file source and compared with the others, so kFile has to come first in
        // kSrtSources: a source before it would be compared with an empty list.
        std::vector<Entry> fromFile;
        for (kyvtest::SrtSource source : kyvtest::kSrtSources) {
            KYV::Subtitles list;
            kyvtest::load_srt(list, source, m_folder, L"enc.srt", bytes);
            if (source == kyvtest::SrtSource::kFile)
                fromFile = kyvtest::entries(list);
            else
                EXPECT_EQ(kyvtest::entries(list), fromFile) << kyvtest::source_name(source);
        }
        return fromFile;
    }
    kyvtest::TempFolder m_folder;
};

// The text holds characters of two, three and four bytes in UTF-8, so each length of multi-byte
// sequence is decoded once.
const std::string kUtf8Entry =
    "1\n00:00:01,000 --> 00:00:02,000\nCaf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAC\n";
// The last character lies above U+FFFF: where wchar_t has 16 bits the literal is a surrogate pair,
// and the decoder must produce the same two units.
const std::wstring kDecoded = L"Caf\u00e9 \u20ac \U0001F3AC";

// The mark must be dropped before the lines are read; left in front of the "1" it would keep that
// line from being an index.
TEST_F(SrtEncoding, Utf8WithAndWithoutAByteOrderMark) {
    EXPECT_EQ(load(kyvtest::utf8("\xEF\xBB\xBF" + kUtf8Entry)), (std::vector<Entry>{{kDecoded, 1000, 2000}}));
    EXPECT_EQ(load(kyvtest::utf8(kUtf8Entry)), (std::vector<Entry>{{kDecoded, 1000, 2000}}));
}

// One bad sequence makes the whole file 8-bit text, and each byte then becomes the character of
// the same number: 0x80 gives U+0080, not the euro sign that Windows-1252 has there. The literals
// are split after a hex escape because a following "5" would otherwise be taken as another digit
// of it.
TEST_F(SrtEncoding, BytesThatAreNotUtf8AreEightBitText) {
    // Windows-1252 "Café £5": 0xE9 followed by a blank is no UTF-8 sequence.
    EXPECT_EQ(load(kyvtest::utf8("1\n00:00:01,000 --> 00:00:02,000\nCaf\xE9 \xA3"
                                 "5\n")),
              (std::vector<Entry>{{L"Caf\u00e9 \u00a35", 1000, 2000}}));
    // An overlong form, an encoded surrogate, a lone continuation byte, a cut sequence.
    const struct {
        // Put in as the text line of an entry. F4 90 80 80 would encode U+110000, one past the
        // last code point, so it is refused as well.
        std::string bytes;
        std::wstring text;
    } cases[] = {{"\xC0\xAF", L"\u00c0\u00af"},
                 {"\xE0\x80\xAF", L"\u00e0\u0080\u00af"},
                 {"\xED\xA0\x80", L"\u00ed\u00a0\u0080"},
                 {"\xF4\x90\x80\x80", L"\u00f4\u0090\u0080\u0080"},
                 {"a\x80", L"a\u0080"},
                 {"a\xE2\x82", L"a\u00e2\u0082"}};
    for (const auto& c : cases)
        EXPECT_EQ(load(kyvtest::utf8("1\n00:00:01,000 --> 00:00:02,000\n" + c.bytes + "\n")),
                  (std::vector<Entry>{{c.text, 1000, 2000}}));
}

// The mark settles the encoding, so a bad byte no longer turns the file into 8-bit text; it is
// replaced by U+FFFD and the characters around it are kept.
TEST_F(SrtEncoding, BadSequencesAfterAUtf8MarkBecomeReplacementCharacters) {
    std::vector<Entry> items =
        load(kyvtest::utf8("\xEF\xBB\xBF"
                           "1\n00:00:01,000 --> 00:00:02,000\nA\xFF"
                           "B\n"));
    // Stops the test here if the count is wrong, since the next line indexes the first item.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(std::get<0>(items[0]), L"A\ufffdB");
}

TEST_F(SrtEncoding, Utf16TextIsNotDecodedAgain) {
    // "Ã©" as UTF-16 must not turn into "é".
    std::wstring text = L"1\n00:00:01,000 --> 00:00:02,000\n\u00c3\u00a9\n";
    // The two characters have the numbers 0xC3 and 0xA9, which as bytes are the UTF-8 form of one
    // letter. A second decoding would merge them.
    EXPECT_EQ(load(kyvtest::utf16(text, false)), (std::vector<Entry>{{L"\u00c3\u00a9", 1000, 2000}}));
}

// A file with no entry is an empty list and not an error, even if it is nothing but a byte-order
// mark. A file that does not exist is told apart by its own exception type.
TEST_F(SrtEncoding, ShortFilesAndAMissingFile) {
    EXPECT_TRUE(load(Bytes{}).empty());
    EXPECT_TRUE(load(Bytes{0xEF, 0xBB, 0xBF}).empty());
    EXPECT_TRUE(load(Bytes{0xFF, 0xFE}).empty());
    EXPECT_TRUE(load(Bytes{'\n'}).empty());
    KYV::Subtitles list;
    EXPECT_THROW(list.LoadSRT(m_folder.path(L"none.srt")), KYV::file_not_found);
}

TEST(SrtLoad, AppendsToTheItemsHeldAndClearsTheFlag) {
    kyvtest::TempFolder folder;
    KYV::Subtitles list;
    list.Add(kyvtest::item(L"held", 5000, 6000));
    // Moves the list's position before the load, so that the null current checked at the end is
    // the work of the load and not just the state of an untouched list.
    list.Seek(kyvtest::ms(0));
    list.LoadSRT(folder.write(L"a.srt", kyvtest::utf8("1\n00:00:01,000 --> 00:00:02,000\nA\n")));
    // The loaded item comes first although it was added last: the load leaves the whole list in
    // order of start times, not only its own entries.
    EXPECT_EQ(kyvtest::entries(list), (std::vector<Entry>{{L"A", 1000, 2000}, {L"held", 5000, 6000}}));
    EXPECT_FALSE(list.IsDirty());
    EXPECT_EQ(list.current, nullptr);
}

TEST(SrtLoad, AStreamIsReadFromItsFirstByteAndStaysWithItsOwner) {
    const Bytes bytes = kyvtest::utf8("1\n00:00:01,000 --> 00:00:02,000\nA\n");
    kyvtest::NamedMemoryStream stream(bytes, L"C:\\clips\\a.srt");
    // Left at the end on purpose: a load that read on from the current position would find
    // nothing.
    stream.SetPosition(bytes.size());
    KYV::Subtitles list;
    list.LoadSRT(stream);
    EXPECT_EQ(kyvtest::entries(list), (std::vector<Entry>{{L"A", 1000, 2000}}));
    // The caller's stream is neither closed nor taken: it reads again from its start.
    stream.SetPosition(0);
    unsigned char first = 0;
    stream.Read(first);
    EXPECT_EQ(first, '1');
    KYV::Subtitles again;
    // A second load from the same stream, whose position is now 1 after the single read above,
    // must give the same items.
    again.LoadSRT(stream);
    EXPECT_EQ(kyvtest::entries(again), kyvtest::entries(list));
}

// A stream whose reading fails part way: the failure is the stream's own.
class FailingStream : public kyvtest::MemoryByteStream {
public:
    explicit FailingStream(Bytes bytes) : kyvtest::MemoryByteStream(std::move(bytes)) {}
    using kyvtest::MemoryByteStream::Read;
    // Each call throws, so no data comes out this way. Overriding one Read hides the base's other
    // overloads, which the using declaration brings back.
    unsigned long long Read(unsigned char*, unsigned long long) override {
        KYV_THROW(KYV::io_exception, L"the device went away");
    }
};

// The held item and the dirty flag set by adding it must both survive. Only io_exception is
// caught, so a failure turned into another type would escape and fail the test.
TEST(SrtLoad, AFailingStreamFailsTheLoadWithItsOwnErrorAndKeepsTheItemsHeld) {
    KYV::Subtitles list;
    list.Add(kyvtest::item(L"held", 5000, 6000));
    FailingStream stream(kyvtest::utf8("1\n00:00:01,000 --> 00:00:02,000\nA\n"));
    try {
        list.LoadSRT(stream);
        ADD_FAILURE() << "the load went through";
    } catch (const KYV::io_exception& e) {
        // The message is searched for and not compared whole, so text that the reader puts around
        // it does not matter.
        EXPECT_NE(e.describe_simple().find(L"the device went away"), std::wstring::npos);
    }
    EXPECT_EQ(kyvtest::entries(list), (std::vector<Entry>{{L"held", 5000, 6000}}));
    EXPECT_TRUE(list.IsDirty());
}

// Entry i starts at second i and lasts half a second, so no two overlap: i = 3661 gives
// 01:01:01,000 to 01:01:01,500. The last one starts at 05:33:19, well below the limit of 23 hours.
TEST(SrtLoad, LargeAndDamagedFilesEndWithoutHanging) {
    kyvtest::TempFolder folder;
    std::string big;
    for (int i = 0; i < 20000; ++i) {
        // The longest entry takes 48 characters and the closing zero, so snprintf never cuts one
        // short.
        char entry[96];
        std::snprintf(entry, sizeof entry, "%d\n%02d:%02d:%02d,000 --> %02d:%02d:%02d,500\nLine %d\n\n",
                      i + 1, i / 3600, i / 60 % 60, i % 60, i / 3600, i / 60 % 60, i % 60, i);
        big += entry;
    }
    KYV::Subtitles list;
    list.LoadSRT(folder.write(L"big.srt", kyvtest::utf8(big)));
    EXPECT_EQ(list.Count(), 20000);
    // Every truncation of a small file either loads or fails with the system's own error.
    const std::string small = big.substr(0, 200);
    // Runs from the empty file to the whole text, so cuts fall inside an index, a time, a text and
    // a line end. The handler takes the library's own exceptions only; another type fails the
    // test.
    for (size_t size = 0; size <= small.size(); ++size) {
        KYV::Subtitles cut;
        try {
            cut.LoadSRT(folder.write(L"cut.srt", kyvtest::utf8(small.substr(0, size))));
        } catch (const KYV::exception&) {
        }
    }
    // A long line of zeros where an index belongs.
    KYV::Subtitles zeros;
    // A line of zeros is no index, just like "00" in the table, so its length must lead to the
    // ordinary data error and not to a number that overflows.
    EXPECT_THROW(zeros.LoadSRT(folder.write(L"z.srt", kyvtest::utf8(std::string(100000, '0')))),
                 KYV::data_exception);
}

// The input string holds one byte in each character, and true asks for strict decoding. A refusal
// must leave the output alone, so that a caller can fall back to another encoding.
TEST(SrtDecoding, Utf8Strictness) {
    KYV::string text = L"unchanged";
    EXPECT_FALSE(KYV::decode_utf8(KYV::string(L"\u00ed\u00a0\u0080"), true, text));  // a surrogate's form
    EXPECT_EQ(text, L"unchanged");
    EXPECT_TRUE(KYV::decode_utf8(KYV::string(L"plain"), true, text));
    EXPECT_EQ(text, L"plain");
    // Empty input counts as decoded, and the output is cleared: "plain" from the call before must
    // be gone.
    EXPECT_TRUE(KYV::decode_utf8(KYV::string(), true, text));
    EXPECT_TRUE(text.empty());
}

}  // namespace
