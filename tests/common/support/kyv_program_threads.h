// The threads a test program started itself, told apart from those the system starts on its own
// time, so that tests can check that what they made stopped every thread it started.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <process.h>
#include <tlhelp32.h>

#include <compare>
#include <set>

namespace kyvtest {

// A running thread as the tests tell threads apart: its id, which the system may give out again
// once the thread has ended, and when it was made.
struct ThreadIdentity {
    DWORD id = 0;
    unsigned long long created = 0;
    auto operator<=>(const ThreadIdentity&) const = default;
};

// Calls visit(id, thread, created, timed) for each running thread of the process, with a handle of
// it open for the call; created is when it was made, known when timed. False when the system's list
// of threads could not be had.
template <typename Visit>
bool ForEachRunningThread(Visit visit) {
    const DWORD process = GetCurrentProcessId();
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != process) continue;
        HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ThreadID);
        if (thread == nullptr) continue;  // ended since the snapshot
        FILETIME created{}, exited{}, kernel{}, user{};
        const bool timed = GetThreadTimes(thread, &created, &exited, &kernel, &user) != FALSE;
        if (WaitForSingleObject(thread, 0) != WAIT_OBJECT_0)
            visit(entry.th32ThreadID, thread,
                  (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime, timed);
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
    return true;
}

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
    const ULONGLONG deadline = GetTickCount64() + 60000;
    if (query == nullptr || runtime == nullptr) return {};
    for (;;) {
        std::set<ThreadIdentity> threads;
        bool unstarted = false;
        const bool listed = ForEachRunningThread([&](DWORD id, HANDLE thread, unsigned long long created, bool timed) {
            void* start = nullptr;
            if (!timed || query(thread, kThreadQuerySetWin32StartAddress, &start, sizeof start, nullptr) < 0 ||
                start == nullptr) {
                unstarted = true;
                return;
            }
            const HMODULE module = moduleAt(start);
            if (module == program || module == runtime) threads.insert({id, created});
        });
        if (!listed || !unstarted || GetTickCount64() > deadline) return threads;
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

}  // namespace kyvtest
