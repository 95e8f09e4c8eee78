/*
 * Checks the view through which a grid reads and edits a playlist. Most tests start from a
 * DataFixture, which joins a playlist to the view and puts a separate listener on each, so a test
 * can tell which of the two spoke. Edits, moves and removals go through to the playlist, whose
 * listener gets code 0, while selecting a row is heard only from the view, with code 4. Refused
 * values are checked for their message and for leaving the entry, the dirty flag and the listeners
 * untouched.
 */
#include "playlist/PlaylistDataGridData.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/kyv_error.h"
#include "common/kyv_thread.h"
#include "support/playlist_test_support.h"

namespace {

using kyvtest::RecordingListener;
using Names = std::vector<std::wstring>;

// The codes the shell gives the playlist window and its grid, by position.
const KYV::PlaylistDataGridMessageIDs kShellIds(0, 5, 1, 3, 4, 7, 2, 8);
// Has to equal the code that kShellIds holds at position 4, counting from 0; the selection tests
// compare what the view sends with it.
constexpr int kRowSelected = 4;

KYV::Time seconds(double s) {
    KYV::Time t;
    t.SetTotalSeconds(s);
    return t;
}

// An end of 0 means that the entry has no end, and the grid shows it as TIL_END. A start of 0 is
// an ordinary time.
KYV::PlaylistItem clip(const std::wstring& name, double start = 0, double end = 0) {
    KYV::PlaylistItem item = kyvtest::entry(name, L"C:\\media\\" + name + L".kyv");
    item.SetStartTime(seconds(start));
    item.SetEndTime(seconds(end));
    return item;
}

// A playlist with the shell's active-playlist codes (0, 0, 0) seen through a data view with the
// shell's grid codes; one listener on each.
struct DataFixture {
    // The listeners are subscribed last, so anything sent while the parts are being joined is not
    // recorded.
    DataFixture() {
        list.SetMessageIDs({0, 0, 0});
        data.SetPlaylist(&list);
        data.SetMessageIDs(kShellIds);
        list.Subscribe(&playlistHeard);
        data.Subscribe(&dataHeard);
    }
    // Both calls are told not to notify, and the dirty flag is cleared afterwards. Every code or
    // dirty flag a test sees later therefore comes from the call it is testing.
    void add(const KYV::PlaylistItem& item) {
        list.Add(item, false);
        list.SetDirty(false, false);
    }
    // Copies the text at once, because the next time cell that is asked for overwrites the buffer
    // behind the pointer. Only columns 1 to 4 may be read this way.
    std::wstring text(int column, int row) const {
        return *static_cast<const KYV::string*>(data.GetCellData(column, row));
    }
    // Column 0 carries its flag in the pointer value itself, so the pointer must not be
    // dereferenced.
    bool flag(int row) const { return KYV::VoidPtrToBoolean(data.GetCellData(0, row)); }

