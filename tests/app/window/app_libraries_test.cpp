// The media library of the main window: the roots dialog reached by its command (labels, initial
// values, the folder check, the duplicates warning with empty roots not counted), the roots in the
// registry and read back, and the command range from 35000 opening the file that a library menu
// entry names through the chain of menu texts, on library menus built here from the roots.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/resources/resource.h"
#include "support/command_fixture.h"
#include "ui/kyv_menu_helper.h"
#include "ui/kyv_window_error.h"
#include "ui/support/kyv_message_box_recorder.h"

using namespace KYV::shell;

namespace apptest {
namespace {

constexpr wchar_t kRootsKey[] = L"Libraries\\Roots";
constexpr wchar_t kWarning[] = L"One or more library folders are duplicates.";

std::wstring Text(HWND control) {
    wchar_t text[1024] = L"";
    GetWindowTextW(control, text, 1024);
    return text;
}

// The value "Folder<i>" as the registry holds it under the preferences' key; "<none>" when absent.
std::wstring StoredRoot(int i) {
    const std::wstring key = std::wstring(kRegKey) + L"\\" + kSettingsRegKey + L"\\" + kRootsKey;
    const std::wstring name = L"Folder" + std::to_wstring(i);
    wchar_t value[1024] = L"";
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return L"<none>";
    return value;
}

std::wstring MakeFolder(const std::wstring& path) {
    std::filesystem::create_directories(std::filesystem::path(path));
    return path;
}

class LibraryTest : public CommandTest {
protected:
    KYV::UserParametersDialog& Dialog() { return window->library_commands().dialog(); }
    // Opens the roots dialog by its command, types the four texts and presses OK.
    void Accept(const std::vector<std::wstring>& texts) {
        Command(ID_LIBRARIES_FOLDERS);
        ASSERT_NE(Dialog().GetHwnd(), nullptr);
        for (int i = 0; i < 4; ++i) SetWindowTextW(Dialog().GetField(i), texts[size_t(i)].c_str());
        SendMessageW(Dialog().GetHwnd(), WM_COMMAND, IDOK, 0);
        KYV::RethrowWindowError();
        kyvtest::PumpMessages();
    }

    kyvtest::TempFolder library;
};

TEST_F(LibraryTest, TheRootsDialogShowsTheFourStoredRoots) {
    Create();
    const std::wstring a = MakeFolder(library.path(L"a"));
    Prefs().libraryRoots[0] = a;
    Prefs().libraryRoots[1] = L"";
    Prefs().libraryRoots[2] = L"C:\\does not matter here";
    Prefs().libraryRoots[3] = L"";
    Command(ID_LIBRARIES_FOLDERS);
    HWND dialog = Dialog().GetHwnd();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(Text(dialog), L"Set Libraries Root Folders");
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), window->GetHwnd());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Text(Dialog().GetLabel(i)), L"Library #" + std::to_wstring(i + 1) + L" root:");
        EXPECT_EQ(Text(Dialog().GetField(i)), std::wstring(Prefs().libraryRoots[i]));
        RECT field{};
        GetWindowRect(Dialog().GetField(i), &field);
        EXPECT_EQ(field.right - field.left, 50 * 7) << "50 characters wide";
    }
    EXPECT_FALSE(IsWindowVisible(Dialog().GetField(4))) << "only four rows";
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    kyvtest::PumpMessages();
    EXPECT_FALSE(IsWindow(dialog));
}

// Accepted roots are saved whatever they are; only equal non-empty roots give the warning.
TEST_F(LibraryTest, AcceptedRootsAreStoredAndOnlyEqualFoldersAreDuplicates) {
    Create();
    const std::wstring a = MakeFolder(library.path(L"Alpha")), b = MakeFolder(library.path(L"beta")),
                       c = MakeFolder(library.path(L"gamma")), d = MakeFolder(library.path(L"delta"));
    // The folders differ only in letter case: Windows sees one folder, the roots are different.
    const std::wstring aLower = library.path(L"alpha");
    struct Case {
        std::vector<std::wstring> roots;
        bool warned;
    };
    const Case cases[] = {
        {{a, b, c, d}, false},       {{L"", L"", L"", L""}, false},  {{a, L"", L"", b}, false},
        {{L"", a, L"", L""}, false}, {{a, aLower, L"", L""}, false}, {{a, b, a, L""}, true},
        {{c, c, c, c}, true},        {{L"", d, L"", d}, true},
    };
    for (const Case& c : cases) {
        kyvtest::MessageBoxRecorder boxes;
        Accept(c.roots);
        std::wstring label;
        for (const std::wstring& root : c.roots) label += L"[" + root + L"]";
        if (c.warned) {
            ASSERT_EQ(boxes.Boxes().size(), 1u) << label;
            EXPECT_EQ(boxes.Boxes()[0].text, kWarning);
            EXPECT_EQ(boxes.Boxes()[0].caption, L"Warning");
            EXPECT_EQ(boxes.Boxes()[0].owner, window->GetHwnd());
            EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, unsigned(MB_ICONWARNING));
        } else {
            EXPECT_TRUE(boxes.Boxes().empty()) << label << " " << boxes.Boxes()[0].text;
        }
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(std::wstring(Prefs().libraryRoots[i]), c.roots[size_t(i)]) << label;
            EXPECT_EQ(StoredRoot(i), c.roots[size_t(i)]) << label;
            EXPECT_EQ(std::wstring(Stored().libraryRoots[i]), c.roots[size_t(i)]) << label;
        }
        EXPECT_EQ(Dialog().GetHwnd(), nullptr) << "the dialog closed";
    }
}

