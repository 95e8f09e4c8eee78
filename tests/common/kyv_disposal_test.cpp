// What is handed to the disposal thread is freed there, in order and to its end, and never on the
// thread that handed it over: that thread goes on while the disposal thread is busy.
#include "common/kyv_disposal.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/common/support/kyv_held_disposal.h"

namespace {

using kyvtest::HeldDisposal;

TEST(Disposal, StepsRunOnTheDisposalThreadInOrderUntilEachIsDone) {
    std::mutex mutex;
    std::vector<int> ran;
    std::vector<DWORD> threads;
    for (int which = 0; which < 3; ++which) {
        auto left = std::make_shared<int>(which + 2);
        KYV::DisposeInSteps([&, which, left] {
            std::lock_guard<std::mutex> lock(mutex);
            ran.push_back(which);
            threads.push_back(GetCurrentThreadId());
            return --*left == 0;
        });
    }
    KYV::WaitForDisposals();
    EXPECT_EQ(ran, (std::vector<int>{0, 0, 1, 1, 1, 2, 2, 2, 2}));
    for (DWORD thread : threads) EXPECT_NE(thread, GetCurrentThreadId());
    EXPECT_EQ(KYV::PendingDisposals(), 0u);
}

TEST(Disposal, AHandOverReturnsWhileTheDisposalThreadIsBusy) {
    HeldDisposal held;
    std::atomic<bool> freed{false};
    KYV::DisposeInSteps([&] {
        freed = true;
        return true;
    });
    // Both wait for the disposal thread: the held step and the one handed over.
    EXPECT_EQ(KYV::PendingDisposals(), 2u);
    EXPECT_FALSE(freed.load());
    held.LetGo();
    KYV::WaitForDisposals();
    EXPECT_TRUE(freed.load());
    EXPECT_EQ(KYV::PendingDisposals(), 0u);
}

// A buffer of a MiB or more waits for the disposal thread, a smaller one is freed at once; either
// is left empty, also when its scope ends by an exception.
TEST(Disposal, LargeBuffersGoToTheDisposalThreadSmallOnesAreFreedWhereTheyStand) {
    HeldDisposal held;
    const size_t waiting = KYV::PendingDisposals();
    for (const size_t bytes : {KYV::kDisposedBufferBytes - 1, KYV::kDisposedBufferBytes}) {
        SCOPED_TRACE(bytes);
        const bool large = bytes >= KYV::kDisposedBufferBytes;
        std::vector<unsigned char> buffer(bytes, 7);
        KYV::DisposeBuffer(buffer);
        EXPECT_TRUE(buffer.empty());
        EXPECT_EQ(buffer.capacity(), 0u);
        EXPECT_EQ(KYV::PendingDisposals(), waiting + (large ? 1 : 0));

        std::wstring text(bytes / sizeof(wchar_t) + (large ? 1 : 0), L'x');
        const size_t before = KYV::PendingDisposals();
        try {
            const KYV::DisposedAtEnd<std::wstring> atEnd(text);
            throw 1;
        } catch (int) {
        }
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(KYV::PendingDisposals(), before + (large ? 1 : 0));
    }
    held.LetGo();
    KYV::WaitForDisposals();
    EXPECT_EQ(KYV::PendingDisposals(), 0u);
}

}  // namespace
