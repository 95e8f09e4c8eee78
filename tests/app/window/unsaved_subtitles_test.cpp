// Subtitle and narration edits not yet saved when the open file goes: close, exit (command and
// window close), opening another file, the playlist's next entry and an error that closes the file
// ask whether to save them (Yes saves as the save command does, No drops them, Cancel keeps the
// file open where the action can wait), while a reopen for a setting keeps them without a question.
// A Yes whose save leaves them unsaved lets no road drop them.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/window/FileReopener.h"
#include "devkit/media/SampleVideo.h"
#include "app/resources/resource.h"
#include "player/VovudivOvavaWindow.h"
#include "playlist/PlaylistItem.h"
#include "support/command_fixture.h"
#include "support/playlist_fixtures.h"
#include "tests/media/support/SubtitleTestSupport.h"
#include "tests/ui/support/kyv_message_box_recorder.h"

using namespace KYV::shell;

namespace apptest {
namespace {

using kyvtest::entries;
using Entries = std::vector<kyvtest::Entry>;

const Entries kWritten{{L"First", 0, 5000}, {L"Second", 6000, 8000}};
const Entries kAfterDelete{{L"Second", 6000, 8000}};

// A copy of the sample with a subtitle side file of two items, opened paused on its first frame;
// the delete command then removes the first item: an edit not saved.
class UnsavedSubtitlesTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        clip = folder.path(L"clip.mkv");
        other = folder.path(L"other.mkv");
        ASSERT_TRUE(CopyFileW(Sample().c_str(), clip.c_str(), FALSE));
        ASSERT_TRUE(CopyFileW(Sample().c_str(), other.c_str(), FALSE));
        write_srt(folder.path(L"clip.srt"), {{"First", 0, 5000}, {"Second", 6000, 8000}});
        Prefs().pauseOnOpen = true;
    }
    void OpenAndEdit() {
        ASSERT_NO_FATAL_FAILURE(OpenPaused(clip));
        EXPECT_FALSE(window->subtitle_commands().has_unsaved_edits());
        Command(ID_SUBTITLE_DELETE);
        ASSERT_EQ(entries(Player().GetSubtitles()), kAfterDelete);
        ASSERT_TRUE(window->subtitle_commands().has_unsaved_edits());
    }
    // What the side file holds now.
    Entries OnDisk() const {
        KYV::Subtitles list;
        list.LoadSRT(folder.path(L"clip.srt"));
        return entries(list);
    }
    bool ClipIsOpen() const { return window->file_is_open() && window->file_path() == clip; }
    bool QuitPosted() {
        MSG quit{};
        return PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
    }

    kyvtest::TempFolder folder;
    std::wstring clip, other;
    kyvtest::MessageBoxRecorder boxes;
};

struct Action {
    const char* name;
    bool cancellable;
    bool quits;  // ends the program (the file goes with the window) instead of closing the file
    std::function<void()> run;
};

TEST_F(UnsavedSubtitlesTest, EachWayOfLeavingTheFileAsksAndFollowsTheAnswer) {
    const Action actions[] = {
        {"close", true, false, [this] { Command(ID_FILE_CLOSE); }},
        {"exit", true, true, [this] { SendMessageW(window->GetHwnd(), WM_COMMAND, IDM_EXIT, 0); }},
        {"window close", true, true, [this] { SendMessageW(window->GetHwnd(), WM_CLOSE, 0, 0); }},
        {"another file", true, false, [this] { window->open_file(other, true, true, true); }},
        {"next playlist entry", false, false,
         [this] {
             KYV::PlaylistItem next;
             next.SetReference(other);
             window->OnNotify(window->active_playlist(), ActivePlaylist::kNextItemCode, &next);
             window->open_pending_item();
         }},
    };
    for (const Action& action : actions) {
        for (int answer : {IDYES, IDNO, IDCANCEL}) {
            SCOPED_TRACE(std::string(action.name) + " answered " + std::to_string(answer));
            write_srt(folder.path(L"clip.srt"), {{"First", 0, 5000}, {"Second", 6000, 8000}});
            OpenAndEdit();
            boxes.Answer(answer);
            const size_t before = boxes.Boxes().size();
            action.run();
            const bool quit = QuitPosted();
            ASSERT_EQ(boxes.Boxes().size(), before + 1);
            const auto& box = boxes.Boxes().back();
            EXPECT_EQ(box.caption, L"Unsaved Subtitles");
            EXPECT_EQ(box.text,
                      L"The subtitles or narration of \"clip.mkv\" have changes that are not saved. "
                      L"Save them?");
            EXPECT_EQ(box.owner, window->GetHwnd());
            EXPECT_EQ(box.type & 0x0F, action.cancellable ? UINT(MB_YESNOCANCEL) : UINT(MB_YESNO));
            // A box without Cancel takes its closing as No.
            const bool kept = answer == IDCANCEL && action.cancellable;
            EXPECT_EQ(quit, action.quits && !kept);
            if (!action.quits) {
                EXPECT_EQ(ClipIsOpen(), kept);
            }
            EXPECT_EQ(OnDisk(), answer == IDYES ? kAfterDelete : kWritten);
            if (kept) {
                EXPECT_EQ(entries(Player().GetSubtitles()), kAfterDelete) << "the edits stay";
                EXPECT_TRUE(window->subtitle_commands().has_unsaved_edits());
                // Asked once: the file is closed without edits afterwards.
                boxes.Answer(IDNO);
            }
            Command(ID_FILE_CLOSE);
            EXPECT_FALSE(window->file_is_open());
            QuitPosted();
        }
    }
}

