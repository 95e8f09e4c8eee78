// The subtitle editing commands posted to the real main window as WM_COMMAND, with dialog 142
// driven from a watcher thread: adding (with and without narration, the retry after a refusal),
// editing, deleting, the pairing check (after the commands and when a file opens), saving the side
// files and loading them again, the helper application through the recording shell seam, the menu
// states, and the texts too long for the dialog.
#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "app/dialogs/SubtitleDialog.h"
#include "app/resources/resource.h"
#include "common/kyv_filelib.h"
#include "support/command_fixture.h"
#include "support/subtitle_dialog_driver.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "tests/media/support/SubtitleTestSupport.h"
#include "tests/ui/support/kyv_window_capture.h"

using namespace KYV::shell;

namespace apptest {
namespace {

using kyvtest::entries;
using kyvtest::Entry;
using kyvtest::item;

using Entries = std::vector<Entry>;

SubtitleStep Ok(std::optional<std::wstring> text, std::optional<std::wstring> narration = {},
                std::optional<std::wstring> start = {}, std::optional<std::wstring> duration = {}) {
    SubtitleStep step;
    step.text = std::move(text);
    step.narration = std::move(narration);
    step.start = std::move(start);
    step.duration = std::move(duration);
    return step;
}

SubtitleStep Cancel() {
    SubtitleStep step;
    step.button = IDCANCEL;
    return step;
}

// A copy of the sample in a folder of its own, so its side files are the case's alone; opened
// paused on its first frame.
class SubtitleCommandTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        clip = folder.path(L"clip.mkv");
        ASSERT_TRUE(CopyFileW(Sample().c_str(), clip.c_str(), FALSE));
        Prefs().pauseOnOpen = true;
    }
    void Open() {
        ASSERT_NO_FATAL_FAILURE(OpenPaused(clip));
        ASSERT_EQ(window->subtitle_commands().current_player_position().TotalSeconds(), 0.0);
    }
    // Side files written beside the clip before it opens.
    void WriteSideFile(const wchar_t* extension, const std::vector<KYV::VideoSubtitle>& items) {
        KYV::Subtitles list;
        for (const KYV::VideoSubtitle& i : items) list.Add(i);
        list.SaveSRT(Side(extension));
    }
    std::wstring Side(const wchar_t* extension) const {
        return folder.path(std::wstring(L"clip.") + extension);
    }
    KYV::Subtitles& Subtitles() { return Player().GetSubtitles(); }
    KYV::Subtitles& Narration() { return Player().GetNarration(); }
    // Runs the command with the dialog driven by the steps; what the driver saw.
    std::vector<SubtitleDialogSeen> Drive(unsigned int id, std::deque<SubtitleStep> steps) {
        SubtitleDialogDriver driver(std::move(steps));
        Command(id);
        return driver.Seen();
    }

    kyvtest::TempFolder folder;
    std::wstring clip;
    MessageBoxRecorder boxes;
};

// Adding a subtitle through the dialog and saving writes the side files, which load again with the
// subtitle's line break and the narration.
TEST_F(SubtitleCommandTest, AddedItemsSaveToSideFilesThatLoadAgain) {
    Open();
    const auto seen = Drive(ID_SUBTITLE_ADD, {Ok(L"Hello\r\n  there ", L"Spoken words")});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, L"Add New Subtitle");
    EXPECT_EQ(seen[0].owner, window->GetHwnd());
    EXPECT_EQ(seen[0].start, L"00:00:00.000");
    EXPECT_EQ(seen[0].duration, L"05.000");
    EXPECT_EQ(seen[0].text, L"");
    EXPECT_EQ(seen[0].narration, L"");
    EXPECT_TRUE(seen[0].calculateEnabled);  // the main window lends its speech system
    EXPECT_TRUE(boxes.Get().empty());
    const Entries subtitles{{L"Hello\nthere", 0, 5000}};
    const Entries narration{{L"Spoken words", 0, 5000}};
    EXPECT_EQ(entries(Subtitles()), subtitles);
    EXPECT_EQ(entries(Narration()), narration);
    EXPECT_TRUE(Subtitles().IsDirty());

    Command(ID_SUBTITLES_SAVE);
    EXPECT_TRUE(boxes.Get().empty());
    EXPECT_TRUE(KYV::file_exists(Side(L"srt")));
    EXPECT_TRUE(KYV::file_exists(Side(L"narration")));
    EXPECT_FALSE(Subtitles().IsDirty());
    EXPECT_FALSE(Narration().IsDirty());

    Command(ID_FILE_CLOSE);
    Open();
    EXPECT_EQ(entries(Subtitles()), subtitles);
    EXPECT_EQ(entries(Narration()), narration);
}

