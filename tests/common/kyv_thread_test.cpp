#include "common/kyv_thread.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>

#include "common/kyv_error.h"

namespace {

// ---- KYV::Thread ----

struct Seen {
    std::atomic<void*> argument{nullptr};
    std::atomic<DWORD> threadId{0};
    std::atomic<int> rounds{0};
};

Seen g_seen;

unsigned long record_argument(void* argument) {
    g_seen.argument = argument;
    g_seen.threadId = ::GetCurrentThreadId();
    return 0;
}

// Works until its owner clears the running flag.
unsigned long loop_while_running(void* argument) {
    auto* thread = static_cast<KYV::Thread*>(argument);
    while (thread->IsRunning()) {
        ++g_seen.rounds;
        thread->Sleep();
    }
    return 0;
}

TEST(Thread, NewObjectHasNoThread) {
    KYV::Thread t;
    EXPECT_FALSE(t.Exists());
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(1, t.GetPauseInterval());
    EXPECT_EQ(0u, t.GetThreadID());
    t.Destroy();  // nothing to end
    EXPECT_FALSE(t.Exists());
}

TEST(Thread, NullArgumentHandsTheThreadItsObject) {
    KYV::Thread t;
    g_seen.argument = nullptr;
    t.Create(&record_argument, nullptr);
    EXPECT_TRUE(t.Exists());
    EXPECT_FALSE(t.IsRunning());  // Create leaves the flag alone
    t.Destroy();
    EXPECT_EQ(&t, g_seen.argument.load());
    EXPECT_EQ(g_seen.threadId.load(), t.GetThreadID());
    EXPECT_NE(::GetCurrentThreadId(), t.GetThreadID());
}

TEST(Thread, GivenArgumentReachesTheThread) {
    KYV::Thread t;
    int marker = 0;
    t.Create(&record_argument, &marker);
    t.Destroy();
    EXPECT_EQ(&marker, g_seen.argument.load());
}

TEST(Thread, DestroyStopsTheLoopAndClosesTheHandle) {
    KYV::Thread t;
    t.Start();
    t.Create(&loop_while_running, nullptr);
    EXPECT_TRUE(t.IsRunning());
    HANDLE handle = t.GetHandle();
    t.Destroy();
    EXPECT_FALSE(t.IsRunning());
    EXPECT_FALSE(t.Exists());
    DWORD flags = 0;
    EXPECT_FALSE(::GetHandleInformation(handle, &flags)) << "the thread handle was left open";
    t.Destroy();  // the second call has nothing to wait for
    EXPECT_FALSE(t.Exists());
}

TEST(Thread, DestructorEndsARunningThread) {
    HANDLE handle = nullptr;
    {
        KYV::Thread t;
        t.Start();
        t.Create(&loop_while_running, nullptr);
        handle = t.GetHandle();
    }
    DWORD flags = 0;
    EXPECT_FALSE(::GetHandleInformation(handle, &flags));
}

// A pause that would never end shows that Sleep did not sleep.
// A second Create keeps the new thread's handle and closes the first one's.
TEST(Thread, SecondCreateClosesTheFirstHandle) {
    KYV::Thread t;
    t.Create(record_argument, &g_seen);
    HANDLE first = t.GetHandle();
    ASSERT_EQ(::WaitForSingleObject(first, 10000), WAIT_OBJECT_0);
    t.Create(record_argument, &g_seen);
    HANDLE second = t.GetHandle();
    EXPECT_NE(second, first);
    DWORD flags = 0;
    EXPECT_FALSE(::GetHandleInformation(first, &flags)) << "the first handle is still open";
    EXPECT_TRUE(::GetHandleInformation(second, &flags));
    t.Destroy();
    EXPECT_FALSE(t.Exists());
}

TEST(Thread, SleepReturnsAtOnceWhenStoppedOrWithoutPause) {
    KYV::Thread stopped;
    stopped.SetPauseInterval(INT_MAX);
    stopped.Sleep();

    KYV::Thread noPause;
    noPause.Start();
    noPause.SetPauseInterval(0);
    noPause.Sleep();
    noPause.SetPauseInterval(-1);  // as a DWORD this would be INFINITE
    noPause.Sleep();

    noPause.SetPauseInterval(1);
    noPause.Sleep();
    noPause.Stop();
    EXPECT_FALSE(noPause.IsRunning());
}

// ---- free functions ----

TEST(ThreadHelpers, HandleValidity) {
    EXPECT_FALSE(KYV::is_valid_win32_handle(nullptr));
    EXPECT_FALSE(KYV::is_valid_win32_handle(INVALID_HANDLE_VALUE));
    EXPECT_TRUE(KYV::is_valid_win32_handle(reinterpret_cast<void*>(4)));
    EXPECT_TRUE(KYV::is_valid_win32_handle(reinterpret_cast<void*>(static_cast<intptr_t>(-2))));
}

TEST(ThreadHelpers, BooleansAsPointers) {
    EXPECT_EQ(reinterpret_cast<void*>(1), KYV::BooleanToVoidPtr(true));
    EXPECT_EQ(nullptr, KYV::BooleanToVoidPtr(false));
    EXPECT_TRUE(KYV::VoidPtrToBoolean(KYV::BooleanToVoidPtr(true)));
    EXPECT_FALSE(KYV::VoidPtrToBoolean(KYV::BooleanToVoidPtr(false)));
    int x = 0;
    EXPECT_TRUE(KYV::VoidPtrToBoolean(&x));
}

TEST(ThreadHelpers, MemEqual) {
    const unsigned char a[] = {1, 2, 3, 4};
    const unsigned char b[] = {1, 2, 3, 5};
    EXPECT_TRUE(KYV::memequal(a, b, 3));
    EXPECT_FALSE(KYV::memequal(a, b, 4));
    EXPECT_TRUE(KYV::memequal(a, b, 0));
    EXPECT_TRUE(KYV::memequal(nullptr, a, 0));
}

// ---- KYV::resource_lock ----

// Whether another thread can take the mutex right now (released again at once).
bool free_for_other_thread(HANDLE mutex) {
    DWORD result = WAIT_FAILED;
    std::thread other([&] {
        result = ::WaitForSingleObject(mutex, 0);
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
            ::ReleaseMutex(mutex);
        }
    });
    other.join();
    return result == WAIT_OBJECT_0;
}

