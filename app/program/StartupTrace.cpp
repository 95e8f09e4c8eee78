/*
 * Times the steps of start, file opening and exit against the process's creation and prints each
 * as it ends. The three marks share g_last, so a step's length runs from the line before it,
 * whichever mark wrote that one.
 */
#include "app/program/StartupTrace.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace KYV::shell {

namespace {

// 100-ns units of a FILETIME as milliseconds.
double Milliseconds(const FILETIME& t) {
    // A FILETIME is aligned for 32-bit halves only, so these are copied rather than read through a
    // 64-bit pointer.
    ULARGE_INTEGER v;
    v.LowPart = t.dwLowDateTime;
    v.HighPart = t.dwHighDateTime;
    return double(v.QuadPart) / 10000.0;
}

// Milliseconds since the process was created.
double Now() {
    // Fixed by the first call; if the process times cannot be had, that call itself becomes the
    // zero point.
    static const double created = [] {
        FILETIME creation{}, exit{}, kernel{}, user{};
        if (GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user)) return Milliseconds(creation);
        FILETIME now{};
        GetSystemTimePreciseAsFileTime(&now);
        return Milliseconds(now);
    }();
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    return Milliseconds(now) - created;
}

// Starts at 0, the process's creation, so the first line's length equals its end time.
double g_last = 0.0;  // the end of the step written last

void Write(const char* phase, double end, double length, const wchar_t* step) {
    std::fprintf(stderr, "%-8s %9.1f ms  + %7.1f ms  %ls\n", phase, end, length, step);
    std::fflush(stderr);  // a GUI program's standard error is not flushed line by line
    g_last = end;
}

}  // namespace

bool StartupTraceEnabled() {
    static const bool enabled = [] {
        wchar_t value[8] = {};
        const DWORD n = GetEnvironmentVariableW(L"KYV_STARTUP_TRACE", value, 8);
        // n is 0 for a variable that is absent or empty; both leave the trace off.
        return n > 0 && n < 8 && std::wcscmp(value, L"0") != 0;
    }();
    return enabled;
}

void StartupMark(const wchar_t* step) {
    if (!StartupTraceEnabled()) return;
    const double now = Now();
    Write("start-up", now, now - g_last, step);
}

void OpenMark(const wchar_t* step) {
    if (!StartupTraceEnabled()) return;
    const double now = Now();
    Write("open", now, now - g_last, step);
}

void ExitMark(const wchar_t* step) {
    if (!StartupTraceEnabled()) return;
    const double now = Now();
    Write("exit", now, now - g_last, step);
}

}  // namespace KYV::shell
