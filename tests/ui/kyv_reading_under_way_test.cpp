// A reading run on a thread of its own while the asking thread answers its messages: the messages
// come to the asking thread while the job runs, a stop asked there reaches the job, the job's
// failure comes back to the waiter, and a job may follow one that ended.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/kyv_reading_under_way.h"

using namespace KYV;

namespace {

constexpr UINT kAsked = WM_APP + 41;

// Holds the job until the stop, posting a message to the asking thread first: only an answering
// thread takes the message, and only a stop it asks ends the job. The limit only fails a case that
// would otherwise hold the suite.
void PostThenHoldUntilStopped(DWORD asking, const std::atomic<bool>& stop, std::atomic<bool>& sawStop) {
    PostThreadMessageW(asking, kAsked, 7, 0);
    const ULONGLONG giveUp = GetTickCount64() + 60000;
    while (!stop.load() && GetTickCount64() < giveUp) Sleep(1);
    sawStop = stop.load();
}

}  // namespace

TEST(ReadingUnderWay, TheAskingThreadAnswersWhileTheJobRunsAndItsStopReachesTheJob) {
    MSG ready{};
    PeekMessageW(&ready, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, before the post
    const DWORD asking = GetCurrentThreadId();
    std::atomic<bool> sawStop{false};
    std::atomic<DWORD> jobThread{0};
    ReadingUnderWay reading;
    reading.Start([&](const std::atomic<bool>& stop) {
        jobThread = GetCurrentThreadId();
        PostThenHoldUntilStopped(asking, stop, sawStop);
        throw std::runtime_error("stopped at its count");
    });
    std::vector<WPARAM> taken;
    reading.AnswerUntilEnded([&](MSG& message) {
        if (message.message == kAsked) taken.push_back(message.wParam);
    },
                             [&] { return !taken.empty(); });
    EXPECT_EQ(taken, std::vector<WPARAM>{7});
    EXPECT_TRUE(reading.Stopped());
    EXPECT_TRUE(sawStop) << "the stop asked while answering did not reach the job";
    EXPECT_NE(jobThread.load(), asking);
    EXPECT_EQ(WaitForSingleObject(reading.Ended(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
    try {
        reading.Wait();
        ADD_FAILURE() << "the job's failure did not come back";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "stopped at its count");
    }
    // A later job runs after the first, the stop still asked: the reading stays unwanted.
    bool stillStopped = false;
    reading.Start([&](const std::atomic<bool>& stop) { stillStopped = stop.load(); });
    reading.AnswerUntilEnded([](MSG&) {}, [] { return false; });
    EXPECT_NO_THROW(reading.Wait());
    EXPECT_TRUE(stillStopped);
}
