#pragma once
// The class a window was made with, as the system names it.

#include <windows.h>

#include <string>

namespace kyvtest {

inline std::wstring ClassNameOf(HWND window) {
    wchar_t name[256] = L"";
    GetClassNameW(window, name, 256);
    return name;
}

}  // namespace kyvtest
