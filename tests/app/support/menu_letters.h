// The underlined letters of menus: what a person types after opening a menu to choose an item.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <utility>
#include <vector>

namespace apptest {

// The underlined letters of a menu text: the character after each single "&" ("&&" is a plain
// ampersand), upper-cased.
inline std::vector<wchar_t> UnderlinedLetters(const std::wstring& text) {
    std::vector<wchar_t> letters;
    for (size_t at = 0; at + 1 < text.size(); ++at) {
        if (text[at] != L'&') continue;
        if (text[at + 1] != L'&') letters.push_back(wchar_t(towupper(text[at + 1])));
        ++at;
    }
    return letters;
}

// Checks one menu and its submenus: an item whose text starts with a letter underlines exactly one
// letter (lists of numbers such as the frame rates are walked with the arrow keys), and no two
// items of one menu underline the same letter, so a letter always chooses its item at once.
inline void CheckMenuLetters(HMENU menu, const std::wstring& path) {
    std::vector<std::pair<wchar_t, std::wstring>> taken;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[128] = L"";
        MENUITEMINFOW info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 128;
        ASSERT_TRUE(GetMenuItemInfoW(menu, UINT(i), TRUE, &info));
        if (info.fType & MFT_SEPARATOR) continue;
        const std::wstring item = text;
        const std::wstring where = path + L" > " + item;
        SCOPED_TRACE(std::string(where.begin(), where.end()));
        const std::vector<wchar_t> letters = UnderlinedLetters(item);
        EXPECT_LE(letters.size(), 1u);
        if (!item.empty() && iswalpha(item[0])) {
            EXPECT_EQ(letters.size(), 1u);
        }
        for (wchar_t letter : letters) {
            for (const auto& [other, owner] : taken)
                EXPECT_NE(other, letter) << "shared with " << std::string(owner.begin(), owner.end());
            taken.emplace_back(letter, item);
        }
        if (info.hSubMenu) CheckMenuLetters(info.hSubMenu, where);
    }
}

}  // namespace apptest
