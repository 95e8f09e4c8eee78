/*
 * Checks the directory listing classes against a small real folder tree that the fixture builds
 * anew for each test. A test hands a wildcard path to a list and compares the names that come
 * back, so sorting, the file and folder filters, the treatment of dot names and the recursive walk
 * are pinned by exact results. Where a listing is unsorted, the test sorts the names itself,
 * because the file system's own order is not promised. One test plants a junction that points back
 * to the top, to show that the walk still ends.
 */
#include "common/kyv_dirlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/kyv_io_test_support.h"

#include <winioctl.h>

namespace {

using kyvtest::Bytes;

// Folder F: A.txt b.txt c.dat .hidden.txt, sub\ (d.txt, deeper\ (e.txt)), .git\ (f.txt), x.txt\ (y.txt)
class DirListTest : public testing::Test {
protected:
    void SetUp() override {
        for (const wchar_t* name : {L"b.txt", L"A.txt", L"c.dat", L".hidden.txt"})
            m_folder.write(name, Bytes{1});
        // A parent comes before its child, and the folders before the files written into them.
        // x.txt is a folder whose name fits the *.txt mask, which tells a filter on kind from a
        // filter on name.
        for (const wchar_t* name : {L"sub", L"sub\\deeper", L".git", L"x.txt"}) m_folder.folder(name);
        for (const wchar_t* name : {L"sub\\d.txt", L"sub\\deeper\\e.txt", L".git\\f.txt", L"x.txt\\y.txt"})
            m_folder.write(name, Bytes{1});
    }

    template <typename List>
    std::vector<std::wstring> names(List& list) const {
        std::vector<std::wstring> out;
        for (size_t i = 0; i < list.size(); ++i) out.push_back(list[static_cast<int>(i)].name);
        return out;
    }

    std::wstring pattern(const wchar_t* mask) const { return m_folder.path(mask); }

    kyvtest::TempFolder m_folder;
};

TEST_F(DirListTest, SortedItemsWithoutDotNames) {
    // Folders are sorted in among the files by name, not grouped: sub falls between c.dat and
    // x.txt.
    KYV::filesystem_item_list all;
    all.perform(pattern(L"*").c_str(), true);
    EXPECT_EQ(names(all), (std::vector<std::wstring>{L"A.txt", L"b.txt", L"c.dat", L"sub", L"x.txt"}));
    EXPECT_EQ(all[3].kind, KYV::filesystem_item::kFolder);
    EXPECT_EQ(all[0].kind, KYV::filesystem_item::kFile);
}

TEST_F(DirListTest, UnsortedListingHoldsTheSameItems) {
    KYV::filesystem_item_list all;
    all.perform(pattern(L"*.txt").c_str(), false);
    std::vector<std::wstring> got = names(all);
    // A plain sort by character code gives the expected order here, since A (65) comes before b
    // (98) and x (120).
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::wstring>{L"A.txt", L"b.txt", L"x.txt"}));
}

TEST_F(DirListTest, FileAndFolderFilters) {
    KYV::filesystem_file_list files;
    files.perform(pattern(L"*").c_str(), true);
    EXPECT_EQ(names(files), (std::vector<std::wstring>{L"A.txt", L"b.txt", L"c.dat"}));
    KYV::filesystem_folder_list folders;
    folders.perform(pattern(L"*").c_str(), true);
    EXPECT_EQ(names(folders), (std::vector<std::wstring>{L"sub", L"x.txt"}));
}

TEST_F(DirListTest, NothingMatchedGivesEmptyLists) {
    KYV::filesystem_item_list list;
    list.perform(pattern(L"*.none").c_str(), true);
    EXPECT_EQ(list.size(), 0u);
    // Here the folder itself does not exist, while above only the mask found nothing; both must
    // end in an empty list and not in an exception.
    list.perform(pattern(L"missing\\*").c_str(), true);
    EXPECT_EQ(list.size(), 0u);
    KYV::recursive_file_list recursive;
    recursive.perform(pattern(L"missing\\*.txt"), true);
    EXPECT_EQ(recursive.size(), 0u);
    KYV::file_list plain(pattern(L"missing\\*"));
    EXPECT_EQ(plain.size(), 0u);
}