// Paused, an added, changed or deleted subtitle shows over the paused picture at once: the
// subtitle's green pixels in the lower half of the player (the sample's pattern holds no such
// green), read from the window after each command.
TEST_F(SubtitleCommandTest, EditsWhilePausedShowOverThePausedPictureAtOnce) {
    Prefs().subtitles.fontColor = RGB(0, 255, 0);
    Prefs().SetSubtitlesEnabled(true);
    Open();
    // The idle turns of the main loop until the cache has filled and the paused frame is drawn.
    ASSERT_TRUE(kyvtest::PumpUntil(
        [&] {
            if (window->needs_idle_events()) window->handle_idle_event();
            return !window->needs_idle_events();
        },
        60000));
    auto green = [&] {
        kyvtest::CapturedImage image;
        kyvtest::CaptureClientArea(Player().GetHwnd(), image);
        const RECT lower{0, image.height() / 2, image.width(), image.height()};
        return image.count(
            lower, [](COLORREF c) { return GetGValue(c) > 200 && GetRValue(c) < 60 && GetBValue(c) < 60; });
    };
    EXPECT_EQ(green(), 0);
    Drive(ID_SUBTITLE_ADD, {Ok(L"SHOWN")});
    const int added = green();
    EXPECT_GT(added, 30) << "the added subtitle";
    Drive(ID_SUBTITLE_EDIT, {Ok(L"SHOWN AT ONCE AFTER THE CHANGE")});
    EXPECT_GT(green(), added + 30) << "the longer text of the change";
    Command(ID_SUBTITLE_DELETE);
    EXPECT_EQ(green(), 0) << "the deleted subtitle";
    EXPECT_TRUE(Player().IsPaused());
    EXPECT_TRUE(boxes.Get().empty());
}

TEST_F(SubtitleCommandTest, AnItemWithoutNarrationAddsOnlyASubtitle) {
    Open();
    Drive(ID_SUBTITLE_ADD, {Ok(L"Alone", L"  \r\n ", L"2", L"1.500")});
    EXPECT_EQ(entries(Subtitles()), (Entries{{L"Alone", 2000, 3500}}));
    EXPECT_EQ(Narration().Count(), 0);
    EXPECT_TRUE(boxes.Get().empty());
}

// The narration refused: the error shows, the subtitle just added goes, and the dialog opens again
// with the user's own text and narration; a later start then fits.
TEST_F(SubtitleCommandTest, ARefusedNarrationRemovesTheSubtitleAndTheRetryKeepsTheText) {
    Open();
    Narration().Add(item(L"Old narration", 0, 2000));
    const auto seen = Drive(ID_SUBTITLE_ADD, {Ok(L"Mine", L"New words"), Ok({}, {}, L"3")});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].title, L"Add New Subtitle");
    EXPECT_EQ(seen[1].text, L"Mine");
    EXPECT_EQ(seen[1].narration, L"New words");
    EXPECT_EQ(seen[1].start, L"00:00:00.000");
    const auto shown = boxes.Get();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, L"Can't add narration item; it overlaps an existing item.");
    EXPECT_EQ(shown[0].caption, L"Error");
    EXPECT_EQ(shown[0].owner, window->GetHwnd());
    EXPECT_EQ(entries(Subtitles()), (Entries{{L"Mine", 3000, 8000}}));
    EXPECT_EQ(entries(Narration()), (Entries{{L"Old narration", 0, 2000}, {L"New words", 3000, 8000}}));
}

