// The side files of subtitles and narration as the shell saves them: a file that failed to load is
// named in full when the video opens and is never written over (the subtitle list saved beside it
// is), and a file changed on disk since the player read or wrote it is replaced only when the
// question about it is answered Yes, also after a reopen that carried the edits.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/resources/resource.h"
#include "app/window/FileReopener.h"
#include "common/kyv_filelib.h"
#include "support/command_fixture.h"
#include "support/playlist_fixtures.h"
#include "support/subtitle_dialog_driver.h"
#include "tests/common/support/kyv_link_fixtures.h"
#include "tests/media/support/SubtitleTestSupport.h"
#include "tests/player/support/held_side_files.h"
#include "tests/ui/support/kyv_message_box_recorder.h"

using namespace KYV::shell;

namespace apptest {
namespace {

using kyvtest::entries;
using Entries = std::vector<kyvtest::Entry>;

// Two narration items that overlap: the file fails at the second entry, on line 5.
const std::vector<Cue> kOverlapping{{"One", 0, 4000}, {"Two", 3000, 6000}};

class SideFilesTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        clip = folder.path(L"clip.mkv");
        ASSERT_TRUE(CopyFileW(Sample().c_str(), clip.c_str(), FALSE));
        Prefs().pauseOnOpen = true;
    }
    std::wstring Side(const wchar_t* extension) const {
        return folder.path(std::wstring(L"clip.") + extension);
    }
    kyvtest::Bytes Bytes(const wchar_t* extension) const { return kyvtest::read_file(Side(extension)); }
    Entries OnDisk(const wchar_t* extension) const {
        KYV::Subtitles list;
        list.LoadSRT(Side(extension));
        return entries(list);
    }
    // Adds a subtitle (and a narration item, when narration is given) at the first frame.
    void Add(const wchar_t* text, const wchar_t* narration = nullptr) {
        SubtitleStep step;
        step.text = text;
        if (narration) step.narration = narration;
        SubtitleDialogDriver driver({step});
        Command(ID_SUBTITLE_ADD);
    }
    // The captions of the boxes shown from the first-th on.
    std::vector<std::wstring> Captions(size_t first = 0) const {
        std::vector<std::wstring> out;
        for (size_t i = first; i < boxes.Boxes().size(); ++i) out.push_back(boxes.Boxes()[i].caption);
        return out;
    }

    // Until the side files' reading reached the hold, answering the window's messages meanwhile as
    // the main loop does: the opening returns having started the reading's thread, which gets there
    // only when it is run. The limit only guards a failing test.
    void WaitForTheHold(const playertest::HeldSideFiles& held) {
        const HANDLE reached = held.Reached();
        const ULONGLONG deadline = GetTickCount64() + 60000;
        for (;;) {
            kyvtest::PumpMessages();
            if (WaitForSingleObject(reached, 0) == WAIT_OBJECT_0) return;
            const ULONGLONG now = GetTickCount64();
            ASSERT_LT(now, deadline) << "the side files' reading never reached its hold";
            MsgWaitForMultipleObjectsEx(1, &reached, DWORD(deadline - now), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        }
    }

    kyvtest::TempFolder folder;
    std::wstring clip;
    kyvtest::MessageBoxRecorder boxes;
};

// A save of a side file killed before its last step leaves its temporary beside the clip; the
// program clears it up the next time it is back in the folder, started on a file there or opening
// one. Files that are not its own temporaries, and those of a save still under way, stay.
TEST_F(SideFilesTest, AbandonedTemporariesGoWhenAFileOfTheirFolderOpens) {
    wchar_t own[32];
    swprintf(own, 32, L"~kyvsave-%08lX-0002.tmp", GetCurrentProcessId());
    // No process has an odd identifier: the saves that made these have ended, long ago.
    const std::vector<std::wstring> abandoned = {L"~kyvsave-00000FFF-0000.tmp",
                                                 L"~kyvsave-00000FFD-0001.tmp"};
    const std::vector<std::wstring> kept = {own, L"~kyvsave-00000FFF-0000.tmp.bak", L"~kyvsave-notes.tmp",
                                            L"frame.tmp", L"~kyvsave-00000ffd-0002.tmp"};
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "started on the clip" : "opened");
        for (const auto& name : abandoned) folder.write(name, "half a save");
        for (const auto& name : kept) folder.write(name, "mine");
        for (const auto& name : abandoned)
            ASSERT_TRUE(kyvtest::set_written_minutes_ago(folder.path(name), 60));
        for (const auto& name : kept) ASSERT_TRUE(kyvtest::set_written_minutes_ago(folder.path(name), 60));
        if (atStart) {
            Create(L"\"" + clip + L"\"");
            ASSERT_TRUE(window->file_is_open());
        } else {
            Command(ID_FILE_CLOSE);
            ASSERT_FALSE(window->file_is_open());
            for (const auto& name : abandoned) EXPECT_TRUE(KYV::file_exists(folder.path(name))) << name.c_str();
            ASSERT_NO_FATAL_FAILURE(OpenPaused(clip));
        }
        for (const auto& name : abandoned) EXPECT_FALSE(KYV::file_exists(folder.path(name))) << name.c_str();
        for (const auto& name : kept)
            EXPECT_EQ(kyvtest::read_file(folder.path(name)), (kyvtest::Bytes{'m', 'i', 'n', 'e'})) << name.c_str();
    }
}