// A logoff or shutdown asks as closing does before it answers: Cancel answers 0 and keeps the
// session and the edits, Yes saves them before it answers 1, No answers 1 and leaves them as they
// are. The session's end itself closes nothing, and a logoff that is called off (another program
// refused it) leaves the edits unsaved: a later close asks again. Without edits nothing is asked.
TEST_F(UnsavedSubtitlesTest, TheSessionsEndAsksAndCancelKeepsTheSession) {
    for (int answer : {IDYES, IDNO, IDCANCEL}) {
        SCOPED_TRACE(answer);
        write_srt(folder.path(L"clip.srt"), {{"First", 0, 5000}, {"Second", 6000, 8000}});
        OpenAndEdit();
        boxes.Answer(answer);
        const size_t before = boxes.Boxes().size();
        const LRESULT result = SendMessageW(window->GetHwnd(), WM_QUERYENDSESSION, 0, 0);
        ASSERT_EQ(boxes.Boxes().size(), before + 1);
        EXPECT_EQ(boxes.Boxes().back().caption, L"Unsaved Subtitles");
        EXPECT_EQ(boxes.Boxes().back().owner, window->GetHwnd());
        EXPECT_EQ(boxes.Boxes().back().type & 0x0F, UINT(MB_YESNOCANCEL));
        EXPECT_EQ(result, answer == IDCANCEL ? 0 : 1);
        EXPECT_EQ(OnDisk(), answer == IDYES ? kAfterDelete : kWritten);
        SendMessageW(window->GetHwnd(), WM_ENDSESSION, FALSE, 0);
        EXPECT_EQ(window->subtitle_commands().has_unsaved_edits(), answer != IDYES);
        EXPECT_TRUE(ClipIsOpen());
        EXPECT_FALSE(QuitPosted());
        // The edits still held are asked about again when the file closes, and given up.
        const size_t asked = boxes.Boxes().size();
        if (answer != IDYES) boxes.Answer(IDNO);
        Command(ID_FILE_CLOSE);
        EXPECT_EQ(boxes.Boxes().size(), asked + (answer != IDYES ? 1 : 0));
        EXPECT_FALSE(window->file_is_open());
    }
    const size_t before = boxes.Boxes().size();
    EXPECT_EQ(SendMessageW(window->GetHwnd(), WM_QUERYENDSESSION, 0, 0), 1);
    EXPECT_EQ(boxes.Boxes().size(), before);
}