// The subtitle that goes again is the one just added, not an earlier one that ends where it starts.
TEST_F(SubtitleCommandTest, TheRetryRemovesOnlyTheAddedSubtitle) {
    Open();
    Subtitles().Add(item(L"Before", 2000, 5000));
    Narration().Add(item(L"Block", 6000, 7000));
    const auto seen = Drive(ID_SUBTITLE_ADD, {Ok(L"Touching", L"Spoken", L"5", L"5"), Cancel()});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::wstring>{L"Can't add narration item; it overlaps an existing item."}));
    EXPECT_EQ(entries(Subtitles()), (Entries{{L"Before", 2000, 5000}}));
    EXPECT_EQ(entries(Narration()), (Entries{{L"Block", 6000, 7000}}));
}

TEST_F(SubtitleCommandTest, AnOverlappingSubtitleOpensTheDialogAgain) {
    Open();
    Subtitles().Add(item(L"There", 4000, 6000));
    const auto seen = Drive(ID_SUBTITLE_ADD, {Ok(L"New"), Cancel()});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::wstring>{L"Can't add subtitle; it overlaps an existing subtitle."}));
    EXPECT_EQ(entries(Subtitles()), (Entries{{L"There", 4000, 6000}}));
}

// Cancelled: nothing changes, but the pairing check still runs and reports a fault already there.
TEST_F(SubtitleCommandTest, CancellingChangesNothingButThePairingCheckRuns) {
    Open();
    Subtitles().Add(item(L"A", 0, 1000));
    Subtitles().Add(item(L"B", 2000, 3000));
    Narration().Add(item(L"Long", 500, 2500));
    Drive(ID_SUBTITLE_ADD, {Cancel()});
    const auto shown = boxes.Get();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, L"Two or more subtitles overlap a narration item.");
    EXPECT_EQ(shown[0].owner, window->GetHwnd());
    EXPECT_EQ(Subtitles().Count(), 2);
    EXPECT_EQ(Narration().Count(), 1);
}

TEST_F(SubtitleCommandTest, ASubtitleOverTwoNarrationItemsStaysAndIsReported) {
    Open();
    Narration().Add(item(L"a", 1000, 2000));
    Narration().Add(item(L"b", 3000, 4000));
    Drive(ID_SUBTITLE_ADD, {Ok(L"Wide")});
    EXPECT_EQ(boxes.Texts(), (std::vector<std::wstring>{L"Two or more narration items overlap a subtitle."}));
    EXPECT_EQ(entries(Subtitles()), (Entries{{L"Wide", 0, 5000}}));
}

TEST_F(SubtitleCommandTest, EditingChangesRemovesAndAddsNarration) {
    Open();
    Subtitles().Add(item(L"Sub", 0, 4000));
    Narration().Add(item(L"Nar", 0, 4000));
    auto seen = Drive(ID_SUBTITLE_EDIT, {Ok(L"Sub two", L"Nar two", {}, L"3")});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, L"Edit Subtitle");
    EXPECT_EQ(seen[0].owner, window->GetHwnd());
    EXPECT_EQ(seen[0].text, L"Sub");
    EXPECT_EQ(seen[0].narration, L"Nar");
    EXPECT_EQ(seen[0].duration, L"04.000");
    EXPECT_EQ(entries(Subtitles()), (Entries{{L"Sub two", 0, 3000}}));
    EXPECT_EQ(entries(Narration()), (Entries{{L"Nar two", 0, 3000}}));

    // Cleared narration: the narration item at the position goes.
    Drive(ID_SUBTITLE_EDIT, {Ok({}, L"")});
    EXPECT_EQ(entries(Subtitles()), (Entries{{L"Sub two", 0, 3000}}));
    EXPECT_EQ(Narration().Count(), 0);

    // A narration for an item that had none: added with the edited times.
    Drive(ID_SUBTITLE_EDIT, {Ok({}, L"Told", {}, L"6")});
    EXPECT_EQ(entries(Subtitles()), (Entries{{L"Sub two", 0, 6000}}));
    EXPECT_EQ(entries(Narration()), (Entries{{L"Told", 0, 6000}}));
    EXPECT_TRUE(boxes.Get().empty());
}

