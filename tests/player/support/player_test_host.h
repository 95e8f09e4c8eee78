// What the window tests of the player share: one shown top-level window as the parent of the player
// windows (top-level windows are slow to make and destroy under Wine), GDI+ for scaled copies, the
// program's own threads and the count of the process's handles.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <process.h>
#include <tlhelp32.h>

#include <compare>
#include <set>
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

// A running thread as the tests tell threads apart: its id, which the system may give out again
// once the thread has ended, and when it was made.
struct ThreadIdentity {
    DWORD id = 0;
    unsigned long long created = 0;
    auto operator<=>(const ThreadIdentity&) const = default;
};

// The running threads that the program started itself: those that start in its own code or in
// the C runtime's thread start, which std::thread goes through. Left out are the threads the
// system starts on its own time, whatever a test does: the workers of the system's pool (Media
// Foundation's work queues and the read-ahead filler run there), and the threads of system
// libraries (Media Foundation, GDI+, COM, the display driver).
// A thread tells where it starts only once it has first run, so a thread just made (the program's
// or the pool's) is waited for, with a generous limit, until it has.
inline std::set<ThreadIdentity> ProgramThreads() {
    using Query = LONG(WINAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
    constexpr int kThreadQuerySetWin32StartAddress = 9;
    static const Query query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
    const auto moduleAt = [](const void* address) {
        HMODULE module = nullptr;
        if (address != nullptr)
            GetModuleHandleExW(
                GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                static_cast<LPCWSTR>(address), &module);
        return module;
    };
    static const HMODULE program = GetModuleHandleW(nullptr);
    static const HMODULE runtime = moduleAt(reinterpret_cast<const void*>(&_beginthreadex));
    // GoogleTest starts a thread in the program's code for each thread that first reports to it
    // (a trace or a failure); the caller's is started here, so that it never comes between two counts.
    const testing::ScopedTrace reported(__FILE__, __LINE__, "");
    const DWORD process = GetCurrentProcessId();
    const ULONGLONG deadline = GetTickCount64() + 60000;
    for (;;) {
        std::set<ThreadIdentity> threads;
        bool unstarted = false;
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
        if (snapshot == INVALID_HANDLE_VALUE || query == nullptr || runtime == nullptr) return threads;
        THREADENTRY32 entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
            if (entry.th32OwnerProcessID != process) continue;
            HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ThreadID);
            if (thread == nullptr) continue;  // ended since the snapshot
            void* start = nullptr;
            FILETIME created{}, exited{}, kernel{}, user{};
            const bool known =
                query(thread, kThreadQuerySetWin32StartAddress, &start, sizeof start, nullptr) >= 0 &&
                GetThreadTimes(thread, &created, &exited, &kernel, &user);
            const bool ended = WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
            CloseHandle(thread);
            if (ended) continue;
            if (!known || start == nullptr) {
                unstarted = true;
                continue;
            }
            const HMODULE module = moduleAt(start);
            if (module == program || module == runtime)
                threads.insert(
                    {entry.th32ThreadID, (static_cast<unsigned long long>(created.dwHighDateTime) << 32) |
                                             created.dwLowDateTime});
        }
        CloseHandle(snapshot);
        if (!unstarted || GetTickCount64() > deadline) return threads;
        Sleep(1);
    }
}

// The program's threads running now that were not running at `before` (ProgramThreads()).
inline std::set<ThreadIdentity> ThreadsStartedSince(const std::set<ThreadIdentity>& before) {
    std::set<ThreadIdentity> started;
    for (const ThreadIdentity& thread : ProgramThreads())
        if (before.count(thread) == 0) started.insert(thread);
    return started;
}

// The process's open handles. Wine answers GetProcessHandleCount with 0, and the system's handle
// list (NtQuerySystemInformation) must not be asked for under Wine: Wine 8's server crashes on that
// request whenever some process of the prefix holds no handle yet, which every starting process
// does for a moment, and all processes of a parallel test run then lose the server and hang. So
// the handle values are probed one by one instead. Wine hands out the lowest free value, so the
// open handles (a few dozen in these tests) lie below the first long run of free values; the run
// is kept short because every probe is a request to the one server all test processes share.
inline int HandleCount() {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0) return static_cast<int>(count);
    constexpr int kFreeRun = 256;
    int open = 0;
    int free = 0;
    for (ULONG_PTR value = 4; free < kFreeRun; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++open;
            free = 0;
        } else {
            ++free;
        }
    }
    return open;
}

}  // namespace playertest
