// What the window tests of the player share: one shown top-level window as the parent of the player
// windows (top-level windows are slow to make and destroy under Wine), GDI+ for scaled copies, and
// counts of the process's threads and handles.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "common/kyv_drawing_scoped.h"
#include "player/DovivozEravereWindowCreationParameters.h"
#include "ui/support/kyv_message_pump.h"
#include "ui/support/kyv_test_host.h"

namespace playertest {

// Lives until the process ends; tests size it as they need.
inline kyvtest::HostWindow& SharedHost() {
    static kyvtest::HostWindow* host = new kyvtest::HostWindow(640, 480, L"player test host");
    return *host;
}

// Opening parameters of the tests: the shared host as parent, no statistics log.
inline KYV::DovivozEravereWindowCreationParameters OpenParameters(const std::wstring& path) {
    KYV::DovivozEravereWindowCreationParameters p;
    p.parent = SharedHost();
    p.file_name = path;
    p.log_statistics = false;
    return p;
}

inline void StartGdiplus() {
    static KYV::GdiplusLibrary* gdiplus = new KYV::GdiplusLibrary();
    (void)gdiplus;
}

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

// The process's open handles. Wine answers GetProcessHandleCount with 0, so the handles are counted
// in the system's handle list, which Wine keeps.
inline int HandleCount() {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0) return static_cast<int>(count);
    struct Entry {
        void* object;
        ULONG_PTR process;
        ULONG_PTR handle;
        ULONG access;
        USHORT backTrace;
        USHORT type;
        ULONG attributes;
        ULONG reserved;
    };
    struct Table {
        ULONG_PTR count;
        ULONG_PTR reserved;
        Entry entries[1];
    };
    using Query = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
    auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (query == nullptr) return -1;
    constexpr ULONG kExtendedHandleInformation = 64;
    std::vector<unsigned char> buffer(1 << 20);
    ULONG needed = 0;
    LONG status;
    while ((status = query(kExtendedHandleInformation, buffer.data(), ULONG(buffer.size()), &needed)) ==
           LONG(0xC0000004))  // STATUS_INFO_LENGTH_MISMATCH
        buffer.resize(buffer.size() * 2);
    if (status < 0) return -1;
    const auto* table = reinterpret_cast<const Table*>(buffer.data());
    int mine = 0;
    for (ULONG_PTR i = 0; i < table->count; ++i)
        if (table->entries[i].process == GetCurrentProcessId()) ++mine;
    return mine;
}

}  // namespace playertest