// A failed edit puts the old subtitle back and opens the dialog with the values from before.
TEST_F(SubtitleCommandTest, AFailedEditRestoresAndReopensWithTheOldValues) {
    struct Row {
        const wchar_t* name;
        Entries narration;
        SubtitleStep step;
    };
    const Row rows[] = {
        {L"subtitle overlaps the next", {{L"Nar", 0, 4000}}, Ok(L"Changed", {}, {}, L"7")},
        {L"narration overlaps another",
         {{L"Nar", 0, 4000}, {L"Other", 5000, 6000}},
         Ok(L"Changed", {}, {}, L"5.500")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Open();
        boxes.Clear();
        Subtitles().Add(item(L"Sub", 0, 4000));
        Subtitles().Add(item(L"Next", 6500, 8000));
        for (const Entry& e : row.narration)
            Narration().Add(item(std::get<0>(e), std::get<1>(e), std::get<2>(e)));
        const Entries subtitlesBefore = entries(Subtitles());
        const auto seen = Drive(ID_SUBTITLE_EDIT, {row.step, Cancel()});
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].text, L"Sub");
        EXPECT_EQ(seen[1].duration, L"04.000");
        EXPECT_EQ(seen[1].narration, L"Nar");
        ASSERT_EQ(boxes.Get().size(), 1u);
        EXPECT_NE(boxes.Get()[0].text.find(L"replacement subtitle overlaps existing subtitle"),
                  std::wstring::npos);
        EXPECT_EQ(entries(Subtitles()), subtitlesBefore);
        EXPECT_EQ(entries(Narration()), row.narration);
        Command(ID_FILE_CLOSE);
    }
}

// Editing and deleting are greyed where no subtitle covers the frame: they do nothing there.
TEST_F(SubtitleCommandTest, EditingOrDeletingWhereNoSubtitleIsDoesNothing) {
    Open();
    Subtitles().Add(item(L"Later", 2000, 3000));
    Subtitles().SetDirty(false);
    for (unsigned int id : {ID_SUBTITLE_EDIT, ID_SUBTITLE_DELETE}) {
        EXPECT_FALSE(window->command_enabled(id)) << id;
        const auto seen = Drive(id, {Ok(L"changed")});
        EXPECT_TRUE(seen.empty()) << id;
    }
    window->subtitle_commands().command_edit_subtitle();
    EXPECT_TRUE(boxes.Get().empty());
    EXPECT_EQ(entries(Subtitles()), (Entries{{L"Later", 2000, 3000}}));
    EXPECT_FALSE(Subtitles().IsDirty());
    EXPECT_FALSE(window->has_unsaved_subtitle_edits());
}

// A subtitle too long for the dialog's field is refused with "text too long" before the dialog
// shows, and nothing changes.
TEST_F(SubtitleCommandTest, ATextTooLongForTheDialogIsRefused) {
    WriteSideFile(L"srt", {item(std::wstring(SubtitleDialog::kMaxSubtitleLen + 76, L'w'), 0, 4000)});
    Open();
    const Entries before = entries(Subtitles());
    const auto seen = Drive(ID_SUBTITLE_EDIT, {Ok(L"short")});
    EXPECT_TRUE(seen.empty());
    ASSERT_EQ(boxes.Get().size(), 1u);
    EXPECT_NE(boxes.Get()[0].text.find(L"text too long"), std::wstring::npos) << boxes.Get()[0].text;
    EXPECT_EQ(boxes.Get()[0].owner, window->GetHwnd());
    EXPECT_EQ(entries(Subtitles()), before);
    EXPECT_FALSE(Subtitles().IsDirty());
}

