/*
 * Checks how PlaylistDocument turns a file into entries, a based-on path and a dirty flag, and how
 * it refuses malformed input. Text is built from a few shared pieces, encoded to bytes and handed
 * to read(), which stores it in a temporary folder, points m_doc at it and runs Archive(kRead).
 * Errors come back from read() as text, so success compares equal to an empty string. One m_doc
 * lives through a whole test, so entries or paths put in before a read show what reading clears,
 * keeps or replaces.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/kyv_error.h"
#include "playlist/PlaylistDocument.h"
#include "support/playlist_test_support.h"
#include "tests/common/support/kyv_reader_work_count.h"

namespace {

using KYV::PlaylistDocument;
using KYV::Time;
using kyvtest::Bytes;

// The blank line here is optional for the reader: AcceptedVersionsAndFirstLines puts the column
// row directly behind the version line and still gets its entry.
const std::wstring kHead = L"Playlist 0.3\r\n\r\n";
const std::wstring kColumns = L"Name\tReference\tEnabled\tStart\tEnd\r\n";

class PlaylistRead : public testing::Test {
protected:
    // Reads the bytes into m_doc; returns the description of the error, or "" when none.
    std::wstring read(const Bytes& bytes) {
        // The file must exist before Archive runs, so a test for a missing file can't go through
        // this helper and calls Archive itself.
        m_doc.SetFilespec(m_folder.write(L"in.playlist", bytes));
        try {
            m_doc.Archive(PlaylistDocument::kRead);
        } catch (const KYV::exception& e) {
            return e.describe();
        } catch (const KYV::string& text) {
            // Some errors are thrown as a plain KYV::string, which the handler above doesn't
            // catch. The prefix keeps them apart from described errors: version 00.3 ends here as
            // "bare: '00' is not an integer".
            return L"bare: " + text;
        }
        return L"";
    }
    // Text without a stated encoding is read as little-endian UTF-16; tests of other encodings
    // pass their bytes directly.
    std::wstring read(const std::wstring& text) { return read(kyvtest::utf16le(text)); }

    // Names in document order, so one comparison checks the count, the order and which entries
    // survived.
    std::vector<std::wstring> names() const {
        std::vector<std::wstring> out;
        for (int i = 0; i < m_doc.Count(); ++i) out.push_back(m_doc.GetConstAt(i).GetName());
        return out;
    }

    kyvtest::TempFolder m_folder;
    PlaylistDocument m_doc;
};

// One malformed file with the exact error text it must give. An empty kept list also proves that
// entries held before the read are gone.
struct BrokenFile {
    const char* name;
    std::wstring text;
    std::wstring description;
    std::vector<std::wstring> kept;  // entries read before the failing line
};

// googletest finds this by argument lookup and prints the short name for a failing case, not the
// raw bytes of the struct.
void PrintTo(const BrokenFile& c, std::ostream* os) { *os << c.name; }

class PlaylistBrokenFile : public PlaylistRead, public testing::WithParamInterface<BrokenFile> {};

// Reading isn't rolled back on failure: the old entries go first, then each good line is added,
// and the error leaves those in place.
TEST_P(PlaylistBrokenFile, FailsWithTheMessageAndKeepsTheEntriesBefore) {
    const BrokenFile& c = GetParam();
    // Message numbers are set so that a notification sent during the read would reach the listener
    // with a code and make the check for silence fail.
    m_doc.SetMessageIDs({kyvtest::kChange, kyvtest::kSelection, kyvtest::kClean});
    m_doc.Add(kyvtest::entry(L"old"), false);
    // Adding an entry makes the document dirty. Without this reset the last check would pass even
    // if the read never touched the flag.
    m_doc.SetDirty(false, false);
    kyvtest::RecordingListener listener;
    m_doc.Subscribe(&listener);
    EXPECT_EQ(read(c.text), c.description);
    EXPECT_EQ(names(), c.kept);
    EXPECT_TRUE(listener.heard.empty());  // not marked clean, and clearing told no one
    EXPECT_TRUE(m_doc.IsDirty());         // the old entry was cleared
}

// A valid line with just the three required fields. Placed before a bad line it must be kept;
// placed after one it must never be reached.
const std::wstring kGood = L"Good\tC:\\v\\good.kyv\tY\r\n";

// The rows follow the order of the checks: first line, major, minor, version limit, header items,
// body lines. The whole text is compared, including the number in parentheses, so a change to that
// number fails the row. Major decides before minor: 1.0 is too new although its minor is below 3,
// while 0.4 fails on the minor. Empty fields are dropped before counting, so the row with "Name"
// and "C:\x.kyv" among seven tabs has two fields and is refused.
INSTANTIATE_TEST_SUITE_P(
    Messages, PlaylistBrokenFile,
    testing::Values(
        BrokenFile{"tab in the first line",
                   L"Playlist\t0.3\r\n",
                   L"Unknown file(127), Archive: data error: first line of file is not header",
                   {}},
        BrokenFile{"not a playlist",
                   L"playlist 0.3\r\n",
                   L"Unknown file(130), Archive: data error: first line of file is not header",
                   {}},
        BrokenFile{"blank before the word",
                   L" Playlist 0.3\r\n",
                   L"Unknown file(130), Archive: data error: first line of file is not header",
                   {}},
        BrokenFile{
            "no version",
            L"Playlist\r\n",
            L"Unknown file(139), Archive: data error: can't parse major part of playlist document version "
            L"number",
            {}},
        BrokenFile{
            "major not a number",
            L"Playlist x.3\r\n",
            L"Unknown file(139), Archive: data error: can't parse major part of playlist document version "
            L"number",
            {}},
        BrokenFile{
            "major with a plus",
            L"Playlist +0.3\r\n",
            L"Unknown file(139), Archive: data error: can't parse major part of playlist document version "
            L"number",
            {}},
        BrokenFile{
            "major beyond int",
            L"Playlist 99999999999.1\r\n",
            L"Unknown file(139), Archive: data error: can't parse major part of playlist document version "
            L"number",
            {}},
        BrokenFile{
            "no minor",
            L"Playlist 0\r\n",
            L"Unknown file(142), Archive: data error: can't parse minor part of playlist document version "
            L"number",
            {}},
        BrokenFile{
            "minor not a number",
            L"Playlist 0.3a\r\n",
            L"Unknown file(142), Archive: data error: can't parse minor part of playlist document version "
            L"number",
            {}},
        BrokenFile{"0.4 too new",
                   L"Playlist 0.4\r\n",
                   L"Unknown file(146), Archive: data error: playlist file version is too new",
                   {}},
        BrokenFile{"1.0 too new",
                   L"Playlist 1.0\r\n",
                   L"Unknown file(146), Archive: data error: playlist file version is too new",
                   {}},
        BrokenFile{"huge major too new",
                   L"Playlist 2147483647.2147483647\r\n",
                   L"Unknown file(146), Archive: data error: playlist file version is too new",
                   {}},
        BrokenFile{"two zeros as major", L"Playlist 00.3\r\n", L"bare: '00' is not an integer", {}},
        BrokenFile{"header item without colon",
                   kHead + L"BasedOn x.playlist\r\n",
                   L"Unknown file(163), Archive: data error: header item expected",
                   {}},
        BrokenFile{"body line without tab",
                   kHead + kColumns + kGood + L"Bad line\r\n" + kGood,
                   L"Unknown file(185), Archive: data error: body line expected",
                   {L"Good"}},
        BrokenFile{"body line of two fields",
                   kHead + kColumns + kGood + L"Two\tfields\r\n",
                   L"Unknown file(189), Archive: data error: body line has insufficient data",
                   {L"Good"}},
        BrokenFile{"empty fields do not count",
                   kHead + kColumns + L"\t\tName\t\t\tC:\\x.kyv\t\t\r\n",
                   L"Unknown file(189), Archive: data error: body line has insufficient data",
                   {}},
        BrokenFile{
            "other video type",
            kHead + kColumns + kGood + L"Avi\tC:\\v\\a.avi\tY\r\n" + kGood,
            L"Unknown file(62), SetReference: file type is not what was expected: I/O error: invalid file "
            L"format for playlist item",
            {L"Good"}},
        BrokenFile{
            "forbidden character",
            kHead + kColumns + kGood + kGood + L"Plus\ta+b.kyv\tY\r\n",
            L"Unknown file(65), SetReference: bad filename: I/O error: filespec contains illegal characters",
            {L"Good", L"Good"}},
        BrokenFile{
            "control character",
            kHead + kColumns + L"Esc\ta\x1b.kyv\tY\r\n",
            L"Unknown file(65), SetReference: bad filename: I/O error: filespec contains illegal characters",
            {}}));

// The file is opened before the old entries are cleared, so a failure to open costs nothing. This
// differs from a malformed file, where the old entries are already gone when the error is found.
TEST_F(PlaylistRead, MissingFileIsFileNotFoundAndTheDocumentStaysAsItWas) {
    m_doc.Add(kyvtest::entry(L"old"), false);
    m_doc.SetFilespec(m_folder.path(L"none.playlist"));
    EXPECT_THROW(m_doc.Archive(PlaylistDocument::kRead), KYV::file_not_found);
    EXPECT_EQ(m_doc.Count(), 1);
}

// Pins how lenient the first line is. The word may continue ("Playlistfile"), blanks may repeat,
// and text after the minor is ignored if a dot or blank parts it from the number; "0.3a" is
// refused elsewhere. A negative major passes whatever the minor: -1.7 is below 0.3.
TEST_F(PlaylistRead, AcceptedVersionsAndFirstLines) {
    for (const wchar_t* first : {L"Playlist 0.3", L"Playlist 0.3.9", L"Playlistfile 0.2",
                                 L"Playlist   0.0 extra", L"Playlist -1.7", L"Playlist 0.-5"}) {
        EXPECT_EQ(read(std::wstring(first) + L"\r\n" + kColumns + kGood), L"") << first;
        // The same document is read six times, so a single name also shows that each read dropped
        // the entry of the one before.
        EXPECT_EQ(names(), std::vector<std::wstring>{L"Good"}) << first;
    }
}

// A file of zero bytes has no version line, yet it counts as an empty playlist and not as an
// error.
TEST_F(PlaylistRead, EmptyFileAndVersionOnlyGiveAnEmptyCleanDocument) {
    m_doc.Add(kyvtest::entry(L"old"), false);
    EXPECT_EQ(read(Bytes{}), L"");
    EXPECT_EQ(m_doc.Count(), 0);
    EXPECT_FALSE(m_doc.IsDirty());
    // Makes the document filled and dirty again, so the second read has something to clear and a
    // flag to reset.
    m_doc.Add(kyvtest::entry(L"old"), false);
    EXPECT_EQ(read(L"Playlist 0.3\r\n\r\n\r\n"), L"");
    EXPECT_EQ(m_doc.Count(), 0);
    EXPECT_FALSE(m_doc.IsDirty());
}

TEST_F(PlaylistRead, FieldsOfABodyLine) {
    // Each line covers one rule: trimming, a missing end, a zero end, surplus fields, partial
    // times and unusual numbers. The order matters, as the checks below address the entries by
    // index.
    ASSERT_EQ(read(kHead + kColumns +
                   L"  Clip  \t  C:\\v\\a.kyv \ty\r\n"
                   L"Ten\tC:\\v\\b.kyv\tN\t0:00:00:10.000\r\n"
                   L"Odd\tC:\\v\\c.kyv\tyes\t0:0:1:5.5\t0:00:00:00.000\r\n"
                   L"Ends\tC:\\v\\d.kyv\t Y\t1:02:03:04.005\t0:00:02:00.000\textra\tfields\r\n"
                   L"Part\tC:\\v\\e.kyv\tY\t0:00:01\t7\r\n"
                   L"Wild\tC:\\v\\f.kyv\tY\t-1:99:-5:+70.123456\tx1:2\r\n"),
              L"");
    // Stops the test here on a wrong count, since the indexing below needs all six entries.
    ASSERT_EQ(m_doc.Count(), 6);
    const KYV::PlaylistItem& clip = m_doc[0];
    EXPECT_EQ(clip.GetName(), L"Clip");
    EXPECT_EQ(clip.GetReference(), L"C:\\v\\a.kyv");
    // The flag in the file is a lower-case y, so case doesn't matter, unlike a longer word or a
    // leading blank.
    EXPECT_TRUE(clip.IsEnabled());
    EXPECT_EQ(clip.GetStartTime().TotalNanoseconds(), 0u);
    EXPECT_TRUE(clip.HasNoEndTime());
    EXPECT_FALSE(m_doc[1].IsEnabled());
    EXPECT_EQ(m_doc[1].GetStartTime(), Time(0, 0, 0, 10, 0, 0));
    EXPECT_TRUE(m_doc[1].HasNoEndTime());
    EXPECT_FALSE(m_doc[2].IsEnabled());  // only "Y" enables
    // The part after the dot is a whole number of milliseconds, not a decimal fraction: "5.5" is 5
    // s and 5 ms, not 5.5 s.
    EXPECT_EQ(m_doc[2].GetStartTime(), Time(0, 0, 1, 5, 5, 0));
    // An end time written out as all zeros means the same as no end time.
    EXPECT_TRUE(m_doc[2].HasNoEndTime());
    EXPECT_FALSE(m_doc[3].IsEnabled());  // not trimmed
    EXPECT_EQ(m_doc[3].GetStartTime().Days(), 1);
    EXPECT_EQ(m_doc[3].GetStartTime().Milliseconds(), 5);
    EXPECT_EQ(m_doc[3].GetEndTime(), Time(0, 0, 2, 0, 0, 0));
    // Partial matches: the parts present, zero for the rest.
    EXPECT_EQ(m_doc[4].GetStartTime().Hours(), 0);
    // The parts are filled from the left, starting with days, so "0:00:01" is one minute and not
    // one second. By the same rule the end "7" is seven days.
    EXPECT_EQ(m_doc[4].GetStartTime().Minutes(), 1);
    EXPECT_EQ(m_doc[4].GetStartTime().Seconds(), 0);
    EXPECT_EQ(m_doc[4].GetEndTime().Days(), 7);
    // Stored without range checks; a text that does not start with a number is zero.
    const Time& wild = m_doc[5].GetStartTime();
    EXPECT_EQ(wild.Days(), -1);
    EXPECT_EQ(wild.Hours(), 99);
    EXPECT_EQ(wild.Minutes(), -5);
    // A plus sign is accepted in a time, though it is refused in the version number.
    EXPECT_EQ(wild.Seconds(), 70);
    EXPECT_EQ(wild.Milliseconds(), 123456);
    EXPECT_TRUE(m_doc[5].HasNoEndTime());
}

// The first line with a tab is skipped as the column row, whatever it contains. Its tab counts
// before its colon: "First" has a colon in its path and still isn't taken for a header item.
TEST_F(PlaylistRead, WithoutAColumnRowTheFirstEntryIsTakenForIt) {
    ASSERT_EQ(read(kHead + L"First\tC:\\a.kyv\tY\r\nSecond\tC:\\b.kyv\tY\r\n"), L"");
    EXPECT_EQ(names(), std::vector<std::wstring>{L"Second"});
}

// Clearing the entries doesn't clear the based-on path; only a header item that is recognised
// replaces it. The key is case-sensitive, so "basedon:" is passed over just like "Author:".
TEST_F(PlaylistRead, ReadingKeepsAnEarlierBasedOnAndIgnoresOtherHeaderItems) {
    m_doc.SetBasedOnFilespec(L"C:\\earlier.playlist");
    ASSERT_EQ(read(kHead + L"Author: someone\r\nbasedon: C:\\lower.playlist\r\n" + kColumns), L"");
    EXPECT_EQ(m_doc.GetBasedOnFilespec(), L"C:\\earlier.playlist");
}

struct BasedOnCase {
    std::wstring value;   // after "BasedOn:"
    std::wstring result;  // the based-on path afterwards (it starts as "before.playlist")
};

// An unacceptable path is dropped without an error and the entries are still read. That differs
// from an entry's reference, where a bad path ends the read.
TEST_F(PlaylistRead, BasedOnIsKeptOnlyWhenItIsAHarmlessPlaylistPath) {
    // "before.playlist" as the result means the value was ignored. An empty value is accepted and
    // clears the path, the extension is compared without case, and outer blanks are trimmed.
    const BasedOnCase cases[] = {
        {L" C:\\lists\\master.playlist", L"C:\\lists\\master.playlist"},
        {L"rel\\x.PLAYLIST  ", L"rel\\x.PLAYLIST"},
        {L"", L""},
        {L"C:\\lists\\master.kyv", L"before.playlist"},
        {L"C:\\lists\\master", L"before.playlist"},
        {L"C:\\a\" -evil \"b.playlist", L"before.playlist"},
        {L"\"C:\\a.playlist\"", L"before.playlist"},
        {L"C:\\a.playlist\" /x \"y.playlist", L"before.playlist"},
        {L"C:\\a,b.playlist", L"before.playlist"},
        {L"C:\\a\x01.playlist", L"before.playlist"},
        {L"C:\\a\x1b[2J.playlist", L"before.playlist"},
        {L"C:\\a\x7f.playlist", L"before.playlist"},
        {L"C:\\a|calc.playlist", L"before.playlist"},
    };
    for (const BasedOnCase& c : cases) {
        // Needed on each round, because an ignored value leaves the path of the previous round in
        // place.
        m_doc.SetBasedOnFilespec(L"before.playlist");
        EXPECT_EQ(read(kHead + L"BasedOn:" + c.value + L"\r\n\r\n" + kColumns + kGood), L"") << c.value;
        EXPECT_EQ(m_doc.GetBasedOnFilespec(), c.result) << c.value;
        EXPECT_EQ(names(), std::vector<std::wstring>{L"Good"}) << c.value;
    }
}

// The path is stored as soon as its header line is read, so a later bad body line doesn't take it
// back.
TEST_F(PlaylistRead, BasedOnReadBeforeAFailureIsKept) {
    EXPECT_NE(read(kHead + L"BasedOn:C:\\m.playlist\r\n" + kColumns + L"bad\r\n"), L"");
    EXPECT_EQ(m_doc.GetBasedOnFilespec(), L"C:\\m.playlist");
}

// The character e9 stands in both the path and a name, since plain ASCII alone wouldn't show a
// wrong 8-bit conversion.
TEST_F(PlaylistRead, BigEndianAndEightBitFilesReadLikeLittleEndianOnes) {
    const std::wstring text = kHead + L"BasedOn:C:\\b\xe9.playlist\r\n\r\n" + kColumns +
                              L"Caf\xe9\tC:\\v\\a.kyv\tY\t0:00:00:01.500\tTIL_END\r\n"
                              L"Two\tC:\\v\\b.mkv\tN\t0:00:00:02.000\t0:00:00:03.000\r\n";
    ASSERT_EQ(read(kyvtest::utf16le(text)), L"");
    // A copy, because m_doc is overwritten in the loop and the first result must stay for
    // comparison.
    const PlaylistDocument little = m_doc;
    for (const Bytes& bytes : {kyvtest::utf16be(text), kyvtest::eight_bit(text)}) {
        PlaylistDocument fresh;
        // Starts from an empty document; otherwise the based-on path of the earlier read would
        // survive and hide a failure to read it.
        m_doc = fresh;
        ASSERT_EQ(read(bytes), L"");
        EXPECT_EQ(m_doc.GetBasedOnFilespec(), little.GetBasedOnFilespec());
        ASSERT_EQ(m_doc.Count(), 2);
        for (int i = 0; i < 2; ++i) EXPECT_TRUE(m_doc[i] == little[i]);
    }
    // After the loop m_doc holds the 8-bit reading, so this checks the accented letter in that
    // encoding.
    EXPECT_EQ(m_doc[0].GetName(), L"Caf\xe9");
}

TEST_F(PlaylistRead, LinesMayEndInLfAloneOrCrAlone) {
    // LF ends the first two lines, CR alone parts A from B, and the last line has no ending at all
    // but still yields an entry. The column row may also have fewer columns than usual.
    ASSERT_EQ(read(L"Playlist 0.3\n" + std::wstring(L"Name\tRef\n") + L"A\ta.kyv\tY\rB\tb.kyv\tY"), L"");
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"A", L"B"}));
}

}  // namespace

// The reader counts its work where it does it (common/kyv_reader_work.h): every byte its stream
// delivers and every line it parses, a line weighing what making an entry of it costs.
TEST_F(PlaylistRead, CountsEveryByteAndLineItReads) {
    std::wstring text = kHead + kColumns;
    for (int i = 0; i < 40; ++i) text += L"E" + std::to_wstring(i) + L"\ta.kyv\tY\r\n";
    const Bytes bytes = kyvtest::utf16le(text);
    // Created only after the input is built, directly before the read it measures.
    kyvtest::ReaderWorkCount work;
    EXPECT_EQ(read(bytes), L"");
    EXPECT_EQ(m_doc.Count(), 40);
    // A lower bound: 40 entries, the version line and the column row make 42 lines, and the blank
    // line is left out. The 64-bit factor keeps the product from being computed in a narrower
    // type.
    EXPECT_GE(work.units(), bytes.size() + (40 + 2) * uint64_t{PlaylistDocument::kLineUnits});
}
