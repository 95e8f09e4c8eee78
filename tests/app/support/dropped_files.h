// A WM_DROPFILES handle as the shell makes it, for the tests that drop files on the main window.
#pragma once

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <cwchar>
#include <string>

namespace apptest {

// One path in a handle that the receiver frees (DragFinish).
inline HDROP MakeDrop(const std::wstring& path) {
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* text = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES));
    wcscpy(text, path.c_str());
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

}  // namespace apptest
