// The time limit of one case, kept inside every test program: a suite runs its cases in one
// process, and CTest's limit of that process is the sum of its cases' limits, so that a suite whose
// cases each take long on a busy machine, but within their own limit, never runs out of time. A
// case that runs past its own limit (KYV_CASE_LIMIT_SECONDS, the build's limit of one case) ends
// the program here, naming the case, as CTest would end a process that ran out of its limit.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

#ifndef KYV_CASE_LIMIT_SECONDS
#error "the build gives every test program the limit of one case"
#endif

namespace {

// What the watching thread reads: made once and never freed, as the thread lives to the end of the
// process. The thread takes nothing from the heap: tests that count the program's heap in use
// (before and after a tree is freed, say) would count its copy of a case's name, made whenever
// the thread wakes, which on a busy machine is inside the case.
constexpr size_t kNameChars = 512;

struct Watch {
    CRITICAL_SECTION lock;
    HANDLE changed = nullptr;       // set when a case starts or ends
    char running[kNameChars] = {};  // the case running (cut to fit), empty between cases
    ULONGLONG deadline = 0;         // when it runs out, in GetTickCount64's milliseconds
    ULONGLONG limitMs = 0;
};

DWORD WINAPI WatchCases(void* argument) {
    Watch& watch = *static_cast<Watch*>(argument);
    for (;;) {
        char running[kNameChars];
        EnterCriticalSection(&watch.lock);
        std::memcpy(running, watch.running, sizeof running);
        const ULONGLONG deadline = watch.deadline;
        LeaveCriticalSection(&watch.lock);
        DWORD wait = INFINITE;
        if (running[0] != '\0') {
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline) {
                std::printf("\n[  LIMIT   ] %s ran past its limit of %llu s; the program ends\n", running,
                            watch.limitMs / 1000);
                std::fflush(stdout);
                std::fflush(stderr);
                TerminateProcess(GetCurrentProcess(), 3);
            }
            wait = static_cast<DWORD>(deadline - now);
        }
        WaitForSingleObject(watch.changed, wait);
    }
}

class CaseLimit : public testing::EmptyTestEventListener {
public:
    explicit CaseLimit(unsigned long long seconds) : m_watch(new Watch) {
        InitializeCriticalSection(&m_watch->lock);
        m_watch->changed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        m_watch->limitMs = seconds * 1000;
    }

    void OnTestStart(const testing::TestInfo& info) override {
        // Started with the first case, before its body: the tests that count the program's threads
        // find it there before and after.
        if (m_thread == nullptr) m_thread = CreateThread(nullptr, 0, WatchCases, m_watch, 0, nullptr);
        Set(info.test_suite_name(), info.name());
    }
    void OnTestEnd(const testing::TestInfo&) override { Set("", ""); }

private:
    void Set(const char* suite, const char* name) {
        EnterCriticalSection(&m_watch->lock);
        std::snprintf(m_watch->running, kNameChars, "%s%s%s", suite, *suite != '\0' ? "." : "", name);
        m_watch->deadline = GetTickCount64() + m_watch->limitMs;
        LeaveCriticalSection(&m_watch->lock);
        SetEvent(m_watch->changed);
    }

    Watch* m_watch;
    HANDLE m_thread = nullptr;
};

// GoogleTest keeps its listeners to the end of the process; this one joins them before main.
const bool kCaseLimitListening = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new CaseLimit(KYV_CASE_LIMIT_SECONDS));
    return true;
}();

}  // namespace
