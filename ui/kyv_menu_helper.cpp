/*
 * Changes, deletes and looks up menu items by command identifier, and builds the texts and flags
 * that menu items show. Checking and enabling share one recursive walk, which takes the Win32 call
 * as a function and goes deeper only where that call does not find the item. The forms for a
 * window pass on its menu bar; a window without one gives a null menu, which the walk and the
 * deletion ignore.
 */
#include "ui/kyv_menu_helper.h"

#include <vector>

namespace KYV {

namespace {
// Calls change on the menu and, when the menu does not hold the item, on every sub-menu below.
template <class Change>
void change_in_tree(HMENU menu, Change change) {
    // A true result ends the walk below this menu only; the caller's loop still goes on to the
    // sub-menus beside it.
    if (!menu || change(menu)) return;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) change_in_tree(sub, change);
    }
}
}  // namespace

void MenuHelper::SetCheck(HMENU menu, unsigned int id, bool checked) {
    change_in_tree(menu, [&](HMENU m) {
        // CheckMenuItem returns the item's previous state, which may be 0, or -1 when there is no
        // such item. Only the comparison with -1 tells whether the item was found.
        return CheckMenuItem(m, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED)) != DWORD(-1);
    });
}

void MenuHelper::SetCheck(HWND window, unsigned int id, bool checked) {
    SetCheck(GetMenu(window), id, checked);
}

void MenuHelper::SetEnable(HMENU menu, unsigned int id, bool enabled) {
    change_in_tree(menu, [&](HMENU m) {
        return EnableMenuItem(m, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : (MF_DISABLED | MF_GRAYED))) != -1;
    });
}

void MenuHelper::SetEnable(HWND window, unsigned int id, bool enabled) {
    SetEnable(GetMenu(window), id, enabled);
}

void MenuHelper::DeleteMenuItem(HMENU menu, unsigned int id) {
    if (!menu || DeleteMenu(menu, id, MF_BYCOMMAND)) return;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        // The loop does not stop at a success, so each direct sub-menu gets its turn. Deleting
        // inside a sub-menu leaves this menu's positions unchanged.
        if (HMENU sub = GetSubMenu(menu, i)) DeleteMenu(sub, id, MF_BYCOMMAND);
    }
}

void MenuHelper::DeleteMenuItem(HWND window, unsigned int id) { DeleteMenuItem(GetMenu(window), id); }

void MenuHelper::DeleteAllMenuItems(HMENU menu) {
    while (GetMenuItemCount(menu) > 0) {
        // Position 0 is deleted each time because the remaining items move up. A failed deletion
        // has to end the loop, since the count would no longer fall.
        if (!DeleteMenu(menu, 0, MF_BYPOSITION)) break;
    }
}

void MenuHelper::MenuItemText(HMENU menu, int item, bool byPosition, string& text) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_TYPE;
    info.fType = MFT_STRING;
    info.dwTypeData = nullptr;
    text.clear();
    // With a null buffer this call only reports the length, without the terminator, hence the + 1
    // below: a text of 4 characters needs a buffer of 5. If either call fails, text stays empty.
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(item), byPosition, &info)) return;
    std::vector<wchar_t> buffer(info.cch + 1, L'\0');
    info.cch = static_cast<UINT>(buffer.size());
    info.dwTypeData = buffer.data();
    if (GetMenuItemInfoW(menu, static_cast<UINT>(item), byPosition, &info)) text = buffer.data();
}

bool MenuHelper::FindMenuItem(HMENU menu, unsigned int id, HMENU& foundMenu, unsigned int& position,
                              std::vector<string>* texts, std::vector<HMENU>* menus) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_SUBMENU;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) continue;
        bool found = false;
        // An item that opens a sub-menu is searched but never matched by its own identifier.
        if (info.hSubMenu) {
            found = FindMenuItem(info.hSubMenu, id, foundMenu, position, texts, menus);
            // Filled while the recursion returns, so the innermost menu comes first. For an item
            // under File > Recent, menus receives Recent and then File.
            if (found && menus) menus->push_back(info.hSubMenu);
        } else if (info.wID == id) {
            foundMenu = menu;
            position = static_cast<unsigned int>(i);
            found = true;
        }
        if (found) {
            if (texts) {
                string text;
                MenuItemText(menu, i, true, text);
                texts->push_back(text);
            }
            return true;
        }
    }
    return false;
}

unsigned int menu_flags(bool checked, bool enabled) {
    return (checked ? MF_CHECKED : 0u) | (enabled ? 0u : (MF_DISABLED | MF_GRAYED));
}

void make_menu_modeless(HMENU menu) {
    MENUINFO info{};
    info.cbSize = sizeof info;
    info.fMask = MIM_STYLE;
    // The current style is read first so that its other bits survive the change.
    GetMenuInfo(menu, &info);
    info.dwStyle |= MNS_MODELESS;
    SetMenuInfo(menu, &info);
}

string AcceleratorKeyText(HACCEL table, unsigned int command) {
    if (!table) return string();
    const int count = CopyAcceleratorTableW(table, nullptr, 0);
    std::vector<ACCEL> keys(size_t(count > 0 ? count : 0));
    // The first call gave the count and this one copies the entries; a different number copied
    // counts as failure and gives an empty text.
    if (keys.empty() || CopyAcceleratorTableW(table, keys.data(), count) != count) return string();
    for (const ACCEL& key : keys) {
        if (key.cmd != command) continue;
        string text;
        if (key.fVirt & FCONTROL) text += L"Ctrl+";
        if (key.fVirt & FALT) text += L"Alt+";
        if (key.fVirt & FSHIFT) text += L"Shift+";
        const WORD code = key.key;
        // Entries without FVIRTKEY hold a character, and the virtual-key codes of digits and
        // letters equal their characters, so all of these can be appended as they are.
        if (!(key.fVirt & FVIRTKEY) || (code >= L'0' && code <= L'9') || (code >= L'A' && code <= L'Z')) {
            text += wchar_t(code);
        } else if (code >= VK_F1 && code <= VK_F24) {
            text += string(L"F") + int(code - VK_F1 + 1);
        } else {
            wchar_t name[64] = L"";
            // GetKeyNameTextW expects the scan code from bit 16 upwards, hence the shift. A key
            // without a name gives an empty text, dropping the modifiers collected so far.
            if (GetKeyNameTextW(LONG(MapVirtualKeyW(code, MAPVK_VK_TO_VSC) << 16), name, 64) <= 0)
                return string();
            text += name;
        }
        return text;
    }
    return string();
}

}  // namespace KYV
