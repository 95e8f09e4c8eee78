/*
 * Exercises a timed subtitle item and the sorted list that holds such items, with its playback
 * position. List tests mostly start from three(), whose one-second gaps leave room to aim inside,
 * between or exactly at the edges of items. Contents are compared as whole entries of text, start
 * and end, and refusals go through message_of. Edits and seeks act on shared state, namely the
 * dirty flag, the current pointer and the cursor, so a test first brings these to a known value
 * and then checks what the call changed or left alone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/kyv_disposal.h"
#include "common/kyv_error.h"
#include "media/VideoSubtitle.h"
#include "support/SubtitleTestSupport.h"
#include "tests/common/support/kyv_held_disposal.h"

namespace {

using KYV::Subtitles;
using KYV::VideoSubtitle;
using kyvtest::Entry;
using kyvtest::item;
using kyvtest::ms;

// Turns a refusal into text, so that one comparison checks both that the action threw and which
// message it gave. Exceptions not derived from KYV::exception are not caught here and fail the
// test.
std::wstring message_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const KYV::exception& e) {
        return e.describe_simple();
    }
    return L"";
}

TEST(VideoSubtitle, DefaultIsEmptyAtZeroAndEndsWhereItStarts) {
    VideoSubtitle s;
    EXPECT_TRUE(s.GetText().empty());
    EXPECT_EQ(s.GetStartTime().TotalNanoseconds(), 0u);
    EXPECT_EQ(s.GetEndTime(), s.GetStartTime());
    EXPECT_FALSE(s.Exists());
}

TEST(VideoSubtitle, ConstructorRefusesAnEndBeforeTheStartButNotAnEqualOne) {
    EXPECT_EQ(message_of([] { item(L"x", 2000, 1999); }), L"data error: bad subtitle timing");
    VideoSubtitle same = item(L"x", 2000, 2000);
    // An item exists only with both a text and a positive length: 2000 to 2000 has no length, and
    // the last case has no text.
    EXPECT_FALSE(same.Exists());
    EXPECT_TRUE(item(L"x", 2000, 2001).Exists());
    EXPECT_FALSE(item(L"", 0, 5).Exists());
}

TEST(VideoSubtitle, DurationAndIntersection) {
    VideoSubtitle s = item(L"a", 1000, 2000);
    EXPECT_EQ(s.Duration(), ms(1000));
    // Setting the duration moves the end and keeps the start: 1000 + 2500 = 3500.
    s.SetDuration(ms(2500));
    EXPECT_EQ(s.GetEndTime(), ms(3500));
    // The end goes back to 2000 so that the next two neighbours touch the item exactly, one at
    // each edge.
    s.SetEndTime(ms(2000));
    EXPECT_FALSE(s.Intersects(item(L"b", 2000, 3000)));  // touching
    EXPECT_FALSE(item(L"b", 0, 1000).Intersects(s));
    EXPECT_TRUE(s.Intersects(item(L"b", 1999, 3000)));
    EXPECT_TRUE(s.Intersects(item(L"b", 1500, 1500)));
    // Against a single time both edges count, unlike item against item. Two touching items
    // therefore both cover the instant they share, which lookups by time must cope with.
    EXPECT_TRUE(s.Intersects(ms(1000)));
    EXPECT_TRUE(s.Intersects(ms(2000)));
    EXPECT_FALSE(s.Intersects(ms(2001)));
    EXPECT_TRUE(item(L"", 0, 1) < s);
    // Only the starts are ordered: both are 1000, so neither is less, although the ends differ.
    EXPECT_FALSE(s < item(L"", 1000, 1001));
}

// The items go in as B, A, C, so the indexes 0, 1, 2 for A, B, C depend on Add placing them by
// start.
Subtitles three() {
    Subtitles list;
    list.Add(item(L"B", 3000, 4000));
    list.Add(item(L"A", 1000, 2000));
    list.Add(item(L"C", 5000, 6000));
    return list;
}

TEST(Subtitles, NewListIsEmptyDirtyAndWithoutCursor) {
    Subtitles list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Exists());
    EXPECT_TRUE(list.IsDirty());
    EXPECT_EQ(list.current, nullptr);
    EXPECT_EQ(list.last_rendered, -1);
    EXPECT_EQ(list.cursor, 0);
    EXPECT_EQ(list.GetNext(), nullptr);
    EXPECT_TRUE(list.IsValid());
}

TEST(Subtitles, AddKeepsStartOrderAndRefusesOverlaps) {
    Subtitles list = three();
    EXPECT_EQ(kyvtest::entries(list),
              (std::vector<Entry>{{L"A", 1000, 2000}, {L"B", 3000, 4000}, {L"C", 5000, 6000}}));
    // A new list is already dirty, so the flag is cleared first; otherwise the refused Add could
    // not be shown to leave it alone.
    list.SetDirty(false);
    // X starts 1 ms before A ends at 2000, the smallest overlap there is.
    EXPECT_EQ(message_of([&] { list.Add(item(L"X", 1999, 2500)); }),
              L"data error: cannot add subtitle; temporal overlap");
    EXPECT_EQ(list.Count(), 3);
    EXPECT_FALSE(list.IsDirty());
    list.Add(item(L"D", 2000, 3000));  // touches both neighbours
    EXPECT_EQ(list.Count(), 4);
    EXPECT_TRUE(list.IsDirty());
    EXPECT_TRUE(list.IsValid());
}

TEST(Subtitles, GetByIndexAndByTime) {
    Subtitles list = three();
    EXPECT_EQ(list.Get(1).GetText(), L"B");
    EXPECT_EQ(message_of([&] { list.Get(-1); }), L"data error: subtitle not found");
    EXPECT_EQ(message_of([&] { list.Get(3); }), L"data error: subtitle not found");
    EXPECT_EQ(message_of([&] { list.GetConst(3); }), L"data error: subtitle not found");
    // A start value that no lookup here yields, so the 1 below must have been written by the call.
    int index = 99;
    // 4000 is B's end, which still belongs to B.
    EXPECT_EQ(list.Get(ms(4000), &index).GetText(), L"B");
    EXPECT_EQ(index, 1);
    EXPECT_EQ(list.Get(ms(2000), nullptr).GetText(), L"A");
    EXPECT_EQ(message_of([&] { list.Get(ms(2500), &index); }), L"data error: subtitle not found");
    // A failed lookup sets the index to -1 before it throws, so the earlier 1 does not survive.
    EXPECT_EQ(index, -1);
    EXPECT_EQ(list.GetIndex(ms(5000)), 2);
    EXPECT_EQ(list.GetIndex(ms(999)), -1);
}

TEST(Subtitles, RemoveByTimeAndIndex) {
    Subtitles list = three();
    // Gives current a value, so that a removal that finds nothing can be told from one that clears
    // it.
    list.Seek(ms(0));
    ASSERT_NE(list.current, nullptr);
    list.SetDirty(false);
    list.Remove(ms(2500));  // no item there
    EXPECT_EQ(list.Count(), 3);
    EXPECT_FALSE(list.IsDirty());
    EXPECT_NE(list.current, nullptr);
    // A plain integer selects removal by index. Out of range it is ignored, where Get throws.
    list.Remove(7);
    list.Remove(-1);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_FALSE(list.IsDirty());
    list.Remove(ms(3500));
    EXPECT_EQ(kyvtest::entries(list), (std::vector<Entry>{{L"A", 1000, 2000}, {L"C", 5000, 6000}}));
    EXPECT_TRUE(list.IsDirty());
    // Current pointed at A, not at the removed B, yet any real removal clears it.
    EXPECT_EQ(list.current, nullptr);
    list.Remove(0);
    EXPECT_EQ(kyvtest::entries(list), (std::vector<Entry>{{L"C", 5000, 6000}}));
}

TEST(Subtitles, ReplaceMovesAnItemOrRefusesWithoutChange) {
    Subtitles list = three();
    // The old B is left out of the overlap check, and B2 may touch A at 2000 and C at 5000.
    list.Replace(item(L"B", 3000, 4000), item(L"B2", 2000, 5000));
    EXPECT_EQ(kyvtest::entries(list),
              (std::vector<Entry>{{L"A", 1000, 2000}, {L"B2", 2000, 5000}, {L"C", 5000, 6000}}));
    // An argument that is an item of the list itself.
    list.Replace(list.Get(0), item(L"A2", 0, 500));
    EXPECT_EQ(std::get<0>(kyvtest::entries(list)[0]), L"A2");
    const std::vector<Entry> before = kyvtest::entries(list);
    list.SetDirty(false);
    // X may take A2's place but runs into B2, which starts at 2000, so nothing may change.
    EXPECT_EQ(message_of([&] { list.Replace(item(L"A2", 0, 500), item(L"X", 0, 2500)); }),
              L"replacement subtitle overlaps existing subtitle");
    EXPECT_EQ(kyvtest::entries(list), before);
    EXPECT_FALSE(list.IsDirty());
    // With no item at the old start it is an addition.
    EXPECT_TRUE(list.CanReplace(item(L"", 9000, 9001), item(L"D", 7000, 8000)));
    // Nothing is at 9000 to be set aside, so D is checked against the whole list and hits C, which
    // lasts until 6000.
    EXPECT_FALSE(list.CanReplace(item(L"", 9000, 9001), item(L"D", 5500, 8000)));
    EXPECT_TRUE(list.CanAdd(item(L"", 6000, 7000)));
}

TEST(Subtitles, ReplaceTakesTheItemStartingAtTheOldStartNotTheOneTouchingIt) {
    // A ends where B starts, so both cover B's start.
    Subtitles list;
    list.Add(item(L"A", 1000, 2000));
    list.Add(item(L"B", 2000, 3000));
    // Were A chosen as the old item, B would remain and overlap B2, and the answer would be false.
    EXPECT_TRUE(list.CanReplace(item(L"B", 2000, 3000), item(L"B2", 2000, 2500)));
    list.Replace(item(L"B", 2000, 3000), item(L"B2", 2000, 2500));
    EXPECT_EQ(kyvtest::entries(list), (std::vector<Entry>{{L"A", 1000, 2000}, {L"B2", 2000, 2500}}));
    list.Replace(item(L"B2", 2000, 2500), item(L"B3", 2500, 4000));
    EXPECT_EQ(kyvtest::entries(list), (std::vector<Entry>{{L"A", 1000, 2000}, {L"B3", 2500, 4000}}));
    // Nothing starts at 1500: the item covering it is the one replaced.
    list.Replace(item(L"", 1500, 1600), item(L"A2", 500, 1000));
    EXPECT_EQ(kyvtest::entries(list), (std::vector<Entry>{{L"A2", 500, 1000}, {L"B3", 2500, 4000}}));
}

TEST(Subtitles, IsValidSeesOverlapsMadeThroughReferencesAndAForeignCurrent) {
    Subtitles list = three();
    EXPECT_TRUE(list.IsValid());
    VideoSubtitle stranger;
    list.current = &stranger;
    EXPECT_FALSE(list.IsValid());
    // Pointing current back at an item of the list makes it valid again, so the overlap made below
    // is the only cause of the last failure.
    list.current = &list.Get(2);
    EXPECT_TRUE(list.IsValid());
    // Editing through the reference bypasses the check in Add: A now ends at 3500, after B's start
    // at 3000.
    list.Get(0).SetEndTime(ms(3500));
    EXPECT_FALSE(list.IsValid());
}

TEST(Subtitles, CopyPointsItsCurrentAtItsOwnItems) {
    Subtitles list = three();
    list.Seek(ms(3500));
    Subtitles copy(list);
    ASSERT_NE(copy.current, nullptr);
    EXPECT_EQ(copy.current->GetText(), L"B");
    // A pointer copied as it stands would still refer to the source list's item.
    EXPECT_NE(copy.current, list.current);
    EXPECT_TRUE(copy.IsValid());
    Subtitles assigned;
    assigned = list;
    EXPECT_EQ(assigned.current, &assigned.Get(1));
    EXPECT_EQ(assigned.cursor, list.cursor);
}

// One step of a playback script with the state expected after it. The steps share one list, so
// each row starts from what the row before left, and reordering rows changes their meaning.
struct SeekStep {
    long long seekMs;  // < 0: call GetNext instead
    bool clearCurrentFirst;
    const wchar_t* current;  // text of `current` afterwards, or null
    int cursor;
    const wchar_t* next;  // what GetNext hands out in the step, for the GetNext steps
};

TEST(Subtitles, SeekAndGetNextFollowPlayback) {
    // Seek aims at the first item ending after the time and sets the cursor one past it. If that
    // item's index already equals the cursor and current is set, nothing changes: at 2000 with
    // cursor 1, B has index 1, so A stays. With current cleared, the same seek gives B and cursor
    // 2. GetNext advances the cursor but leaves current alone.
    const SeekStep steps[] = {
        {0, false, L"A", 1, nullptr},     // before the first item: the first item
        {-1, false, L"A", 2, L"B"},       // the display moves on
        {1500, true, L"A", 1, nullptr},   // inside A
        {2000, false, L"A", 1, nullptr},  // B is due, but the cursor did not move: A is kept
        {2000, true, L"B", 2, nullptr},   // A's end is not after 2 s
        {4500, true, L"C", 3, nullptr},   // between B and C: C is next
        {-1, false, L"C", 3, nullptr},    // nothing after C
        {6000, false, L"C", 3, nullptr},  // past the last end: current stays
        {-1, false, L"C", 3, nullptr},   {3000, true, L"B", 2, nullptr},
        {4500, false, L"B", 2, nullptr},  // the cursor did not move: B is kept
        {4500, true, L"C", 3, nullptr},   // the narrator clears current first
    };
    Subtitles list = three();
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        const SeekStep& s = steps[i];
        if (s.clearCurrentFirst) list.current = nullptr;
        if (s.seekMs >= 0) {
            list.Seek(ms(s.seekMs));
        } else {
            VideoSubtitle* next = list.GetNext();
            if (s.next == nullptr) {
                EXPECT_EQ(next, nullptr) << i;
            } else {
                // Stops the test here, before a null pointer is read on the next line.
                ASSERT_NE(next, nullptr) << i;
                EXPECT_EQ(next->GetText(), s.next) << i;
            }
        }
        ASSERT_NE(list.current, nullptr) << i;
        EXPECT_EQ(list.current->GetText(), s.current) << i;
        EXPECT_EQ(list.cursor, s.cursor) << i;
    }
}

TEST(Subtitles, SeekOnAnEmptyListAndEditsClearCurrent) {
    Subtitles empty;
    empty.Seek(ms(0));
    EXPECT_EQ(empty.current, nullptr);
    EXPECT_EQ(empty.cursor, 0);
    EXPECT_EQ(empty.GetNext(), nullptr);

    Subtitles list = three();
    list.Seek(ms(0));
    ASSERT_NE(list.current, nullptr);
    list.Add(item(L"D", 7000, 8000));
    EXPECT_EQ(list.current, nullptr);
    // Add has just cleared current, so it is set again to give Sort something to clear.
    list.Seek(ms(0));
    list.Sort();
    EXPECT_EQ(list.current, nullptr);
    EXPECT_EQ(list.cursor, 1);  // Sort leaves the cursor
    list.cursor = -5;           // the field is public; GetNext does not read outside the list
    EXPECT_EQ(list.GetNext(), nullptr);
}

TEST(Subtitles, SpokenSubtitlesIsASubtitleList) {
    KYV::SpokenSubtitles narration;
    Subtitles* base = &narration;
    base->Add(item(L"spoken", 0, 1000));
    EXPECT_EQ(narration.Count(), 1);
    // The narration is deleted through a pointer to its base, which the language allows only with
    // a virtual base destructor.
    std::unique_ptr<Subtitles> owned(new KYV::SpokenSubtitles());
    EXPECT_FALSE(owned->Exists());
}

// A long list lets its items go to the disposal thread and is empty at once, ready for new items;
// a short one frees them where it stands.
TEST(Subtitles, DisposeItemsEmptiesTheListAndFreesManyItemsOnTheDisposalThread) {
    // Keeps the disposal thread occupied, so queued work is still pending when it is counted
    // below.
    kyvtest::HeldDisposal held;
    const size_t waiting = KYV::PendingDisposals();  // the held step
    // The short list must come first: it queues nothing, so the long one still starts from the
    // same count. In reverse order the 5000 items would still be pending during the short pass.
    for (const int count : {3, 5000}) {
        SCOPED_TRACE(count);
        Subtitles list;
        for (int i = 0; i < count; ++i)
            list.Add(item(L"entry " + std::to_wstring(i), 1000 * i, 1000 * i + 500));
        list.Seek(ms(0));
        list.DisposeItems();
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list.current, nullptr);
        EXPECT_EQ(list.cursor, 0);
        // The long list adds one pending step as a whole, not one for each item.
        EXPECT_EQ(KYV::PendingDisposals(), waiting + (count > 3 ? 1 : 0));
        list.Add(item(L"new", 0, 1000));
        EXPECT_EQ(list.Count(), 1);
    }
    // The held step is itself pending, so it must be let go before waiting for the queue to empty.
    held.LetGo();
    KYV::WaitForDisposals();
    EXPECT_EQ(KYV::PendingDisposals(), 0u);
}

}  // namespace