// "Save them?" Yes, then "Replace it?" No for a side file another program changed meanwhile: the
// edits are neither in the file nor let go. A road that can wait stops there (the program stays,
// the file open with its edits, the other program's file as it wrote it); one that cannot (the
// playlist's next entry) asks again, and a second Yes that replaces the file saves them.
TEST_F(UnsavedSubtitlesTest, AYesWhoseReplaceIsDeclinedKeepsTheEdits) {
    const Entries theirs{{L"Other program", 0, 3000}};
    struct Road {
        const char* name;
        bool cancellable;
        std::function<LRESULT()> run;
        LRESULT result = 0;  // what the road answers the system, where it does
    };
    const Road roads[] = {
        {"close", true,
         [this] {
             Command(ID_FILE_CLOSE);
             return LRESULT(0);
         }},
        {"exit", true, [this] { return SendMessageW(window->GetHwnd(), WM_COMMAND, IDM_EXIT, 0); }},
        {"window close", true, [this] { return SendMessageW(window->GetHwnd(), WM_CLOSE, 0, 0); }},
        {"another file", true,
         [this] {
             window->open_file(other, true, true, true);
             return LRESULT(0);
         }},
        {"session end", true,
         [this] {
             // Refused, the session goes on: the system tells so.
             const LRESULT answer = SendMessageW(window->GetHwnd(), WM_QUERYENDSESSION, 0, 0);
             if (!answer) SendMessageW(window->GetHwnd(), WM_ENDSESSION, FALSE, 0);
             return answer;
         },
         FALSE},
        {"next playlist entry", false,
         [this] {
             KYV::PlaylistItem next;
             next.SetReference(other);
             window->OnNotify(window->active_playlist(), ActivePlaylist::kNextItemCode, &next);
             window->open_pending_item();
             return LRESULT(0);
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        write_srt(folder.path(L"clip.srt"), {{"First", 0, 5000}, {"Second", 6000, 8000}});
        OpenAndEdit();
        write_srt(folder.path(L"clip.srt"), {{"Other program", 0, 3000}});
        const size_t before = boxes.Boxes().size();
        boxes.Answer(IDYES);
        boxes.Answer(IDNO);
        if (!road.cancellable) {
            boxes.Answer(IDYES);
            boxes.Answer(IDYES);
        }
        EXPECT_EQ(road.run(), road.result);
        const bool quit = QuitPosted();
        std::vector<std::wstring> captions;
        for (size_t i = before; i < boxes.Boxes().size(); ++i) captions.push_back(boxes.Boxes()[i].caption);
        if (road.cancellable) {
            EXPECT_EQ(captions, (std::vector<std::wstring>{L"Unsaved Subtitles", L"Side File Changed"}));
            EXPECT_FALSE(quit) << "the program ended";
            EXPECT_TRUE(ClipIsOpen()) << "the file went";
            EXPECT_EQ(OnDisk(), theirs);
            if (ClipIsOpen()) {
                EXPECT_EQ(entries(Player().GetSubtitles()), kAfterDelete) << "the edits stay";
                EXPECT_TRUE(window->subtitle_commands().has_unsaved_edits());
                // Asked again when the file closes, and let go this time.
                boxes.Answer(IDNO);
                Command(ID_FILE_CLOSE);
                EXPECT_EQ(boxes.Boxes().size(), before + 3);
                EXPECT_EQ(OnDisk(), theirs);
            }
        } else {
            EXPECT_EQ(captions, (std::vector<std::wstring>{L"Unsaved Subtitles", L"Side File Changed",
                                                           L"Unsaved Subtitles", L"Side File Changed"}));
            EXPECT_FALSE(quit);
            EXPECT_EQ(window->file_path(), other);
            EXPECT_EQ(OnDisk(), kAfterDelete) << "the edits were saved at the second Yes";
        }
        Command(ID_FILE_CLOSE);
        EXPECT_FALSE(window->file_is_open());
        QuitPosted();
    }
}

TEST_F(UnsavedSubtitlesTest, NothingIsAskedWithoutEditsOrOnceSaved) {
    Create();
    window->open_file(clip, true, true, true);
    kyvtest::PumpMessages();
    window->open_file(other, true, true, true);
    Command(ID_FILE_CLOSE);
    EXPECT_TRUE(boxes.Boxes().empty());

    OpenAndEdit();
    Command(ID_SUBTITLES_SAVE);
    EXPECT_FALSE(window->subtitle_commands().has_unsaved_edits());
    Command(ID_FILE_CLOSE);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(OnDisk(), kAfterDelete);
}

// A save that fails (the side file read-only) keeps the file open where the action can wait; the
// playlist, which cannot wait, shows the error and asks again, and moves on once No lets the edits
// go.
TEST_F(UnsavedSubtitlesTest, AFailedSaveKeepsTheFileOpenWhereItCan) {
    OpenAndEdit();
    const std::wstring side = folder.path(L"clip.srt");
    SetFileAttributesW(side.c_str(), FILE_ATTRIBUTE_READONLY);
    boxes.Answer(IDYES);
    Command(ID_FILE_CLOSE);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].caption, L"Error");
    EXPECT_TRUE(ClipIsOpen());
    EXPECT_TRUE(window->subtitle_commands().has_unsaved_edits());

    boxes.Answer(IDYES);
    boxes.Answer(IDOK);
    boxes.Answer(IDNO);
    KYV::PlaylistItem next;
    next.SetReference(other);
    window->OnNotify(window->active_playlist(), ActivePlaylist::kNextItemCode, &next);
    window->open_pending_item();
    ASSERT_EQ(boxes.Boxes().size(), 5u);
    EXPECT_EQ(boxes.Boxes()[3].caption, L"Error");
    EXPECT_EQ(boxes.Boxes()[4].caption, L"Unsaved Subtitles");
    EXPECT_EQ(boxes.Boxes()[4].type & 0x0F, UINT(MB_YESNO));
    EXPECT_EQ(window->file_path(), other);
    SetFileAttributesW(side.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(OnDisk(), kWritten);
}

// A reopen for a setting that takes effect at opening (here the frame cache size) keeps the edits,
// asks nothing about them, and they can still be saved afterwards.
TEST_F(UnsavedSubtitlesTest, AReopenKeepsTheEditsOfTheSameFile) {
    OpenAndEdit();
    {
        FileReopener reopener(*window, window->start_time(), window->end_time(), true);
        reopener.Reopen();
    }
    ASSERT_TRUE(ClipIsOpen());
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(entries(Player().GetSubtitles()), kAfterDelete);
    EXPECT_TRUE(window->subtitle_commands().has_unsaved_edits());
    EXPECT_EQ(OnDisk(), kWritten);

    // Through the command with its own question answered.
    boxes.Answer(IDYES);
    Command(ID_CACHE_TINY);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Rewind file?");
    EXPECT_EQ(entries(Player().GetSubtitles()), kAfterDelete);
    EXPECT_TRUE(window->subtitle_commands().has_unsaved_edits());

    Command(ID_SUBTITLES_SAVE);
    EXPECT_EQ(OnDisk(), kAfterDelete);
    EXPECT_FALSE(window->subtitle_commands().has_unsaved_edits());
}

// The loop ends once the file has gone (or after half a minute, when it never goes).
TestAppWindow* g_watched = nullptr;
ULONGLONG g_watchDeadline = 0;
void CALLBACK QuitOnceClosed(HWND, UINT, UINT_PTR, DWORD) {
    if (g_watched != nullptr && (!g_watched->file_is_open() || GetTickCount64() > g_watchDeadline))
        PostQuitMessage(0);
}

// Whether the video window's frame loader runs: the thread that reads the clip's files on its own.
bool LoaderRunning(KYV::DovivozEravereWindow& player) {
    struct Peek : KYV::VovudivOvavaWindow {
        using VovudivOvavaWindow::loader_running;
    };
    return (dynamic_cast<KYV::VovudivOvavaWindow&>(player).*(&Peek::loader_running))();
}

// An error that closes the file in the main loop: a looping image sequence whose frame files are
// all gone once it plays (one missing file is damage that reading passes over), so the loader
// fails where the clip starts again, with nothing to read even there.
TEST_F(UnsavedSubtitlesTest, AnErrorThatClosesTheFileAsksFirst) {
    for (int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer == IDYES ? "answered Yes" : "answered No");
        KYV::devkit::SampleVideoOptions o = KYV::devkit::DefaultSampleVideoOptions();
        o.container = KYV::devkit::SampleContainer::XmlSequence;
        o.path = folder.path(answer == IDYES ? L"yes.xml" : L"no.xml");
        o.stream.width = 64;
        o.stream.height = 32;
        o.stream.frameCount = 4;
        o.stream.keyFrameInterval = 2;
        const std::vector<KYV::string> files = KYV::devkit::WriteSampleVideo(o);
        ASSERT_EQ(files.size(), 5u);
        const std::wstring side = folder.path(answer == IDYES ? L"yes.srt" : L"no.srt");
        write_srt(side, {{"First", 0, 5000}, {"Second", 6000, 8000}});
        clip = o.path;
        OpenAndEdit();
        // Paused, the loader still reads ahead, round the loop and through the frames' files
        // again, and a file it holds cannot be deleted. A step joins the loader and leaves it
        // stopped until play resumes: nothing holds the files while they go.
        SendMessageW(Player(), WM_KEYDOWN, VK_RIGHT, 1);
        ASSERT_FALSE(LoaderRunning(Player()));
        for (size_t i = 1; i < files.size(); ++i) ASSERT_TRUE(DeleteFileW(files[i].c_str()));

        const size_t before = boxes.Boxes().size();
        boxes.Answer(IDOK);
        boxes.Answer(answer);
        Player().Play();
        g_watched = window.get();
        g_watchDeadline = GetTickCount64() + 30000;
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, &QuitOnceClosed);
        window->RunEventLoop();
        KillTimer(nullptr, timer);
        g_watched = nullptr;

        EXPECT_FALSE(window->file_is_open());
        ASSERT_EQ(boxes.Boxes().size(), before + 2);
        EXPECT_EQ(boxes.Boxes()[before].caption, L"Error");
        EXPECT_EQ(boxes.Boxes()[before + 1].caption, L"Unsaved Subtitles");
        EXPECT_EQ(boxes.Boxes()[before + 1].text, L"The subtitles or narration of \"" +
                                                      std::wstring(answer == IDYES ? L"yes.xml" : L"no.xml") +
                                                      L"\" have changes that are not saved. Save them?");
        // No Cancel: the player that failed cannot stay.
        EXPECT_EQ(boxes.Boxes()[before + 1].type & 0x0F, UINT(MB_YESNO));
        KYV::Subtitles list;
        list.LoadSRT(side);
        EXPECT_EQ(entries(list), answer == IDYES ? kAfterDelete : kWritten);
        EXPECT_FALSE(window->subtitle_commands().has_unsaved_edits());
    }
}

}  // namespace
}  // namespace apptest
