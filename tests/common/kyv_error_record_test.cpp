/*
 * Checks the C-style error record: a new one is empty, the makers fill in category, code, message
 * and place, and the setters and the link to a next record store what they are given. Each record
 * is owned by a unique_ptr that releases it with std::free.
 */
#include "common/kyv_error_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// Frees this one record and neither its strings nor the record linked after it, so each record of
// a chain needs its own owner.
struct RecordFree {
    void operator()(KYVErrorOld* e) const { std::free(e); }
};
using Record = std::unique_ptr<KYVErrorOld, RecordFree>;

TEST(ErrorRecord, NewRecordIsEmpty)
{
    Record e(KYVError_new());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->category, 0);
    EXPECT_EQ(e->code, 0);
    EXPECT_EQ(e->message, nullptr);
    EXPECT_EQ(e->lineNumber, 0);
    EXPECT_EQ(KYVError_getNextError(e.get()), nullptr);
}

TEST(ErrorRecord, MakersFillCategoryTwo)
{
    // The test compares the pointer, so the text needs one fixed address; two equal literals need
    // not share one.
    static const char kMessage[] = "m";
    Record plain(KYVError_newErrorForCodeAndMessage(KYVErrorCode(7), kMessage));
    EXPECT_EQ(plain->category, KYVErrorCategory_Procedural);
    EXPECT_EQ(plain->code, 7);
    EXPECT_EQ(plain->message, kMessage);  // borrowed, not copied
    EXPECT_EQ(plain->function, nullptr);
    EXPECT_EQ(plain->fileName, nullptr);
    EXPECT_EQ(plain->lineNumber, 0);
    EXPECT_EQ(plain->nextError, nullptr);

    Record full(KYVError_newErrorFor(KYVErrorCode(3), "msg", "fn", "file.c", 42));
    EXPECT_EQ(full->category, 2);
    EXPECT_STREQ(full->function, "fn");
    EXPECT_STREQ(full->fileName, "file.c");
    EXPECT_EQ(full->lineNumber, 42);

    Record reading(KYVError_newErrorReadingFile("r", "g", "h", 9));
    EXPECT_EQ(reading->code, KYVErrorCode_ReadingFile);
    EXPECT_EQ(reading->category, 2);
    EXPECT_STREQ(reading->message, "r");
    EXPECT_EQ(reading->lineNumber, 9);
}

TEST(ErrorRecord, SettersAndChain)
{
    Record first(KYVError_new()), second(KYVError_new());
    KYVError_setErrorCategory(first.get(), KYVErrorCategory(5));
    KYVError_setErrorCode(first.get(), KYVErrorCode(6));
    KYVError_setErrorMessage(first.get(), "a");
    KYVError_setErrorMessageFunction(first.get(), "b");
    KYVError_setErrorMessageFileName(first.get(), "c");
    KYVError_setErrorMessageLineNumber(first.get(), -4);
    // The setter returns the record it changed, not the one linked to it. Both keep their own
    // owner, as the link does not pass ownership.
    EXPECT_EQ(KYVError_setNextError(first.get(), second.get()), first.get());
    EXPECT_EQ(KYVError_getNextError(first.get()), second.get());
    EXPECT_EQ(first->category, 5);
    EXPECT_EQ(first->code, 6);
    EXPECT_STREQ(first->message, "a");
    EXPECT_STREQ(first->function, "b");
    EXPECT_STREQ(first->fileName, "c");
    EXPECT_EQ(first->lineNumber, -4);
}

}  // namespace