// A folder unpacked from an archive or on a share holds, beside the video, a symbolic link named as
// the program's temporary and pointing at a file elsewhere: opening the video leaves the link, and
// the file it points at, as they are.
TEST_F(SideFilesTest, ALinkNamedAsATemporaryIsLeftWithWhatItPointsAt) {
    const std::wstring documents = folder.folder(L"documents");
    const std::wstring thesis = folder.write(L"documents\\thesis.txt", "my thesis");
    const std::wstring videos = folder.folder(L"videos");
    const std::wstring video = videos + L"\\clip.mkv";
    ASSERT_TRUE(CopyFileW(clip.c_str(), video.c_str(), FALSE));
    const std::wstring link = videos + L"\\~kyvsave-0000FFFB-0000.tmp";
    ASSERT_TRUE(kyvtest::make_host_symlink("../documents/thesis.txt", link));
    ASSERT_TRUE(kyvtest::set_written_minutes_ago(thesis, 60));
    ASSERT_NO_FATAL_FAILURE(OpenPaused(video));
    EXPECT_EQ(kyvtest::read_file(thesis), (kyvtest::Bytes{'m', 'y', ' ', 't', 'h', 'e', 's', 'i', 's'}));
    EXPECT_EQ(kyvtest::read_file(link), (kyvtest::Bytes{'m', 'y', ' ', 't', 'h', 'e', 's', 'i', 's'}));
}

// The narration file fails to load: the opening names it in full; a subtitle added and saved
// writes the ".srt" and leaves the ".narration" byte for byte, with no error.
TEST_F(SideFilesTest, ANarrationFileThatFailedToLoadIsNamedAndLeftAlone) {
    write_srt(Side(L"narration"), kOverlapping);
    const kyvtest::Bytes narration = Bytes(L"narration");
    ASSERT_NO_FATAL_FAILURE(OpenPaused(clip));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const auto& told = boxes.Boxes()[0];
    EXPECT_EQ(told.caption, L"Side File Not Loaded");
    EXPECT_EQ(told.owner, window->GetHwnd());
    EXPECT_NE(told.text.find(L"\"" + Side(L"narration") + L"\""), std::wstring::npos) << told.text;
    EXPECT_NE(told.text.find(L"clip.narration, line 5: data error: subtitle temporal overlap detected"),
              std::wstring::npos)
        << told.text;

    Add(L"Added");
    Command(ID_SUBTITLES_SAVE);
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"Side File Not Loaded"}));
    EXPECT_EQ(OnDisk(L"srt"), (Entries{{L"Added", 0, 5000}}));
    EXPECT_EQ(Bytes(L"narration"), narration);
    EXPECT_FALSE(window->subtitle_commands().has_unsaved_edits());
}

