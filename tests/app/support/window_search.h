// Finding the real top-level windows a test waits for (dialogs, menus, boxes), by what a person
// would see: their class, whether they show, whose they are.
#pragma once

#include <windows.h>

#include <cwchar>
#include <functional>
#include <utility>
#include <vector>

namespace apptest {

// The class of a dialog, and with it of a message box.
inline constexpr const wchar_t* kDialogClass = L"#32770";
// The class of an open menu.
inline constexpr const wchar_t* kMenuClass = L"#32768";

// True for a visible window of class className.
inline bool IsShownOfClass(HWND window, const wchar_t* className) {
    wchar_t name[16] = L"";
    GetClassNameW(window, name, 16);
    return IsWindowVisible(window) && wcscmp(name, className) == 0;
}

inline bool IsOfThread(HWND window, DWORD thread) { return GetWindowThreadProcessId(window, nullptr) == thread; }

namespace detail {
inline BOOL CALLBACK CollectKept(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<std::pair<const std::function<bool(HWND)>*, std::vector<HWND>>*>(data);
    if ((*search.first)(window)) search.second.push_back(window);
    return TRUE;
}
}  // namespace detail

// The top-level windows of the desktop that keep accepts, in the system's order.
inline std::vector<HWND> DesktopWindows(const std::function<bool(HWND)>& keep) {
    std::pair<const std::function<bool(HWND)>*, std::vector<HWND>> search{&keep, {}};
    EnumWindows(&detail::CollectKept, reinterpret_cast<LPARAM>(&search));
    return search.second;
}

// The top-level windows of one thread that keep accepts, in the system's order.
inline std::vector<HWND> ThreadWindows(DWORD thread, const std::function<bool(HWND)>& keep) {
    std::pair<const std::function<bool(HWND)>*, std::vector<HWND>> search{&keep, {}};
    EnumThreadWindows(thread, &detail::CollectKept, reinterpret_cast<LPARAM>(&search));
    return search.second;
}

// The visible dialogs (message boxes included) of one thread.
inline std::vector<HWND> ShownDialogs(DWORD thread) {
    return DesktopWindows([thread](HWND w) { return IsOfThread(w, thread) && IsShownOfClass(w, kDialogClass); });
}

// A visible menu window of the thread, or null.
inline HWND ShownMenu(DWORD thread) {
    const std::vector<HWND> menus = ThreadWindows(thread, [](HWND w) { return IsShownOfClass(w, kMenuClass); });
    return menus.empty() ? nullptr : menus.front();
}

}  // namespace apptest
