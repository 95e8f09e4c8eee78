// The work budget of an opening: charged with the readers' work counted on its thread, widened by
// the files the opening reads and the pictures it reads, and refusing by the file's name once
// passed, again at every later count; and the budget of one frame past the opening.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/kyv_file_bytestream.h"
#include "common/kyv_reader_budget.h"
#include "common/kyv_reader_work.h"
#include "common/kyv_trace.h"
#include "support/kyv_io_test_support.h"

using namespace KYV;

namespace {

// The text of the refusal that charging units more throws, or empty text.
std::wstring refusal_of(uint64_t units) {
    try {
        CountReaderWork(units);
    } catch (const reader_work_exceeded& e) {
        return e.describe();
    }
    return L"";
}

}  // namespace

TEST(ReaderWorkBudget, RefusesByTheFileOncePassedAndAgainAtEveryLaterCount) {
    ReaderWorkBudget budget(L"C:\\clips\\shaped.mkv");
    EXPECT_EQ(refusal_of(ReaderWorkBudget::kConstant), L"");
    EXPECT_EQ(budget.Spent(), ReaderWorkBudget::kConstant);
    EXPECT_NO_THROW(budget.Check());
    const std::wstring refusal = refusal_of(1);
    EXPECT_NE(refusal.find(L"too much work to read"), std::wstring::npos) << refusal;
    EXPECT_NE(refusal.find(L"'C:\\clips\\shaped.mkv'"), std::wstring::npos) << refusal;
    // A reader that swallowed it meets it at its next count, and the opening at its end.
    EXPECT_NE(refusal_of(1), L"");
    EXPECT_THROW(budget.Check(), reader_work_exceeded);
}

TEST(ReaderWorkBudget, GrowsWithTheFilesAndPicturesTheOpeningReads) {
    kyvtest::TempFolder folder;
    const std::wstring path = folder.write(L"read.bin", kyvtest::Bytes(1000, 7));
    ReaderWorkBudget budget(path);
    EXPECT_EQ(budget.Allowed(), ReaderWorkBudget::kConstant);
    FileByteStream file(path, bytestream::mode_read);
    EXPECT_EQ(budget.Allowed(), ReaderWorkBudget::kConstant + 1000 * ReaderWorkBudget::kPerFileByte);
    AllowReaderWorkForPicture();
    EXPECT_EQ(budget.Allowed(),
              ReaderWorkBudget::kConstant + 1000 * ReaderWorkBudget::kPerFileByte + ReaderWorkBudget::kPerPicture);
    EXPECT_EQ(refusal_of(budget.Allowed()), L"");
    EXPECT_NE(refusal_of(1), L"");
}

TEST(ReaderWorkBudget, ChargesOnlyTheThreadThatOpensAndOnlyWhileArmed) {
    CountReaderWork(ReaderWorkBudget::kConstant + 1);  // none armed: nothing to pass
    {
        ReaderWorkBudget outer(L"outer.playlist");
        {
            ReaderWorkBudget inner(L"inner.kyv");
            EXPECT_EQ(ReaderWorkBudget::Current(), &inner);
            CountReaderWork(5);
            EXPECT_EQ(inner.Spent(), 5u);
        }
        EXPECT_EQ(ReaderWorkBudget::Current(), &outer);
        EXPECT_EQ(outer.Spent(), 0u);
        std::thread other([] { CountReaderWork(ReaderWorkBudget::kConstant + 1); });
        other.join();
        EXPECT_EQ(outer.Spent(), 0u);
        ChargeReaderWork(3);
        EXPECT_EQ(outer.Spent(), 3u);
    }
    EXPECT_EQ(ReaderWorkBudget::Current(), nullptr);
    EXPECT_NO_THROW(CountReaderWork(ReaderWorkBudget::kConstant + 1));
}

TEST(ReaderWorkBudget, ACarriedBudgetIsChargedWhereItIsCarriedAndNotWhereItWasSetAside) {
    std::atomic<bool> stop{false};
    ReaderWorkBudget budget(L"C:\\clips\\carried.mkv");
    budget.StopWhen(stop);
    std::wstring refusal;
    bool stopped = false;
    {
        // The opening's thread waits meanwhile: its own work charges nothing.
        const ReaderWorkBudgetOnThread aside(nullptr);
        EXPECT_EQ(ReaderWorkBudget::Current(), nullptr);
        EXPECT_NO_THROW(CountReaderWork(ReaderWorkBudget::kConstant + 1));
        std::thread reading([&] {
            const ReaderWorkBudgetOnThread carried(&budget);
            CountReaderWork(7);
            ChargeReaderWork(4);
            AllowReaderWorkForFile(10);
            refusal = refusal_of(budget.Allowed());
            stop = true;
            try {
                CountReaderWork(1);
            } catch (const reader_work_stopped&) {
                stopped = true;
            }
        });
        reading.join();
    }
    EXPECT_EQ(ReaderWorkBudget::Current(), &budget);
    EXPECT_EQ(budget.Allowed(), ReaderWorkBudget::kConstant + 10 * ReaderWorkBudget::kPerFileByte);
    EXPECT_NE(refusal.find(L"'C:\\clips\\carried.mkv'"), std::wstring::npos) << refusal;
    EXPECT_TRUE(stopped) << "the stop asked of the budget did not reach the thread it was carried to";
    EXPECT_THROW(budget.Check(), reader_work_exceeded);
}

