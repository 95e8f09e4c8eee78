#pragma once
// A person at the system's save dialog, from a thread of the test's own: waits for the dialog to
// be ready, copies text to paste, and cancels a dialog that was left open; or gives the dialog a
// name whole (a type chosen, the name typed or pasted, OK), answering the dialog's own questions
// and noting what they said.

#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ui/kyv_file_dialogs.h"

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

// A box the dialog itself put up (its question about replacing a file, its own refusals), or null.
inline HWND BoxOfDialog(HWND dialog) {
    struct Search {
        HWND dialog;
        HWND box = nullptr;
    } search{dialog};
    EnumThreadWindows(
        GetWindowThreadProcessId(dialog, nullptr),
        [](HWND w, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            wchar_t name[16] = L"";
            GetClassNameW(w, name, 16);
            if (GetWindow(w, GW_OWNER) != s.dialog || !IsWindowVisible(w) || wcscmp(name, L"#32770") != 0)
                return TRUE;
            s.box = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.box;
}

// The texts of a box's static controls, one after another.
inline std::wstring BoxText(HWND box) {
    std::wstring text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = L"", words[1024] = L"";
        GetClassNameW(child, name, 16);
        if (_wcsicmp(name, L"Static") != 0) continue;
        GetWindowTextW(child, words, 1024);
        if (!*words) continue;
        if (!text.empty()) text += L" ";
        text += words;
    }
    return text;
}

// What a person gives the save dialog: a name typed or pasted, with a type chosen first.
struct SaveDialogEntry {
    std::wstring text;
    bool paste = false;
    int type = -1;       // the type to choose in the dialog's list (from 0); -1 keeps the one shown
    int answer = IDYES;  // to the dialog's own questions
    const wchar_t* title = L"Save";
    std::wstring folder;  // a folder to go to first, as typed (with its separator at the end)
};

// What the dialog did with it.
struct SaveDialogVisit {
    bool found = false;
    std::wstring entered;                 // what the name field held before OK
    std::vector<std::wstring> questions;  // the dialog's own boxes, in order
    std::vector<std::wstring> named;      // what the name field held as each was shown: the file
                                          // asked about (Wine's question does not name it)
    bool stayed_open = false;             // OK did not take the name; the dialog was cancelled
};

// From a thread other than the dialog's (thread): waits for the dialog, enters the name and
// presses OK, answers each box of the dialog's own, and cancels the dialog when it is still open
// once OK has been handled (the program's refusal, a No, or the dialog's own refusal).
inline SaveDialogVisit GiveSaveDialog(DWORD thread, const SaveDialogEntry& entry) {
    SaveDialogVisit visit;
    HWND dialog = ShownSaveDialog(thread, entry.title);
    if (!dialog) return visit;
    visit.found = true;
    if (entry.type >= 0) {
        HWND list = GetDlgItem(dialog, KYV::kFileTypeCombo);
        SendMessageW(list, CB_SETCURSEL, WPARAM(entry.type), 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(KYV::kFileTypeCombo, CBN_SELENDOK), LPARAM(list));
    }
    HWND field = KYV::FileNameField(dialog);
    if (!entry.folder.empty()) {
        // A folder given to OK is gone into; the name field is emptied for the name.
        SetWindowTextW(field, entry.folder.c_str());
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
    }
    SetWindowTextW(field, L"");
    if (entry.paste) {
        if (!PutOnClipboard(entry.text)) return visit;
        SendMessageW(field, WM_PASTE, 0, 0);
    } else {
        for (wchar_t c : entry.text) SendMessageW(field, WM_CHAR, c, 1);
    }
    wchar_t text[1024] = L"";
    GetWindowTextW(field, text, 1024);
    visit.entered = text;
    // OK is pressed from a thread of its own: it returns once handled, the boxes shown meanwhile
    // answered here.
    std::atomic<bool> handled{false};
    std::thread press([&] {
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
        handled = true;
    });
    const ULONGLONG limit = GetTickCount64() + 30000;
    while (!handled && GetTickCount64() < limit) {
        if (HWND box = BoxOfDialog(dialog)) {
            visit.questions.push_back(BoxText(box));
            GetWindowTextW(field, text, 1024);
            visit.named.push_back(text);
            PostMessageW(box, WM_COMMAND, entry.answer, 0);
            const ULONGLONG gone = GetTickCount64() + 10000;
            while (IsWindow(box) && IsWindowVisible(box) && GetTickCount64() < gone) Sleep(10);  // polling
            if (IsWindow(box) && IsWindowVisible(box)) PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
        }
        Sleep(10);  // polling for a box or the end of OK, not timing anything
    }
    if (!handled) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    press.join();
    visit.stayed_open = IsWindow(dialog) && IsWindowVisible(dialog);
    if (visit.stayed_open) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    CancelIfStillOpen(dialog);
    return visit;
}

}  // namespace kyvtest
