// The player program's resources (app/resources/VelomaPlayer.rc), loaded as data from a resource-only
// module built from the same script: strings, the menu bar and the accelerators as the shell's
// command dispatch expects them, the volume pictures, the icon and the parameter dialog.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "app/dialogs/ParametersDialogItems.h"
#include "app/resources/resource.h"
#include "support/menu_letters.h"
#include "tests/common/support/kyv_same_list.h"

namespace {

// Each test gets its own load of the module: SetUp opens it before the body and TearDown frees it
// afterwards. Everything read through the handle must therefore be copied or destroyed within the
// test. The helpers below turn the Windows handles into plain lists of Item and Key, which the
// tests compare with lists written out by hand.
class ProgramResources : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t path[MAX_PATH] = L"";
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring dll(path);
        // The module is looked for beside the test executable, so the working directory does not
        // matter. For C:\t\a.exe the last separator is at index 4, and the first 5 characters,
        // C:\t\, are kept. With no separator, npos + 1 wraps to 0 and the bare file name is left.
        dll = dll.substr(0, dll.find_last_of(L"\\/") + 1) + L"velomaplayer_resources.dll";
        // Loaded this way the module's code never runs and its imports are not resolved; the
        // handle serves the resource functions only.
        module =
            LoadLibraryExW(dll.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        // A fatal failure here makes gtest skip the test body but still call TearDown, which is
        // why that checks the handle for null.
        ASSERT_NE(module, nullptr) << GetLastError();
    }
    void TearDown() override {
        if (module) FreeLibrary(module);
    }
    HMODULE module = nullptr;
};

// An id that the module lacks leaves the text empty, so the comparison fails instead of reading
// garbage. The buffer takes 100 characters and the terminator; a longer string would arrive cut
// short.
std::wstring load_string(HMODULE module, int id) {
    wchar_t text[101] = L"";
    LoadStringW(module, UINT(id), text, 101);
    return text;
}

// One menu item flattened: nesting depth, text, id (0 for a popup, -1 for a separator) and
// whether it is greyed.
struct Item {
    // 0 for the titles on the bar, one more for each popup the item lies in.
    int depth;
    std::wstring text;
    int id;
    bool greyed;
    bool operator==(const Item& o) const {
        return depth == o.depth && text == o.text && id == o.id && greyed == o.greyed;
    }
};

// Walks the menu depth first and appends a popup's own row just before its children, so order and
// depth together describe the whole tree: "Open &Recent" at depth 1 is followed by "(Empty)" at
// depth 2, and the next row is back at depth 1. A count of -1, given for an invalid menu, adds
// nothing.
void flatten(HMENU menu, int depth, std::vector<Item>& out) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[128] = L"";
        // Set up afresh for each item, because GetMenuItemInfoW overwrites cch with the length of
        // the text it returned; a reused structure would cut the next text short.
        MENUITEMINFOW info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 128;
        // TRUE asks by position: separators and popups have no id of their own to be found by.
        GetMenuItemInfoW(menu, UINT(i), TRUE, &info);
        const bool greyed = (info.fState & MFS_GRAYED) != 0;
        if (info.fType & MFT_SEPARATOR) {
            out.push_back({depth, L"", -1, false});
        } else if (info.hSubMenu) {
            // The 0 is stored whatever wID holds. With the -1 of a separator it lets ShortcutOf
            // drop both kinds through one test, id <= 0.
            out.push_back({depth, text, 0, greyed});
            flatten(info.hSubMenu, depth + 1, out);
        } else {
            out.push_back({depth, text, int(info.wID), greyed});
        }
    }
}

std::ostream& operator<<(std::ostream& os, const Item& item) {
    return os << "level " << item.depth << " '" << kyvtest::Narrow(item.text) << "' " << item.id
              << (item.greyed ? " greyed" : "");
}

// One accelerator: its flags (FVIRTKEY, FCONTROL, FALT), key and command.
struct Key {
    BYTE flags;
    // A virtual key code when flags has FVIRTKEY, otherwise the character itself; the same number
    // can mean different keys in the two cases, so equality needs the flags too.
    WORD key;
    WORD command;
    bool operator==(const Key& o) const { return flags == o.flags && key == o.key && command == o.command; }
};