TEST_F(LibraryTest, AFolderThatDoesNotExistIsRefusedAndNothingIsStored) {
    Create();
    const std::wstring a = MakeFolder(library.path(L"a"));
    const std::wstring missing = library.path(L"missing");
    // Creation may have saved the preferences already (the automatic full-screen rectangle): the
    // refused dialog must leave whatever the registry holds.
    std::wstring before[4];
    std::wstring roots[4];
    for (int i = 0; i < 4; ++i) {
        before[i] = StoredRoot(i);
        roots[i] = Prefs().libraryRoots[i];
    }
    kyvtest::MessageBoxRecorder boxes;
    Accept({a, missing, L"", L""});
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Error");
    EXPECT_EQ(boxes.Boxes()[0].text, L"The folder \"" + missing + L"\" does not exist.");
    EXPECT_NE(Dialog().GetHwnd(), nullptr) << "the dialog stays open";
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::wstring(Prefs().libraryRoots[i]), std::wstring(roots[i]));
        EXPECT_EQ(StoredRoot(i), before[i]);
    }
    // Corrected, the same dialog takes it.
    SetWindowTextW(Dialog().GetField(1), L"");
    SendMessageW(Dialog().GetHwnd(), WM_COMMAND, IDOK, 0);
    KYV::RethrowWindowError();
    EXPECT_EQ(StoredRoot(0), a);
    EXPECT_EQ(StoredRoot(1), L"");
}

TEST_F(LibraryTest, StoredRootsAreReadAtTheNextLoad) {
    Prefs().libraryRoots[0] = L"C:\\Media\\Films";
    Prefs().libraryRoots[1] = L"";
    Prefs().libraryRoots[2] = L"\\\\server\\share\\clips with blanks";
    Prefs().libraryRoots[3] = L"D:\\";
    SavePreferences(Prefs());
    for (int i = 0; i < 4; ++i) Prefs().libraryRoots[i] = L"changed";
    LoadPreferences(Prefs());
    EXPECT_EQ(std::wstring(Prefs().libraryRoots[0]), L"C:\\Media\\Films");
    EXPECT_EQ(std::wstring(Prefs().libraryRoots[1]), L"");
    EXPECT_EQ(std::wstring(Prefs().libraryRoots[2]), L"\\\\server\\share\\clips with blanks");
    EXPECT_EQ(std::wstring(Prefs().libraryRoots[3]), L"D:\\");
    EXPECT_EQ(StoredRoot(3), L"D:\\");
}

// A library menu as whoever builds one must lay it out: a menu-bar item, a submenu, the root
// exactly as stored, one item per subfolder, the file's name.
struct MenuEntry {
    std::vector<std::wstring> path;  // the popups from the menu bar down
    std::wstring text;               // the item itself
    unsigned int id;
};

HMENU PopupOf(HMENU parent, const std::wstring& text) {
    for (int i = 0; i < GetMenuItemCount(parent); ++i) {
        wchar_t item[512] = L"";
        GetMenuStringW(parent, UINT(i), item, 512, MF_BYPOSITION);
        if (text == item && GetSubMenu(parent, i)) return GetSubMenu(parent, i);
    }
    HMENU popup = CreatePopupMenu();
    AppendMenuW(parent, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), text.c_str());
    return popup;
}

void AddEntries(HMENU bar, const std::vector<MenuEntry>& entries) {
    for (const MenuEntry& entry : entries) {
        HMENU menu = bar;
        for (const std::wstring& text : entry.path) menu = PopupOf(menu, text);
        AppendMenuW(menu, MF_STRING, entry.id, entry.text.c_str());
    }
}

