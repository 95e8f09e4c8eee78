/*
 * Saves subtitle lists with SaveSRT and compares what is on disk afterwards, byte for byte, with
 * what should be there. Most tests end on two checks: the content of the target, and the complete
 * list of files in the scratch folder, so that a forgotten temporary file shows up as an extra
 * name. The failure tests first put an old file in place, then provoke a refusal, a lock or an
 * injected fault, and expect the old bytes back. Round trips go through LoadSRT and compare the
 * items instead of the bytes.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/kyv_error.h"
#include "common/kyv_filelib.h"
#include "media/VideoSubtitle.h"
#include "support/SubtitleTestSupport.h"
#include "tests/common/support/kyv_file_faults_check.h"

namespace {

using kyvtest::Bytes;
using kyvtest::Entry;
using kyvtest::item;

// GoogleTest builds a new fixture object for each test, so m_folder starts fresh and files() can
// be compared with an exact list.
class SrtSave : public testing::Test {
protected:
    // Names of the files in the scratch folder.
    std::vector<std::wstring> files() const {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW data;
        HANDLE search = FindFirstFileW((m_folder.path() + L"\\*").c_str(), &data);
        // A failed search gives an empty list, which then differs from the one name the tests
        // expect.
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            // Skipping directories also drops the "." and ".." entries that the search returns.
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(data.cFileName);
        } while (FindNextFileW(search, &data));
        FindClose(search);
        return names;
    }

    kyvtest::TempFolder m_folder;
};

TEST_F(SrtSave, WritesTheMarkNumbersTimesTextsAndBlankLinesWithLfOnly) {
    KYV::Subtitles list;
    // Added in the wrong order on purpose: the file must be sorted by start time and numbered in
    // that order. 3723004 ms is 1 h, 2 min, 3 s and 4 ms, hence 01:02:03,004.
    list.Add(item(L"World", 3723004, 3724000));
    list.Add(item(L"Hello", 1000, 2500));
    const std::wstring path = m_folder.path(L"out.srt");
    list.SaveSRT(path);
    EXPECT_EQ(kyvtest::read_file(path), kyvtest::utf16(L"1\n00:00:01,000 --> 00:00:02,500\nHello\n\n"
                                                       L"2\n01:02:03,004 --> 01:02:04,000\nWorld\n\n",
                                                       false));
    EXPECT_TRUE(list.IsDirty());  // saving leaves the flag to the caller
    EXPECT_EQ(files(), std::vector<std::wstring>{L"out.srt"});
}

TEST_F(SrtSave, ReplacesAnExistingFileWhole) {
    // The old content is much longer than the new, so a save that wrote over it without cutting it
    // off would leave a tail of x's.
    const std::wstring path = m_folder.write(L"out.srt", std::string(5000, 'x'));
    KYV::Subtitles list;
    list.Add(item(L"A", 0, 1));
    list.SaveSRT(path);
    EXPECT_EQ(kyvtest::read_file(path), kyvtest::utf16(L"1\n00:00:00,000 --> 00:00:00,001\nA\n\n", false));
    EXPECT_EQ(files(), std::vector<std::wstring>{L"out.srt"});
}

TEST_F(SrtSave, AnEmptyListDeletesTheFileAndAMissingOneIsNoError) {
    const std::wstring path = m_folder.write(L"gone.srt", "old");
    KYV::Subtitles list;
    list.SaveSRT(path);
    EXPECT_FALSE(KYV::file_exists(path));
    // The first call has removed the file, so this one finds nothing to delete. The next path
    // lacks even its folders, which Windows reports with a different error code; both must count
    // as already deleted.
    EXPECT_NO_THROW(list.SaveSRT(path));
    EXPECT_NO_THROW(list.SaveSRT(m_folder.path(L"no\\such\\folder.srt")));
}

// The refusal names the file and the cause: a folder in its place, another program holding it open
// without letting it be deleted.
TEST_F(SrtSave, AnEmptyListThatCannotDeleteReportsIt) {
    const std::wstring folder = m_folder.folder(L"a folder.srt");
    const std::wstring held = m_folder.write(L"held.srt", "old");
    // The share mode leaves out FILE_SHARE_DELETE, so Windows refuses to delete the file while
    // this handle is open.
    const HANDLE holder = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    struct Case {
        std::wstring path;
        const wchar_t* cause;
    };
    const Case cases[] = {{folder, L"a folder has that name"}, {held, L"the file is in use by another program"}};
    for (const Case& c : cases) {
        KYV::Subtitles list;
        // Stays in place if SaveSRT throws nothing, so the search below fails and prints this
        // text.
        std::wstring failure = L"<nothing thrown>";
        try {
            list.SaveSRT(c.path);
        } catch (const KYV::io_exception& e) {
            failure = e.describe_simple();
        }
        // EXPECT rather than ASSERT: a mismatch must not leave the test before the handle is
        // closed.
        EXPECT_NE(failure.find(L"can't delete the file (\"" + c.path + L"\": " + c.cause + L")"),
                  std::wstring::npos)
            << failure;
    }
    CloseHandle(holder);
    EXPECT_EQ(kyvtest::read_file(held), (Bytes{'o', 'l', 'd'}));
}

TEST_F(SrtSave, AnItemWithoutTextIsRefusedBeforeAnythingIsWritten) {
    const Bytes old = {'o', 'l', 'd'};
    // Text made only of blanks and tabs counts as empty too.
    for (const wchar_t* empty : {L"", L" \t "}) {
        const std::wstring path = m_folder.write(L"keep.srt", old);
        KYV::Subtitles list;
        list.Add(item(L"first", 0, 1000));
        // The faulty item comes second, after a valid one: a save that checked each item just
        // before writing it would already have begun its output. The message counts from 1, hence
        // "subtitle 2".
        list.Add(item(empty, 2000, 3000));
        try {
            list.SaveSRT(path);
            // FAIL returns from the test, so the file checks below run only after the expected
            // exception.
            FAIL() << "saved";
        } catch (const KYV::data_exception& e) {
            EXPECT_EQ(e.describe_simple(), L"data error: cannot save subtitle 2: its text is empty");
        }
        EXPECT_EQ(kyvtest::read_file(path), old);
        EXPECT_EQ(files(), std::vector<std::wstring>{L"keep.srt"});
    }
    // Nor is a new file made.
    KYV::Subtitles list;
    list.Add(item(L"", 0, 1000));
    EXPECT_THROW(list.SaveSRT(m_folder.path(L"new.srt")), KYV::data_exception);
    EXPECT_FALSE(KYV::file_exists(m_folder.path(L"new.srt")));
}

TEST_F(SrtSave, AnInterruptedSaveLeavesTheOldFileWholeAndNoTemporaryFile) {
    const std::wstring path = m_folder.path(L"keep.srt");
    KYV::Subtitles original;
    original.Add(item(L"old one", 0, 1000));
    original.Add(item(L"old two", 1000, 2000));
    // The old file comes from a real save, so the bytes compared later are those of a complete
    // two-item list.
    original.SaveSRT(path);
    const Bytes old = kyvtest::read_file(path);
    // The second text is too long for one formatted line: the save stops in the middle.
    KYV::Subtitles list;
    list.Add(item(L"new one", 0, 1000));
    list.Add(item(std::wstring(3000, L'w'), 1000, 2000));
    // Only the fact of an exception matters here, not its type; the checks that follow are about
    // the files.
    EXPECT_ANY_THROW(list.SaveSRT(path));
    EXPECT_EQ(kyvtest::read_file(path), old);
    EXPECT_EQ(files(), std::vector<std::wstring>{L"keep.srt"});
}

// Neither replaced by a list of items nor deleted for an emptied list.
TEST_F(SrtSave, AReadOnlyTargetStaysAndTheTemporaryFileGoes) {
    for (const bool items : {true, false}) {
        SCOPED_TRACE(items ? "items" : "emptied");
        const Bytes old = {'r', 'o'};
        const std::wstring path = m_folder.write(L"ro.srt", old);
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
        KYV::Subtitles list;
        // Without an item the list is empty, and SaveSRT takes the path that deletes the target
        // instead of replacing it.
        if (items) list.Add(item(L"A", 0, 1000));
        EXPECT_THROW(list.SaveSRT(path), KYV::io_exception);
        // The attribute has to go before the next round writes ro.srt again, since Windows refuses
        // to open a read-only file for writing.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(kyvtest::read_file(path), old);
        EXPECT_EQ(files(), std::vector<std::wstring>{L"ro.srt"});
    }
}

TEST_F(SrtSave, SavedListsLoadBackIntoTheSameItems) {
    KYV::Subtitles list;
    // The second character lies beyond U+FFFF, so it takes two wchar_t units on Windows, and both
    // must survive the round trip.
    list.Add(item(L"Caf\u00e9 \U0001F3AC", 0, 1));
    // Start and end are equal: an item of no duration is kept as it is.
    list.Add(item(L"Two\nlines", 1000, 1000));
    // The text looks just like an entry number.
    list.Add(item(L"42", 2000, 3000));
    // Lines that could start an entry of their own: a number, then three words or a clock time.
    list.Add(item(L"Chapter\n2\nThe end game", 3000, 4000));
    list.Add(item(L"Room\n12\n10:30 - 11:00\n7", 4000, 5000));
    // The end is 86399 s and 999 ms, that is 23:59:59,999, the last millisecond of a day; the
    // start is 5 ms earlier.
    list.Add(item(L"Late", (23 * 3600 + 59 * 60 + 59) * 1000LL + 999 - 5,
                  (23 * 3600 + 59 * 60 + 59) * 1000LL + 999));
    const std::wstring path = m_folder.path(L"trip.srt");
    list.SaveSRT(path);
    KYV::Subtitles back;
    back.LoadSRT(path);
    EXPECT_EQ(kyvtest::entries(back), kyvtest::entries(list));
    // Loading leaves the list unchanged in the sense of IsDirty, although it has filled it with
    // items.
    EXPECT_FALSE(back.IsDirty());
}

// A folder too long for the system's temporary names (MAX_PATH - 14 characters and beyond) still
// takes the side file, written whole through a temporary file of its own.
TEST_F(SrtSave, SavesInFoldersOfAnyLength) {
    KYV::Subtitles list;
    list.Add(item(L"deep", 0, 1000));
    std::wstring folder = m_folder.path();
    // With MAX_PATH at 260 these are 246 and 300 characters. The second folder is built inside the
    // first, because the loop goes on from the same string.
    for (const size_t length : {size_t(MAX_PATH - 14), size_t(MAX_PATH + 40)}) {
        while (folder.size() < length) {
            // Parts stay at 100 characters or fewer, as one name may have at most 255. The
            // backslash comes on top: from 200 characters towards 246 it adds 1 + 46 and ends at
            // 247.
            folder += L"\\" + std::wstring(std::min<size_t>(100, length - folder.size()), L'd');
            ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr));
        }
        SCOPED_TRACE(folder.size());
        const std::wstring path = folder + L"\\clip.srt";
        list.SaveSRT(path);
        KYV::Subtitles back;
        back.LoadSRT(path);
        EXPECT_EQ(kyvtest::entries(back), kyvtest::entries(list));
        WIN32_FIND_DATAW data;
        // files() can't be used here: it lists the top scratch folder, not this deep one.
        HANDLE search = FindFirstFileW((L"\\\\?\\" + folder + L"\\*.*").c_str(), &data);
        ASSERT_NE(search, INVALID_HANDLE_VALUE);
        std::vector<std::wstring> names;
        do {
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(data.cFileName);
        } while (FindNextFileW(search, &data));
        FindClose(search);
        EXPECT_EQ(names, std::vector<std::wstring>{L"clip.srt"});
    }
}

TEST_F(SrtSave, RelativePathsSaveBesideTheCurrentFolder) {
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    // The current folder belongs to the whole process, so it is put back right after the save,
    // before the check. Windows also can't remove a folder that is still current.
    ASSERT_TRUE(SetCurrentDirectoryW(m_folder.path().c_str()));
    KYV::Subtitles list;
    list.Add(item(L"here", 0, 1000));
    list.SaveSRT(L"relative.srt");
    SetCurrentDirectoryW(previous);
    EXPECT_EQ(files(), std::vector<std::wstring>{L"relative.srt"});
}

}  // namespace

namespace {

// Subtitles and narration are one kind of list saved one way: whatever step fails, the old file
// stays byte for byte, no temporary is left, and the error names the file and the cause.
TEST_F(SrtSave, AFaultAtAnyStepLeavesTheOldFile) {
    KYV::SpokenSubtitles original;
    original.Add(item(L"old", 0, 1000));
    const std::wstring path = m_folder.path(L"clip.narration");
    original.SaveSRT(path);
    const Bytes old = kyvtest::read_file(path);
    KYV::SpokenSubtitles list;
    list.Add(item(L"new one", 0, 1000));
    list.Add(item(L"new two", 1000, 2000));
    // The lambda may run many times, once for each fault, so it only saves and changes nothing in
    // the list.
    const auto steps = kyvtest::check_fault_at_every_step([&] { list.SaveSRT(path); }, path, old);
    // Guards the check itself: if the save stopped flushing, for instance, no flush fault could be
    // tried and the loop alone might not notice.
    EXPECT_TRUE(
        kyvtest::has_steps(steps, {KYV::FileStep::kCreate, KYV::FileStep::kWrite, KYV::FileStep::kFlush,
                                   KYV::FileStep::kClose, KYV::FileStep::kReplace}));
    // The new items must be there now, so the fault runs have to end with a save that succeeds. A
    // plain Subtitles list reads what SpokenSubtitles wrote.
    KYV::Subtitles back;
    back.LoadSRT(path);
    EXPECT_EQ(kyvtest::entries(back), kyvtest::entries(list));
}

TEST_F(SrtSave, AFileHeldByAnotherProgramIsLeftAndTheCauseNamed) {
    const Bytes old = {'o', 'l', 'd'};
    const std::wstring path = m_folder.write(L"held.srt", old);
    // Reading and writing are shared but deleting is not, and putting another file in the place of
    // this one needs the right to delete it.
    const HANDLE holder = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    KYV::Subtitles list;
    list.Add(item(L"A", 0, 1000));
    std::wstring failure = L"<nothing thrown>";
    try {
        list.SaveSRT(path);
    } catch (const KYV::exception& e) {
        failure = e.describe_simple();
    }
    // Closed before the checks, so that the lock is gone whatever they find.
    CloseHandle(holder);
    EXPECT_NE(failure.find(L"\"" + path + L"\": the file is in use by another program"), std::wstring::npos)
        << failure;
    EXPECT_EQ(kyvtest::read_file(path), old);
    EXPECT_EQ(files(), std::vector<std::wstring>{L"held.srt"});
}

}  // namespace
