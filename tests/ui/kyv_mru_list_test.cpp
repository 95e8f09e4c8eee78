#include "ui/kyv_mru_list.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "kyv_scratch_registry_key.h"
#include "kyv_test_host.h"

namespace {

using kyvtest::ScratchRegistryKey;

constexpr unsigned int kFirstCommand = 34980;

struct Item {
    std::wstring text;
    UINT id;
    UINT state;
};

std::vector<Item> items(HMENU menu) {
    std::vector<Item> out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[512] = {};
        GetMenuStringW(menu, UINT(i), text, 512, MF_BYPOSITION);
        out.push_back(Item{text, GetMenuItemID(menu, i), GetMenuState(menu, UINT(i), MF_BYPOSITION)});
    }
    return out;
}

std::vector<std::wstring> stored(const std::wstring& key) {
    std::vector<std::wstring> values;
    for (int n = 1; n <= 30; ++n) {
        wchar_t text[512] = {};
        DWORD size = sizeof text;
        const std::wstring name = L"File" + std::to_wstring(n);
        if (RegGetValueW(HKEY_CURRENT_USER, (key + L"\\Recent File List").c_str(), name.c_str(),
                         RRF_RT_REG_SZ, nullptr, text, &size) == ERROR_SUCCESS)
            values.push_back(name + L"=" + text);
    }
    return values;
}

std::vector<std::wstring> entries(const KYV::MruList& list) {
    std::vector<std::wstring> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
    return out;
}

class MruListTest : public testing::Test {
protected:
    MruListTest() : menu(CreatePopupMenu()) {}
    ~MruListTest() override { DestroyMenu(menu); }
    // Starts list on the menu and the scratch key, with room for 10, and adds the paths in order.
    void open(KYV::MruListForMenu& list, std::initializer_list<const wchar_t*> paths) {
        list.Init(menu, key.path(), kFirstCommand, 10);
        for (const wchar_t* path : paths) list.Add(path);
    }
    ScratchRegistryKey key;
    HMENU menu;
};

TEST_F(MruListTest, AnEmptyListShowsOneGreyedItem) {
    KYV::MruListForMenu list;
    AppendMenuW(menu, MF_STRING, 32896, L"placeholder");
    list.Init(menu, key.path(), kFirstCommand, 10);
    const std::vector<Item> shown = items(menu);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, L"(Empty)");
    EXPECT_EQ(shown[0].id, kFirstCommand);
    EXPECT_EQ(shown[0].state & (MF_DISABLED | MF_GRAYED), UINT(MF_DISABLED | MF_GRAYED));
    EXPECT_EQ(list.GetSelectedText(), L"");
}

TEST_F(MruListTest, NewestFirstWithMenuItemsAndStoredValues) {
    KYV::MruListForMenu list;
    open(list, {L"C:\\v\\a.kyv", L"C:\\v\\b.mkv", L"C:\\v\\c.zom"});
    EXPECT_EQ(entries(list), (std::vector<std::wstring>{L"C:\\v\\c.zom", L"C:\\v\\b.mkv", L"C:\\v\\a.kyv"}));
    const std::vector<Item> shown = items(menu);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, L"&1 C:\\v\\c.zom\tCtrl-1");
    EXPECT_EQ(shown[2].text, L"&3 C:\\v\\a.kyv\tCtrl-3");
    EXPECT_EQ(shown[0].id, kFirstCommand);
    EXPECT_EQ(shown[2].id, kFirstCommand + 2);
    EXPECT_EQ(shown[1].state & MF_GRAYED, 0u);
    EXPECT_EQ(stored(key.path()), (std::vector<std::wstring>{L"File1=C:\\v\\c.zom", L"File2=C:\\v\\b.mkv",
                                                             L"File3=C:\\v\\a.kyv"}));
}