struct Mutex {
    HANDLE handle = ::CreateMutexW(nullptr, FALSE, nullptr);
    ~Mutex() { ::CloseHandle(handle); }
};

TEST(ResourceLock, HoldsTheMutexUntilDestroyed) {
    Mutex m;
    {
        KYV::resource_lock lock(m.handle);
        EXPECT_EQ(static_cast<unsigned long>(WAIT_OBJECT_0), lock.GetWaitResult());
        EXPECT_FALSE(free_for_other_thread(m.handle));
    }
    EXPECT_TRUE(free_for_other_thread(m.handle));
}

// The mutex is recursive: a lock that released twice would free the outer owner's hold too.
TEST(ResourceLock, UnlockThenDestroyReleasesOnce) {
    Mutex m;
    KYV::resource_lock outer(m.handle);
    {
        KYV::resource_lock inner(m.handle);
        inner.unlock();
        inner.unlock();
    }
    EXPECT_FALSE(free_for_other_thread(m.handle));
    outer.unlock();
    EXPECT_TRUE(free_for_other_thread(m.handle));
}

TEST(ResourceLock, AbandonedMutexIsTakenAndReleased) {
    Mutex m;
    std::thread owner([&] { ::WaitForSingleObject(m.handle, INFINITE); });  // ends holding it
    owner.join();
    {
        KYV::resource_lock lock(m.handle);
        EXPECT_EQ(static_cast<unsigned long>(WAIT_ABANDONED), lock.GetWaitResult());
        EXPECT_FALSE(free_for_other_thread(m.handle));
    }
    EXPECT_TRUE(free_for_other_thread(m.handle));
}

TEST(ResourceLock, FailedWaitThrows) { EXPECT_THROW(KYV::resource_lock lock(nullptr), KYV::exception); }

// ---- KYV::resource_lock on a KYV::InProcessMutex ----

// Whether another thread can take the in-process mutex right now (released again at once).
bool free_for_other_thread(KYV::InProcessMutex& mutex) {
    bool taken = false;
    std::thread other([&] {
        taken = mutex.try_lock();
        if (taken) mutex.unlock();
    });
    other.join();
    return taken;
}

TEST(InProcessResourceLock, HoldsTheMutexUntilDestroyed) {
    KYV::InProcessMutex m;
    {
        KYV::resource_lock lock(m);
        EXPECT_EQ(static_cast<unsigned long>(WAIT_OBJECT_0), lock.GetWaitResult());
        EXPECT_FALSE(free_for_other_thread(m));
    }
    EXPECT_TRUE(free_for_other_thread(m));
}

// The frame cache's holds may nest on one thread, as they could on the Win32 mutex it replaced: the
// holder takes it again at once, and each lock releases only its own hold, once. (Tried first, so
// that a lock that does not nest fails here instead of hanging.)
TEST(InProcessResourceLock, NestsOnItsThreadAndUnlockThenDestroyReleasesOnce) {
    KYV::InProcessMutex m;
    KYV::resource_lock outer(m);
    ASSERT_TRUE(m.try_lock());
    m.unlock();
    {
        KYV::resource_lock inner(m);
        inner.unlock();
        inner.unlock();
    }
    EXPECT_FALSE(free_for_other_thread(m));
    outer.unlock();
    EXPECT_TRUE(free_for_other_thread(m));
}

}  // namespace
