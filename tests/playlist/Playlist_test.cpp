/*
 * Puts a playlist through editing, selection, search and notification calls and checks the outcome
 * as names, message codes and dirty flags. Editing and selection cases are table-driven: a row
 * gives a starting list, an operation and the expected end state, and one parameterized body plays
 * the rows of three tables. Lists are written as names in which a trailing "*" means selected, and
 * the list is read back in the same notation for comparison. The plain tests after the tables
 * cover entry replacement, missing message codes, lookups, selection queries and the order of
 * listeners.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "playlist/Playlist.h"
#include "support/playlist_test_support.h"

namespace {

using kyvtest::kChange;
using kyvtest::kClean;
using kyvtest::kSelection;
using Names = std::vector<std::wstring>;

// One table row. An expectation left empty is still a demand: empty codes mean that the listener
// must hear nothing, and an empty after means that no entry may remain.
struct ListCase {
    const char* name;
    Names before;
    // Receives the list once it is filled and clean. It may make several calls, and codes then
    // holds what they sent together.
    std::function<void(KYV::Playlist&)> operation;
    Names after;
    // One element per notification, in the order heard, so {kChange, kChange} stands for two
    // separate messages.
    std::vector<int> codes;
    // The flag as the operation leaves it, not whether something was edited: a case that adds an
    // entry and then cleans the list expects false.
    bool dirty;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ListCase. Without it a failing row would be shown as a dump of bytes instead of by its name.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class PlaylistOperation : public testing::TestWithParam<ListCase> {};

// The codes are set first because a list without them sends nothing, and the listener joins after
// the fill, so what it records belongs to the operation alone.
TEST_P(PlaylistOperation, GivesTheListTheNotificationsAndTheDirtyFlag) {
    const ListCase& c = GetParam();
    KYV::Playlist list;
    list.SetMessageIDs({kChange, kSelection, kClean});
    // fill adds without notifying and ends with SetDirty(false, false). A dirty flag found after
    // the operation therefore comes from the operation and not from the setup.
    kyvtest::fill(list, c.before);
    kyvtest::RecordingListener listener;
    list.Subscribe(&listener);
    c.operation(list);
    EXPECT_EQ(kyvtest::shape(list), c.after);
    EXPECT_EQ(listener.codes(), c.codes);
    // codes() drops the data pointer, so the pointer is checked separately here.
    for (const kyvtest::Notification& n : listener.heard) EXPECT_EQ(n.data, nullptr);
    EXPECT_EQ(list.IsDirty(), c.dirty);
}

// One selected run of two with a single unselected entry on either side, so the run can move by
// exactly one place in each direction before it meets an end.
const Names kABCD = {L"A", L"B*", L"C*", L"D"};

// A delta is clamped at the ends and entries of the moving kind keep their order. In A* B C D*
// with delta 2, D is held at index 3 while A goes from 0 to 2, giving B C A* D*. In A B* C D* with
// -3, B stops at 0 and D behind it at 1. INT_MIN and INT_MAX check that clamping survives int
// overflow: 1 + INT_MAX does not fit. When no entry changes place, the list stays clean and
// silent. With the last argument false the move still marks the list dirty but sends no code.
INSTANTIATE_TEST_SUITE_P(
    MoveSelected, PlaylistOperation,
    testing::Values(
        ListCase{"run forward one",
                 kABCD,
                 [](KYV::Playlist& l) { l.MoveSelected(1, true, true); },
                 {L"A", L"D", L"B*", L"C*"},
                 {kChange},
                 true},
        ListCase{"run forward past the end stops there",
                 kABCD,
                 [](KYV::Playlist& l) { l.MoveSelected(5, true, true); },
                 {L"A", L"D", L"B*", L"C*"},
                 {kChange},
                 true},
        ListCase{"run back one",
                 kABCD,
                 [](KYV::Playlist& l) { l.MoveSelected(-1, true, true); },
                 {L"B*", L"C*", L"A", L"D"},
                 {kChange},
                 true},
        ListCase{"run back far",
                 kABCD,
                 [](KYV::Playlist& l) { l.MoveSelected(INT_MIN, true, true); },
                 {L"B*", L"C*", L"A", L"D"},
                 {kChange},
                 true},
        ListCase{"huge delta ends",
                 kABCD,
                 [](KYV::Playlist& l) { l.MoveSelected(INT_MAX, true, false); },
                 {L"A", L"D", L"B*", L"C*"},
                 {},
                 true},
        ListCase{"all selected: nothing moves",
                 {L"A*", L"B*", L"C*"},
                 [](KYV::Playlist& l) { l.MoveSelected(1, true, true); },
                 {L"A*", L"B*", L"C*"},
                 {},
                 false},
        ListCase{"none selected",
                 {L"A", L"B"},
                 [](KYV::Playlist& l) { l.MoveSelected(1, true, true); },
                 {L"A", L"B"},
                 {},
                 false},
        ListCase{
            "delta zero", kABCD, [](KYV::Playlist& l) { l.MoveSelected(0, true, true); }, kABCD, {}, false},
        ListCase{"run already at the end",
                 {L"A", L"B*", L"C*"},
                 [](KYV::Playlist& l) { l.MoveSelected(2, true, true); },
                 {L"A", L"B*", L"C*"},
                 {},
                 false},
        ListCase{"two runs forward, the last one held by the end",
                 {L"A*", L"B", L"C", L"D*"},
                 [](KYV::Playlist& l) { l.MoveSelected(2, true, true); },
                 {L"B", L"C", L"A*", L"D*"},
                 {kChange},
                 true},
        ListCase{"two runs back keep their order",
                 {L"A", L"B*", L"C", L"D*"},
                 [](KYV::Playlist& l) { l.MoveSelected(-3, true, true); },
                 {L"B*", L"D*", L"A", L"C"},
                 {kChange},
                 true},
        ListCase{"moves the unselected for state false",
                 kABCD,
                 [](KYV::Playlist& l) { l.MoveSelected(1, false, true); },
                 {L"B*", L"A", L"C*", L"D"},
                 {kChange},
                 true},
        ListCase{"without notification still dirty",
                 kABCD,
                 [](KYV::Playlist& l) { l.MoveSelected(-1, true, false); },
                 {L"B*", L"C*", L"A", L"D"},
                 {},
                 true}));

// Edits that change nothing, such as clearing an empty list or removing from an empty selection,
// leave the list clean and send nothing. Removing A and C in one call sends a single kChange, not
// one per entry. Inserting at index 1 of a one-entry list is valid and appends. EndChanges is the
// odd one: it sends kChange although the list stays clean, so a change message alone does not
// prove that the list is dirty.
INSTANTIATE_TEST_SUITE_P(
    Contents, PlaylistOperation,
    testing::Values(
        ListCase{"clear empty", {}, [](KYV::Playlist& l) { l.Clear(true); }, {}, {}, false},
        ListCase{"clear", {L"A", L"B"}, [](KYV::Playlist& l) { l.Clear(true); }, {}, {kChange}, true},
        ListCase{"add",
                 {L"A"},
                 [](KYV::Playlist& l) { l.Add(kyvtest::entry(L"B"), true); },
                 {L"A", L"B"},
                 {kChange},
                 true},
        ListCase{"insert at the count",
                 {L"A"},
                 [](KYV::Playlist& l) { l.Insert(kyvtest::entry(L"B"), 1, true); },
                 {L"A", L"B"},
                 {kChange},
                 true},
        ListCase{"insert at the front",
                 {L"A"},
                 [](KYV::Playlist& l) { l.Insert(kyvtest::entry(L"B"), 0, false); },
                 {L"B", L"A"},
                 {},
                 true},
        ListCase{
            "remove", {L"A", L"B*"}, [](KYV::Playlist& l) { l.Remove(1, true); }, {L"A"}, {kChange}, true},
        ListCase{"remove selected",
                 {L"A*", L"B", L"C*"},
                 [](KYV::Playlist& l) { l.RemoveSelected(true, true); },
                 {L"B"},
                 {kChange},
                 true},
        ListCase{"remove unselected",
                 {L"A*", L"B", L"C*"},
                 [](KYV::Playlist& l) { l.RemoveSelected(false, true); },
                 {L"A*", L"C*"},
                 {kChange},
                 true},
        ListCase{"remove selected with none selected",
                 {L"A", L"B"},
                 [](KYV::Playlist& l) { l.RemoveSelected(true, true); },
                 {L"A", L"B"},
                 {},
                 false},
        ListCase{"dirty again notifies again",
                 {L"A"},
                 [](KYV::Playlist& l) {
                     // This call already sets the flag, so the next one finds nothing to change.
                     // Both must send kChange, because SetDirty does not compare with the old
                     // value before notifying.
                     l.SetDirty(true, true);
                     l.SetDirty(true, true);
                 },
                 {L"A"},
                 {kChange, kChange},
                 true},
        ListCase{"clean notifies the clean code, changed or not",
                 {L"A"},
                 [](KYV::Playlist& l) {
                     // The list is clean already after the fill, yet kClean is expected for this
                     // call.
                     l.SetDirty(false, true);
                     // Makes the list dirty without a message, so that the second clean below is a
                     // real change. Both cleans then give the same code, and the Add leaves no
                     // kChange between them.
                     l.Add(kyvtest::entry(L"B"), false);
                     l.SetDirty(false, true);
                 },
                 {L"A", L"B"},
                 {kClean, kClean},
                 false},
        ListCase{"end changes", {L"A"}, [](KYV::Playlist& l) { l.EndChanges(); }, {L"A"}, {kChange}, false}));

// Selection is not content, so every row here expects a clean list. A call that alters several
// entries sends one kSelection: SelectAll on A B C* turns on two entries and notifies once. Select
// and SelectAll stay silent when the entries already have the wanted state. SelectInverse does not
// follow that rule and notifies even for an empty list, where there is nothing to flip.
INSTANTIATE_TEST_SUITE_P(Selection, PlaylistOperation,
                         testing::Values(ListCase{"select",
                                                  {L"A", L"B"},
                                                  [](KYV::Playlist& l) { l.Select(1, true, true); },
                                                  {L"A", L"B*"},
                                                  {kSelection},
                                                  false},
                                         ListCase{"select the selected",
                                                  {L"A", L"B*"},
                                                  [](KYV::Playlist& l) { l.Select(1, true, true); },
                                                  {L"A", L"B*"},
                                                  {},
                                                  false},
                                         ListCase{"select without notification",
                                                  {L"A"},
                                                  [](KYV::Playlist& l) { l.Select(0, true, false); },
                                                  {L"A*"},
                                                  {},
                                                  false},
                                         ListCase{"select all notifies once",
                                                  {L"A", L"B", L"C*"},
                                                  [](KYV::Playlist& l) { l.SelectAll(true, true); },
                                                  {L"A*", L"B*", L"C*"},
                                                  {kSelection},
                                                  false},
                                         ListCase{"select all when all are",
                                                  {L"A*", L"B*"},
                                                  [](KYV::Playlist& l) { l.SelectAll(true, true); },
                                                  {L"A*", L"B*"},
                                                  {},
                                                  false},
                                         ListCase{"select none",
                                                  {L"A*", L"B"},
                                                  [](KYV::Playlist& l) { l.SelectNone(true); },
                                                  {L"A", L"B"},
                                                  {kSelection},
                                                  false},
                                         ListCase{"inverse",
                                                  {L"A*", L"B"},
                                                  [](KYV::Playlist& l) { l.SelectInverse(true); },
                                                  {L"A", L"B*"},
                                                  {kSelection},
                                                  false},
                                         ListCase{"inverse of an empty list still notifies",
                                                  {},
                                                  [](KYV::Playlist& l) { l.SelectInverse(true); },
                                                  {},
                                                  {kSelection},
                                                  false}));

// Replace overwrites the stored entry in any case, but compares old and new content to decide on
// dirty flags and the message. The first half replaces with equal content, the second with a
// changed enabled state.
TEST(Playlist, ReplaceStoresEveryFieldButMarksOnlyARealChange) {
    KYV::Playlist list;
    list.SetMessageIDs({kChange, kSelection, kClean});
    list.Add(kyvtest::entry(L"A", L"a.kyv"), false);
    // The Add above, though silent, left the list dirty. Without this reset the check for an
    // unmarked list below would fail.
    list.SetDirty(false, false);
    kyvtest::RecordingListener listener;
    list.Subscribe(&listener);

    KYV::PlaylistItem same = kyvtest::entry(L"A", L"a.kyv");
    same.Select(true);  // selection is not content
    list.Replace(same, 0, true);
    // The selection was taken over from the new entry even though nothing was marked or sent.
    EXPECT_TRUE(list[0].IsSelected());
    EXPECT_FALSE(list[0].IsDirty());
    EXPECT_FALSE(list.IsDirty());
    EXPECT_TRUE(listener.heard.empty());

    // Built by entry, so it arrives unselected and with its own dirty flag off. The dirty flag
    // expected on list[0] below must therefore be set by Replace and cannot have been copied in.
    KYV::PlaylistItem other = kyvtest::entry(L"A", L"a.kyv", false);
    list.Replace(other, 0, true);
    EXPECT_FALSE(list[0].IsEnabled());
    EXPECT_FALSE(list[0].IsSelected());
    EXPECT_TRUE(list[0].IsDirty());
    EXPECT_TRUE(list.IsDirty());
    // The entry lost its selection as well, but only the change code is sent, with no kSelection
    // beside it.
    EXPECT_EQ(listener.codes(), std::vector<int>{kChange});
}

// A new list has no codes. The four calls before the check would otherwise send change, selection,
// clean and change again, so each kind of message is shown to be held back.
TEST(Playlist, WithoutMessageIdsNothingIsSent) {
    KYV::Playlist list;
    EXPECT_FALSE(list.HasMessageIDs());
    kyvtest::RecordingListener listener;
    list.Subscribe(&listener);
    list.Add(kyvtest::entry(L"A"), true);
    list.Select(0, true, true);
    list.SetDirty(false, true);
    list.EndChanges();
    EXPECT_TRUE(listener.heard.empty());
    // One -1 among the three is enough to count as having no codes, while 0 is an ordinary code,
    // as the next pair shows.
    list.SetMessageIDs({0, 0, -1});
    EXPECT_FALSE(list.HasMessageIDs());
    list.SetMessageIDs({0, 0, 0});
    EXPECT_TRUE(list.HasMessageIDs());
}

// Entries 1 and 2 are equal, so a result of 1 shows that both searches return the first match. -1
// means not found.
TEST(Playlist, FindComparesEntriesAndFindByNameComparesNamesExactly) {
    KYV::Playlist list;
    list.Add(kyvtest::entry(L"A", L"a.kyv"), false);
    list.Add(kyvtest::entry(L"B", L"b.kyv"), false);
    list.Add(kyvtest::entry(L"B", L"b.kyv"), false);
    KYV::PlaylistItem wanted = kyvtest::entry(L"B", L"b.kyv");
    // Selection must not take part in the comparison: the stored entries are unselected and still
    // have to match. The enabled state does take part, which is why the disabled copy below is not
    // found.
    wanted.Select(true);
    EXPECT_EQ(list.Find(wanted), 1);
    EXPECT_EQ(list.Find(kyvtest::entry(L"B", L"b.kyv", false)), -1);
    EXPECT_EQ(list.FindByName(L"B"), 1);
    EXPECT_EQ(list.FindByName(L"b"), -1);
}

// The selected entries sit at 1 and 3, the others at 0, 2 and 4, so each query has a different
// right answer for true and for false. On an empty list first and last give -1 instead of an
// index.
TEST(Playlist, SelectionQueries) {
    KYV::Playlist list;
    kyvtest::fill(list, {L"A", L"B*", L"C", L"D*", L"E"});
    EXPECT_EQ(list.CountSelected(true), 2);
    EXPECT_EQ(list.CountSelected(false), 3);
    EXPECT_EQ(list.FirstSelected(true), 1);
    EXPECT_EQ(list.LastSelected(true), 3);
    EXPECT_EQ(list.FirstSelected(false), 0);
    EXPECT_EQ(list.LastSelected(false), 4);
    KYV::Playlist empty;
    EXPECT_EQ(empty.FirstSelected(true), -1);
    EXPECT_EQ(empty.LastSelected(false), -1);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(Playlist, ListenersHearInSubscriptionOrder) {
    KYV::Playlist list;
    list.SetMessageIDs({kChange, kSelection, kClean});
    std::vector<int> order;
    // A local struct cannot use the automatic variables of the test, so the shared vector is
    // reached through a pointer. Pointer and id have no initial values and must be set before the
    // first notification.
    struct Ordered : KYV::Listener {
        std::vector<int>* order;
        int id;
        void OnNotify(KYV::Broadcaster&, int, void*) override { order->push_back(id); }
    } first, second;
    first.order = second.order = &order;
    first.id = 1;
    second.id = 2;
    list.Subscribe(&first);
    list.Subscribe(&second);
    // Subscribing the same listener again must neither add a second call nor move it behind the
    // other. The single Add would otherwise give 1, 2, 1 or 2, 1 instead of 1, 2.
    list.Subscribe(&first);
    list.Add(kyvtest::entry(L"A"), true);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

}  // namespace
