// The object a dialog procedure serves, kept in the dialog's DWLP_USER: WM_INITDIALOG's lParam
// is stored and WM_NCDESTROY clears it again, so no message after the dialog's end reaches an
// object that may be gone.
#pragma once

#include <windows.h>

namespace KYV {

// The dialog's object for message: lParam itself for WM_INITDIALOG (stored), the stored object
// otherwise (for WM_NCDESTROY the last time: it is cleared), null before WM_INITDIALOG.
template <typename T>
T* DialogObject(HWND dialog, UINT message, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        return reinterpret_cast<T*>(lParam);
    }
    auto* object = reinterpret_cast<T*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message == WM_NCDESTROY) SetWindowLongPtrW(dialog, DWLP_USER, 0);
    return object;
}

}  // namespace KYV