TEST_F(LibraryTest, ALibraryEntryOpensTheFileThatItsMenuTextsName) {
    Create();
    const std::wstring root = MakeFolder(library.path(L"Films"));
    const std::wstring other = MakeFolder(library.path(L"Other"));
    MakeFolder(root + L"\\2024\\May");
    std::filesystem::copy_file(Sample(), root + L"\\top.mkv");
    std::filesystem::copy_file(Sample(), root + L"\\2024\\May\\deep.mkv");
    std::filesystem::copy_file(Sample(), other + L"\\second.mkv");
    Prefs().libraryRoots[0] = L"";
    Prefs().libraryRoots[1] = root;
    Prefs().libraryRoots[2] = other;
    Prefs().libraryRoots[3] = L"";

    // Nothing of the program carries a library entry.
    HMENU bar = window->menu();
    HMENU found = nullptr;
    unsigned int position = 0;
    for (unsigned int id = ID_LIBRARY_FIRST; id < ID_LIBRARY_FIRST + 16; ++id)
        EXPECT_FALSE(KYV::MenuHelper::FindMenuItem(bar, id, found, position, nullptr, nullptr));
    const int topLevel = GetMenuItemCount(bar);
    Command(ID_LIBRARIES_LOAD);
    EXPECT_EQ(GetMenuItemCount(bar), topLevel) << "loading the libraries builds no menu";

    AddEntries(bar, {
                        {{L"&Library", L"Films"}, root, 35000},
                        {{L"&Library", L"Films", root}, L"top.mkv", 35001},
                        {{L"&Library", L"Films", root, L"2024", L"May"}, L"deep.mkv", 35002},
                        {{L"&Library", L"Others", other}, L"second.mkv", 35003},
                        {{L"&Library", L"Films", library.path(L"FILMS")}, L"top.mkv", 35004},
                        {{L"&Library", L"Films", L""}, L"top.mkv", 35005},
                        {{L"&Library"}, L"Films", 35006},
                        {{L"&Library", L"Films", root}, L"missing.mkv", 35007},
                    });
    DrawMenuBar(window->GetHwnd());

    struct Case {
        unsigned int id;
        std::wstring opened;  // empty: nothing opens
        bool error;
    };
    const Case cases[] = {
        {35001, root + L"\\top.mkv", false},
        {35002, root + L"\\2024\\May\\deep.mkv", false},
        {35003, other + L"\\second.mkv", false},
        {35000, L"", true},   // the root's own item names the folder, which opens as no file does
        {35004, L"", false},  // a root that differs in letter case is another root
        {35005, L"", false},  // an empty text matches no root, not even an empty one
        {35006, L"", false},  // fewer than three texts
        {35100, L"", false},  // on no menu
        {35007, L"", true},   // under a root, but no such file: the command's "Error" box
    };
    for (const Case& c : cases) {
        kyvtest::MessageBoxRecorder boxes;
        if (window->file_is_open()) window->command_close_file();
        window->commands.clear();
        Command(c.id);
        ASSERT_EQ(window->commands.size(), 1u);
        EXPECT_EQ(window->file_is_open(), !c.opened.empty()) << c.id;
        if (!c.opened.empty()) {
            EXPECT_EQ(window->file_path(), c.opened) << c.id;
        }
        EXPECT_EQ(boxes.Boxes().size(), c.error ? 1u : 0u) << c.id;
        if (c.error && !boxes.Boxes().empty()) {
            EXPECT_EQ(boxes.Boxes()[0].caption, L"Error");
            EXPECT_EQ(boxes.Boxes()[0].owner, window->GetHwnd());
        }
    }
    // An opened entry joins the recent files, as any opened file does.
    EXPECT_EQ(std::wstring(window->mru_list()[0]), other + L"\\second.mkv");
}

// Every id from 35000 on belongs to the library: none reaches another command.
TEST_F(LibraryTest, TheLibraryRangeTakesEveryIdFrom35000) {
    Create();
    EXPECT_FALSE(window->library_commands().handle_access_event(ID_LIBRARY_FIRST - 1));
    EXPECT_FALSE(window->library_commands().handle_access_event(ID_MRU_LAST));
    for (int id : {35000, 35001, 40000, 65535})
        EXPECT_TRUE(window->library_commands().handle_access_event(id)) << id;
    EXPECT_FALSE(window->library_commands().handle_command(ID_FILE_OPEN));
    EXPECT_TRUE(window->library_commands().handle_command(ID_LIBRARIES_LOAD));
    EXPECT_FALSE(window->file_is_open());
}

}  // namespace
}  // namespace apptest
