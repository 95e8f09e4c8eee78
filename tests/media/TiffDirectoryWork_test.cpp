// What the TIFF library's reading of directories is charged to an opening's budget: its sorting of
// the fields of every tag it does not know costs far more than the bytes it reads, so each entry a
// directory holds is charged before the library reads it, and a file of many large directories is
// refused where it would keep the opening busy for seconds.
#include <gtest/gtest.h>

#include <string>

#include "common/kyv_reader_budget.h"
#include "devkit/media/AmplifyingShapes.h"
#include "media/DngInfo.h"
#include "support/ImageFiles.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;

namespace {

// The charge of one entry, whatever the directory's size: what it costs in the largest one read.
constexpr uint64_t kUnitsPerEntry = 6 * (1024 + 200);
// A preview's entries beside the private tags of every directory of the shapes.
constexpr uint64_t kPreviewEntries = 10;

struct Read {
    bool dng = false;
    bool refused = false;
    uint64_t spent = 0;
    std::wstring why;  // why it is no DNG
};

Read ReadUnderBudget(const std::wstring& path) {
    Read read;
    ReaderWorkBudget budget(path);
    try {
        DngInfo info;
        string why;
        read.dng = TryReadDngInfo(path, info, why);
        read.why = why.c_str();
        budget.Check();
    } catch (const reader_work_exceeded&) {
        read.refused = true;
    }
    read.spent = budget.Spent();
    return read;
}

}  // namespace

TEST(TiffDirectoryWork, EveryDirectoryReadIsChargedForEachEntry) {
    kyvtest::TempFolder folder;
    struct Case {
        size_t directories;
        size_t tags;
    };
    for (const Case c : {Case{1, 0}, Case{8, 64}, Case{3, 500}}) {
        const std::wstring path = folder.path(L"distinct_" + std::to_wstring(c.directories) + L"_" +
                                              std::to_wstring(c.tags) + L".dng");
        ASSERT_TRUE(mediatest::WriteFile(path, devkit::DngDistinctSubIfds(c.directories, c.tags)));
        const Read read = ReadUnderBudget(path);
        EXPECT_FALSE(read.refused) << c.directories << " directories of " << c.tags;
        EXPECT_FALSE(read.dng);  // none holds a main image
        // The first directory (a preview's and two more) and each of the others, read once.
        const uint64_t entries = (kPreviewEntries + 2) + c.directories * (kPreviewEntries + c.tags);
        EXPECT_GE(read.spent, entries * kUnitsPerEntry) << c.directories << " directories of " << c.tags;
    }
}

TEST(TiffDirectoryWork, ACountPastTheFilesEndIsChargedForWhatTheFileHolds) {
    kyvtest::TempFolder folder;
    mediatest::Bytes bytes = devkit::DngDistinctSubIfds(1, 0);
    // The first directory claims 1,000 entries: the library reads no more than the file holds.
    bytes[12] = 1000 & 0xFF;
    bytes[13] = 1000 >> 8;
    const std::wstring path = folder.path(L"claims.dng");
    ASSERT_TRUE(mediatest::WriteFile(path, bytes));
    const Read read = ReadUnderBudget(path);
    EXPECT_LE(read.spent, (bytes.size() / 12 + 1) * kUnitsPerEntry + bytes.size());
}

TEST(TiffDirectoryWork, ManyLargeDirectoriesAreRefused) {
    kyvtest::TempFolder folder;
    const std::wstring path = folder.path(L"many.dng");
    // 21 directories of 1,014 private tags, 258 KB: about half a processor second of the library's
    // sorting before it was charged, now refused before the last of them is read.
    ASSERT_TRUE(mediatest::WriteFile(path, devkit::DngDistinctSubIfds(21, 1014)));
    EXPECT_TRUE(ReadUnderBudget(path).refused);
}

TEST(TiffDirectoryWork, APicturesDirectoriesStayFarBelowTheAllowance) {
    kyvtest::TempFolder folder;
    for (const bool inSubIfd : {false, true}) {
        mediatest::DngImage image;
        image.rawInSubIfd = inSubIfd;
        const std::wstring path = folder.path(inSubIfd ? L"sub.dng" : L"first.dng");
        mediatest::WriteDng(path, image);
        const Read read = ReadUnderBudget(path);
        EXPECT_TRUE(read.dng);
        EXPECT_FALSE(read.refused);
        EXPECT_LT(read.spent, ReaderWorkBudget::kConstant / 8);
    }
}

// A directory of the most entries a picture's may hold is read and charged for them; one entry more
// and it is refused before the library reads it (two such directories: the SubIFDs list of one
// would be its only offset, held in place of the list's).
TEST(TiffDirectoryWork, ADirectoryOfMoreThan1024EntriesIsRefusedUnread) {
    kyvtest::TempFolder folder;
    struct Case {
        size_t entries;
        bool read;
    };
    for (const Case c : {Case{1023, true}, Case{1024, true}, Case{1025, false}}) {
        SCOPED_TRACE(std::to_string(c.entries) + " entries");
        const std::wstring path = folder.path(L"entries_" + std::to_wstring(c.entries) + L".dng");
        ASSERT_TRUE(mediatest::WriteFile(path, devkit::DngDistinctSubIfds(2, c.entries - kPreviewEntries)));
        const Read read = ReadUnderBudget(path);
        EXPECT_FALSE(read.refused);
        EXPECT_FALSE(read.dng);
        const uint64_t both = (kPreviewEntries + 2 + 2 * c.entries) * kUnitsPerEntry;
        if (c.read)
            EXPECT_GE(read.spent, both);
        else
            EXPECT_LT(read.spent, both / 2);
    }
}