std::ostream& operator<<(std::ostream& os, const Key& k) {
    os << ((k.flags & FCONTROL) ? "Ctrl+" : "") << ((k.flags & FALT) ? "Alt+" : "");
    if (k.flags & FVIRTKEY) {
        // Function keys are numbered from VK_F1, so VK_F10 prints as F10. The virtual codes of
        // letters and digits equal their capital ASCII characters, so those print directly.
        if (k.key >= VK_F1 && k.key <= VK_F24)
            os << "F" << (k.key - VK_F1 + 1);
        else
            os << char(k.key);
    } else {
        // Quotes set a character entry apart from a virtual key: the entry for '?' prints as
        // Alt+'?' -> 104.
        os << "'" << char(k.key) << "'";
    }
    return os << " -> " << k.command;
}

// The menu bar's items, flattened.
std::vector<Item> MenuBarItems(HMODULE module) {
    std::vector<Item> items;
    HMENU menu = LoadMenuW(module, MAKEINTRESOURCEW(IDR_MAINMENU));
    // An empty list stands for a menu that could not be loaded; callers assert that it is not
    // empty before they rely on it.
    if (menu == nullptr) return items;
    flatten(menu, 0, items);
    // A menu that belongs to no window must be destroyed by its loader; this frees its popups as
    // well. The items hold copies of the texts and stay valid.
    DestroyMenu(menu);
    return items;
}

// The accelerator table's entries in their order.
std::vector<Key> Accelerators(HMODULE module) {
    std::vector<Key> keys;
    HACCEL table = LoadAcceleratorsW(module, MAKEINTRESOURCEW(IDR_ACCELERATORS));
    if (table == nullptr) return keys;
    // The first call, with no buffer, only returns the number of entries; the second fills a
    // vector of exactly that size.
    std::vector<ACCEL> entries(size_t(CopyAcceleratorTableW(table, nullptr, 0)));
    CopyAcceleratorTableW(table, entries.data(), int(entries.size()));
    DestroyAcceleratorTable(table);
    // The end mark is taken off so that an entry compares the same wherever it stands: a last
    // entry with flags 0x89 becomes 0x09, which is FCONTROL with FVIRTKEY.
    for (const ACCEL& entry : entries)
        keys.push_back({BYTE(entry.fVirt & ~0x80), entry.key, entry.cmd});  // 0x80 marks the last
    return keys;
}

}  // namespace

TEST_F(ProgramResources, StringsNameTheWindowClassAndTheTitle) {
    EXPECT_EQ(load_string(module, IDS_APP_TITLE), L"VELOMA_WQN_3.1_Video_Player");
    EXPECT_EQ(load_string(module, IDS_WINDOW_CLASS), L"ZUNK_Legacy_VELOMA_ZUZIDIV_UDIZEV");
}

