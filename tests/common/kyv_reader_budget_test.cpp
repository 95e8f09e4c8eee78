// The work budget of an opening: charged with the readers' work counted on its thread, widened by
// the files the opening reads and the pictures it reads, and refusing by the file's name once
// passed, again at every later count; and the budget of one frame past the opening.
#include <gtest/gtest.h>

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