    // Members are destroyed in reverse order, so the view goes away while the playlist it points
    // to still exists.
    KYV::Playlist list;
    KYV::PlaylistDataGridData data;
    RecordingListener playlistHeard;
    RecordingListener dataHeard;
};

// A set of codes counts as present only when no position holds -1. Zero is a valid code, as the
// first one in kShellIds shows.
TEST(PlaylistDataGridMessageIDs, AllEightMustExist) {
    KYV::PlaylistDataGridMessageIDs none;
    for (int position = 0; position < 8; ++position) EXPECT_EQ(none[position], -1);
    EXPECT_FALSE(none.Exists());
    EXPECT_TRUE(kShellIds.Exists());
    for (int position = 0; position < 8; ++position) {
        KYV::PlaylistDataGridMessageIDs ids = kShellIds;
        ids[position] = -1;
        EXPECT_FALSE(ids.Exists()) << position;
    }
    KYV::PlaylistDataGridData data;
    EXPECT_FALSE(data.HasMessageIDs());
    data.SetMessageIDs(kShellIds);
    EXPECT_TRUE(data.HasMessageIDs());
}

TEST(PlaylistDataGridData, CellsShowTheEntries) {
    DataFixture f;
    f.add(clip(L"Opening", 90, 0));
    f.add(clip(L"Middle", 65.25, 10));
    KYV::PlaylistItem longOne = clip(L"Long");
    // The first five arguments are days, hours, minutes, seconds and milliseconds, so 1, 2, 3, 4,
    // 5 must read 1:02:03:04.005. The shorter times in this test are shown without a day field.
    longOne.SetStartTime(KYV::Time(1, 2, 3, 4, 5, 0));
    // A single millisecond is already an end, so the cell must read 00:00:00.001 and not TIL_END.
    longOne.SetEndTime(KYV::Time(0, 0, 0, 0, 1, 0));
    longOne.Enable(false);
    f.add(longOne);

    EXPECT_EQ(f.data.GetNumberOfColumns(), 5);
    EXPECT_EQ(f.data.GetNumberOfRows(), 3);
    EXPECT_TRUE(f.flag(0));
    EXPECT_FALSE(f.flag(2));
    EXPECT_EQ(f.text(1, 0), L"Opening");
    EXPECT_EQ(f.text(2, 0), L"00:01:30.000");
    EXPECT_EQ(f.text(3, 0), L"TIL_END");
    EXPECT_EQ(f.text(4, 0), L"C:\\media\\Opening.kyv");
    EXPECT_EQ(f.text(2, 1), L"00:01:05.250");
    EXPECT_EQ(f.text(3, 1), L"00:00:10.000");
    EXPECT_EQ(f.text(2, 2), L"1:02:03:04.005");
    EXPECT_EQ(f.text(3, 2), L"00:00:00.001");
    f.add(clip(L"Zero"));
    EXPECT_EQ(f.text(2, 3), L"00:00:00.000");
    // Names and references are the entry's own texts; the times share one buffer.
    EXPECT_EQ(f.data.GetCellData(1, 1), &f.list[1].GetName());
    EXPECT_EQ(f.data.GetCellData(4, 1), &f.list[1].GetReference());
    EXPECT_EQ(f.data.GetCellData(2, 0), f.data.GetCellData(3, 1));
    EXPECT_TRUE(f.dataHeard.heard.empty());
    EXPECT_TRUE(f.playlistHeard.heard.empty());
}

// The describe text of what the call threw, or "" when it threw nothing.
std::wstring thrown(const std::function<void()>& call) {
    // Only KYV::exception is turned into text. Anything else escapes, and gtest reports the test
    // as failed.
    try {
        call();
    } catch (const KYV::exception& e) {
        return e.describe();
    }
    return L"";
}

TEST(PlaylistDataGridData, ColumnsOutsideTheFiveAreRefused) {
    DataFixture f;
    f.add(clip(L"A"));
    // The valid columns are 0 to 4, so -1 and 5 lie just outside on either side.
    for (int column : {-1, 5, 1000}) {
        const std::wstring get = thrown([&] { f.data.GetCellData(column, 0); });
        // The bracketed number is part of the text being matched, so a message that changes it
        // needs the same change here.
        EXPECT_NE(get.find(L"(129), GetCellData: unknown data grid column index"), std::wstring::npos) << get;
        const KYV::string text = L"x";
        const std::wstring set = thrown([&] { f.data.SetCellData(column, 0, &text); });
        EXPECT_NE(set.find(L"(159), SetCellData: unknown data grid column index"), std::wstring::npos) << set;
    }
    EXPECT_EQ(f.list[0], clip(L"A"));
    EXPECT_FALSE(f.list.IsDirty());
    EXPECT_TRUE(f.playlistHeard.heard.empty());
}

// One edit of row 1. The changes field decides both the expected dirty flag and whether the
// playlist sends a code; check then looks at the entry itself.
struct EditCase {
    const char* name;
    int column;
    std::wstring text;  // column 0: "1" or "0"
    bool changes;
    std::function<void(const KYV::PlaylistItem&)> check;
};

// gtest finds this overload by argument-dependent lookup and prints the name of the case instead
// of the raw bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class PlaylistDataGridEdit : public testing::TestWithParam<EditCase> {};

// The entry before every edit: "Clip", C:\media\Clip.kyv, enabled, from 5 s to 10 s.
TEST_P(PlaylistDataGridEdit, MarksThePlaylistDirtyOnlyForARealChange) {
    const EditCase& c = GetParam();
    DataFixture f;
    f.add(clip(L"Other"));
    f.add(clip(L"Clip", 5, 10));
    const KYV::string text = c.text;
    // Column 0 takes its flag inside the pointer value, the other columns take a pointer to a
    // string. For the text "0" the comparison is false, so the box is unchecked.
    const void* value = c.column == 0 ? KYV::BooleanToVoidPtr(c.text == L"1") : &text;
    f.data.SetCellData(c.column, 1, value);
    EXPECT_EQ(f.list.IsDirty(), c.changes);
    EXPECT_EQ(f.playlistHeard.codes(), c.changes ? std::vector<int>{0} : std::vector<int>{});
    // The edit was aimed at row 1, so a changed row 0 would mean that the wrong entry was written.
    EXPECT_EQ(f.list[0], clip(L"Other"));
    c.check(f.list[1]);
    EXPECT_TRUE(f.dataHeard.heard.empty());
}

// What counts is the resulting value, not the typed text: 0:00:05.000 equals the 5 s already held
// and changes nothing, while 1:30 becomes 90 s. Blanks around a reference are dropped before the
// comparison. Lower-case til_end is parsed as a time, comes out as zero, and a zero end means no
// end.
const EditCase kEdits[] = {
    {"UncheckDisables", 0, L"0", true, [](const KYV::PlaylistItem& e) { EXPECT_FALSE(e.IsEnabled()); }},
    {"CheckAgainIsNoChange", 0, L"1", false, [](const KYV::PlaylistItem& e) { EXPECT_TRUE(e.IsEnabled()); }},
    {"Rename", 1, L"New name", true, [](const KYV::PlaylistItem& e) { EXPECT_EQ(e.GetName(), L"New name"); }},
    {"SameName", 1, L"Clip", false, [](const KYV::PlaylistItem& e) { EXPECT_EQ(e.GetName(), L"Clip"); }},
    {"StartFromMinutesAndSeconds", 2, L"1:30", true,
     [](const KYV::PlaylistItem& e) { EXPECT_EQ(e.GetStartTime(), seconds(90)); }},
    {"SameStartWrittenOtherwise", 2, L"0:00:05.000", false,
     [](const KYV::PlaylistItem& e) { EXPECT_EQ(e.GetStartTime(), seconds(5)); }},
    {"TilEndRemovesTheEnd", 3, L"TIL_END", true,
     [](const KYV::PlaylistItem& e) { EXPECT_TRUE(e.HasNoEndTime()); }},
    {"TenSecondsAgainIsNoChange", 3, L"0:00:10.000", false,
     [](const KYV::PlaylistItem& e) { EXPECT_EQ(e.GetEndTime(), seconds(10)); }},
    {"NewEnd", 3, L"0:00:12.500", true,
     [](const KYV::PlaylistItem& e) { EXPECT_EQ(e.GetEndTime(), seconds(12.5)); }},
    {"TilEndInOtherCaseIsATime", 3, L"til_end", true,
     [](const KYV::PlaylistItem& e) { EXPECT_TRUE(e.HasNoEndTime()); }},  // no number: every field 0
    {"NewReference", 4, L"D:\\films\\other.mkv", true,
     [](const KYV::PlaylistItem& e) { EXPECT_EQ(e.GetReference(), L"D:\\films\\other.mkv"); }},
    {"SameReferenceWithBlanks", 4, L"  C:\\media\\Clip.kyv ", false,
     [](const KYV::PlaylistItem& e) { EXPECT_EQ(e.GetReference(), L"C:\\media\\Clip.kyv"); }},
};

// gtest needs these names to be unique and made of letters, digits or underscores, since they
// become part of the test names.
INSTANTIATE_TEST_SUITE_P(Cells, PlaylistDataGridEdit, testing::ValuesIn(kEdits),
                         [](const testing::TestParamInfo<EditCase>& info) { return info.param.name; });

TEST(PlaylistDataGridData, RefusedValuesLeaveTheEntryAndThePlaylistAlone) {
    struct Refusal {
        int column;
        std::wstring text;
        std::wstring message;
    };
    // In the third path the single backslash makes a real tab character, unlike the doubled ones
    // before it. The time 1:2:3:4:5 has five colon fields, one more than days, hours, minutes and
    // seconds.
    const Refusal refusals[] = {
        {4, L"C:\\media\\clip.avi", L"invalid file format for playlist item"},
        {4, L"C:\\media\\a+b.kyv", L"filespec contains illegal characters"},
        {4, L"C:\\media\\tab\there.kyv", L"filespec contains illegal characters"},
        {2, L"1:2:3:4:5", L"too many time elements specified"},
        {3, L"1.2.3.4.5.6", L"too many time elements specified"},
    };
    for (const Refusal& r : refusals) {
        // A new fixture for each value keeps one refusal from influencing the next.
        DataFixture f;
        f.add(clip(L"Clip", 5, 10));
        const KYV::string text = r.text;
        const std::wstring message = thrown([&] { f.data.SetCellData(r.column, 0, &text); });
        EXPECT_NE(message.find(r.message), std::wstring::npos) << message;
        EXPECT_EQ(f.list[0], clip(L"Clip", 5, 10));
        EXPECT_FALSE(f.list.IsDirty());
        EXPECT_TRUE(f.playlistHeard.heard.empty());
    }
}

TEST(PlaylistDataGridData, ANullTextChangesNothing) {
    DataFixture f;
    f.add(clip(L"Clip", 5, 10));
    // The loop starts at 1 because column 0 reads the pointer value as its flag, so null there
    // would not mean a missing text.
    for (int column = 1; column < 5; ++column) f.data.SetCellData(column, 0, nullptr);
    EXPECT_EQ(f.list[0], clip(L"Clip", 5, 10));
    EXPECT_FALSE(f.list.IsDirty());
}

TEST(PlaylistDataGridData, EverySelectRowReportsEvenWithoutAChange) {
    DataFixture f;
    for (const wchar_t* name : {L"A", L"B", L"C", L"D"}) f.add(clip(name));
    f.data.SelectRow(1, true);
    f.data.SelectRow(1, true);
    EXPECT_EQ(f.dataHeard.codes(), (std::vector<int>{kRowSelected, kRowSelected}));
    EXPECT_TRUE(f.data.IsRowSelected(1));
    // A cell counts as selected when its row is, whatever the column.
    EXPECT_TRUE(f.data.IsCellSelected(3, 1));
    EXPECT_FALSE(f.data.IsCellSelected(3, 0));
    EXPECT_FALSE(f.data.IsColumnSelected(1));
    f.data.SelectRow(3, true);
    // The argument picks the state to count or search for. Rows 1 and 3 are selected and 0 and 2
    // are not, so both counts are 2 and the first unselected row is 0.
    EXPECT_EQ(f.data.GetNumberOfSelectedRows(true), 2);
    EXPECT_EQ(f.data.GetNumberOfSelectedRows(false), 2);
    EXPECT_EQ(f.data.GetFirstSelectedRow(true), 1);
    EXPECT_EQ(f.data.GetLastSelectedRow(true), 3);
    EXPECT_EQ(f.data.GetFirstSelectedRow(false), 0);

    f.dataHeard.heard.clear();
    f.data.SelectNone();  // one report per selected row
    EXPECT_EQ(f.dataHeard.codes(), (std::vector<int>{kRowSelected, kRowSelected}));
    EXPECT_EQ(f.data.GetNumberOfSelectedRows(true), 0);
    f.dataHeard.heard.clear();
    f.data.SelectAll();  // one report per row
    // The parentheses matter: they make four copies of the code, where braces would make a vector
    // of two numbers.
    EXPECT_EQ(f.dataHeard.codes(), std::vector<int>(4, kRowSelected));
    EXPECT_EQ(f.data.GetNumberOfSelectedRows(true), 4);
    // The selection is the entries' own flag; the playlist hears nothing and stays clean.
    EXPECT_TRUE(f.list[2].IsSelected());
    EXPECT_TRUE(f.playlistHeard.heard.empty());
    EXPECT_FALSE(f.list.IsDirty());
}

TEST(PlaylistDataGridData, RemovingAndMovingChangeThePlaylistWithNotification) {
    DataFixture f;
    kyvtest::fill(f.list, {L"A", L"B*", L"C", L"D*", L"E"});
    // A star marks a selected entry. Each one moves down a place past its unselected neighbour: B*
    // swaps with C, and D* with E.
    f.data.MoveSelectedRows(1, true);
    EXPECT_EQ(kyvtest::shape(f.list), (Names{L"A", L"C", L"B*", L"E", L"D*"}));
    f.data.RemoveRow(0);
    EXPECT_EQ(kyvtest::shape(f.list), (Names{L"C", L"B*", L"E", L"D*"}));
    f.data.RemoveSelectedRows(true);
    EXPECT_EQ(kyvtest::shape(f.list), (Names{L"C", L"E"}));
    // One code for each of the three calls: moving or removing two rows together still notifies
    // once.
    EXPECT_EQ(f.playlistHeard.codes(), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(f.list.IsDirty());
    EXPECT_TRUE(f.dataHeard.heard.empty());
}

TEST(PlaylistDataGridData, WithoutCodesOrPlaylistNothingIsSentOrShown) {
    KYV::Playlist list;
    kyvtest::fill(list, {L"A", L"B"});
    KYV::PlaylistDataGridData data;
    RecordingListener heard;
    data.Subscribe(&heard);
    EXPECT_EQ(data.GetNumberOfRows(), 0);
    EXPECT_EQ(data.GetNumberOfSelectedRows(true), 0);
    EXPECT_EQ(data.GetFirstSelectedRow(false), -1);
    EXPECT_EQ(data.GetLastSelectedRow(false), -1);
    // With no playlist set, these two calls must simply return.
    data.RemoveSelectedRows(true);
    data.MoveSelectedRows(1, true);
    data.SetPlaylist(&list);
    data.SelectRow(0, true);  // no codes: the flag is set, nothing is sent
    EXPECT_TRUE(list[0].IsSelected());
    EXPECT_TRUE(heard.heard.empty());
}

}  // namespace