TEST_F(ProgramResources, TheMenuBarHoldsEveryItemWithItsId) {
    const std::vector<Item> items = MenuBarItems(module);
    ASSERT_FALSE(items.empty());
    // The ids are written as numbers, not through the names in resource.h, so renumbering a
    // constant fails here even if the script follows it. The greyed "(Empty)" has id 32896, the
    // command that Ctrl+1 gives in the accelerator test.
    const std::vector<Item> expected = {
        {0, L"&File", 0, false},
        {1, L"&Open...\tCtrl+O", 32771, false},
        {1, L"Open &Recent", 0, false},
        {2, L"(Empty)", 32896, true},
        {1, L"Open Containing &Folder", 32959, false},
        {1, L"&Save Current Frame...\tCtrl+S", 32831, true},
        {1, L"&Close\tCtrl+W", 32772, false},
        {1, L"&Properties...", 32867, false},
        {1, L"", -1, false},
        {1, L"E&xit\tAlt+F4", 105, false},
        {0, L"&View", 0, false},
        {1, L"&Veloma Zoom\tF3", 32809, false},
        {1, L"&Multi-Monitor Display\tF5", 32803, false},
        {1, L"Multi-Monitor Size: &Auto", 32871, false},
        {1, L"Multi-Monitor Size: Ma&nual...", 32869, false},
        {1, L"", -1, false},
        {1, L"&Go to Frame...\tCtrl+G", 32829, false},
        {1, L"", -1, false},
        {1, L"&Crop Bottom Edge...", 32864, false},
        {1, L"", -1, false},
        {1, L"&Statistics\tF10", 32801, false},
        {1, L"Statistics &Font Size", 0, false},
        {2, L"9", 32945, false},
        {2, L"10", 32946, false},
        {2, L"11", 32947, false},
        {2, L"12", 32854, false},
        {2, L"14", 32855, false},
        {2, L"16", 32856, false},
        {2, L"18", 32857, false},
        {2, L"24", 32858, false},
        {2, L"36", 32859, false},
        {1, L"Statistics Manag&er...", 32949, false},
        {0, L"&Options", 0, false},
        {1, L"&Frame Rate", 0, false},
        {2, L"1 fps", 32866, false},
        {2, L"12 fps", 32778, false},
        {2, L"24 fps", 32779, false},
        {2, L"25 fps", 32795, false},
        {2, L"30 fps", 32791, false},
        {2, L"48 fps", 32780, false},
        {2, L"50 fps", 32790, false},
        {2, L"60 fps", 32782, false},
        {2, L"70 fps", 32812, false},
        {2, L"75 fps", 32813, false},
        {2, L"90 fps", 32793, false},
        {2, L"96 fps", 32781, false},
        {2, L"100 fps", 32784, false},
        {2, L"120 fps", 32783, false},
        {1, L"&Pause when Opening", 32846, false},
        {1, L"", -1, false},
        {1, L"Frame &Cache Size", 0, false},
        {2, L"&Tiny (256 MB)", 32840, false},
        {2, L"&Small (512 MB)", 32841, false},
        {2, L"&Medium (768 MB)", 32842, false},
        {2, L"&Large (1 GB)", 32843, false},
        {2, L"Ma&ximum (1.33 GB)", 32844, false},
        {2, L"&Ultra - 4K/8K (Max Available)", 32845, false},
        {1, L"&Use Buffered File Reading", 32861, false},
        {1, L"", -1, false},
        {1, L"&Access Playlist File", 32941, false},
        {0, L"&Window", 0, false},
        {1, L"&Playlists\tF6", 32928, false},
        {1, L"&Options", 32955, false},
        {0, L"&Help", 0, false},
        {1, L"&About ...\tAlt+?", 104, false},
        {1, L"&User Manual\tF1", 32916, false},
    };
    EXPECT_TRUE(kyvtest::SameList(items, expected));
}

// Alt and a letter open each menu of the bar: every title underlines one letter ("&&" would be a
// plain ampersand), and no two titles the same one.
TEST_F(ProgramResources, EveryMenuTitleUnderlinesALetterOfItsOwn) {
    HMENU menu = LoadMenuW(module, MAKEINTRESOURCEW(IDR_MAINMENU));
    ASSERT_NE(menu, nullptr);
    std::vector<wchar_t> letters;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[128] = L"";
        // By position, since the titles are popups and have no command id.
        GetMenuStringW(menu, UINT(i), text, 128, MF_BYPOSITION);
        const std::wstring title = text;
        SCOPED_TRACE(std::string(title.begin(), title.end()));
        std::vector<wchar_t> marked;
        // Each ampersand is taken together with the character after it, and the extra step at the
        // end skips that character. In "A&&B &C" the pair at index 1 is passed over as a plain
        // ampersand and only C is marked. An ampersand at the very end marks nothing.
        for (size_t at = 0; at + 1 < title.size(); ++at) {
            if (title[at] != L'&') continue;
            // Capitals, because Alt with a letter ignores case: "&f" and "&F" would clash.
            if (title[at + 1] != L'&') marked.push_back(wchar_t(towupper(title[at + 1])));
            ++at;
        }
        ASSERT_EQ(marked.size(), 1u);
        EXPECT_TRUE(iswalpha(marked[0]));
        // Counted before the letter is added, so it is compared only with the titles before it.
        EXPECT_EQ(std::count(letters.begin(), letters.end(), marked[0]), 0);
        letters.push_back(marked[0]);
    }
    DestroyMenu(menu);
    // File, View, Options, Window and Help. The count also fails a bar without items, for which
    // the loop would check nothing.
    EXPECT_EQ(letters.size(), 5u);
}

