/*
 * Checks the exact bytes PlaylistDocument writes, that they read back as the same document, and
 * that a failed write is reported without harming an existing file. Documents are filled in
 * memory, then written() saves them as out.playlist in a temporary folder and returns the bytes
 * for comparison with text built by hand. For a round trip, a second document takes the filespec
 * that written() left in the first one and reads the file. The failure tests call Archive
 * directly, as they need targets or faults of their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/kyv_error.h"
#include "playlist/PlaylistDocument.h"
#include "support/playlist_test_support.h"
#include "tests/common/support/kyv_file_faults_check.h"

namespace {

using KYV::PlaylistDocument;
using KYV::Time;
using kyvtest::Bytes;

class PlaylistWrite : public testing::Test {
protected:
    // The bytes Archive writes for the document.
    Bytes written(PlaylistDocument& doc) {
        // The filespec stays set after the call, which lets tests find the file again through
        // GetFilespec(). Each call in a test overwrites the same file.
        doc.SetFilespec(m_folder.path(L"out.playlist"));
        doc.Archive(PlaylistDocument::kWrite);
        return kyvtest::read_file(m_folder.path(L"out.playlist"));
    }

    kyvtest::TempFolder m_folder;
};

const std::wstring kHead = L"Playlist 0.3\r\n\r\n";
const std::wstring kColumns = L"Name\tReference\tEnabled\tStart\tEnd\r\n";

TEST_F(PlaylistWrite, EmptyPlaylistIsTheVersionLineAnEmptyLineAndTheColumnRow) {
    PlaylistDocument doc;
    Bytes bytes = written(doc);
    // Guards the two index accesses below, which would be out of range on an empty file.
    ASSERT_GE(bytes.size(), 2u);
    // FF FE is the byte order mark of little-endian UTF-16. utf16le() adds it too, so the mark is
    // checked here on its own and not just against the helper.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    EXPECT_EQ(bytes, kyvtest::utf16le(kHead + kColumns));
}

// Covers the three shapes of a line: placeholders, both times set, and a zero end. Days are
// written without padding, hours to seconds with two digits and milliseconds with three: 2, 3, 4,
// 5, 6 becomes 2:03:04:05.006.
TEST_F(PlaylistWrite, EntriesBasedOnBlankPlaceholdersAndTimes) {
    PlaylistDocument doc;
    doc.SetBasedOnFilespec(L"C:\\lists\\master.playlist");
    // Empty fields are written as one blank each. The reader skips fields with nothing between the
    // tabs, so truly empty ones would shift those behind them.
    doc.Add(kyvtest::entry(L"", L""), false);
    KYV::PlaylistItem clip = kyvtest::entry(L"Clip one", L"C:\\v\\a.kyv", false);
    clip.SetStartTime(Time(0, 0, 1, 5, 250, 0));
    clip.SetEndTime(Time(2, 3, 4, 5, 6, 0));
    doc.Add(clip, false);
    KYV::PlaylistItem nested = kyvtest::entry(L"Nested", L"more.playlist");
    // Setting zero explicitly must give TIL_END, the same text as for an end that was never set.
    nested.SetEndTime(Time(0, 0, 0, 0, 0, 0));
    doc.Add(nested, false);
    EXPECT_EQ(written(doc),
              kyvtest::utf16le(kHead + L"BasedOn:C:\\lists\\master.playlist\r\n\r\n" + kColumns +
                               L" \t \tY\t0:00:00:00.000\tTIL_END\r\n"
                               L"Clip one\tC:\\v\\a.kyv\tN\t0:00:01:05.250\t2:03:04:05.006\r\n"
                               L"Nested\tmore.playlist\tY\t0:00:00:00.000\tTIL_END\r\n"));
}

// These characters would split a field or a line, so each is replaced by one blank. CR LF
// therefore becomes two blanks and the length of the text is kept.
TEST_F(PlaylistWrite, TabsLineBreaksAndZerosInNamesAndBasedOnAreWrittenAsBlanks) {
    PlaylistDocument doc;
    doc.SetBasedOnFilespec(L"C:\\a\tb\r\n.playlist");
    // The length of 19 is given because the text contains a zero, where a plain wide literal would
    // end.
    doc.Add(kyvtest::entry(KYV::string(std::wstring(L"one\ttwo\r\nthree\0four", 19)), L"x.mkv"), false);
    doc.Add(kyvtest::entry(L"\t", L"y.mkv"), false);
    EXPECT_EQ(written(doc), kyvtest::utf16le(kHead + L"BasedOn:C:\\a b  .playlist\r\n\r\n" + kColumns +
                                             L"one two  three four\tx.mkv\tY\t0:00:00:00.000\tTIL_END\r\n"
                                             L" \ty.mkv\tY\t0:00:00:00.000\tTIL_END\r\n"));
    // Both entries and the based-on path come back (with blanks).
    PlaylistDocument back;
    back.SetFilespec(doc.GetFilespec());
    back.Archive(PlaylistDocument::kRead);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back[0].GetName(), L"one two  three four");
    // The tab was written as a blank, and reading trims that away, so this name comes back empty
    // and not as it was.
    EXPECT_EQ(back[1].GetName(), L"");
    EXPECT_EQ(back.GetBasedOnFilespec(), L"C:\\a b  .playlist");
}

// Guards against a fixed-size line buffer: nothing may be cut off, neither in writing nor in
// reading.
TEST_F(PlaylistWrite, LongNamesAndPathsAreWrittenWhole) {
    PlaylistDocument doc;
    std::wstring longName(5000, L'n');
    std::wstring longBase = L"C:\\" + std::wstring(3000, L'b') + L".playlist";
    doc.SetBasedOnFilespec(longBase);
    doc.Add(kyvtest::entry(longName, L"a.kyv"), false);
    // Called for the file it leaves behind; the bytes themselves aren't needed here.
    written(doc);
    PlaylistDocument back;
    back.SetFilespec(doc.GetFilespec());
    back.Archive(PlaylistDocument::kRead);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back[0].GetName(), longName);
    EXPECT_EQ(back.GetBasedOnFilespec(), longBase);
}

TEST_F(PlaylistWrite, RoundTripGivesEqualEntriesAndACleanDocument) {
    PlaylistDocument doc;
    doc.SetBasedOnFilespec(L"lists\\base.playlist");
    for (int i = 0; i < 5; ++i) {
        KYV::PlaylistItem item = kyvtest::entry(L"Entry " + std::to_wstring(i),
                                                L"C:\\m\\f" + std::to_wstring(i) + L".mkv", i % 2 == 0);
        // Every part differs within an entry, so swapped fields would show. For i = 4 the start is
        // 4:05:06:07.407.
        item.SetStartTime(Time(i, i + 1, i + 2, i + 3, 100 * i + 7, 0));
        // Entry 2 keeps no end time, so TIL_END takes part in the round trip as well.
        if (i != 2) item.SetEndTime(Time(0, 23, 59, 59, 999, 0));
        doc.Add(item, false);
    }
    const Bytes first = written(doc);
    EXPECT_TRUE(doc.IsDirty());  // writing leaves the flag alone

    PlaylistDocument back;
    back.SetMessageIDs({kyvtest::kChange, kyvtest::kSelection, kyvtest::kClean});
    kyvtest::RecordingListener listener;
    back.Subscribe(&listener);
    back.SetFilespec(doc.GetFilespec());
    back.Archive(PlaylistDocument::kRead);
    // One message for the whole read: adding the five entries is silent, and only the return to
    // the clean state is told.
    EXPECT_EQ(listener.codes(), std::vector<int>{kyvtest::kClean});
    EXPECT_FALSE(back.IsDirty());
    EXPECT_EQ(back.GetBasedOnFilespec(), doc.GetBasedOnFilespec());
    ASSERT_EQ(back.Count(), doc.Count());
    for (int i = 0; i < doc.Count(); ++i) EXPECT_TRUE(back[i] == doc[i]) << i;
    // And the second generation is byte for byte the first.
    back.SetFilespec(m_folder.path(L"again.playlist"));
    back.Archive(PlaylistDocument::kWrite);
    EXPECT_EQ(kyvtest::read_file(m_folder.path(L"again.playlist")), first);
}

TEST_F(PlaylistWrite, ALostWriteIsReported) {
    // The run time holds the bytes back; the pipe's reader is gone before they are flushed.
    kyvtest::ReaderlessPipe pipe;
    ASSERT_TRUE(pipe.valid());
    PlaylistDocument doc;
    doc.Add(kyvtest::entry(L"A", L"a.kyv"), false);
    doc.SetFilespec(pipe.name());
    // The document gets the name while the pipe is still whole. Cutting it just before Archive
    // puts the loss inside that call.
    pipe.cut();
    EXPECT_THROW(doc.Archive(PlaylistDocument::kWrite), KYV::io_exception);
}

// Missing parent folders aren't created; the write fails with an io_exception.
TEST_F(PlaylistWrite, AFileThatCannotBeCreatedIsReported) {
    PlaylistDocument doc;
    doc.SetFilespec(m_folder.path(L"missing\\folder\\x.playlist"));
    EXPECT_THROW(doc.Archive(PlaylistDocument::kWrite), KYV::io_exception);
}

TEST_F(PlaylistWrite, AFaultAtAnyStepLeavesTheOldFile) {
    PlaylistDocument old;
    old.Add(kyvtest::entry(L"Old", L"old.kyv"), false);
    // Puts the old file at the same path that doc writes to below, and keeps its bytes as what
    // must still be there after each fault.
    const Bytes before = written(old);
    PlaylistDocument doc;
    doc.Add(kyvtest::entry(L"A", L"a.kyv"), false);
    doc.Add(kyvtest::entry(L"B", L"b.kyv"), false);
    const std::wstring target = m_folder.path(L"out.playlist");
    doc.SetFilespec(target);
    const auto steps =
        kyvtest::check_fault_at_every_step([&] { doc.Archive(PlaylistDocument::kWrite); }, target, before);
    // Shows that faults really hit the writing and the replacing; without those steps the check
    // above would prove little.
    EXPECT_TRUE(kyvtest::has_steps(steps, {KYV::FileStep::kWrite, KYV::FileStep::kReplace}));
    PlaylistDocument back;
    back.SetFilespec(target);
    back.Archive(PlaylistDocument::kRead);
    // Two entries are those of doc, while the old file had one, so a write without a fault does
    // replace the file in the end.
    EXPECT_EQ(back.Count(), 2);
}

TEST(PlaylistFolderListing, KeepsOnlyKyvAndPlaylistFiles) {
    kyvtest::TempFolder folder;
    for (const wchar_t* name : {L"a.kyv", L"b.PLAYLIST", L"c.mkv", L"d.txt", L"e"}) folder.write(name, "x");
    // A folder whose name ends in .playlist must not be listed: the name alone isn't enough.
    folder.folder(L"f.playlist");
    KYV::playlist_filesystem_item_list list;
    list.perform((folder.path() + L"\\*").c_str(), true);
    std::vector<std::wstring> names;
    for (size_t i = 0; i < list.size(); ++i) names.push_back(list[static_cast<int>(i)].name);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a.kyv", L"b.PLAYLIST"}));
}

}  // namespace
