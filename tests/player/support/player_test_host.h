// What the window tests of the player share: one shown top-level window as the parent of the player
// windows (top-level windows are slow to make and destroy under Wine), GDI+ for scaled copies, and
// counts of the process's threads and handles.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include "common/kyv_drawing_scoped.h"
#include "ui/support/kyv_message_pump.h"
#include "ui/support/kyv_test_host.h"

namespace playertest {

// Lives until the process ends; tests size it as they need.
inline kyvtest::HostWindow& SharedHost() {
    static kyvtest::HostWindow* host = new kyvtest::HostWindow(640, 480, L"player test host");
    return *host;
}

inline void StartGdiplus() { static KYV::GdiplusLibrary* gdiplus = new KYV::GdiplusLibrary(); (void)gdiplus; }

inline int ThreadCount() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    const DWORD process = GetCurrentProcessId();
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == process) ++count;
    CloseHandle(snapshot);
    return count;
}

inline int HandleCount() {
    DWORD count = 0;
    if (!GetProcessHandleCount(GetCurrentProcess(), &count)) return -1;
    return static_cast<int>(count);
}

}  // namespace playertest
