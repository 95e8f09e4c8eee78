// What the TIFF library's reading of directories is charged to an opening's budget: its sorting of
// the fields of every tag it does not know costs far more than the bytes it reads, so each entry a
// directory holds is charged before the library reads it, and a file of many large directories is
// refused where it would keep the opening busy for seconds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/kyv_reader_budget.h"
#include "devkit/media/AmplifyingShapes.h"
#include "media/DngInfo.h"
#include "media/TiffFile.h"
#include "support/ImageFiles.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "tests/common/support/kyv_reader_work_count.h"

using namespace KYV;

namespace {

// The charge of one entry, whatever the directory's size: what it costs in the largest one read.
constexpr uint64_t kUnitsPerEntry = 6 * (1024 + 200);
// The charge of setting up a directory, whatever it holds.
constexpr uint64_t kUnitsPerDirectory = 16384;
// A preview's entries beside the private tags of every directory of the shapes.
constexpr uint64_t kPreviewEntries = 10;

struct Read {
    bool dng = false;
    bool refused = false;
    uint64_t spent = 0;
    uint64_t counted = 0;  // of it, the bytes read and the readers' other counts: not the charges
    std::wstring why;      // why it is no DNG
};

Read ReadUnderBudget(const std::wstring& path) {
    Read read;
    kyvtest::ReaderWorkCount count;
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
    read.counted = count.units();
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
        // The directories' charges alone, apart from the bytes read: the weight of an entry, whole.
        EXPECT_GE(read.spent - read.counted, (1 + c.directories) * kUnitsPerDirectory + entries * kUnitsPerEntry)
            << c.directories << " directories of " << c.tags;
    }
}

// Setting up a directory costs the library as much as a few entries do, whatever it holds: each
// directory read is charged for it beside its entries. Files of n and 4n directories of one entry
// each; the charges alone (apart from the bytes read) differ by both weights a directory.
TEST(TiffDirectoryWork, EveryDirectoryReadIsChargedForItsSettingUp) {
    kyvtest::TempFolder folder;
    constexpr uint64_t n = 100;
    Read reads[2];
    for (const uint64_t k : {uint64_t{1}, uint64_t{4}}) {
        const std::wstring path = folder.path(L"one_entry_" + std::to_wstring(k * n) + L".dng");
        ASSERT_TRUE(mediatest::WriteFile(path, devkit::DngOneEntrySubIfds(k * n)));
        reads[k == 1 ? 0 : 1] = ReadUnderBudget(path);
        EXPECT_FALSE(reads[k == 1 ? 0 : 1].refused);
        EXPECT_FALSE(reads[k == 1 ? 0 : 1].dng);
    }
    const uint64_t small = reads[0].spent - reads[0].counted;
    const uint64_t large = reads[1].spent - reads[1].counted;
    EXPECT_GE(large - small, 3 * n * (kUnitsPerDirectory + kUnitsPerEntry)) << small << ", " << large;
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
    EXPECT_LE(read.spent, kUnitsPerDirectory + (bytes.size() / 12 + 1) * kUnitsPerEntry + bytes.size());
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

namespace {

// The tag the entries of the shapes start their private tags at.
constexpr uint16_t kPrivateTag = 40000;

bool HasPrivateValue(TIFF* tiff) {
    uint32_t count = 0;
    void* values = nullptr;
    return TIFFGetField(tiff, kPrivateTag, &count, &values) != 0;
}

// A grey picture of 4 by 2 in one strip of LZW with the horizontal predictor, and a private tag.
mediatest::Bytes LzwTiffWithPrivateTag() {
    constexpr uint32_t kEntries = 11;
    const uint32_t stripAt = 8 + 2 + kEntries * 12 + 4;
    return mediatest::HandMadeTiff({{256, 4, 1, 4},
                                    {257, 4, 1, 2},
                                    {258, 3, 1, 8},
                                    {259, 3, 1, 5},  // LZW
                                    {262, 3, 1, 1},
                                    {273, 4, 1, stripAt},
                                    {277, 3, 1, 1},
                                    {278, 4, 1, 2},
                                    {279, 4, 1, 8},
                                    {317, 3, 1, 2},  // Predictor: horizontal
                                    {kPrivateTag, 3, 1, 7}},
                                   8);
}

}  // namespace

// A tag no definition of the library's reads is passed over, in the first directory and in each
// one read after it: none of its values is read or kept (the library would register it and keep
// them, in time growing with the square of such tags), while the tags the library defines read
// as they did.
TEST(TiffDirectoryWork, TagsTheLibraryDoesNotDefineAreNotRead) {
    kyvtest::TempFolder folder;
    const std::wstring first = folder.path(L"first.tif");
    ASSERT_TRUE(mediatest::WriteFile(first, LzwTiffWithPrivateTag()));
    {
        TiffFile file(first);
        ASSERT_TRUE(file.IsOpen()) << file.FirstError().c_str();
        uint32_t width = 0;
        EXPECT_TRUE(TIFFGetField(file.get(), TIFFTAG_IMAGEWIDTH, &width));
        EXPECT_EQ(width, 4u);
        EXPECT_FALSE(HasPrivateValue(file.get()));
    }

    const std::wstring sub = folder.path(L"sub.dng");
    ASSERT_TRUE(mediatest::WriteFile(sub, devkit::DngDistinctSubIfds(2, 3)));
    TiffFile file(sub);
    ASSERT_TRUE(file.IsOpen()) << file.FirstError().c_str();
    uint16_t count = 0;
    uint64_t* listed = nullptr;
    ASSERT_TRUE(TIFFGetField(file.get(), TIFFTAG_SUBIFD, &count, &listed));
    ASSERT_EQ(count, 2);
    const std::vector<uint64_t> offsets(listed, listed + count);
    for (const uint64_t offset : offsets) {
        ASSERT_TRUE(file.SetSubDirectory(offset));
        uint32_t width = 0;
        EXPECT_TRUE(TIFFGetField(file.get(), TIFFTAG_IMAGEWIDTH, &width));
        EXPECT_EQ(width, 2u);
        EXPECT_FALSE(HasPrivateValue(file.get())) << "directory at " << offset;
    }
}

// A tag a codec of the library defines (the predictor of LZW) is left to it: it reads with the
// codec's definition, not passed over as a tag the library's own table does not hold.
TEST(TiffDirectoryWork, ACodecsTagReadsAsTheCodecDefinesIt) {
    kyvtest::TempFolder folder;
    const std::wstring path = folder.path(L"lzw.tif");
    ASSERT_TRUE(mediatest::WriteFile(path, LzwTiffWithPrivateTag()));
    TiffFile file(path);
    ASSERT_TRUE(file.IsOpen()) << file.FirstError().c_str();
    uint16_t predictor = 0;
    EXPECT_TRUE(TIFFGetField(file.get(), TIFFTAG_PREDICTOR, &predictor));
    EXPECT_EQ(predictor, 2);
}
