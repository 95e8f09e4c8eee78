/*
 * Builds a small real Win32 menu tree and runs the menu helper on it: finding, checking, enabling,
 * deleting and reading items by command id or position. Results are read back with plain Win32
 * calls, so the helper is not judged by its own answers. The helper is first given menu handles
 * and then a window whose menu bar holds the tree. The fixture destroys the tree unless a window
 * has taken it over, since a menu must have exactly one owner. The last test needs no menu and
 * checks only how two booleans become flag bits.
 */
#include "ui/kyv_menu_helper.h"

#include <gtest/gtest.h>

#include <ostream>

#include "kyv_test_host.h"

namespace {

// File (100 Open, 101 Recent > 110 Clip, 111 More > 120 Deep), View (200 Zoom).
struct MenuTree {
    MenuTree() {
        bar = CreateMenu();
        file = CreatePopupMenu();
        recent = CreatePopupMenu();
        more = CreatePopupMenu();
        view = CreatePopupMenu();
        AppendMenuW(more, MF_STRING, 120, L"&Deep");
        AppendMenuW(recent, MF_STRING, 110, L"&Clip");
        AppendMenuW(recent, MF_POPUP, reinterpret_cast<UINT_PTR>(more), L"&More");
        AppendMenuW(file, MF_STRING, 100, L"&Open");
        AppendMenuW(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), L"&Recent");
        AppendMenuW(view, MF_STRING, 200, L"&Zoom\tF3");
        AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
        AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), L"&View");
    }
    ~MenuTree() {
        // DestroyMenu also destroys the popups attached below the bar, so this one call frees all
        // five menus.
        if (owned) DestroyMenu(bar);
    }
    HMENU bar, file, recent, more, view;
    bool owned = true;
};

// An id that is not found gives UINT(-1), which has every bit set. A test for a single flag would
// then pass by mistake, so a removed item is checked by comparing the whole value.
UINT state(HMENU menu, UINT id) { return GetMenuState(menu, id, MF_BYCOMMAND); }

TEST(MenuHelper, FindMenuItemGivesTheTextsAndMenusFromTheInsideOut) {
    MenuTree m;
    HMENU found = nullptr;
    unsigned int position = 99;
    std::vector<KYV::string> texts;
    std::vector<HMENU> menus;
    ASSERT_TRUE(KYV::MenuHelper::FindMenuItem(m.bar, 120, found, position, &texts, &menus));
    EXPECT_EQ(found, m.more);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(texts, (std::vector<KYV::string>{L"&Deep", L"&More", L"&Recent", L"&File"}));
    // Four texts but three menus: the bar the search started from adds no entry, while the text of
    // its File item does.
    EXPECT_EQ(menus, (std::vector<HMENU>{m.more, m.recent, m.file}));

    texts.clear();
    menus.clear();
    ASSERT_TRUE(KYV::MenuHelper::FindMenuItem(m.bar, 110, found, position, &texts, &menus));
    EXPECT_EQ(found, m.recent);
    EXPECT_EQ(texts, (std::vector<KYV::string>{L"&Clip", L"&Recent", L"&File"}));
    EXPECT_EQ(menus, (std::vector<HMENU>{m.recent, m.file}));

    // Both lists are optional; the menu and the position are still given without them.
    ASSERT_TRUE(KYV::MenuHelper::FindMenuItem(m.bar, 200, found, position, nullptr, nullptr));
    EXPECT_EQ(found, m.view);
    EXPECT_FALSE(KYV::MenuHelper::FindMenuItem(m.bar, 999, found, position, &texts, &menus));
}

TEST(MenuHelper, CheckAndEnableReachItemsAtEveryDepth) {
    MenuTree m;
    KYV::MenuHelper::SetCheck(m.bar, 120, true);
    EXPECT_TRUE(state(m.more, 120) & MF_CHECKED);
    // Starts from a popup instead of the bar, so the search is shown to work from any level above
    // the item.
    KYV::MenuHelper::SetCheck(m.file, 120, false);
    EXPECT_FALSE(state(m.more, 120) & MF_CHECKED);
    KYV::MenuHelper::SetEnable(m.bar, 110, false);
    EXPECT_EQ(state(m.recent, 110) & (MF_DISABLED | MF_GRAYED), UINT(MF_DISABLED | MF_GRAYED));
    KYV::MenuHelper::SetEnable(m.bar, 110, true);
    EXPECT_EQ(state(m.recent, 110) & (MF_DISABLED | MF_GRAYED), 0u);
    KYV::MenuHelper::SetCheck(m.bar, 999, true);  // nobody has it: nothing happens

    // Through the window's menu bar.
    kyvtest::HostWindow host(300, 200);
    SetMenu(host, m.bar);
    m.owned = false;  // the window destroys its menu
    KYV::MenuHelper::SetCheck(host.GetHwnd(), 200, true);
    EXPECT_TRUE(state(m.view, 200) & MF_CHECKED);
    KYV::MenuHelper::SetEnable(host.GetHwnd(), 100, false);
    EXPECT_TRUE(state(m.file, 100) & MF_GRAYED);
    KYV::MenuHelper::DeleteMenuItem(host.GetHwnd(), 100);
    EXPECT_EQ(state(m.file, 100), UINT(-1));
}

TEST(MenuHelper, DeletingItemsAndReadingTexts) {
    MenuTree m;
    KYV::MenuHelper::DeleteMenuItem(m.bar, 200);
    EXPECT_EQ(GetMenuItemCount(m.view), 0);
    KYV::string text;
    // With true the number is a position counted from zero, so 1 is the second entry of File; with
    // false, as below, it is a command id.
    KYV::MenuHelper::MenuItemText(m.file, 1, true, text);
    EXPECT_EQ(text, L"&Recent");
    KYV::MenuHelper::MenuItemText(m.recent, 110, false, text);
    EXPECT_EQ(text, L"&Clip");
    KYV::MenuHelper::DeleteAllMenuItems(m.recent);
    EXPECT_EQ(GetMenuItemCount(m.recent), 0);
    KYV::MenuHelper::DeleteAllMenuItems(m.recent);  // empty already
}

TEST(MenuHelper, MenuFlags) {
    // The first argument is checked, the second enabled. Checked adds MF_CHECKED (8); not enabled
    // adds MF_GRAYED and MF_DISABLED (1 + 2 = 3); both together give 11.
    EXPECT_EQ(KYV::menu_flags(false, true), 0u);
    EXPECT_EQ(KYV::menu_flags(true, true), 8u);
    EXPECT_EQ(KYV::menu_flags(false, false), 3u);
    EXPECT_EQ(KYV::menu_flags(true, false), 11u);
}

}  // namespace