// The mirror: the subtitle file fails; a subtitle and its narration are added. The narration
// file is written, the subtitle file is left byte for byte, and the error names it; the edits
// stay unsaved.
TEST_F(SideFilesTest, ItemsAddedToAFailedListAreRefusedByName) {
    std::vector<Cue> many;
    for (int i = 0; i < 52; ++i)
        many.push_back({"Item " + std::to_string(i), 10000 + 2000 * i, 11000 + 2000 * i});
    many.push_back({"Overlap", 10500, 10800});  // inside the first item
    write_srt(Side(L"srt"), many);
    const kyvtest::Bytes subtitles = Bytes(L"srt");
    ASSERT_NO_FATAL_FAILURE(OpenPaused(clip));
    ASSERT_EQ(Captions(), (std::vector<std::wstring>{L"Side File Not Loaded"}));
    EXPECT_NE(boxes.Boxes()[0].text.find(L"clip.srt, line 209: "), std::wstring::npos)
        << boxes.Boxes()[0].text;

    Add(L"New", L"Spoken");
    Command(ID_SUBTITLES_SAVE);
    ASSERT_EQ(Captions(), (std::vector<std::wstring>{L"Side File Not Loaded", L"Error"}));
    const std::wstring& error = boxes.Boxes()[1].text;
    EXPECT_NE(error.find(L"The subtitles were not saved"), std::wstring::npos) << error;
    EXPECT_NE(error.find(L"\"" + Side(L"srt") + L"\""), std::wstring::npos) << error;
    EXPECT_NE(error.find(L"clip.srt, line 209: "), std::wstring::npos) << error;
    EXPECT_EQ(Bytes(L"srt"), subtitles);
    EXPECT_EQ(OnDisk(L"narration"), (Entries{{L"Spoken", 0, 5000}}));
    EXPECT_TRUE(window->subtitle_commands().has_unsaved_edits());
}