TEST_F(DirListTest, ItemsOrderIgnoringCase) {
    std::vector<KYV::filesystem_item> items = {{L"b", 0}, {L"A", 0}, {L"a", 1}, {L"C", 0}};
    // A and a compare equal, so the stable sort leaves them in the order given and the result
    // reads AabC.
    std::stable_sort(items.begin(), items.end());
    EXPECT_EQ(std::wstring(items[0].name) + items[1].name + items[2].name + items[3].name, L"AabC");
    EXPECT_FALSE(KYV::filesystem_item(L"A", 0) < KYV::filesystem_item(L"a", 0));
    EXPECT_FALSE(KYV::filesystem_item(L"a", 0) < KYV::filesystem_item(L"A", 0));
}

TEST_F(DirListTest, RecursiveListingIsDepthFirst) {
    KYV::recursive_file_list list;
    list.perform(pattern(L"*.txt"), true);
    std::vector<std::wstring> got;
    for (size_t i = 0; i < list.size(); ++i) got.push_back(list[static_cast<int>(i)]);
    // x.txt is a folder: not listed as a file, but entered. .git is never entered.
    EXPECT_EQ(got, (std::vector<std::wstring>{pattern(L"A.txt"), pattern(L"b.txt"), pattern(L"sub\\d.txt"),
                                              pattern(L"sub\\deeper\\e.txt"), pattern(L"x.txt\\y.txt")}));
}

// Makes folder a junction to target; false where the file system has no junctions (Wine).
bool make_junction(const std::wstring& folder, const std::wstring& target) {
    // Backup semantics let CreateFileW open a directory, and the reparse flag opens the folder
    // itself, not what a link there points to. The folder has to exist and be empty to become a
    // junction.
    HANDLE handle = CreateFileW(folder.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    // A mount-point reparse buffer: tag, data length, reserved, then the substitute and print names.
    std::wstring substitute = L"\\??\\" + target;
    const USHORT nameBytes = static_cast<USHORT>(substitute.size() * sizeof(wchar_t));
    // Counts what follows the 8-byte header: four 16-bit name fields (8), the substitute name, its
    // null (2) and the null of an empty print name (2). A target of 10 characters gives a
    // substitute of 14, so nameBytes is 28 and dataLength 40.
    const USHORT dataLength = static_cast<USHORT>(8 + nameBytes + 2 + 2);
    std::vector<unsigned char> buffer(8 + dataLength, 0);
    auto put16 = [&](size_t at, USHORT v) { std::memcpy(buffer.data() + at, &v, 2); };
    DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(buffer.data(), &tag, 4);
    put16(4, dataLength);
    // Name offsets count from byte 16, where the names begin, and name lengths leave out the null.
    // The empty print name therefore starts at nameBytes + 2.
    put16(8, 0);
    put16(10, nameBytes);
    put16(12, static_cast<USHORT>(nameBytes + 2));
    put16(14, 0);
    std::memcpy(buffer.data() + 16, substitute.c_str(), nameBytes);
    DWORD returned = 0;
    BOOL ok = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
                              static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
    CloseHandle(handle);
    return ok != 0;
}

TEST_F(DirListTest, RecursiveListingSkipsLinkedFolders) {
    // A junction back to the top would make the walk endless if it were followed.
    if (!make_junction(m_folder.folder(L"sub\\loop"), m_folder.path())) {
        GTEST_SKIP() << "no junctions on this file system";
    }
    KYV::recursive_file_list list;
    list.perform(pattern(L"*.txt"), true);
    // Five is the number of *.txt files without the junction; following it would list them again
    // below sub\loop.
    EXPECT_EQ(list.size(), 5u);
}

TEST_F(DirListTest, PlainFileListKeepsDotNames) {
    KYV::file_list plain(pattern(L"*").c_str());
    std::vector<std::wstring> got(plain.names().begin(), plain.names().end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::wstring>{L".hidden.txt", L"A.txt", L"b.txt", L"c.dat"}));
    // A second init replaces the names of the first: one is left, not five.
    plain.init(pattern(L"*.dat").c_str());
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(std::wstring(plain[0]), L"c.dat");
}

}  // namespace
