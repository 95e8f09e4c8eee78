#pragma once
// A person at the system's save dialog, from a thread of the test's own: waits for the dialog to
// be ready, copies text to paste, and cancels a dialog that was left open.

#include <windows.h>

#include <cstring>
#include <string>

namespace kyvtest {

// text on the clipboard, as a person copies it before pasting; false when the clipboard was taken.
inline bool PutOnClipboard(const std::wstring& text) {
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
    return true;
}

// The save dialog "Save" (or the dialog of that title) of the thread once it shows; null when it
// did not within a minute.
inline HWND ShownSaveDialog(DWORD thread, const wchar_t* title = L"Save") {
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (GetTickCount64() < deadline) {
        HWND w = FindWindowW(L"#32770", title);
        if (w && IsWindowVisible(w) && GetWindowThreadProcessId(w, nullptr) == thread) {
            // Shown is not ready: the dialog can show while it is still being set up (its name
            // field filled, the program's limits put on it). A message sent to it is taken only
            // once its thread waits in the dialog's loop, after all of that.
            SendMessageW(w, WM_NULL, 0, 0);
            return w;
        }
        Sleep(10);  // polling for the dialog to show, not timing anything
    }
    return nullptr;
}

// A dialog that took no OK is cancelled, so that the case fails instead of waiting for ever.
inline void CancelIfStillOpen(HWND dialog) {
    const ULONGLONG limit = GetTickCount64() + 20000;
    while (IsWindow(dialog) && GetTickCount64() < limit) Sleep(10);  // polling for the dialog to go
    if (IsWindow(dialog)) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

}  // namespace kyvtest