TEST(ReaderWorkBudget, AFramesBudgetAllowsItsOwnBytesRefusesByTheFrameAndTracesNothing) {
    static std::vector<std::wstring> lines;
    lines.clear();
    const TraceSink previous = set_trace_sink([](const wchar_t* line) { lines.push_back(line ? line : L""); });
    {
        ReaderWorkBudget frame(ReaderWorkBudget::ForFrame{}, L"decoding frame 12", 1000);
        EXPECT_EQ(ReaderWorkBudget::Current(), &frame);
        EXPECT_EQ(frame.Allowed(), ReaderWorkBudget::kFrameConstant + 1000 * ReaderWorkBudget::kPerFileByte);
        AllowReaderWorkForPicture();
        EXPECT_EQ(frame.Allowed(), ReaderWorkBudget::kFrameConstant + 1000 * ReaderWorkBudget::kPerFileByte +
                                       ReaderWorkBudget::kPerPicture);
        EXPECT_EQ(refusal_of(frame.Allowed()), L"");
        const std::wstring refusal = refusal_of(1);
        EXPECT_NE(refusal.find(L"decoding frame 12 takes more work than one frame may"), std::wstring::npos)
            << refusal;
    }
    EXPECT_EQ(ReaderWorkBudget::Current(), nullptr);
    { const ReaderWorkBudget opening(L"C:\\clips\\opened.mkv"); }  // an opening tells what it did
    set_trace_sink(previous);
    size_t told = 0;
    for (const std::wstring& line : lines) told += line.find(L"work units") != std::wstring::npos ? 1 : 0;
    EXPECT_EQ(told, 1u);
}

namespace {

// What a decoding thread makes of the picture, as the engine and its decoders make it: two slots
// of the picture, and a decoder's two buffers with 32 rows of margin each (and a few bytes more).
uint64_t ThreadsPictureMemory(uint64_t width, uint64_t height) {
    const uint64_t picture = width * height * 4;
    const uint64_t margin = (32 * (width * 4 + 4) + 15) & ~uint64_t{15};
    return 2 * picture + 2 * (margin + picture + 68);
}

}  // namespace

// The rule of the memory that follows the picture, at every size a valid clip has and every thread
// count: what every thread makes of its picture fits what the picture told allows, whatever the
// file's size, and costs no work; without the picture told, the same memory is work, which a small
// file's allowance refuses (a 7,680 x 4,320 clip of 1.7 MB at 8 threads).
TEST(ReaderWorkBudget, ThePictureToldAllowsWhatEveryThreadMakesOfIt) {
    struct Size {
        uint64_t width, height;
    };
    for (const Size size : {Size{320, 180}, Size{1280, 720}, Size{1920, 1080}, Size{3840, 2160},
                            Size{7680, 4320}, Size{8192, 8192}, Size{16384, 16384}}) {
        for (const uint64_t threads : {1, 2, 4, 8, 16, 64}) {
            SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + " at " +
                         std::to_string(threads) + " threads");
            ReaderWorkBudget budget(L"C:\\clips\\large.mkv");
            AllowReaderWorkForFile(1748975);
            AllowReaderMemoryForPictures(size.width * size.height * 4, threads);
            EXPECT_EQ(budget.PictureMemoryAllowed(),
                      ReaderWorkBudget::kPicturesPerThread * threads * size.width * size.height);
            for (uint64_t t = 0; t < threads; ++t)
                ASSERT_NO_THROW(CountReaderPictureMemory(ThreadsPictureMemory(size.width, size.height)));
            EXPECT_EQ(budget.Spent(), 0u);
            EXPECT_GE(budget.PictureMemorySpent(),
                      threads * ThreadsPictureMemory(size.width, size.height) / 4);
        }
    }
    ReaderWorkBudget untold(L"C:\\clips\\large.mkv");
    AllowReaderWorkForFile(1748975);
    std::wstring refusal;
    try {
        for (int t = 0; t < 8; ++t) CountReaderPictureMemory(ThreadsPictureMemory(7680, 4320));
    } catch (const reader_work_exceeded& e) {
        refusal = e.describe();
    }
    EXPECT_NE(refusal.find(L"too much work to read"), std::wstring::npos) << refusal;
    EXPECT_EQ(untold.PictureMemorySpent(), 0u);
}

TEST(ReaderWorkBudget, PictureMemoryPastWhatThePictureAllowsIsWork) {
    ReaderWorkBudget budget(L"C:\\clips\\small.mkv");
    AllowReaderMemoryForPictures(1000, 2);  // 250 units a picture, 5 pictures a thread
    EXPECT_EQ(budget.PictureMemoryAllowed(), 2500u);
    CountReaderPictureMemory(4 * 2000);
    EXPECT_EQ(budget.PictureMemorySpent(), 2000u);
    EXPECT_EQ(budget.Spent(), 0u);
    CountReaderPictureMemory(4 * 1000);
    EXPECT_EQ(budget.PictureMemorySpent(), 2500u);
    EXPECT_EQ(budget.Spent(), 500u);
    // Past the work allowance as well: refused as any work is.
    EXPECT_THROW(CountReaderPictureMemory(4 * ReaderWorkBudget::kConstant), reader_work_exceeded);
    // A picture told of any size saturates its allowance instead of wrapping round.
    AllowReaderMemoryForPictures(UINT64_MAX, 64);
    EXPECT_EQ(budget.PictureMemoryAllowed(), UINT64_MAX);
}

TEST(ReaderWorkBudget, AStoppedReadingStopsAtItsNextPictureMemory) {
    std::atomic<bool> stop{false};
    ReaderWorkBudget budget(L"C:\\clips\\stopped.mkv");
    budget.StopWhen(stop);
    AllowReaderMemoryForPictures(1 << 20, 1);
    EXPECT_NO_THROW(CountReaderPictureMemory(4));
    stop = true;
    EXPECT_THROW(CountReaderPictureMemory(4), reader_work_stopped);
}