TEST_F(MruListTest, AnEntryEqualIgnoringCaseMovesToTheFrontInTheNewCase) {
    KYV::MruListForMenu list;
    open(list, {L"C:\\v\\a.kyv", L"C:\\v\\b.kyv", L"c:\\V\\A.KYV"});
    EXPECT_EQ(entries(list), (std::vector<std::wstring>{L"c:\\V\\A.KYV", L"C:\\v\\b.kyv"}));
    EXPECT_EQ(list.Select(1), L"C:\\v\\b.kyv");
    EXPECT_EQ(entries(list), (std::vector<std::wstring>{L"C:\\v\\b.kyv", L"c:\\V\\A.KYV"}));
    EXPECT_EQ(items(menu)[0].text, L"&1 C:\\v\\b.kyv\tCtrl-1");
    EXPECT_EQ(stored(key.path())[0], L"File1=C:\\v\\b.kyv");
}

TEST_F(MruListTest, TheEleventhEntryDropsTheOldest) {
    KYV::MruListForMenu list;
    list.Init(menu, key.path(), kFirstCommand, 10);
    for (int i = 1; i <= 11; ++i) list.Add(L"C:\\clips\\clip" + std::to_wstring(i) + L".kyv");
    ASSERT_EQ(list.Count(), 10);
    EXPECT_EQ(list[0], L"C:\\clips\\clip11.kyv");
    EXPECT_EQ(list[9], L"C:\\clips\\clip2.kyv");
    const std::vector<std::wstring> values = stored(key.path());
    ASSERT_EQ(values.size(), 10u);
    EXPECT_EQ(values[9], L"File10=C:\\clips\\clip2.kyv");
    const std::vector<Item> shown = items(menu);
    ASSERT_EQ(shown.size(), 10u);
    EXPECT_EQ(shown[9].text, L"&10 C:\\clips\\clip2.kyv\tCtrl-10");
    EXPECT_EQ(shown[9].id, kFirstCommand + 9);
}

TEST_F(MruListTest, ALaterRunLoadsWhatAnEarlierOneSaved) {
    {
        KYV::MruListForMenu first;
        first.Init(menu, key.path(), kFirstCommand, 10);
        first.Add(L"C:\\one.kyv");
        first.Add(L"C:\\two.kyv");
    }
    KYV::MruListForMenu second;
    second.Init(menu, key.path(), kFirstCommand, 10);
    EXPECT_EQ(entries(second), (std::vector<std::wstring>{L"C:\\two.kyv", L"C:\\one.kyv"}));
    EXPECT_EQ(second.GetSelectedText(), L"C:\\two.kyv");
}

TEST_F(MruListTest, GapsAndBadStoredValuesAreSkipped) {
    const std::wstring sub = key.path() + L"\\Recent File List";
    const std::pair<const wchar_t*, const wchar_t*> values[] = {
        {L"File2", L"C:\\File2"},   {L"File3", L""},         {L"File4", L"C:\\File4"},
        {L"File5", L"   "},         {L"File6", L"C:\\a|b"},  {L"File7", L"c:\\file2"},
        {L"File12", L"C:\\File12"}, {L"Other", L"C:\\Other"}};
    for (const auto& [name, text] : values)
        RegSetKeyValueW(HKEY_CURRENT_USER, sub.c_str(), name, REG_SZ, text,
                        DWORD((wcslen(text) + 1) * sizeof(wchar_t)));
    KYV::MruListForMenu list;
    list.Init(menu, key.path(), kFirstCommand, 10);
    EXPECT_EQ(entries(list), (std::vector<std::wstring>{L"C:\\File2", L"C:\\File4", L"C:\\File12"}));
    // The next save stores them without gaps and drops the rest.
    list.Add(L"C:\\new.kyv");
    EXPECT_EQ(stored(key.path()), (std::vector<std::wstring>{L"File1=C:\\new.kyv", L"File2=C:\\File2",
                                                             L"File3=C:\\File4", L"File4=C:\\File12"}));
}