// Another program rewrites, creates or deletes a side file while the video is open: the save asks
// before replacing it (or bringing back the one deleted); No leaves it and keeps the edits, Yes
// replaces it. Unchanged files are saved without a question.
TEST_F(SideFilesTest, AFileChangedOnDiskIsReplacedOnlyWhenTheAnswerIsYes) {
    const std::vector<Cue> opened{{"Opened", 6000, 7000}};
    const std::vector<Cue> other{{"Other program", 0, 3000}};
    struct Case {
        const char* name;
        bool existed;  // a subtitle file beside the clip at the opening
        int answer;
        bool deleted = false;  // the other program deletes the file rather than writing it
    };
    const Case cases[] = {
        {"changed, No", true, IDNO}, {"appeared, Yes", false, IDYES}, {"deleted, No", true, IDNO, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(Side(L"srt").c_str());
        if (c.existed) write_srt(Side(L"srt"), opened);
        const size_t first = boxes.Boxes().size();
        ASSERT_NO_FATAL_FAILURE(OpenPaused(clip));
        Add(L"Mine");
        if (c.deleted)
            ASSERT_TRUE(DeleteFileW(Side(L"srt").c_str()));
        else
            write_srt(Side(L"srt"), other);
        const kyvtest::Bytes theirs = Bytes(L"srt");
        boxes.Answer(c.answer);
        Command(ID_SUBTITLES_SAVE);
        ASSERT_EQ(Captions(first), (std::vector<std::wstring>{L"Side File Changed"}));
        const auto& asked = boxes.Boxes()[first];
        EXPECT_EQ(asked.owner, window->GetHwnd());
        EXPECT_EQ(asked.type & MB_TYPEMASK, UINT(MB_YESNO));
        EXPECT_NE(asked.text.find(L"\"" + Side(L"srt") + L"\""), std::wstring::npos) << asked.text;
        if (c.answer == IDNO) {
            EXPECT_EQ(Bytes(L"srt"), theirs);
            EXPECT_EQ(KYV::file_exists(Side(L"srt")), !c.deleted);
            EXPECT_TRUE(window->subtitle_commands().has_unsaved_edits());
            EXPECT_TRUE(Player().GetSubtitles().IsDirty());
        } else {
            EXPECT_EQ(OnDisk(L"srt").front(), (kyvtest::Entry{L"Mine", 0, 5000}));
            EXPECT_FALSE(window->subtitle_commands().has_unsaved_edits());
            // Saved, the file is the player's again: the next save asks nothing.
            Command(ID_SUBTITLE_DELETE);
            Command(ID_SUBTITLES_SAVE);
            EXPECT_EQ(Captions(first).size(), 1u);
            EXPECT_EQ(KYV::file_exists(Side(L"srt")), c.existed);
        }
        if (window->subtitle_commands().has_unsaved_edits()) boxes.Answer(IDNO);  // the closing asks
        Command(ID_FILE_CLOSE);
        ASSERT_FALSE(window->file_is_open());
    }
}

// Another program holds the subtitle file open: the save says so, and asks nothing about a change
// on disk; the edits stay unsaved and the file as it was, and once it is let go the save goes.
TEST_F(SideFilesTest, AFileHeldByAnotherProgramIsToldAsInUse) {
    write_srt(Side(L"srt"), {{"Opened", 6000, 7000}});
    const kyvtest::Bytes opened = Bytes(L"srt");
    ASSERT_NO_FATAL_FAILURE(OpenPaused(clip));
    Add(L"Mine");
    const HANDLE held = CreateFileW(Side(L"srt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    boxes.Answer(IDYES);
    Command(ID_SUBTITLES_SAVE);
    CloseHandle(held);
    ASSERT_EQ(Captions(), (std::vector<std::wstring>{L"Error"}));
    const std::wstring& told = boxes.Boxes()[0].text;
    EXPECT_NE(told.find(L"\"" + Side(L"srt") + L"\": the file is in use by another program"),
              std::wstring::npos)
        << told;
    EXPECT_EQ(Bytes(L"srt"), opened);
    EXPECT_TRUE(window->subtitle_commands().has_unsaved_edits());
    Command(ID_SUBTITLES_SAVE);
    EXPECT_EQ(Captions().size(), 1u);
    EXPECT_EQ(OnDisk(L"srt"), (Entries{{L"Mine", 0, 5000}, {L"Opened", 6000, 7000}}));
    EXPECT_FALSE(window->subtitle_commands().has_unsaved_edits());
}

// A reopen that carries unsaved edits keeps the side file as first read: a change made on disk
// before the reopen is still asked about.
TEST_F(SideFilesTest, AReopenKeepsTheFileAsFirstRead) {
    write_srt(Side(L"srt"), {{"Opened", 0, 2000}});
    ASSERT_NO_FATAL_FAILURE(OpenPaused(clip));
    ASSERT_TRUE(boxes.Boxes().empty());
    Command(ID_SUBTITLE_DELETE);
    write_srt(Side(L"srt"), {{"Other program", 0, 3000}});
    {
        FileReopener reopener(*window, window->start_time(), window->end_time(), true);
        reopener.Reopen();
    }
    ASSERT_TRUE(window->file_is_open());
    const kyvtest::Bytes theirs = Bytes(L"srt");
    boxes.Answer(IDNO);
    Command(ID_SUBTITLES_SAVE);
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"Side File Changed"}));
    EXPECT_EQ(Bytes(L"srt"), theirs);
}

}  // namespace
}  // namespace apptest

