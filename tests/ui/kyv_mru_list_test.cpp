/*
 * Drives lists of recent files against a real menu, a combo box and a scratch registry key, and
 * compares what has to agree: the entries in memory, the items shown and the values File1, File2
 * and so on in the registry. The fixture owns the key, the menu and the accelerator table; open()
 * ties a list to them, while tests that need another capacity or several lists call Init
 * themselves. Helpers read the menu and the registry through Windows, not through the list. A
 * second list on the same key plays a later run or another running copy.
 */
#include "ui/kyv_mru_list.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "kyv_scratch_registry_key.h"
#include "kyv_test_host.h"
#include "ui/kyv_menu_helper.h"

namespace {

using kyvtest::ScratchRegistryKey;

constexpr unsigned int kFirstCommand = 34980;

// A menu item as Windows reports it: text with its mnemonic and key part, command and state flags.
struct Item {
    std::wstring text;
    UINT id;
    UINT state;
};

// Takes a snapshot, so it has to be called again after a change to the list. GetMenuItemCount
// gives -1 for a bad handle, which yields an empty result.
std::vector<Item> items(HMENU menu) {
    std::vector<Item> out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[512] = {};
        GetMenuStringW(menu, UINT(i), text, 512, MF_BYPOSITION);
        out.push_back(Item{text, GetMenuItemID(menu, i), GetMenuState(menu, UINT(i), MF_BYPOSITION)});
    }
    return out;
}