TEST_F(MruListTest, EmptyAndInvalidEntriesAreRefused) {
    KYV::MruListForMenu list;
    list.Init(menu, key.path(), kFirstCommand, 10);
    ASSERT_TRUE(list.Add(L"C:\\one.kyv"));
    ASSERT_TRUE(list.Add(L"C:\\two.kyv"));
    for (const wchar_t* bad : {L"", L" \t ", L"C:\\a\nb.kyv", L"C:\\what?.kyv", L"C:\\<x>.kyv", L"\"q\""})
        EXPECT_FALSE(list.Add(bad)) << bad;
    EXPECT_EQ(entries(list), (std::vector<std::wstring>{L"C:\\two.kyv", L"C:\\one.kyv"}));
    KYV::MruListForMenu reloaded;
    reloaded.Init(menu, key.path(), kFirstCommand, 10);
    EXPECT_EQ(entries(reloaded), (std::vector<std::wstring>{L"C:\\two.kyv", L"C:\\one.kyv"}));
    EXPECT_EQ(stored(key.path()), (std::vector<std::wstring>{L"File1=C:\\two.kyv", L"File2=C:\\one.kyv"}));
}

TEST_F(MruListTest, AClearedListIsStillEmptyAfterAReload) {
    {
        KYV::MruListForMenu list;
        open(list, {L"C:\\one.kyv", L"C:\\two.kyv"});
        list.Clear();
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(items(menu)[0].text, L"(Empty)");
    }
    EXPECT_TRUE(stored(key.path()).empty());
    KYV::MruListForMenu reloaded;
    reloaded.Init(menu, key.path(), kFirstCommand, 10);
    EXPECT_EQ(reloaded.Count(), 0);
}

TEST_F(MruListTest, AShorterListLeavesNoOlderValuesBehind) {
    {
        KYV::MruListForMenu big;
        big.Init(menu, key.path(), kFirstCommand, 10);
        for (int i = 1; i <= 6; ++i) big.Add(L"C:\\clip" + std::to_wstring(i) + L".kyv");
    }
    {
        KYV::MruListForMenu small;
        small.Init(menu, key.path(), kFirstCommand, 3);  // loads the newest three
        small.Add(L"C:\\new.kyv");
    }
    EXPECT_EQ(stored(key.path()), (std::vector<std::wstring>{L"File1=C:\\new.kyv", L"File2=C:\\clip6.kyv",
                                                             L"File3=C:\\clip5.kyv"}));
    KYV::MruListForMenu again;
    again.Init(menu, key.path(), kFirstCommand, 10);
    EXPECT_EQ(again.Count(), 3);
}

TEST_F(MruListTest, TheComboBoxViewListsTheEntriesAndSelectsTheNewest) {
    kyvtest::HostWindow host(300, 200);
    HWND combo = CreateWindowExW(0, L"ComboBox", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 10, 10, 250, 150,
                                 host, nullptr, nullptr, nullptr);
    KYV::MruListForComboBox list;
    list.Init(combo, key.path(), 5);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
    list.Add(L"C:\\first.kyv");
    list.Add(L"C:\\second.kyv");
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
    wchar_t text[64] = {};
    SendMessageW(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"C:\\first.kyv");
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(list.GetSelectedText(), L"C:\\second.kyv");
    SetWindowTextW(combo, L"typed by hand");
    EXPECT_EQ(list.GetSelectedText(), L"typed by hand");
}

TEST_F(MruListTest, CopiesOfViewsStartEmpty) {
    KYV::MruListForMenu list;
    open(list, {L"C:\\kept.kyv"});
    KYV::MruListForMenu copy(list);
    EXPECT_EQ(copy.Count(), 0);
    EXPECT_EQ(copy.Capacity(), 10);
    copy.Add(L"C:\\not saved.kyv");  // no settings: nothing is written
    EXPECT_EQ(stored(key.path()), std::vector<std::wstring>{L"File1=C:\\kept.kyv"});
}

}  // namespace
