// The counts that the leak checks of the player tests rely on: the handle count must see every
// handle the process opens and closes, including handles above values freed again; the program's
// threads are those it starts itself.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "support/player_test_host.h"

TEST(PlayerTestHost, TheHandleCountFollowsHandlesOpenedAndClosed) {
    const int before = playertest::HandleCount();
    ASSERT_GT(before, 0);
    std::vector<HANDLE> events;
    for (int i = 0; i < 40; ++i) {
        events.push_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ASSERT_NE(events.back(), nullptr);
    }
    EXPECT_EQ(playertest::HandleCount(), before + 40);
    // Every other one closed: the ones left sit above freed values.
    for (size_t i = 0; i < events.size(); i += 2) CloseHandle(events[i]);
    EXPECT_EQ(playertest::HandleCount(), before + 20);
    for (size_t i = 1; i < events.size(); i += 2) CloseHandle(events[i]);
    EXPECT_EQ(playertest::HandleCount(), before);
}

namespace {

DWORD WINAPI WaitForRelease(void* release) {
    return WaitForSingleObject(static_cast<HANDLE>(release), INFINITE);
}

struct PoolJob {
    HANDLE release;
    HANDLE running;
    HANDLE returned;
    std::atomic<DWORD> thread{0};
};

void CALLBACK RunPoolJob(PTP_CALLBACK_INSTANCE instance, void* context) {
    auto* job = static_cast<PoolJob*>(context);
    SetEventWhenCallbackReturns(instance, job->returned);
    job->thread = GetCurrentThreadId();
    SetEvent(job->running);
    WaitForSingleObject(job->release, INFINITE);
}

std::set<DWORD> Ids(const std::set<playertest::ThreadIdentity>& threads) {
    std::set<DWORD> ids;
    for (const playertest::ThreadIdentity& thread : threads) ids.insert(thread.id);
    return ids;
}

}  // namespace

// The leak checks count the threads the program starts itself, through the C runtime (std::thread)
// or directly; threads that the system's pool or a system library starts meanwhile are not the
// program's to release.
TEST(PlayerTestHost, TheThreadsStartedSinceAreTheProgramsOwn) {
    const std::set<playertest::ThreadIdentity> before = playertest::ProgramThreads();
    ASSERT_FALSE(before.empty());  // this one at least
    EXPECT_TRUE(Ids(before).count(GetCurrentThreadId()));
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(release, nullptr);

    std::thread runtimeThread([release] { WaitForSingleObject(release, INFINITE); });
    const DWORD runtimeId = GetThreadId(pthread_gethandle(runtimeThread.native_handle()));
    DWORD directId = 0;
    HANDLE direct = CreateThread(nullptr, 0, &WaitForRelease, release, 0, &directId);
    ASSERT_NE(direct, nullptr);
    // Like a thread of a system library: it starts in the system's code (sleeping until ended).
    const auto sleep = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "Sleep")));
    DWORD systemId = 0;
    HANDLE system =
        CreateThread(nullptr, 0, sleep, reinterpret_cast<void*>(uintptr_t{INFINITE}), 0, &systemId);
    ASSERT_NE(system, nullptr);
    PoolJob job{release, CreateEventW(nullptr, TRUE, FALSE, nullptr),
                CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    ASSERT_TRUE(TrySubmitThreadpoolCallback(&RunPoolJob, &job, nullptr));
    ASSERT_EQ(WaitForSingleObject(job.running, 60000), WAIT_OBJECT_0);

    const std::set<DWORD> started = Ids(playertest::ThreadsStartedSince(before));
    EXPECT_EQ(started, (std::set<DWORD>{runtimeId, directId}));
    EXPECT_FALSE(started.count(systemId));
    EXPECT_FALSE(started.count(job.thread));

    SetEvent(release);
    runtimeThread.join();
    EXPECT_EQ(WaitForSingleObject(direct, 60000), WAIT_OBJECT_0);
    TerminateThread(system, 0);
    EXPECT_EQ(WaitForSingleObject(system, 60000), WAIT_OBJECT_0);
    EXPECT_TRUE(playertest::ThreadsStartedSince(before).empty());
    EXPECT_EQ(WaitForSingleObject(job.returned, 60000), WAIT_OBJECT_0);
    for (HANDLE h : {direct, system, job.running, job.returned, release}) CloseHandle(h);
}
