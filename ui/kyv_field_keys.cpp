#include "ui/kyv_field_keys.h"

namespace KYV {

namespace {

bool is_letter_or_digit(WPARAM key) { return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'); }

bool is_navigation_or_editing(WPARAM key) {
    switch (key) {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_BACK:
        case VK_DELETE:
        case VK_INSERT:
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_TAB:
        case VK_SPACE:
        case VK_APPS:
            return true;
        default:
            return false;
    }
}

// The letters of the edit commands every edit control answers: select all, copy, paste, cut,
// redo and undo.
bool is_edit_command_letter(WPARAM key) {
    return key == 'A' || key == 'C' || key == 'V' || key == 'X' || key == 'Y' || key == 'Z';
}

bool is_key_down(const MSG& message) { return message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN; }

bool is_function_key(WPARAM key) { return key >= VK_F1 && key <= VK_F24; }

}  // namespace

KeyModifiers MessageKeyModifiers() {
    KeyModifiers modifiers;
    modifiers.control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    modifiers.alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    modifiers.shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    return modifiers;
}

bool IsFieldKey(const MSG& message, KeyModifiers modifiers) {
    const WPARAM key = message.wParam;
    // Characters are text; those of accelerators come from their key-down, which the accelerator
    // takes before any character is made.
    if (message.message == WM_CHAR || message.message == WM_DEADCHAR) return true;
    if (message.message == WM_SYSCHAR || message.message == WM_SYSDEADCHAR) {
        const WPARAM upper = (key >= 'a' && key <= 'z') ? key - 'a' + 'A' : key;
        return is_letter_or_digit(upper);
    }
    if (!is_key_down(message)) return false;
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) return true;
    if (is_function_key(key)) {
        if (key == VK_F4 && !modifiers.control && !modifiers.alt) return true;  // the combo box's list
        return key == VK_F10 && modifiers.shift;                                // the context menu
    }
    if (is_navigation_or_editing(key)) return true;
    if (modifiers.alt) return is_letter_or_digit(key);
    if (modifiers.control) return is_edit_command_letter(key);
    // Plain and shifted keys are text.
    return true;
}

}  // namespace KYV
