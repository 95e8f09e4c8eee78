// The work budget of an opening: charged with the readers' work counted on its thread, widened by
// the files the opening reads and the pictures it reads, and refusing by the file's name once
// passed, again at every later count.
#include <gtest/gtest.h>

#include <thread>

#include "common/kyv_file_bytestream.h"
#include "common/kyv_reader_budget.h"
#include "common/kyv_reader_work.h"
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
