#pragma once
// Menu items found, checked, enabled and deleted by command identifier anywhere
// in a menu tree. The forms that take a window work on its menu bar.

#include <windows.h>

#include <vector>

#include "common/kyv_string.h"

namespace KYV {

class MenuHelper {
public:
    MenuHelper() = delete;

    static void SetCheck(HMENU menu, unsigned int id, bool checked);
    static void SetCheck(HWND window, unsigned int id, bool checked);
    static void SetEnable(HMENU menu, unsigned int id, bool enabled);
    static void SetEnable(HWND window, unsigned int id, bool enabled);
    // Tries the menu itself, then the sub-menus one level down.
    static void DeleteMenuItem(HMENU menu, unsigned int id);
    static void DeleteMenuItem(HWND window, unsigned int id);
    static void DeleteAllMenuItems(HMENU menu);
    static void MenuItemText(HMENU menu, int item, bool byPosition, string& text);
    // Depth first. texts (when given) receive the item's text, then the text of each
    // enclosing item up to the top level; menus (when given) the menu holding the item,
    // then each enclosing menu up to, not including, the menu searched.
    static bool FindMenuItem(HMENU menu, unsigned int id, HMENU& foundMenu, unsigned int& position,
                             std::vector<string>* texts, std::vector<HMENU>* menus);
};

// MF_CHECKED when checked, plus MF_DISABLED | MF_GRAYED when not enabled.
unsigned int menu_flags(bool checked, bool enabled);

// The keys of the accelerator table that give command, as a menu item shows them after a tab
// ("Ctrl+1", "Alt+?", "F5"; each modifier followed by "+", as every menu item writes it); empty
// when no key of the table gives it.
string AcceleratorKeyText(HACCEL table, unsigned int command);

// Makes the menu modeless: the system runs no modal loop of its own while it is open, so the
// owner's message loop goes on.
void make_menu_modeless(HMENU menu);

}  // namespace KYV
