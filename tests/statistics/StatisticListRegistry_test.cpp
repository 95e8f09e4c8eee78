// The statistics layout in a registry key of the test's own under the current user.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kyv_scratch_registry_key.h"
#include "kyv_trace_recorder.h"
#include "statistics/StatisticList.h"
#include "support/statistic_rows.h"

namespace {

using KYV::ApplicationSettings;
using KYV::StatisticList;
using KYV::StatisticOption;
using KYV::string;

// Relative to the path the settings object was opened with; code that calls the Windows API
// directly has to join scratch.path() and this key itself.
const string kKey = L"Statistics\\ItemConfigs";

// Rows of the given identifiers, in that order, named "s<id>", all at location 0 and visible.
StatisticList rows_of(const std::vector<int>& identifiers) {
    StatisticList list;
    for (int id : identifiers)
        list.push_back(stat_test::Row(id, string(L"s") + id, string(L"what s") + id + L" means", 0, true));
    return list;
}

std::vector<int> ids(const StatisticList& list) {
    return stat_test::Column(list, &StatisticOption::globalId);
}

// A saved sub-key; a negative value is left out.
struct Saved {
    const wchar_t* name;
    int order;
    int location;
    int visible;
};

void save(ApplicationSettings& settings, const std::vector<Saved>& entries) {
    for (const Saved& e : entries) {
        const string subKey = kKey + L"\\" + e.name;
        // An Order of -1 leaves the value out, which is how a sub-key that was matched but has no
        // saved place is set up.
        if (e.order >= 0) settings.SetValue(e.order, subKey, L"Order");
        // The cut-off lies at -100 and not at 0 because -1 is itself a location under test and has
        // to reach the registry; kMissing, -1000, is what leaves the value out.
        if (e.location >= -100) settings.SetValue(e.location, subKey, L"Location");
        if (e.visible >= 0) settings.SetValue(e.visible, subKey, L"Visible");
        // Written for each entry, whatever else is left out. The prefix makes the saved name
        // differ from the row's own "s<id>", so the trace test can tell which of the two is
        // printed.
        settings.SetValue(string(L"saved ") + e.name, subKey, L"Name");
    }
}

constexpr int kMissing = -1000;

TEST(StatisticListRegistry, WritesEveryRowUnderItsIdentifier) {
    kyvtest::ScratchRegistryKey scratch;
    ApplicationSettings settings(scratch.path(), ApplicationSettings::Write);
    // Identifiers and positions differ on purpose: row 7 stands at index 1 and has to be saved
    // with Order 1, which a mix-up of index and identifier would not give.
    StatisticList list = rows_of({1002, 7, 0});
    list[0].location = 3;
    list[1].visible = false;
    list[2].location = 2;
    kyvtest::TraceRecorder trace;
    KYV::GetOrSetStatisticsList(list, settings, kKey, ApplicationSettings::Write);

    std::vector<string> names;
    settings.EnumKeys(kKey, names);
    std::sort(names.begin(), names.end());
    // The names are sorted as text, which puts 1002 between 0 and 7.
    EXPECT_EQ(names, (std::vector<string>{L"0", L"1002", L"7"}));
    // The starting values differ from the expected 1, 0 and false, so a GetValue that left its
    // target untouched would be noticed.
    int order = -1, location = -1;
    bool visible = true;
    string name, description;
    settings.GetValue(order, kKey + L"\\7", L"Order");
    settings.GetValue(location, kKey + L"\\7", L"Location");
    settings.GetValue(visible, kKey + L"\\7", L"Visible");
    settings.GetValue(name, kKey + L"\\7", L"Name");
    settings.GetValue(description, kKey + L"\\7", L"Description");
    EXPECT_EQ(order, 1);
    EXPECT_EQ(location, 0);
    EXPECT_FALSE(visible);
    EXPECT_EQ(name, L"s7");
    EXPECT_EQ(description, L"what s7 means");
    EXPECT_TRUE(trace.Contains(
        L"Set registry stat 'Statistics\\ItemConfigs\\1002' = {Name=\"s1002\",Order=0,Loc=3,Visible=1}\n"));
    EXPECT_TRUE(trace.Contains(
        L"Set registry stat 'Statistics\\ItemConfigs\\7' = {Name=\"s7\",Order=1,Loc=0,Visible=0}\n"));
}

TEST(StatisticListRegistry, RoundTripOfOrderLocationAndVisibility) {
    kyvtest::ScratchRegistryKey scratch;
    ApplicationSettings settings(scratch.path(), ApplicationSettings::Write);
    StatisticList saved = rows_of({3, 1000, 12, 2001, 40});
    saved[0].location = 1;
    saved[1].visible = false;
    saved[2].location = 3;
    saved[4].location = 2;
    saved[4].visible = false;
    KYV::GetOrSetStatisticsList(saved, settings, kKey, ApplicationSettings::Write);

    // The rows start in exactly the reverse of the saved order, so a read that did not reorder
    // them would fail at the first check.
    StatisticList loaded = rows_of({40, 2001, 12, 1000, 3});  // as the shell builds it: sorted
    loaded[0].name = L"own name";                             // rows keep their own texts
    KYV::GetOrSetStatisticsList(loaded, settings, kKey, ApplicationSettings::Read);
    ASSERT_EQ(ids(loaded), ids(saved));
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(loaded[i].location, saved[i].location) << i;
        EXPECT_EQ(loaded[i].visible, saved[i].visible) << i;
        EXPECT_EQ(loaded[i].description, saved[i].description) << i;
    }
    // Row 40 was first before the read and is last after it. It brought its own name along, and
    // the saved "s40" did not replace it.
    EXPECT_EQ(loaded[4].name, L"own name");