namespace apptest {
namespace {

// While the side files are still being read the video is open and shown, its lists empty, and the
// commands that edit or save them are greyed; once the lists are in, they are the file's and the
// commands follow them.
TEST_F(SideFilesTest, TheCommandsThatEditOrSaveTheListsWaitForThem) {
    write_srt(Side(L"srt"), {{"Held", 0, 4000}});
    playertest::HeldSideFiles held;
    Create();
    window->open_file(clip, true, true, true);
    kyvtest::PumpMessages();
    ASSERT_TRUE(window->file_is_open());
    ASSERT_TRUE(Player().IsPaused());
    ASSERT_NO_FATAL_FAILURE(WaitForTheHold(held));
    ASSERT_TRUE(held.Holding());
    EXPECT_FALSE(Player().SideListsTakenIn());
    EXPECT_EQ(Player().GetConstSubtitles().Count(), 0);
    for (const unsigned int id : {ID_SUBTITLE_ADD, ID_SUBTITLE_EDIT, ID_SUBTITLE_DELETE, ID_SUBTITLES_SAVE}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(window->command_enabled(id));
    }

    held.LetGo();
    ASSERT_NO_FATAL_FAILURE(TakeInSideLists());
    EXPECT_EQ(entries(Player().GetConstSubtitles()), (Entries{{L"Held", 0, 4000}}));
    // Paused on the subtitle's first frame: it can be added to, edited and deleted.
    for (const unsigned int id : {ID_SUBTITLE_ADD, ID_SUBTITLE_EDIT, ID_SUBTITLE_DELETE}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(window->command_enabled(id));
    }
    EXPECT_TRUE(Captions().empty());
}

// The file closed, or another opened in its place, while its side files are held: the reading is
// stopped (the window does not wait it out) and its thread gone; the next file's lists are its own.
TEST_F(SideFilesTest, AFileClosedOrReplacedWhileItsSideFilesAreHeldLeavesNoReadingBehind) {
    write_srt(Side(L"srt"), {{"First", 0, 4000}});
    const std::wstring other = folder.path(L"other.mkv");
    ASSERT_TRUE(CopyFileW(Sample().c_str(), other.c_str(), FALSE));
    write_srt(folder.path(L"other.srt"), {{"Other", 1000, 3000}});
    Create();
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "closed");
        playertest::HeldSideFiles held;
        window->open_file(clip, true, true, true);
        kyvtest::PumpMessages();
        ASSERT_TRUE(window->file_is_open());
        ASSERT_NO_FATAL_FAILURE(WaitForTheHold(held));
        ASSERT_TRUE(held.Holding());
        const unsigned long reader = held.Thread();
        if (replaced) {
            window->open_file(other, true, true, true);
            ASSERT_TRUE(window->file_is_open());
        } else {
            Command(ID_FILE_CLOSE);
            ASSERT_FALSE(window->file_is_open());
        }
        EXPECT_EQ(held.Ended(), playertest::HeldSideFiles::End::kStopped);
        EXPECT_TRUE(playertest::ThreadEnded(reader));
        if (replaced) {
            // The second file's reading, held in its turn, is let go: its lists come in.
            held.LetGo();
            ASSERT_NO_FATAL_FAILURE(TakeInSideLists());
            EXPECT_EQ(entries(Player().GetConstSubtitles()), (Entries{{L"Other", 1000, 3000}}));
        }
        kyvtest::PumpMessages();
        EXPECT_TRUE(Captions().empty());
        if (window->file_is_open()) Command(ID_FILE_CLOSE);
    }
}

// A reopen that carries unsaved edits while the reopened file's side files are still being read:
// the reading is stopped, and the carried lists stay what the player shows and saves, never
// replaced by what the files hold now.
TEST_F(SideFilesTest, AReopenThatCarriesEditsStopsTheReadingOfTheSideFiles) {
    write_srt(Side(L"srt"), {{"Opened", 0, 2000}});
    ASSERT_NO_FATAL_FAILURE(OpenPaused(clip));
    Command(ID_SUBTITLE_DELETE);
    ASSERT_TRUE(window->subtitle_commands().has_unsaved_edits());
    write_srt(Side(L"srt"), {{"Other program", 0, 3000}});
    playertest::HeldSideFiles held;
    {
        FileReopener reopener(*window, window->start_time(), window->end_time(), true);
        reopener.Reopen();
    }
    ASSERT_TRUE(window->file_is_open());
    EXPECT_EQ(held.Ended(), playertest::HeldSideFiles::End::kStopped);
    EXPECT_TRUE(Player().SideListsTakenIn());
    kyvtest::PumpMessages();
    EXPECT_TRUE(Player().GetConstSubtitles().Count() == 0);
    EXPECT_TRUE(window->subtitle_commands().has_unsaved_edits());
    EXPECT_TRUE(window->command_enabled(ID_SUBTITLES_SAVE));
    EXPECT_TRUE(Captions().empty());
}

}  // namespace
}  // namespace apptest