// Called by EnumResourceNamesW once per menu, with the address of the caller's vector in the last
// parameter. A numeric name is an integer in the shape of a pointer and must not be read as text;
// it becomes "#" and the number, a form LoadMenuW accepts as an id. Returning TRUE goes on to the
// next menu.
BOOL CALLBACK collect_menu(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR into) {
    auto& names = *reinterpret_cast<std::vector<std::wstring>*>(into);
    names.push_back(IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : name);
    return TRUE;
}

TEST_F(ProgramResources, EveryMenuUnderlinesLettersOfItsOwn) {
    std::vector<std::wstring> names;
    EnumResourceNamesW(module, RT_MENU, &collect_menu, reinterpret_cast<LONG_PTR>(&names));
    ASSERT_FALSE(names.empty());
    for (const std::wstring& name : names) {
        HMENU menu = LoadMenuW(module, name.c_str());
        ASSERT_NE(menu, nullptr);
        apptest::CheckMenuLetters(menu, L"menu " + name);
        DestroyMenu(menu);
    }
}

TEST_F(ProgramResources, TheAcceleratorsInTheirOrder) {
    const std::vector<Key> keys = Accelerators(module);
    ASSERT_FALSE(keys.empty());
    // Entries with FALT alone are deliberately not virtual keys: '/' and '?' are matched as typed
    // characters. Two commands have two keys each, 32831 (F8 and Ctrl+S) and 104.
    const BYTE key = FVIRTKEY, ctrl = FVIRTKEY | FCONTROL;
    const std::vector<Key> expected = {
        {key, VK_F1, 32916}, {key, VK_F3, 32809},  {key, VK_F5, 32803}, {key, VK_F6, 32928},
        {key, VK_F8, 32831}, {key, VK_F10, 32801}, {ctrl, 'G', 32829},  {ctrl, 'O', 32771},
        {ctrl, 'S', 32831},  {ctrl, 'W', 32772},   {FALT, '/', 104},    {FALT, '?', 104},
        {ctrl, '1', 32896},  {ctrl, '2', 32897},   {ctrl, '3', 32898},  {ctrl, '4', 32899},
        {ctrl, '5', 32900},  {ctrl, '6', 32901},   {ctrl, '7', 32902},
    };
    EXPECT_TRUE(kyvtest::SameList(keys, expected));
}

namespace {

// The key a menu item's text names after its tab ("Ctrl+G", "Alt+?", "F10"), as an accelerator for
// the item's command.
bool ShortcutOf(const Item& item, Key& key) {
    const size_t tab = item.text.find(L'\t');
    if (tab == std::wstring::npos || item.id <= 0) return false;
    std::wstring keys = item.text.substr(tab + 1);
    key = {FVIRTKEY, 0, WORD(item.id)};
    // Each prefix is cut from the front before the next is tried, so a text with both must name
    // Ctrl before Alt.
    for (const auto& [prefix, flag] : {std::pair{L"Ctrl", BYTE(FCONTROL)}, std::pair{L"Alt", BYTE(FALT)}}) {
        const std::wstring name = prefix;
        if (keys.rfind(name, 0) == 0 && keys.size() > name.size() + 1 && keys[name.size()] == L'+') {
            key.flags |= flag;
            keys = keys.substr(name.size() + 1);
        }
    }
    // The length tells a function key from the letter F. "F10" gives VK_F1 + 10 - 1, which is
    // VK_F10.
    if (keys.size() > 1 && keys[0] == L'F') {
        key.key = WORD(VK_F1 + std::stoi(keys.substr(1)) - 1);
    } else if (keys.size() == 1 && iswalnum(keys[0])) {
        key.key = WORD(towupper(keys[0]));
    } else if (keys.size() == 1) {
        // "Alt+?" thus ends as FALT with '?', the form the accelerator table uses for signs.
        key.flags &= BYTE(~FVIRTKEY);  // a character, as typed
        key.key = WORD(keys[0]);
    }
    return true;
}

}  // namespace

