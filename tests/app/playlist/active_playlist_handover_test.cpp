/*
 * Drives an ActivePlaylist through its notifications and checks which entry it hands over, and
 * when. A plain broadcaster plays the part of the player: its kNoFramesLeft reaches the playlist,
 * which moves to the next entry and notifies the subscribed recorder, whose lists the tests
 * compare. Start and Seek hand an entry over directly, and only while the playlist is enabled. The
 * next index links the steps, so the tests also cover what moves it: wrapping, looping changes,
 * removed rows, disabling and closing. Nothing is read from disk, since the entries are built in
 * memory.
 */
#include "app/playlist/ActivePlaylist.h"

#include <gtest/gtest.h>

#include "player/PlayerNotifications.h"
#include "support/playlist_fixtures.h"

using namespace KYV::shell;
using namespace KYV::PlayerNotification;

namespace {

using Names = std::vector<std::wstring>;

// The reference is only text: no file of that path is created, and the hand-over tests need none.
KYV::PlaylistItem named(const std::wstring& name) {
    KYV::PlaylistItem item;
    item.SetName(name);
    item.SetReference(L"C:\\media\\" + name + L".kyv");
    return item;
}

// An active playlist of the given entries, enabled, with the shell's recorder subscribed and a
// plain broadcaster standing in for the player window.
class HandOverTest : public ::testing::Test {
protected:
    void load(const Names& entries, bool looping = true) {
        for (const std::wstring& name : entries) active.Append(named(name));
        active.SetLooping(looping);
        active.Enable(true);
    }
    void SetUp() override {
        // Two links form the chain: the shell listens to the playlist, and the playlist listens to
        // the player. Without the second, no_frames_left would reach nobody and only Start and
        // Seek could hand anything over.
        active.Subscribe(&shell);
        player.Subscribe(&active);
    }
    void no_frames_left() { player.NotifyListeners(kNoFramesLeft, nullptr); }

