#include "ui/kyv_modeless_dialog_list.h"

#include <vector>

namespace KYV {

namespace {

// The mark on a registered dialog. A destroyed window loses its properties, so a handle that the
// system hands out again to another window is not taken for the dialog.
constexpr const wchar_t* kMark = L"kyv_modeless_dialog";

std::vector<HWND>& open_dialogs() {
    thread_local std::vector<HWND> dialogs;
    return dialogs;
}

bool is_open(HWND dialog) { return IsWindow(dialog) && GetPropW(dialog, kMark) != nullptr; }

void forget_closed() { std::erase_if(open_dialogs(), [](HWND dialog) { return !is_open(dialog); }); }

}  // namespace

void RegisterModelessDialog(HWND dialog) {
    if (!dialog || !SetPropW(dialog, kMark, reinterpret_cast<HANDLE>(1))) return;
    forget_closed();
    open_dialogs().push_back(dialog);
}

HWND ModelessDialogOf(HWND window) {
    if (!window) return nullptr;
    forget_closed();
    for (HWND dialog : open_dialogs()) {
        if (dialog == window || IsChild(dialog, window)) return dialog;
    }
    return nullptr;
}

bool TranslateModelessDialogMessage(MSG& message) {
    HWND dialog = ModelessDialogOf(message.hwnd);
    return dialog && IsDialogMessageW(dialog, &message);
}

}  // namespace KYV