// Every key a menu item names is written one way: its modifiers each followed by "+" ("Ctrl+",
// "Alt+", "Shift+", in that order), then one letter, digit or sign, or a function key ("F1" ..
// "F24").
TEST_F(ProgramResources, EveryKeyAMenuItemNamesIsWrittenWithPlus) {
    const std::vector<Item> items = MenuBarItems(module);
    ASSERT_FALSE(items.empty());
    int named = 0;
    for (const Item& item : items) {
        const size_t tab = item.text.find(L'\t');
        if (tab == std::wstring::npos) continue;
        ++named;
        SCOPED_TRACE(std::string(item.text.begin(), item.text.end()));
        std::wstring keys = item.text.substr(tab + 1);
        for (const wchar_t* modifier : {L"Ctrl+", L"Alt+", L"Shift+"}) {
            const std::wstring name = modifier;
            // Cut only if something remains after the plus, so the key itself is never lost.
            if (keys.size() > name.size() && keys.rfind(name, 0) == 0) keys = keys.substr(name.size());
        }
        // F with one or two digits; a lone "F" is too short and is checked as a letter below. The
        // loop then stops at the first character that is not a digit.
        bool function = keys.size() >= 2 && keys.size() <= 3 && keys[0] == L'F';
        for (size_t at = 1; function && at < keys.size(); ++at) function = iswdigit(keys[at]) != 0;
        if (function) {
            const int number = std::stoi(keys.substr(1));
            EXPECT_TRUE(number >= 1 && number <= 24);
        } else {
            // A text such as "Ctrl-G" matches no modifier, stays six characters long and fails
            // here.
            ASSERT_EQ(keys.size(), 1u) << "(a key written otherwise than with \"+\")";
            // iswgraph rules out a space or control character, and the second test a small letter,
            // as in "Ctrl+g".
            EXPECT_TRUE(iswgraph(keys[0]) && !iswlower(keys[0]));
        }
    }
    // Without this the test would pass on a menu that names no keys at all.
    EXPECT_GT(named, 0);
}

// A key a menu item names is the accelerator of its command, so the menu never promises a key that
// does nothing; Alt+F4 is the system's own.
TEST_F(ProgramResources, EveryKeyAMenuItemNamesIsItsAccelerator) {
    const std::vector<Item> items = MenuBarItems(module);
    const std::vector<Key> accelerators = Accelerators(module);
    ASSERT_FALSE(items.empty());
    ASSERT_FALSE(accelerators.empty());
    std::vector<Key> named;
    for (const Item& item : items) {
        Key key{};
        if (!ShortcutOf(item, key)) continue;
        if (item.id == IDM_EXIT) continue;  // Alt+F4 closes any window
        named.push_back(key);
    }
    ASSERT_FALSE(named.empty());
    // Built in the order of named, so the two lists differ only by the keys that have no
    // accelerator.
    std::vector<Key> given;
    for (const Key& key : named)
        if (std::find(accelerators.begin(), accelerators.end(), key) != accelerators.end())
            given.push_back(key);
    EXPECT_TRUE(kyvtest::SameList(given, named))
        << "(missing: keys the menu names that no accelerator gives)";
}