    ActivePlaylist active;
    apptest::HandOverRecorder shell;
    KYV::Broadcaster player;
};

TEST_F(HandOverTest, WithLoopingStartHandsOverTheFirstAndEachEndTheNextWrappingToTheFirst) {
    load({L"A", L"B"});
    active.Start();
    EXPECT_EQ(shell.handed, Names({L"A"}));
    no_frames_left();
    EXPECT_EQ(shell.handed, Names({L"A", L"B"}));
    no_frames_left();
    EXPECT_EQ(shell.handed, Names({L"A", L"B", L"A"}));
    EXPECT_EQ(active.Count(), 2);
    EXPECT_TRUE(shell.otherCodes.empty()) << "the hand-over changes the selection silently";
}

TEST_F(HandOverTest, OnlyNoFramesLeftAdvances) {
    load({L"A", L"B"});
    active.Start();
    // Every other code the player sends, and codes it never sends.
    for (int code = -1; code <= kRightDoubleClick + 1; ++code)
        if (code != kNoFramesLeft) player.NotifyListeners(code, nullptr);
    // The A comes from Start. Had one of the codes in the loop advanced the playlist, B would
    // follow it here.
    EXPECT_EQ(shell.handed, Names({L"A"}));
}

TEST_F(HandOverTest, WithoutLoopingASingleEntryPlaysOnceAndThePlaylistCloses) {
    load({L"A"}, false);
    std::wstring referenceDuringNotification;
    // Runs inside the notification, so it reads the entry before the playlist closes itself. Once
    // Start has returned, the list is empty and index 0 no longer names an entry.
    shell.onHandOver = [&](KYV::Broadcaster&) {
        referenceDuringNotification = active.GetAt(0).GetReference();
    };
    active.Start();
    EXPECT_EQ(shell.handed, Names({L"A"}));
    EXPECT_EQ(referenceDuringNotification, L"C:\\media\\A.kyv") << "the entry exists while it is handed over";
    EXPECT_TRUE(active.IsEmpty()) << "closed right after the last entry was handed over";
    no_frames_left();
    EXPECT_EQ(shell.handed, Names({L"A"})) << "nothing follows the last entry";
}

TEST_F(HandOverTest, WithoutLoopingTheLastEntryEndsThePlaylist) {
    load({L"A", L"B"}, false);
    active.Start();
    no_frames_left();
    EXPECT_EQ(shell.handed, Names({L"A", L"B"}));
    EXPECT_TRUE(active.IsEmpty());
    no_frames_left();
    EXPECT_EQ(shell.handed, Names({L"A", L"B"}));
}

TEST_F(HandOverTest, LoopingChangesTakeEffectAtTheNextWrap) {
    load({L"A", L"B"});
    active.Start();
    no_frames_left();  // B; the next index wrapped to 0 with looping on
    // Looping is consulted when the index moves past the last entry, not when an entry is handed
    // over. The index is already back at 0 here, so a whole further pass of A and B follows before
    // the list closes.
    active.SetLooping(false);
    no_frames_left();  // A
    EXPECT_FALSE(active.IsEmpty());
    no_frames_left();  // B, the last: closes
    EXPECT_EQ(shell.handed, Names({L"A", L"B", L"A", L"B"}));
    EXPECT_TRUE(active.IsEmpty());
}

TEST_F(HandOverTest, SeekHandsOverThatEntryAtOnceAndPlaybackContinuesAfterIt) {
    load({L"A", L"B", L"C"});
    active.Start();
    // Seek does not wait for A to end. It leaves the next index at 2, so the two ends that follow
    // give C and then, by wrapping, A.
    active.Seek(1);
    EXPECT_EQ(shell.handed, Names({L"A", L"B"}));
    no_frames_left();
    no_frames_left();
    EXPECT_EQ(shell.handed, Names({L"A", L"B", L"C", L"A"}));
}

TEST_F(HandOverTest, SeekOutsideTheListIsBroughtInside) {
    load({L"A", L"B", L"C"});
    active.Start();
    // Both values end at the last entry, index 2: 5 lies past the end, and -1 is not taken as the
    // first entry.
    active.Seek(5);
    active.Seek(-1);
    EXPECT_EQ(shell.handed, Names({L"A", L"C", L"C"}));
}

TEST_F(HandOverTest, TheEntryHandedOverIsTheOnlySelectedOne) {
    load({L"A", L"B", L"C"});
    // C is selected beforehand to show that handing over A clears a selection made elsewhere,
    // rather than just adding its own.
    active.GetAt(2).Select(true);
    active.Start();
    no_frames_left();
    EXPECT_EQ(shell.selectedWhenHanded, std::vector<bool>({true, true}));
    EXPECT_EQ(active.CountSelected(true), 1);
    EXPECT_EQ(active.FirstSelected(true), 1);
}

TEST_F(HandOverTest, StartWhileDisabledHandsNothingOverButRestartsIndexAndNarratorClock) {
    load({L"A", L"B", L"C"});
    apptest::DrivenClock clock;
    // The narrator reads this clock instead of real time, so the 30 seconds below are exact and
    // cost no waiting.
    active.GetNarrator().SetTimeSource(clock.source());
    active.Start();
    no_frames_left();
    ASSERT_EQ(active.NextIndex(), 2);
    active.Enable(false);
    EXPECT_FALSE(active.GetNarrator().IsEnabled());
    clock.now += 30.0;
    ASSERT_DOUBLE_EQ(active.GetNarrator().Elapsed(), 30.0);
    // Start resets the index from 2 to 0 and the elapsed time from 30 to 0 even while disabled.
    // That is why the first end after enabling again gives A and not C.
    active.Start();
    EXPECT_EQ(shell.handed, Names({L"A", L"B"}));
    EXPECT_EQ(active.NextIndex(), 0);
    EXPECT_DOUBLE_EQ(active.GetNarrator().Elapsed(), 0.0);
    no_frames_left();
    active.Seek(1);
    EXPECT_EQ(shell.handed, Names({L"A", L"B"})) << "disabled: neither the player nor Seek hand over";
    active.Enable(true);
    EXPECT_TRUE(active.GetNarrator().IsEnabled());
    no_frames_left();
    EXPECT_EQ(shell.handed, Names({L"A", L"B", L"A"}));
}

TEST_F(HandOverTest, StartOnAnEmptyPlaylistHandsNothingOver) {
    active.Enable(true);
    active.Start();
    no_frames_left();
    active.Seek(0);
    EXPECT_TRUE(shell.handed.empty());
}

// Rows removed in the playlist window while the second entry plays (the next index is then 2).
struct RemovalCase {
    const char* what;
    // Each index refers to the list as the earlier removals left it: {0, 0} takes A and then B,
    // which has moved up to row 0.
    std::vector<int> removed;  // indexes, removed in this order
    Names expected;            // what the next end of an entry hands over
};

void PrintTo(const RemovalCase& c, std::ostream* out) { *out << "removing " << c.what; }

class RowsRemovedWhilePlaying : public HandOverTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RowsRemovedWhilePlaying, TheNextIndexIsBroughtBackInsideTheList) {
    load({L"A", L"B", L"C"});
    active.Start();
    no_frames_left();
    ASSERT_EQ(active.NextIndex(), 2);
    // The next index is 2 before the removals. With one row gone only indexes 0 and 1 remain, so 2
    // falls outside and the list goes on from its first row: A if C was removed, B if A was.
    for (int index : GetParam().removed) active.Remove(index, true);
    shell.handed.clear();
    no_frames_left();
    EXPECT_EQ(shell.handed, GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, RowsRemovedWhilePlaying,
                         ::testing::Values(RemovalCase{"the last row", {2}, {L"A"}},
                                           RemovalCase{"the last two rows", {2, 1}, {L"A"}},
                                           RemovalCase{"the first row", {0}, {L"B"}},
                                           RemovalCase{"the first two rows", {0, 0}, {L"C"}},
                                           RemovalCase{"every row", {2, 1, 0}, {}}));

TEST_F(HandOverTest, ChangesNotifyCodeZero) {
    load({L"A", L"B"});
    active.Remove(0, true);
    active.Select(0, true, true);
    active.SetDirty(false, true);
    // One code for each of the three calls above. It also shows that appending, setting the
    // looping and enabling in load send no code of their own.
    EXPECT_EQ(shell.otherCodes, std::vector<int>({0, 0, 0}));
}

TEST_F(HandOverTest, CloseEmptiesSilentlyAndResetsTheHandOver) {
    load({L"A", L"B"});
    active.Start();
    active.Close();
    EXPECT_TRUE(active.IsEmpty());
    EXPECT_EQ(active.NextIndex(), 0);
    EXPECT_TRUE(shell.otherCodes.empty());
    EXPECT_FALSE(active.NeedsAudio());
    EXPECT_TRUE(active.GetActualPlaylist().empty());
}

TEST(ActivePlaylistConstruction, StartsClosedDisabledWithCodeZeroAndTheGivenLooping) {
    ActivePlaylist looping;
    EXPECT_TRUE(looping.IsLooping());
    EXPECT_FALSE(looping.Enabled());
    EXPECT_TRUE(looping.IsEmpty());
    EXPECT_EQ(looping.GetMessageIDs().change, 0);
    EXPECT_EQ(looping.GetMessageIDs().selection, 0);
    EXPECT_EQ(looping.GetMessageIDs().clean, 0);
    ActivePlaylist once(false);
    EXPECT_FALSE(once.IsLooping());
}

}  // namespace