TEST_F(SubtitleCommandTest, DeletingRemovesTheItemsAtThePosition) {
    Open();
    Subtitles().Add(item(L"S", 0, 4000));
    Subtitles().Add(item(L"T", 5000, 6000));
    Narration().Add(item(L"N", 0, 4000));
    Command(ID_SUBTITLE_DELETE);
    EXPECT_EQ(entries(Subtitles()), (Entries{{L"T", 5000, 6000}}));
    EXPECT_EQ(Narration().Count(), 0);
    // No narration at the position: only the subtitle goes.
    Subtitles().Add(item(L"S", 0, 4000));
    Narration().Add(item(L"M", 4500, 4800));
    Command(ID_SUBTITLE_DELETE);
    EXPECT_EQ(entries(Subtitles()), (Entries{{L"T", 5000, 6000}}));
    EXPECT_EQ(entries(Narration()), (Entries{{L"M", 4500, 4800}}));
    EXPECT_TRUE(boxes.Get().empty());
}

// An empty narration list deletes ".narration" and both flags are cleared.
TEST_F(SubtitleCommandTest, SavingAnEmptyNarrationListDeletesItsSideFile) {
    WriteSideFile(L"srt", {item(L"S", 0, 4000)});
    WriteSideFile(L"narration", {item(L"N", 0, 4000)});
    Open();
    ASSERT_EQ(Narration().Count(), 1);
    Narration().Remove(0);
    Command(ID_SUBTITLES_SAVE);
    EXPECT_TRUE(boxes.Get().empty());
    EXPECT_FALSE(KYV::file_exists(Side(L"narration")));
    EXPECT_TRUE(KYV::file_exists(Side(L"srt")));
    EXPECT_FALSE(Subtitles().IsDirty());
    EXPECT_FALSE(Narration().IsDirty());
}

// The subtitle file cannot be written: the error shows, the narration is not written and both
// flags stay set.
TEST_F(SubtitleCommandTest, AFailedSaveLeavesBothFlags) {
    WriteSideFile(L"srt", {item(L"S", 0, 4000)});
    Open();
    Subtitles().Add(item(L"T", 5000, 6000));
    Narration().Add(item(L"N", 0, 4000));
    ASSERT_TRUE(SetFileAttributesW(Side(L"srt").c_str(), FILE_ATTRIBUTE_READONLY));
    Command(ID_SUBTITLES_SAVE);
    SetFileAttributesW(Side(L"srt").c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_EQ(boxes.Get().size(), 1u);
    EXPECT_EQ(boxes.Get()[0].caption, L"Error");
    EXPECT_FALSE(KYV::file_exists(Side(L"narration")));
    EXPECT_TRUE(Subtitles().IsDirty());
    EXPECT_TRUE(Narration().IsDirty());
}

// Side files that do not pair up leave the video opening and playing: the pairing text is told
// once their lists are in, the lists are set aside (nothing of them shows or is spoken), and
// saving leaves both files byte for byte, also with an item added since.
TEST_F(SubtitleCommandTest, SideFilesThatDoNotPairUpAreSetAsideAndTheVideoPlays) {
    const struct {
        const char* name;
        std::vector<KYV::VideoSubtitle> subtitles, narration;
        std::wstring told;
    } cases[] = {
        {"two subtitles over one narration item",
         {item(L"A", 0, 2000), item(L"B", 3000, 5000)},
         {item(L"N", 1000, 4000)},
         L"Two or more subtitles overlap a narration item."},
        {"two narration items under one subtitle",
         {item(L"W", 0, 4000)},
         {item(L"N1", 500, 1500), item(L"N2", 2000, 3000)},
         L"Two or more narration items overlap a subtitle."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSideFile(L"srt", c.subtitles);
        WriteSideFile(L"narration", c.narration);
        const kyvtest::Bytes srt = kyvtest::read_file(Side(L"srt"));
        const kyvtest::Bytes narration = kyvtest::read_file(Side(L"narration"));
        boxes.Clear();
        Open();
        ASSERT_TRUE(window->file_is_open());
        const auto told = boxes.Get();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].caption, L"Side Files Not Used");
        EXPECT_EQ(told[0].text.rfind(c.told, 0), 0u) << told[0].text;
        EXPECT_EQ(told[0].owner, window->GetHwnd());
        EXPECT_EQ(Subtitles().Count(), 0);
        EXPECT_EQ(Narration().Count(), 0);
        EXPECT_EQ(Player().GetSubtitleFile().origin(), KYV::SideFile::Origin::kFailed);
        EXPECT_EQ(Player().GetNarrationFile().origin(), KYV::SideFile::Origin::kFailed);

        Subtitles().Add(item(L"Added", 0, 1000));
        window->subtitle_commands().mark_edits();
        Command(ID_SUBTITLES_SAVE);
        EXPECT_EQ(kyvtest::read_file(Side(L"srt")), srt);
        EXPECT_EQ(kyvtest::read_file(Side(L"narration")), narration);
        EXPECT_TRUE(window->subtitle_commands().has_unsaved_edits());

        Player().Play();
        ASSERT_NO_FATAL_FAILURE(PlaySomeFrames());
        Command(ID_FILE_CLOSE);  // the closing's question about the edit is answered, not Yes
        ASSERT_FALSE(window->file_is_open());
    }
}

