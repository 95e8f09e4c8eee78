/*
 * Pins down which keyboard messages a focused entry field keeps and which pass on as commands.
 * Each table row is turned into an MSG and a KeyModifiers, and IsFieldKey is asked for its
 * verdict. The modifiers come from the row, not from the keyboard, so keys held down during the
 * run do not matter to the values passed in.
 */
#include "ui/kyv_field_keys.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase {
    const char* name;
    UINT message;
    // A virtual-key code for the key-down messages but a character code for WM_CHAR and
    // WM_SYSCHAR. The same number can mean both: 0x72 is VK_F3 in one and 'r' in the other, so the
    // message must be looked at first.
    WPARAM key;
    bool control, alt, shift;
    bool field;  // the focused field keeps it
};

class FieldKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(FieldKeys, TheFieldKeepsWhatItNeedsAndPassesCommands) {
    const KeyCase& c = GetParam();
    // The lParam is just a repeat count of 1. Its Alt bit stays clear even in the Alt rows, so Alt
    // can be learned only from the message and the modifiers.
    const MSG message{nullptr, c.message, c.key, 1, 0, {0, 0}};
    KYV::KeyModifiers modifiers;
    modifiers.control = c.control;
    modifiers.alt = c.alt;
    modifiers.shift = c.shift;
    EXPECT_EQ(KYV::IsFieldKey(message, modifiers), c.field);
}

// Names for the last column, which would otherwise be a fourth bare bool after the three
// modifiers.
constexpr bool kField = true;
constexpr bool kCommand = false;

// The close pairs mark the borders. Ctrl with A, C, V, X or Z stays, while Ctrl+W passes on. F4
// stays but F3 and F5 pass, and Shift+F10 stays although F10 alone passes. Alt with a letter or
// digit stays, but Alt with a slash or question mark is a command.
INSTANTIATE_TEST_SUITE_P(
    Keys, FieldKeys,
    testing::Values(
        // Text, movement and editing stay in the field, with or without Shift.
        KeyCase{"letter", WM_KEYDOWN, 'G', false, false, false, kField},
        KeyCase{"shifted letter", WM_KEYDOWN, 'W', false, false, true, kField},
        KeyCase{"digit", WM_KEYDOWN, '1', false, false, false, kField},
        KeyCase{"character", WM_CHAR, 'g', false, false, false, kField},
        KeyCase{"left", WM_KEYDOWN, VK_LEFT, false, false, false, kField},
        KeyCase{"shift right", WM_KEYDOWN, VK_RIGHT, false, false, true, kField},
        KeyCase{"ctrl left", WM_KEYDOWN, VK_LEFT, true, false, false, kField},
        KeyCase{"home", WM_KEYDOWN, VK_HOME, false, false, false, kField},
        KeyCase{"ctrl end", WM_KEYDOWN, VK_END, true, false, false, kField},
        KeyCase{"backspace", WM_KEYDOWN, VK_BACK, false, false, false, kField},
        KeyCase{"delete", WM_KEYDOWN, VK_DELETE, false, false, false, kField},
        KeyCase{"space", WM_KEYDOWN, VK_SPACE, false, false, false, kField},
        KeyCase{"enter", WM_KEYDOWN, VK_RETURN, false, false, false, kField},
        KeyCase{"escape", WM_KEYDOWN, VK_ESCAPE, false, false, false, kField},
        KeyCase{"tab", WM_KEYDOWN, VK_TAB, false, false, false, kField},
        KeyCase{"shift tab", WM_KEYDOWN, VK_TAB, false, false, true, kField},
        KeyCase{"ctrl a", WM_KEYDOWN, 'A', true, false, false, kField},
        KeyCase{"ctrl c", WM_KEYDOWN, 'C', true, false, false, kField},
        KeyCase{"ctrl v", WM_KEYDOWN, 'V', true, false, false, kField},
        KeyCase{"ctrl x", WM_KEYDOWN, 'X', true, false, false, kField},
        KeyCase{"ctrl z", WM_KEYDOWN, 'Z', true, false, false, kField},
        KeyCase{"alt letter (underlined)", WM_SYSKEYDOWN, 'F', false, true, false, kField},
        KeyCase{"alt character (underlined)", WM_SYSCHAR, 'f', false, true, false, kField},
        KeyCase{"alt digit", WM_SYSCHAR, '2', false, true, false, kField},
        KeyCase{"alt down (combo list)", WM_SYSKEYDOWN, VK_DOWN, false, true, false, kField},
        KeyCase{"f4 (combo list)", WM_KEYDOWN, VK_F4, false, false, false, kField},
        KeyCase{"shift f10 (context menu)", WM_SYSKEYDOWN, VK_F10, false, false, true, kField},
        KeyCase{"context-menu key", WM_KEYDOWN, VK_APPS, false, false, false, kField},
        KeyCase{"shift alone", WM_KEYDOWN, VK_SHIFT, false, false, true, kField},
        // Commands pass on.
        KeyCase{"ctrl w", WM_KEYDOWN, 'W', true, false, false, kCommand},
        KeyCase{"ctrl o", WM_KEYDOWN, 'O', true, false, false, kCommand},
        KeyCase{"ctrl g", WM_KEYDOWN, 'G', true, false, false, kCommand},
        KeyCase{"ctrl digit", WM_KEYDOWN, '3', true, false, false, kCommand},
        KeyCase{"ctrl shift letter", WM_KEYDOWN, 'S', true, false, true, kCommand},
        KeyCase{"f3", WM_KEYDOWN, VK_F3, false, false, false, kCommand},
        KeyCase{"f5", WM_KEYDOWN, VK_F5, false, false, false, kCommand},
        KeyCase{"f8", WM_KEYDOWN, VK_F8, false, false, false, kCommand},
        KeyCase{"f10", WM_SYSKEYDOWN, VK_F10, false, false, false, kCommand},
        KeyCase{"ctrl shift f2", WM_KEYDOWN, VK_F2, true, false, true, kCommand},
        KeyCase{"alt slash", WM_SYSCHAR, '/', false, true, false, kCommand},
        KeyCase{"alt question mark", WM_SYSCHAR, '?', false, true, true, kCommand},
        // Other messages are no keys at all.
        KeyCase{"key up", WM_KEYUP, 'G', false, false, false, kCommand},
        KeyCase{"mouse", WM_LBUTTONDOWN, 0, false, false, false, kCommand}),
    [](const testing::TestParamInfo<KeyCase>& info) {
        // gtest accepts only letters, digits and underscores in case names, so "shift f10 (context
        // menu)" becomes "shift_f10__context_menu_". Two row names that differ only in punctuation
        // would collide.
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

}  // namespace