TEST_F(ProgramResources, FiveDistinctVolumePicturesAndTheIcon) {
    const int ids[] = {IDB_VOLUME_MUTED, IDB_VOLUME_ZERO, IDB_VOLUME_LOW, IDB_VOLUME_MEDIUM, IDB_VOLUME_HIGH};
    std::vector<std::vector<BYTE>> pixels;
    for (int id : ids) {
        // LR_CREATEDIBSECTION keeps the picture's own colour format instead of converting it to
        // the screen's, so the depth and pixels checked below are those in the resource.
        HBITMAP bitmap = static_cast<HBITMAP>(
            LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        ASSERT_NE(bitmap, nullptr) << id;
        DIBSECTION dib = {};
        // The full size comes back only for a DIB section; for another bitmap GetObjectW fills
        // just the smaller BITMAP part.
        ASSERT_EQ(GetObjectW(bitmap, sizeof(dib), &dib), int(sizeof(dib)));
        EXPECT_EQ(dib.dsBm.bmWidth, 20);
        EXPECT_EQ(std::abs(dib.dsBm.bmHeight), 18);
        EXPECT_EQ(dib.dsBm.bmBitsPixel, 24);
        const BYTE* bits = static_cast<const BYTE*>(dib.dsBm.bmBits);
        // The pixels are copied because they go with the bitmap. A row of 20 pixels at 3 bytes is
        // 60 bytes, already a multiple of 4, so no padding enters the comparison; 18 rows make
        // 1080 bytes.
        pixels.emplace_back(bits, bits + dib.dsBm.bmWidthBytes * 18);
        DeleteObject(bitmap);
    }
    // Compares each pair once, ten for five pictures.
    for (size_t a = 0; a < pixels.size(); ++a)
        for (size_t b = a + 1; b < pixels.size(); ++b) EXPECT_NE(pixels[a], pixels[b]) << a << " " << b;
    HICON icon =
        static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(IDI_VELOMAPLAYER), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    ASSERT_NE(icon, nullptr);
    DestroyIcon(icon);
}

namespace {

// FALSE leaves every message to the default dialog handling, so the dialog shows only what its
// template holds.
INT_PTR CALLBACK quiet_dialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace

TEST_F(ProgramResources, TheParameterDialogHasFifteenRowsAndItsButtons) {
    HRSRC found =
        FindResourceW(module, MAKEINTRESOURCEW(IDD_GET_PARAMETERS), MAKEINTRESOURCEW(5));  // RT_DIALOG
    ASSERT_NE(found, nullptr);
    // The template is memory of the loaded module: it needs no freeing and stays valid until
    // TearDown.
    auto* tmpl = static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(module, found)));
    // A modeless dialog, so the call returns at once and the controls can be examined without a
    // message loop.
    HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), tmpl, nullptr, &quiet_dialog, 0);
    ASSERT_NE(dialog, nullptr);
    wchar_t caption[64] = L"";
    GetWindowTextW(dialog, caption, 64);
    EXPECT_STREQ(caption, L"Get Parameters");
    // Each pair is the label's id, then the field's. The ids follow no steady pattern; in the
    // fourth row the label, 1008, is even numbered after its field, 1007.
    const int pairs[15][2] = {{1001, 1033}, {1004, 1034}, {1006, 1035}, {1008, 1007}, {1021, 1017},
                              {1022, 1018}, {1023, 1019}, {1024, 1020}, {1009, 1010}, {1011, 1012},
                              {1013, 1014}, {1025, 1026}, {1027, 1028}, {1029, 1030}, {1031, 1032}};
    // The program fills its parameter dialogs through these pairs, in this order.
    const std::vector<KYV::UserDialogItem>& used = KYV::shell::ParametersDialogItems();
    // Fatal on a mismatch, since the loop below indexes pairs by the length of used.
    ASSERT_EQ(used.size(), std::size(pairs));
    for (size_t i = 0; i < used.size(); ++i) {
        EXPECT_EQ(used[i].labelId, unsigned(pairs[i][0])) << "row " << i + 1;
        EXPECT_EQ(used[i].fieldId, unsigned(pairs[i][1])) << "row " << i + 1;
    }
    int previousTop = -1;
    for (const auto& pair : pairs) {
        HWND label = GetDlgItem(dialog, pair[0]);
        HWND field = GetDlgItem(dialog, pair[1]);
        ASSERT_NE(label, nullptr) << pair[0];
        ASSERT_NE(field, nullptr) << pair[1];
        wchar_t name[16] = L"";
        GetClassNameW(field, name, 16);
        EXPECT_EQ(_wcsicmp(name, L"Edit"), 0);
        RECT r;
        GetWindowRect(field, &r);
        // Strictly below the field before it, so two fields side by side would fail as well.
        EXPECT_GT(r.top, previousTop);  // filled from the top
        previousTop = r.top;
    }
    EXPECT_NE(GetDlgItem(dialog, IDOK), nullptr);
    EXPECT_NE(GetDlgItem(dialog, IDCANCEL), nullptr);
    DestroyWindow(dialog);
}