// After an edit the pairing check reports lists that no longer pair up, as before.
TEST_F(SubtitleCommandTest, AnEditThatBreaksThePairingIsReported) {
    WriteSideFile(L"narration", {item(L"N", 1000, 2500)});
    WriteSideFile(L"srt", {item(L"A", 0, 2000)});
    Open();
    EXPECT_EQ(entries(Subtitles()), (Entries{{L"A", 0, 2000}}));
    Narration().Add(item(L"M", 3000, 4000));
    Subtitles().Add(item(L"Wide", 2000, 3500));  // touches A, overlaps both narration items
    EXPECT_THROW(window->subtitle_commands().validate_subtitles(), const char*);
}

TEST_F(SubtitleCommandTest, TheHelperGetsTheSideFileAsOneQuotedArgument) {
    const std::wstring helper = folder.path(L"helper.exe");
    ASSERT_TRUE(CopyFileW(Sample().c_str(), helper.c_str(), FALSE));  // any existing file
    kyvtest::TempFolder blankParent;
    const std::wstring blankFolder = blankParent.path(L"with blank");
    ASSERT_TRUE(CreateDirectoryW(blankFolder.c_str(), nullptr));
    struct Row {
        std::wstring folder;
        unsigned int id;
        const wchar_t* extension;
    };
    const Row rows[] = {{folder.path(), ID_ACCESS_SUBTITLE_FILE, L"srt"},
                        {blankFolder, ID_ACCESS_NARRATION_FILE, L"narration"}};
    for (const Row& row : rows) {
        clip = row.folder + L"\\clip.mkv";
        CopyFileW(Sample().c_str(), clip.c_str(), FALSE);
        KYV::Subtitles list;
        list.Add(item(L"x", 0, 1000));
        list.SaveSRT(row.folder + L"\\clip." + row.extension);
        Open();
        Prefs().subtitles.editorApp = helper;
        ShellCalls().clear();
        Command(row.id);
        EXPECT_TRUE(boxes.Get().empty());
        ASSERT_EQ(ShellCalls().size(), 1u);
        const ShellCall& call = ShellCalls()[0];
        EXPECT_EQ(call.owner, nullptr);
        EXPECT_EQ(call.verb, L"open");
        EXPECT_EQ(call.file, helper);
        EXPECT_EQ(call.folder, L"");
        const std::wstring side = row.folder + L"\\clip." + row.extension;
        EXPECT_EQ(call.parameters, L"\"" + side + L"\"");
        EXPECT_EQ(Arguments(call.parameters), std::vector<std::wstring>{side});
        Command(ID_FILE_CLOSE);
    }
}

