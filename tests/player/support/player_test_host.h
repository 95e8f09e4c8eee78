// What the window tests of the player share: one shown top-level window as the parent of the player
// windows (top-level windows are slow to make and destroy under Wine), GDI+ for scaled copies and
// the count of the process's handles.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string_view>
#include <winternl.h>

#include <string>
#include <vector>

#include "common/kyv_drawing_scoped.h"
#include "tests/common/support/kyv_program_threads.h"
#include "player/DovivozEravereWindowCreationParameters.h"
#include "ui/support/kyv_message_pump.h"
#include "ui/support/kyv_test_host.h"

namespace playertest {

inline HWND& SharedHostHandle() {
    static HWND handle = nullptr;
    return handle;
}

// The display is shared with other test programs, whose cursor moves and clicks may cross the
// host. The pointer's own messages to the host and its player windows are dropped as they are read
// from the queue, so only the input a test sends itself (which does not pass the queue) reaches
// them: a pointer passing over a player would show its on-screen controls over frames that are
// compared with the bare picture. A leave notification still arrives once a test's move armed it.
inline LRESULT CALLBACK DropThePointersInput(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        MSG* message = reinterpret_cast<MSG*>(lParam);
        const UINT m = message->message;
        const bool pointer =
            (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
        const HWND host = SharedHostHandle();
        if (pointer && host != nullptr && (message->hwnd == host || IsChild(host, message->hwnd)))
            message->message = WM_NULL;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Lives until the process ends; tests size it as they need.
inline kyvtest::HostWindow& SharedHost() {
    static kyvtest::HostWindow* host = [] {
        auto* made = new kyvtest::HostWindow(640, 480, L"player test host");
        SharedHostHandle() = made->GetHwnd();
        SetWindowsHookExW(WH_GETMESSAGE, DropThePointersInput, nullptr, GetCurrentThreadId());
        return made;
    }();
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

// The program's own threads (shared with the engine tests below the player).
using kyvtest::ProgramThreads;
using kyvtest::ThreadIdentity;
using kyvtest::ThreadsStartedSince;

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

// The handles the C runtime's thread library keeps for each live thread that the program did not
// start but that ran its code (a thread of the system's pool that ran the read-ahead filler): the
// thread's own handle and an event, until the thread ends. Told by the open thread handles of such
// threads; seen in pairs, a thread handle beside an event, the thread started in the pool.
inline int PoolThreadRecordHandles() {
    using QueryObject = LONG(WINAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
    constexpr int kObjectTypeInformation = 2;
    static const QueryObject query = reinterpret_cast<QueryObject>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    if (query == nullptr) return 0;
    std::set<DWORD> own;
    for (const ThreadIdentity& thread : ProgramThreads()) own.insert(thread.id);
    constexpr int kFreeRun = 256;  // as HandleCount
    int records = 0;
    int free = 0;
    for (ULONG_PTR value = 4; free < kFreeRun; value += 4) {
        HANDLE handle = reinterpret_cast<HANDLE>(value);
        DWORD flags = 0;
        if (!GetHandleInformation(handle, &flags)) {
            ++free;
            continue;
        }
        free = 0;
        alignas(8) unsigned char buffer[512] = {};
        if (query(handle, kObjectTypeInformation, buffer, sizeof buffer, nullptr) < 0) continue;
        const auto* type = reinterpret_cast<const UNICODE_STRING*>(buffer);
        if (type->Buffer == nullptr || std::wstring_view(type->Buffer, type->Length / 2) != L"Thread") continue;
        if (WaitForSingleObject(handle, 0) == WAIT_OBJECT_0) continue;
        if (own.count(GetThreadId(handle)) == 0) ++records;
    }
    return 2 * records;
}

}  // namespace playertest