// Asks for File1 to File30 by name and keeps the name in the result. Gaps are passed over but stay
// visible in the numbers, and values left behind past a list's capacity of 10 would show up too.
std::vector<std::wstring> stored(const std::wstring& key) {
    std::vector<std::wstring> values;
    for (int n = 1; n <= 30; ++n) {
        wchar_t text[512] = {};
        // Set again for each value, since RegGetValueW replaces it with the number of bytes it
        // wrote. It counts bytes, not characters.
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

// As the program's table has them: Ctrl+1 ... Ctrl+7 for the first seven entries, among others.
constexpr unsigned int kFirstKeyCommand = 600;
// The virtual key codes of the digits equal their characters, so i = 0 gives Ctrl+1 with command
// 600 and i = 6 gives Ctrl+7 with command 606. The tests rely on there being no key for the eighth
// entry and beyond.
HACCEL ProgramLikeKeys() {
    std::vector<ACCEL> keys = {{FVIRTKEY, VK_F5, 700}, {FVIRTKEY | FCONTROL, 'O', 701}};
    for (WORD i = 0; i < 7; ++i)
        keys.push_back({FVIRTKEY | FCONTROL, WORD('1' + i), WORD(kFirstKeyCommand + i)});
    return CreateAcceleratorTableW(keys.data(), int(keys.size()));
}

class MruListTest : public testing::Test {
protected:
    MruListTest() : menu(CreatePopupMenu()), keys(ProgramLikeKeys()) {}
    // The lists are locals of the test bodies, so they are gone before the menu and the table they
    // were given are destroyed here.
    ~MruListTest() override {
        DestroyMenu(menu);
        DestroyAcceleratorTable(keys);
    }
    // Starts list on the menu and the scratch key, with room for 10 and the keys, and adds the paths
    // in order.
    void open(KYV::MruListForMenu& list, std::initializer_list<const wchar_t*> paths) {
        list.SetShortcuts(keys, kFirstKeyCommand);
        list.Init(menu, key.path(), kFirstCommand, 10);
        for (const wchar_t* path : paths) list.Add(path);
    }
    ScratchRegistryKey key;
    HMENU menu;
    HACCEL keys;
};

TEST_F(MruListTest, AnEmptyListShowsOneGreyedItem) {
    KYV::MruListForMenu list;
    // Init has to replace what the menu already holds; if this item stayed, the count below would
    // be 2.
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
    EXPECT_EQ(shown[0].text, L"&1 C:\\v\\c.zom\tCtrl+1");
    EXPECT_EQ(shown[2].text, L"&3 C:\\v\\a.kyv\tCtrl+3");
    EXPECT_EQ(shown[0].id, kFirstCommand);
    // Commands follow the position, not the path: the command minus kFirstCommand is the index of
    // the entry.
    EXPECT_EQ(shown[2].id, kFirstCommand + 2);
    EXPECT_EQ(shown[1].state & MF_GRAYED, 0u);
    EXPECT_EQ(stored(key.path()), (std::vector<std::wstring>{L"File1=C:\\v\\c.zom", L"File2=C:\\v\\b.mkv",
                                                             L"File3=C:\\v\\a.kyv"}));
}

TEST_F(MruListTest, AnEntryEqualIgnoringCaseMovesToTheFrontInTheNewCase) {
    KYV::MruListForMenu list;
    // The third path differs from the first only in case, so the list stays at two entries and
    // takes over the newer spelling.
    open(list, {L"C:\\v\\a.kyv", L"C:\\v\\b.kyv", L"c:\\V\\A.KYV"});
    EXPECT_EQ(entries(list), (std::vector<std::wstring>{L"c:\\V\\A.KYV", L"C:\\v\\b.kyv"}));
    // Select returns the entry at the index and moves it to the front, which also rewrites the
    // menu and the registry.
    EXPECT_EQ(list.Select(1), L"C:\\v\\b.kyv");
    EXPECT_EQ(entries(list), (std::vector<std::wstring>{L"C:\\v\\b.kyv", L"c:\\V\\A.KYV"}));
    EXPECT_EQ(items(menu)[0].text, L"&1 C:\\v\\b.kyv\tCtrl+1");
    EXPECT_EQ(stored(key.path())[0], L"File1=C:\\v\\b.kyv");
}

TEST_F(MruListTest, TheEleventhEntryDropsTheOldest) {
    KYV::MruListForMenu list;
    open(list, {});
    // clip1 is the oldest, so the eleventh add pushes it out and clip2 ends up last, at index 9.
    for (int i = 1; i <= 11; ++i) list.Add(L"C:\\clips\\clip" + std::to_wstring(i) + L".kyv");
    ASSERT_EQ(list.Count(), 10);
    EXPECT_EQ(list[0], L"C:\\clips\\clip11.kyv");
    EXPECT_EQ(list[9], L"C:\\clips\\clip2.kyv");
    const std::vector<std::wstring> values = stored(key.path());
    ASSERT_EQ(values.size(), 10u);
    EXPECT_EQ(values[9], L"File10=C:\\clips\\clip2.kyv");
    const std::vector<Item> shown = items(menu);
    ASSERT_EQ(shown.size(), 10u);
    EXPECT_EQ(shown[9].text, L"&10 C:\\clips\\clip2.kyv");
    EXPECT_EQ(shown[9].id, kFirstCommand + 9);
}

// An item names the key that opens it, and only where the table has one: Ctrl+8 and beyond do not
// exist, and a list without a table names none.
TEST_F(MruListTest, AnItemNamesAKeyOnlyWhereTheTableHasOne) {
    KYV::MruListForMenu list;
    open(list, {});
    // Added from 10 down to 1, so that the number in a path is also its place in the menu.
    for (int i = 10; i >= 1; --i) list.Add(L"C:\\c" + std::to_wstring(i) + L".kyv");
    std::vector<std::wstring> texts;
    for (const Item& item : items(menu)) texts.push_back(item.text);
    EXPECT_EQ(texts, (std::vector<std::wstring>{
                         L"&1 C:\\c1.kyv\tCtrl+1", L"&2 C:\\c2.kyv\tCtrl+2", L"&3 C:\\c3.kyv\tCtrl+3",
                         L"&4 C:\\c4.kyv\tCtrl+4", L"&5 C:\\c5.kyv\tCtrl+5", L"&6 C:\\c6.kyv\tCtrl+6",
                         L"&7 C:\\c7.kyv\tCtrl+7", L"&8 C:\\c8.kyv", L"&9 C:\\c9.kyv", L"&10 C:\\c10.kyv"}));
    // No Add or Init follows, so SetShortcuts itself has to rewrite the items that are already
    // shown.
    list.SetShortcuts(nullptr, kFirstKeyCommand);
    EXPECT_EQ(items(menu)[0].text, L"&1 C:\\c1.kyv");
}

TEST(AcceleratorKeyText, TheKeysAsAMenuNamesThem) {
    // The '?' entry has no FVIRTKEY, so it holds a character instead of a virtual key code and is
    // named as that character. Command 7 is not in the table and gives an empty text, as does a
    // null table.
    ACCEL keys[] = {
        {FVIRTKEY | FCONTROL, '1', 1},          {FVIRTKEY, VK_F5, 2},         {FALT, '?', 3},
        {FVIRTKEY | FCONTROL | FSHIFT, 'S', 4}, {FVIRTKEY | FALT, VK_F12, 5}, {FVIRTKEY | FCONTROL, 'G', 6},
        {FVIRTKEY | FCONTROL, 'W', 6},  // a second key of one command: the first is named
    };
    HACCEL table = CreateAcceleratorTableW(keys, int(std::size(keys)));
    const struct {
        unsigned int command;
        const wchar_t* text;
    } cases[] = {{1, L"Ctrl+1"},  {2, L"F5"},     {3, L"Alt+?"}, {4, L"Ctrl+Shift+S"},
                 {5, L"Alt+F12"}, {6, L"Ctrl+G"}, {7, L""}};
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(KYV::AcceleratorKeyText(table, c.command)), c.text) << c.command;
    EXPECT_EQ(std::wstring(KYV::AcceleratorKeyText(nullptr, 1)), L"");
    DestroyAcceleratorTable(table);
}

// Two copies of the program running at once: each writes the list as the registry holds it, so
// neither loses the other's entries, and an entry chosen from a menu shown before the other copy
// wrote is the one the person saw.
TEST_F(MruListTest, TwoCopiesKeepEachOthersEntries) {
    KYV::MruListForMenu first, second;
    first.Init(menu, key.path(), kFirstCommand, 10);
    HMENU otherMenu = CreatePopupMenu();
    second.Init(otherMenu, key.path(), kFirstCommand, 10);
    first.Add(L"C:\\a.kyv");
    // The second list was loaded while the key was still empty. Its add has to read the registry
    // again first, or storing b alone would lose a.
    second.Add(L"C:\\b.kyv");
    first.Add(L"C:\\c.kyv");
    EXPECT_EQ(entries(first), (std::vector<std::wstring>{L"C:\\c.kyv", L"C:\\b.kyv", L"C:\\a.kyv"}));
    EXPECT_EQ(stored(key.path()),
              (std::vector<std::wstring>{L"File1=C:\\c.kyv", L"File2=C:\\b.kyv", L"File3=C:\\a.kyv"}));
    // The second copy's menu still shows b, a; the first adds d meanwhile.
    first.Add(L"C:\\d.kyv");
    // The registry now holds d, c, b, a, where index 1 is c. The index counts in the menu last
    // shown by this list, b, a, so it means a; that entry is then moved to the front of the stored
    // list, giving a, d, c, b.
    EXPECT_EQ(second.Select(1), L"C:\\a.kyv");
    EXPECT_EQ(stored(key.path()), (std::vector<std::wstring>{L"File1=C:\\a.kyv", L"File2=C:\\d.kyv",
                                                             L"File3=C:\\c.kyv", L"File4=C:\\b.kyv"}));
    // Selecting also brought c and d, added by the first list, into this menu.
    EXPECT_EQ(items(otherMenu).size(), 4u);
    DestroyMenu(otherMenu);
}

TEST_F(MruListTest, ALaterRunLoadsWhatAnEarlierOneSaved) {
    {
        // The block ends this list before the next one loads, so the second can know the entries
        // only from the registry.
        KYV::MruListForMenu first;
        first.Init(menu, key.path(), kFirstCommand, 10);
        first.Add(L"C:\\one.kyv");
        first.Add(L"C:\\two.kyv");
    }
    KYV::MruListForMenu second;
    second.Init(menu, key.path(), kFirstCommand, 10);
    EXPECT_EQ(entries(second), (std::vector<std::wstring>{L"C:\\two.kyv", L"C:\\one.kyv"}));
    // For the menu view the selected text is the newest entry, here right after loading.
    EXPECT_EQ(second.GetSelectedText(), L"C:\\two.kyv");
}

TEST_F(MruListTest, GapsAndBadStoredValuesAreSkipped) {
    const std::wstring sub = key.path() + L"\\Recent File List";
    // File1 is absent, File3 is empty, File5 is blank, File6 has a character not allowed in paths,
    // File7 repeats File2 in another case, and Other is not a numbered name. File12 must still
    // load: the capacity of 10 limits how many entries are kept, not how high their numbers go.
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
    // Blank texts, a control character and characters that Windows forbids in file names. A
    // refused add returns false and leaves both the list and the stored values as they were.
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
    // Read after the list is gone, so neither Clear nor the destructor may leave or write back a
    // value.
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
        // The list held clip6, clip5 and clip4; the add drops clip4. The save must also delete
        // File4 to File6, which this list never loaded, or a later list with more room would bring
        // the old entries back.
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
    // Index 1 is the older entry, as the combo box lists the newest first.
    SendMessageW(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"C:\\first.kyv");
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(list.GetSelectedText(), L"C:\\second.kyv");
    // Typed text wins over the list entry: the selected text is what the edit field shows.
    SetWindowTextW(combo, L"typed by hand");
    EXPECT_EQ(list.GetSelectedText(), L"typed by hand");
}

TEST_F(MruListTest, CopiesOfViewsStartEmpty) {
    KYV::MruListForMenu list;
    open(list, {L"C:\\kept.kyv"});
    // A copy takes over the capacity but neither the entries nor the registry key, so adding to it
    // cannot overwrite what the first list saved.
    KYV::MruListForMenu copy(list);
    EXPECT_EQ(copy.Count(), 0);
    EXPECT_EQ(copy.Capacity(), 10);
    copy.Add(L"C:\\not saved.kyv");  // no settings: nothing is written
    EXPECT_EQ(stored(key.path()), std::vector<std::wstring>{L"File1=C:\\kept.kyv"});
}

}  // namespace