TEST_F(SubtitleCommandTest, TheHelperRefusals) {
    const std::wstring helper = folder.path(L"helper.exe");
    ASSERT_TRUE(CopyFileW(Sample().c_str(), helper.c_str(), FALSE));
    WriteSideFile(L"srt", {item(L"x", 0, 1000)});
    WriteSideFile(L"narration", {item(L"y", 0, 1000)});
    Open();
    // The narration list was read at opening; its side file goes afterwards.
    ASSERT_TRUE(DeleteFileW(Side(L"narration").c_str()));
    const std::wstring noHelper =
        L"No helper application has been defined for opening subtitle/narration files.";
    struct Row {
        std::wstring editor;
        unsigned int id;
        long long shellResult;
        std::wstring box;
    };
    const Row rows[] = {
        {L"", ID_ACCESS_SUBTITLE_FILE, 42, noHelper},
        {folder.path(L"missing.exe"), ID_ACCESS_SUBTITLE_FILE, 42, noHelper},  // the side file exists
        {helper, ID_ACCESS_NARRATION_FILE, 42, L"There is no narration file available."},
        {helper, ID_ACCESS_SUBTITLE_FILE, 2, L"Could not open the subtitle editor: " + helper},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.box);
        boxes.Clear();
        ShellCalls().clear();
        ShellResult() = row.shellResult;
        Prefs().subtitles.editorApp = row.editor;
        Command(row.id);
        ASSERT_EQ(boxes.Get().size(), 1u);
        EXPECT_EQ(boxes.Get()[0].text, row.box);
        EXPECT_EQ(boxes.Get()[0].owner, window->GetHwnd());
        EXPECT_EQ(ShellCalls().size(), row.shellResult == 42 ? 0u : 1u);
    }
    ShellResult() = 42;
    ASSERT_TRUE(DeleteFileW(Side(L"srt").c_str()));
    boxes.Clear();
    Command(ID_ACCESS_SUBTITLE_FILE);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::wstring>{L"There is no subtitle file available."}));
}

// No menu of the program carries these commands; a menu that does shows their states.
TEST_F(SubtitleCommandTest, MenuStatesOfTheCommands) {
    Create();
    const unsigned int ids[] = {ID_SUBTITLE_ADD,   ID_SUBTITLE_EDIT,        ID_SUBTITLE_DELETE,
                                ID_SUBTITLES_SAVE, ID_ACCESS_SUBTITLE_FILE, ID_ACCESS_NARRATION_FILE};
    HMENU popup = CreatePopupMenu();
    for (unsigned int id : ids) {
        ASSERT_FALSE(Exists(id));
        AppendMenuW(popup, MF_STRING, id, L"item");
    }
    AppendMenuW(window->menu(), MF_POPUP, reinterpret_cast<UINT_PTR>(popup), L"Subtitles");
    auto greyed = [&] {
        window->update_menus();
        std::vector<bool> out;
        for (unsigned int id : ids) out.push_back(Greyed(id));
        return out;
    };
    EXPECT_EQ(greyed(), (std::vector<bool>{true, true, true, true, true, true}));

    Open();
    Subtitles().SetDirty(false);
    Narration().SetDirty(false);
    EXPECT_EQ(greyed(), (std::vector<bool>{false, true, true, true, true, true}));
    Subtitles().Add(item(L"S", 0, 1000));  // covers the position, makes the list dirty
    EXPECT_EQ(greyed(), (std::vector<bool>{false, false, false, false, false, true}));
    Narration().Add(item(L"N", 2000, 3000));
    Subtitles().SetDirty(false);
    Narration().SetDirty(false);
    Subtitles().Remove(0);
    Subtitles().Add(item(L"S", 500, 1000));  // no longer at the position
    Subtitles().SetDirty(false);
    EXPECT_EQ(greyed(), (std::vector<bool>{false, true, true, true, false, false}));

    Player().Play();
    EXPECT_EQ(greyed(), (std::vector<bool>{true, true, true, true, false, false}));
    Player().Pause();
    Command(ID_FILE_CLOSE);
    EXPECT_EQ(greyed(), (std::vector<bool>{true, true, true, true, true, true}));
}

