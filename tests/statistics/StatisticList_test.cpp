/*
 * Exercises a list of statistic rows in its several roles: data for a grid, a selection, a
 * sequence that can be cut and rearranged, a lookup by identifier and a source of notifications.
 * numbered() gives each row its starting index as identifier, so ids(), read after a removal or a
 * move, tells where the rows went. The selection lives in the rows' own selected flag, not in a
 * separate list of positions, which is why it travels with them.
 */
#include "statistics/StatisticList.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/kyv_thread.h"
#include "kyv_notification_recorder.h"

namespace {

using KYV::StatisticList;
using KYV::StatisticOption;
using KYV::string;

StatisticOption option(int id, const string& name, int location = 0, bool visible = true) {
    StatisticOption row;
    row.globalId = id;
    row.name = name;
    row.description = L"about " + name;
    row.location = location;
    row.visible = visible;
    return row;
}

// Rows with identifiers 0 .. count-1 named "s0", "s1" ...
StatisticList numbered(int count) {
    StatisticList list;
    for (int i = 0; i < count; ++i) list.push_back(option(i, string(L"s") + i));
    return list;
}

std::vector<int> ids(const StatisticList& list) {
    std::vector<int> out;
    for (const StatisticOption& row : list) out.push_back(row.globalId);
    return out;
}

void select(StatisticList& list, const std::vector<int>& rows) {
    // SelectRow takes positions. They equal the identifiers only while a numbered list is still in
    // its first order.
    for (int row : rows) list.SelectRow(row, true);
}

TEST(StatisticOption, Defaults) {
    const StatisticOption row;
    EXPECT_TRUE(row.name.empty());
    EXPECT_TRUE(row.description.empty());
    EXPECT_EQ(row.globalId, -1);
    EXPECT_EQ(row.location, 0);
    EXPECT_TRUE(row.visible);
    EXPECT_FALSE(row.selected);
}

TEST(StatisticList, CellsOfTheThreeColumns) {
    StatisticList list;
    list.push_back(option(5, L"Frame", 3, false));
    list.push_back(option(6, L"Bit rate", 7));
    EXPECT_EQ(list.GetNumberOfColumns(), 3);
    EXPECT_EQ(list.GetNumberOfRows(), 2);
    // The arguments are column, then row. What the pointer means depends on the column: column 0
    // goes through VoidPtrToBoolean, while 1 and 2 point to strings. A column or row that does not
    // exist gives null, so a caller has to check before it dereferences.
    EXPECT_FALSE(KYV::VoidPtrToBoolean(list.GetCellData(0, 0)));
    EXPECT_TRUE(KYV::VoidPtrToBoolean(list.GetCellData(0, 1)));
    EXPECT_EQ(*static_cast<const string*>(list.GetCellData(1, 0)), L"Frame");
    EXPECT_EQ(*static_cast<const string*>(list.GetCellData(2, 0)), L"Lower right");
    // Location 7 has no name of its own and shows as a text, so the cell still holds a string that
    // can be read.
    EXPECT_EQ(*static_cast<const string*>(list.GetCellData(2, 1)), L"Unknown");
    EXPECT_EQ(list.GetCellData(3, 0), nullptr);
    EXPECT_EQ(list.GetCellData(1, 2), nullptr);  // no such row

    list.SetCellData(0, 0, KYV::BooleanToVoidPtr(true));
    EXPECT_TRUE(list[0].visible);
    list.SetCellData(1, 0, KYV::BooleanToVoidPtr(false));  // only the check-box column is written
    EXPECT_TRUE(list[0].visible);
    EXPECT_EQ(list[0].name, L"Frame");
    EXPECT_FALSE(list.IsColumnSelected(0));
}

TEST(StatisticList, LocationNames) {
    const StatisticList list;
    const std::vector<std::pair<int, const wchar_t*>> cases = {
        {0, L"Upper left"}, {1, L"Upper right"}, {2, L"Lower left"}, {3, L"Lower right"},
        {4, L"Unknown"},    {-1, L"Unknown"},    {7, L"Unknown"}};
    for (const auto& [location, name] : cases)
        EXPECT_EQ(list.LocationName(KYV::StatisticsDisplay::Location(location)), name) << location;
}

TEST(StatisticList, Selection) {
    StatisticList list = numbered(5);
    // The argument names the state that is looked for: true for selected rows, false for
    // unselected ones. The answer is -1 when no row is in that state, so with nothing selected
    // true gives -1 and false gives row 0.
    EXPECT_EQ(list.GetFirstSelectedRow(true), -1);
    EXPECT_EQ(list.GetLastSelectedRow(true), -1);
    EXPECT_EQ(list.GetFirstSelectedRow(false), 0);
    select(list, {1, 3});
    EXPECT_TRUE(list.IsRowSelected(3));
    EXPECT_TRUE(list.IsCellSelected(2, 3));
    EXPECT_FALSE(list.IsCellSelected(2, 2));
    EXPECT_EQ(list.GetNumberOfSelectedRows(true), 2);
    // Rows 1 and 3 of the five are selected, which leaves 0, 2 and 4; the last unselected row is
    // therefore 4.
    EXPECT_EQ(list.GetNumberOfSelectedRows(false), 3);
    EXPECT_EQ(list.GetFirstSelectedRow(true), 1);
    EXPECT_EQ(list.GetLastSelectedRow(true), 3);
    EXPECT_EQ(list.GetLastSelectedRow(false), 4);
    list.SelectAll();
    EXPECT_EQ(list.GetNumberOfSelectedRows(true), 5);
    EXPECT_EQ(list.GetFirstSelectedRow(false), -1);
    list.SelectNone();
    EXPECT_EQ(list.GetNumberOfSelectedRows(false), 5);
    EXPECT_EQ(StatisticList().GetLastSelectedRow(true), -1);
    // An empty list has no last row to start a backward search from, and still has to answer -1
    // for both states.
    EXPECT_EQ(StatisticList().GetLastSelectedRow(false), -1);
}

TEST(StatisticList, RemovingRows) {
    StatisticList list = numbered(6);
    list.RemoveRow(2);
    EXPECT_EQ(ids(list), (std::vector<int>{0, 1, 3, 4, 5}));
    // These are positions in the shortened list 0, 1, 3, 4, 5, so they pick the identifiers 0, 4
    // and 5, and 1 and 3 remain.
    select(list, {0, 3, 4});
    list.RemoveSelectedRows(true);
    EXPECT_EQ(ids(list), (std::vector<int>{1, 3}));
    list.RemoveSelectedRows(false);  // the unselected ones
    EXPECT_TRUE(list.empty());
    // Runs on a list that is already empty, which has to be accepted as nothing to do.
    list.RemoveSelectedRows(false);
    EXPECT_TRUE(list.empty());
}

// The moved rows keep their sequence among themselves, and each goes delta places or as far as the
// end of the list and the other moved rows allow. With 0, 2 and 4 selected and a delta of 1, each
// changes places with the unselected row after it, giving 1, 0, 3, 2, 5, 4.
TEST(StatisticList, MovingSelectedRowsAsABlock) {
    struct Case {
        std::vector<int> selected;
        int delta;
        bool flag;
        std::vector<int> order;
    };
    const std::vector<Case> cases = {
        {{0, 3, 4}, -1, true, {0, 1, 3, 4, 2, 5}},         // row 0 stays, 3 and 4 go to 2 and 3
        {{1, 2}, 2, true, {0, 3, 4, 1, 2, 5}},             // two places down as one block
        {{1, 2}, 9, true, {0, 3, 4, 5, 1, 2}},             // stops at the end
        {{3, 4}, -9, true, {3, 4, 0, 1, 2, 5}},            // stops at the start
        {{5}, 1, true, {0, 1, 2, 3, 4, 5}},                // already last
        {{1}, 0, true, {0, 1, 2, 3, 4, 5}},                // no move
        {{}, 1, true, {0, 1, 2, 3, 4, 5}},                 // nothing selected
        {{0, 1, 2, 3, 4}, -1, false, {0, 1, 2, 3, 5, 4}},  // the flag picks the unselected rows
        {{0, 2, 4}, 1, true, {1, 0, 3, 2, 5, 4}},
    };
    for (const Case& c : cases) {
        StatisticList list = numbered(6);
        select(list, c.selected);
        list.MoveSelectedRows(c.delta, c.flag);
        EXPECT_EQ(ids(list), c.order) << "delta " << c.delta << ", " << c.selected.size() << " selected";
        // The selection travels with its rows.
        std::vector<int> selectedIds;
        for (const StatisticOption& row : list)
            if (row.selected) selectedIds.push_back(row.globalId);
        // The case lists positions from before the move, which equal the identifiers in a fresh
        // numbered list. Comparing in list order also demands that the selected rows did not
        // overtake one another.
        EXPECT_EQ(selectedIds, c.selected);
    }
}

TEST(StatisticList, GetFindsTheFirstRowOfAnIdentifier) {
    StatisticList list = numbered(3);
    // Repeats identifier 1 at index 3. The lookup has to stop at index 1, so the later row cannot
    // be reached by identifier.
    list.push_back(option(1, L"second one"));
    int index = -5;
    EXPECT_EQ(list.Get(1, index).name, L"s1");
    EXPECT_EQ(index, 1);
    try {
        list.Get(42, index);
        ADD_FAILURE() << "no exception";
    } catch (const KYV::data_exception& e) {
        EXPECT_EQ(e.describe_simple(), L"data error: statistic item not found");
    }
    // A failed lookup leaves the index as the last successful one set it; only the exception tells
    // the caller about the miss.
    EXPECT_EQ(index, 1);
}

TEST(StatisticList, AssignmentCopiesTheRowsAndTheListeners) {
    // Subscribe is given a plain pointer. Declared ahead of both lists, the listener is destroyed
    // after them.
    kyvtest::NotificationRecorder listener;
    StatisticList source = numbered(2);
    source.Subscribe(&listener);
    StatisticList copy;
    copy = source;
    EXPECT_EQ(ids(copy), (std::vector<int>{0, 1}));
    // The listener was subscribed to the source alone, so the code 3 reaches it through the copied
    // subscription, and just once.
    copy.NotifyListeners(3, nullptr);
    EXPECT_EQ(listener.codes, std::vector<int>{3});
    const KYV::IGridData& data = copy;  // usable as the grid's data
    EXPECT_EQ(data.GetNumberOfRows(), 2);
}

}  // namespace