    // Rows the key does not know follow in their old order with their defaults; sub-keys of
    // statistics the list does not know stay in place.
    StatisticList grown = rows_of({99, 40, 3, 98});
    // Of these rows the key knows 3 (Order 0) and 40 (Order 4). The orders in between belong to
    // statistics absent from this list and leave no holes: 3 and 40 simply come first, then 99 and
    // 98 as they stood.
    KYV::GetOrSetStatisticsList(grown, settings, kKey, ApplicationSettings::Read);
    EXPECT_EQ(ids(grown), (std::vector<int>{3, 40, 99, 98}));
    EXPECT_EQ(grown[2].location, 0);
    EXPECT_TRUE(grown[2].visible);
    std::vector<string> names;
    settings.EnumKeys(kKey, names);
    // Reading deletes nothing, so the five sub-keys of the first save are still there, and a later
    // list that has 1000, 12 or 2001 again finds its layout.
    EXPECT_EQ(names.size(), 5u);
}

// Rows with a matching sub-key go to the front, sorted by saved Order, and the others follow in
// their old sequence. With 12 at Order 5 and 3 at Order 1 the list 1, 3, 7, 12, 20 becomes 3, 12,
// 1, 7, 20. A matched row without an Order value still belongs to the front group: 20 lands behind
// 7 and 1, but ahead of the unmatched 3 and 12.
TEST(StatisticListRegistry, ReadingEdgeCases) {
    struct Case {
        const char* what;
        // Created in this sequence, which need not be the one they are listed in: 20 is made
        // before 1 in the case of equal orders, yet 1 comes out first.
        std::vector<Saved> keys;
        std::vector<int> order;
        // The expected locations and visible flags go by position after the read, not by
        // identifier. In the case "only 7" the leading 3 and false belong to row 7, which has
        // moved to the front.
        std::vector<int> locations;
        std::vector<bool> visible;
    };
    // The list before reading: identifiers 1, 3, 7, 12, 20 at locations 1, 1, 1, 1, 1, visible.
    const std::vector<Case> cases = {
        {"empty key", {}, {1, 3, 7, 12, 20}, {1, 1, 1, 1, 1}, {true, true, true, true, true}},
        {"only 7", {{L"7", 0, 3, 0}}, {7, 1, 3, 12, 20}, {3, 1, 1, 1, 1}, {false, true, true, true, true}},
        {"12 and 3",
         {{L"12", 5, 2, 1}, {L"3", 1, 0, 1}},
         {3, 12, 1, 7, 20},
         {0, 2, 1, 1, 1},
         {true, true, true, true, true}},
        {"the saved order, not the listing order",
         {{L"3", 5, 0, 1}, {L"12", 1, 2, 1}},
         {12, 3, 1, 7, 20},
         {2, 0, 1, 1, 1},
         {true, true, true, true, true}},
        {"not plain integers",
         {{L"007", 0, 3, 0}, {L"x", 0, 3, 0}, {L"00", 0, 3, 0}, {L"+3", 0, 3, 0}, {L"1.0", 0, 3, 0}},
         {1, 3, 7, 12, 20},
         {1, 1, 1, 1, 1},
         {true, true, true, true, true}},
        {"00 listed before a good key",
         {{L"00", 0, 3, 0}, {L"20", 0, 2, 0}},
         {20, 1, 3, 7, 12},
         {2, 1, 1, 1, 1},
         {false, true, true, true, true}},
        {"unknown identifiers",
         {{L"5", 0, 3, 0}, {L"-7", 1, 3, 0}},
         {1, 3, 7, 12, 20},
         {1, 1, 1, 1, 1},
         {true, true, true, true, true}},
        {"locations outside 0 to 4 are ignored",
         {{L"1", 0, 7, 1}, {L"3", 1, -1, 1}, {L"7", 2, 4, 1}, {L"12", 3, 0, 1}},
         {1, 3, 7, 12, 20},
         {1, 1, 4, 0, 1},
         {true, true, true, true, true}},
        {"missing values keep the row's",
         {{L"7", 0, kMissing, -1}, {L"20", -1, 2, 0}, {L"1", 1, 3, 1}},
         {7, 1, 20, 3, 12},
         {1, 3, 2, 1, 1},
         {true, true, false, true, true}},
        {"equal orders keep the listing order",
         {{L"20", 4, 0, 1}, {L"1", 4, 0, 1}},
         {1, 20, 3, 7, 12},
         {0, 0, 1, 1, 1},
         {true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made inside the loop, so that sub-keys saved for one case are not found by the next. The
        // settings object is declared after it and is therefore destroyed first.
        kyvtest::ScratchRegistryKey scratch;
        ApplicationSettings settings(scratch.path(), ApplicationSettings::Write);
        save(settings, c.keys);
        StatisticList list = rows_of({1, 3, 7, 12, 20});
        // Starting at 1 instead of the default 0 separates a location that was kept from one that
        // was reset or read as 0. The out-of-range 7 and -1 have to leave this 1 in place.
        for (StatisticOption& row : list) row.location = 1;
        // A sub-key name that is no plain integer has to be passed over without an exception and
        // without ending the read: 20 is still applied although 00 is listed before it.
        EXPECT_NO_THROW(KYV::GetOrSetStatisticsList(list, settings, kKey, ApplicationSettings::Read));
        EXPECT_EQ(ids(list), c.order);
        std::vector<int> locations;
        std::vector<bool> visible;
        for (const StatisticOption& row : list) {
            locations.push_back(row.location);
            visible.push_back(row.visible);
        }
        EXPECT_EQ(locations, c.locations);
        EXPECT_EQ(visible, c.visible);
    }
}

TEST(StatisticListRegistry, ReadingTracesEachMatchedRow) {
    kyvtest::ScratchRegistryKey scratch;
    ApplicationSettings settings(scratch.path(), ApplicationSettings::Write);
    // Sub-key 8 has no row in the list, so it may not add a trace line, even though its Order 0
    // puts it ahead of 7.
    save(settings, {{L"7", 2, 3, 0}, {L"8", 0, 1, 1}});
    StatisticList list = rows_of({7});
    kyvtest::TraceRecorder trace;
    KYV::GetOrSetStatisticsList(list, settings, kKey, ApplicationSettings::Read);
    ASSERT_EQ(trace.Lines().size(), 1u);
    // The line shows both names, the one stored in the key and the one the row keeps, which is
    // where the "saved " prefix is needed.
    EXPECT_EQ(trace.Lines()[0],
              L"Get registry stat 'Statistics\\ItemConfigs\\7' = {Name=\"saved 7\",Order=2,Loc=3,Visible=0} "
              L"into {Name=s7}\n");
}

TEST(StatisticListRegistry, TheOverloadOverAKeyObjectKeepsOrderLocationAndVisibility) {
    kyvtest::ScratchRegistryKey scratch;
    KYV::WindowsRegistryKey key(HKEY_CURRENT_USER, scratch.path().c_str(), KYV::WindowsRegistryKey::Write);
    StatisticList saved = rows_of({4, 2, 9});
    saved[1].location = 2;
    saved[2].visible = false;
    KYV::GetOrSetStatisticsList(saved, key, L"Stats", KYV::WindowsRegistryKey::Write);
    std::vector<string> values;
    key.EnumValueNames(L"Stats\\2", values);
    std::sort(values.begin(), values.end());
    // This overload stores no Name or Description, unlike the one that takes settings, so the
    // complete set of values is compared.
    EXPECT_EQ(values, (std::vector<string>{L"Location", L"Order", L"Visible"}));

    StatisticList loaded = rows_of({9, 2, 4, 5});
    kyvtest::TraceRecorder trace;
    KYV::GetOrSetStatisticsList(loaded, key, L"Stats", KYV::WindowsRegistryKey::Read);
    // Row 5 was not in the saved list; it keeps its defaults and goes behind the three rows that
    // were.
    EXPECT_EQ(ids(loaded), (std::vector<int>{4, 2, 9, 5}));
    EXPECT_EQ(loaded[1].location, 2);
    EXPECT_FALSE(loaded[2].visible);
    EXPECT_TRUE(trace.Contains(L"Loading stat id 9 from registry\n"));
    // One line for each of the matched rows 4, 2 and 9, and none for row 5.
    EXPECT_EQ(trace.Lines().size(), 3u);
}

}  // namespace

namespace {

// Creates a key (volatile or not) below the scratch key and closes it; true when it was made.
bool create_key(const std::wstring& path, bool isVolatile) {
    HKEY key = nullptr;
    // The function also returns ERROR_SUCCESS when the key exists already and is merely opened,
    // and the volatile option then changes nothing. The order of the calls therefore matters:
    // whichever call comes first for a path decides whether that key is volatile.
    const LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr,
                                           isVolatile ? REG_OPTION_VOLATILE : REG_OPTION_NON_VOLATILE,
                                           KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (key) RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

TEST(StatisticListRegistry, ASaveThatFailsPartWayLeavesTheOldLayoutReadable) {
    kyvtest::ScratchRegistryKey scratch;
    const std::wstring configs = scratch.path() + L"\\" + kKey;
    // A volatile key takes no lasting sub-keys: the rows saved before can be written again, a
    // row never saved before cannot be added, so the save fails at that row.
    ASSERT_TRUE(create_key(scratch.path() + L"\\Statistics", false));
    ASSERT_TRUE(create_key(configs, true));
    // The four sub-keys have to exist before the first save, because the save itself could not add
    // them below a volatile parent.
    for (const wchar_t* id : {L"1", L"2", L"3", L"4"}) ASSERT_TRUE(create_key(configs + L"\\" + id, true));
    // Confirms the condition the test rests on: a lasting sub-key really is refused here. Without
    // that refusal the second save would succeed and the test would prove nothing.
    ASSERT_FALSE(create_key(configs + L"\\probe", false));
    ApplicationSettings settings(scratch.path(), ApplicationSettings::Write);
    StatisticList old = rows_of({1, 2, 3, 4});
    old[2].location = 2;
    old[3].visible = false;
    KYV::GetOrSetStatisticsList(old, settings, kKey, ApplicationSettings::Write);

    // The new layout reverses the rows and puts a new one in the middle.
    StatisticList changed = rows_of({4, 3, 9, 2, 1});
    changed[0].location = 1;
    changed[1].visible = false;
    // Rows 4 and 3 come before 9, so writing straight down the list would have given them Order 0
    // and 1 by the time row 9 fails. The checks below demand that nothing of this remains. The
    // failure arrives as a plain const char*, which a handler for std::exception does not catch.
    EXPECT_THROW(KYV::GetOrSetStatisticsList(changed, settings, kKey, ApplicationSettings::Write),
                 const char*);

    StatisticList loaded = rows_of({4, 3, 9, 2, 1});
    KYV::GetOrSetStatisticsList(loaded, settings, kKey, ApplicationSettings::Read);
    // Rows 1 to 4 stand as the first save left them, and 9, which has no sub-key, comes last with
    // its defaults.
    EXPECT_EQ(ids(loaded), (std::vector<int>{1, 2, 3, 4, 9}));
    // Rows 3 and 4 are the telling ones: the failed save would have hidden 3 and moved 4 to
    // location 1, while the old layout has 3 visible at location 2 and 4 hidden at location 0.
    EXPECT_EQ(loaded[2].location, 2);
    EXPECT_TRUE(loaded[2].visible);
    EXPECT_EQ(loaded[3].location, 0);
    EXPECT_FALSE(loaded[3].visible);
    std::vector<string> names;
    settings.EnumKeys(kKey, names);
    // The row that could not be saved may not leave a sub-key behind either, or a later read would
    // match it.
    EXPECT_EQ(std::count(names.begin(), names.end(), string(L"9")), 0);
}

}  // namespace