// Posted with no file open, every command does nothing.
TEST_F(SubtitleCommandTest, WithoutAFileTheCommandsDoNothing) {
    Create();
    Prefs().subtitles.editorApp = folder.path(L"missing.exe");
    for (unsigned int id : {ID_SUBTITLE_ADD, ID_SUBTITLE_EDIT, ID_SUBTITLE_DELETE, ID_SUBTITLES_SAVE,
                            ID_ACCESS_SUBTITLE_FILE, ID_ACCESS_NARRATION_FILE}) {
        const auto seen = Drive(id, {});
        EXPECT_TRUE(seen.empty()) << id;
    }
    EXPECT_TRUE(boxes.Get().empty());
    EXPECT_TRUE(ShellCalls().empty());
}

// A paused seek moves the position the new item starts at.
TEST_F(SubtitleCommandTest, ANewItemStartsAtTheFrameShown) {
    Open();
    Player().SeekToVideoFrameHighLevel(7);
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (Player().CurrentPhysicalVideoFrame() != 7) {
        ASSERT_LT(GetTickCount64(), deadline);
        kyvtest::PumpMessages();
        if (window->needs_idle_events()) window->handle_idle_event();
    }
    ASSERT_TRUE(Player().IsPaused());
    const double start = 6.0 / Player().NativeVideoFrameRate();
    Drive(ID_SUBTITLE_ADD, {Ok(L"Seven")});
    ASSERT_EQ(Subtitles().Count(), 1);
    EXPECT_NEAR(Subtitles().GetConst(0).GetStartTime().TotalSeconds(), start, 1e-3);
    EXPECT_NEAR(Subtitles().GetConst(0).Duration().TotalSeconds(), 5.0, 1e-9);
}

// A clip that starts later in the file: the lists are in the stream's time, as the player shows
// them, so the position is the clip's start plus the frame's place in the clip.
TEST_F(SubtitleCommandTest, AClipStartingLaterPlacesItemsInTheStreamsTime) {
    // A legacy HWO stream, whose reader starts a clip at the key frame before the time asked.
    KYV::devkit::SampleVideoOptions o = KYV::devkit::DefaultSampleVideoOptions();
    o.container = KYV::devkit::SampleContainer::Hwo;
    o.path = folder.path(L"late.kyv");
    o.stream.width = kSampleWidth;
    o.stream.height = kSampleHeight;
    o.stream.frameCount = 12;
    o.stream.keyFrameInterval = 6;
    KYV::devkit::WriteSampleVideo(o);
    Create();
    KYV::Time from;
    from.SetTotalSeconds(6.5 / 30);  // past the second key frame, the seventh frame
    window->open_media_file(o.path, from, KYV::Time(), true, true, true);
    kyvtest::PumpMessages();
    ASSERT_TRUE(window->file_is_open());
    const KYV::Time clipStart = Player().ClipStartTime();
    ASSERT_GT(clipStart.TotalSeconds(), 0.0) << Player().NumberOfVideoFrames();
    EXPECT_EQ(window->subtitle_commands().subtitle_position(),
              clipStart + window->subtitle_commands().current_player_position());
    Subtitles().Add(item(L"Before the clip", 0, 100));
    Narration().Add(item(L"Before the clip", 0, 100));
    Command(ID_SUBTITLE_DELETE);  // nothing at the clip's first frame
    EXPECT_EQ(Subtitles().Count(), 1);
    EXPECT_EQ(Narration().Count(), 1);
    Drive(ID_SUBTITLE_ADD, {Ok(L"Here")});
    ASSERT_EQ(Subtitles().Count(), 2);
    // The dialog's start field keeps milliseconds.
    EXPECT_NEAR(Subtitles().GetConst(1).GetStartTime().TotalSeconds(),
                window->subtitle_commands().subtitle_position().TotalSeconds(), 1e-3);
    Command(ID_SUBTITLE_DELETE);
    EXPECT_EQ(entries(Subtitles()), (Entries{{L"Before the clip", 0, 100}}));
    EXPECT_TRUE(boxes.Get().empty());
}

}  // namespace
}  // namespace apptest
