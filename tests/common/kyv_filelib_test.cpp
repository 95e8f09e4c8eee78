/*
 * Checks the file helpers of the KYV library: taking apart and changing path texts, testing for
 * and creating folders, copying, renaming, temporary names and searching in a stream. The path
 * tests work mostly on tables of text and need no files, while the fixture gives the others a
 * temporary folder. Several failures share an exception type, so the tests tell them apart by the
 * line number that the exception carries. Where a helper can fail halfway, the tests also look at
 * what it left behind.
 */
#include "common/kyv_filelib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/kyv_error.h"
#include "support/kyv_io_test_support.h"

namespace {

using kyvtest::Bytes;

TEST(PathTexts, ExtensionPosition) {
    // The result is the index of the last dot, or -1. A dot counts only behind the last separator
    // of either kind, so "c:\x.y\name" has no extension, while "dir\.hidden" gives 4, the dot that
    // starts the name.
    const struct {
        const wchar_t* path;
        int expected;
    } cases[] = {{L"a.txt", 1}, {L"c:\\x.y\\name", -1}, {L"c:/x.y/name", -1}, {L".profile", 0},    {L"", -1},
                 {L"a.b.c", 3}, {L"name", -1},          {L"dir\\.hidden", 4}, {L"c:\\v\\f.mkv", 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(KYV::filename_extension_position(c.path), c.expected) << c.path;
        EXPECT_EQ(KYV::filename_extension_position(KYV::string(c.path)), c.expected) << c.path;
    }
}

TEST(PathTexts, SetExtension) {
    // The new extension is given without its dot. An empty one removes the old extension together
    // with the dot, and a name without one gets it appended, even if a folder in the path contains
    // a dot.
    const struct {
        const wchar_t* path;
        const wchar_t* extension;
        const wchar_t* expected;
    } cases[] = {{L"c:\\videos\\clip.kyv", L"srt", L"c:\\videos\\clip.srt"},
                 {L"c:\\videos\\clip.kyv", L"", L"c:\\videos\\clip"},
                 {L"c:\\vid.eos\\clip", L"txt", L"c:\\vid.eos\\clip.txt"},
                 {L"a.b.c", L"d", L"a.b.d"}};
    for (const auto& c : cases) {
        KYV::string path = c.path;
        EXPECT_EQ(std::wstring(KYV::set_filename_extension(path, c.extension)), c.expected);
        // The overload for plain buffers changes the text in place and takes the capacity in
        // characters, not bytes.
        wchar_t buffer[64];
        wcscpy(buffer, c.path);
        EXPECT_STREQ(KYV::set_filename_extension(buffer, 64, c.extension), c.expected);
    }
}

TEST(PathTexts, SetExtensionLimits) {
    KYV::string tooLong(260, L'a');
    try {
        KYV::set_filename_extension(tooLong, L"x");
        FAIL();
    } catch (const KYV::data_exception& e) {
        EXPECT_EQ(e.describe(), L"Unknown file(230), set_filename_extension: data error: filespec too long");
    }
    KYV::string almost(257, L'a');  // 257 + ".xy" is 260 characters: no room for the terminator
    // The limit is 259 characters plus the terminator. 257 + 1 + 2 makes 260 and is refused,
    // whereas "x" below makes 259 and just fits.
    EXPECT_THROW(KYV::set_filename_extension(almost, L"xy"), KYV::data_exception);
    // The refusal must come before the string is touched, since the caller's path is changed in
    // place.
    EXPECT_EQ(almost.size(), 257u);
    EXPECT_EQ(KYV::set_filename_extension(almost, L"x").size(), 259u);

    wchar_t small[8] = L"abc.de";
    try {
        // "abc.longer" would need 10 characters and a terminator in a buffer of 8. The buffer must
        // still hold "abc.de" afterwards.
        KYV::set_filename_extension(small, 8, L"longer");
        FAIL();
    } catch (const KYV::data_exception& e) {
        EXPECT_EQ(e.line(), 237);
    }
    EXPECT_STREQ(small, L"abc.de");
    // The largest text that fits: 7 characters and the terminator fill the 8 places exactly.
    EXPECT_STREQ(KYV::set_filename_extension(small, 8, L"xyz"), L"abc.xyz");
}

// The list is separated by "|" and compared without regard to case. A whole entry must match, so
// "mk" is not taken for "mkv", and just the last extension of "x.kyv.bak" counts.
TEST(PathTexts, ExtensionIsOneOfList) {
    EXPECT_TRUE(KYV::filename_extension_is(L"c:\\a\\list.PLAYLIST", L"kyv|mkv|playlist"));
    EXPECT_TRUE(KYV::filename_extension_is(KYV::string(L"x.Mkv"), KYV::string(L"kyv|mkv|playlist")));
    EXPECT_FALSE(KYV::filename_extension_is(L"c:\\a\\list", L"kyv|mkv|playlist"));
    EXPECT_FALSE(KYV::filename_extension_is(L"x.mk", L"kyv|mkv|playlist"));
    EXPECT_FALSE(KYV::filename_extension_is(L"x.kyv.bak", L"kyv|mkv"));
}

TEST(PathTexts, SplitAtLastSeparator) {
    // Both kinds of separator count and the last one decides. Without any, parent and name are
    // both the whole text, so an unchanged parent does not mean that a folder was found. A
    // separator at the end gives an empty name.
    const struct {
        const wchar_t* path;
        const wchar_t* parent;
        const wchar_t* name;
    } cases[] = {{L"c:\\a\\b.txt", L"c:\\a", L"b.txt"},
                 {L"c:\\a/b\\c", L"c:\\a/b", L"c"},
                 {L"c:/a\\b/c", L"c:/a\\b", L"c"},
                 {L"plain", L"plain", L"plain"},
                 {L"dir\\", L"dir", L""}};
    for (const auto& c : cases) {
        EXPECT_EQ(std::wstring(KYV::parent_of_filespec(c.path)), c.parent);
        EXPECT_EQ(std::wstring(KYV::filename_from_filespec(c.path)), c.name);
    }
}

TEST(PathTexts, QuotingWildcardsAndIllegalCharacters) {
    // Quotes are added for the blank in the name. The path without one comes back unchanged.
    EXPECT_EQ(std::wstring(KYV::quoted_filename(L"c:\\my file.kyv")), L"\"c:\\my file.kyv\"");
    EXPECT_EQ(std::wstring(KYV::quoted_filename(L"c:\\file.kyv")), L"c:\\file.kyv");
    EXPECT_TRUE(KYV::contains_wildcard(L"*.kyv"));
    EXPECT_TRUE(KYV::contains_wildcard(L"a?.kyv"));
    EXPECT_FALSE(KYV::contains_wildcard(L"a.kyv"));
    // Each text holds a single suspect character, so one that the function misses cannot hide
    // behind another.
    for (const wchar_t* bad :
         {L"a|b", L"a<b", L"a>b", L"a\"b", L"a+b", L"a,b", L"a;b", L"a=b", L"a[b", L"a]b"})
        EXPECT_TRUE(KYV::path_has_illegal_characters(bad)) << bad;
    EXPECT_FALSE(KYV::path_has_illegal_characters(L"c:\\a b\\c-d_(e).f"));
}

TEST(PathTexts, ByteswapArray) {
    unsigned short values[] = {0x1234, 0xFF00, 0x0001};
    // The count is in elements, not bytes: 3 values of 2 bytes each. 0x1234 becomes 0x3412 in
    // place.
    KYV::byteswap_array<unsigned short>(values, 3);
    EXPECT_EQ(values[0], 0x3412);
    EXPECT_EQ(values[1], 0x00FF);
    EXPECT_EQ(values[2], 0x0100);
}

class FileLibTest : public testing::Test {
protected:
    kyvtest::TempFolder m_folder;
};

TEST_F(FileLibTest, ExistenceTests) {
    std::wstring file = m_folder.write(L"f.bin", Bytes{1});
    std::wstring folder = m_folder.folder(L"d");
    EXPECT_TRUE(KYV::file_exists(file.c_str()));
    // The two questions exclude each other: a folder is not an existing file, and a file is not an
    // existing folder.
    EXPECT_FALSE(KYV::file_exists(folder.c_str()));
    EXPECT_TRUE(KYV::folder_exists(folder.c_str()));
    EXPECT_FALSE(KYV::folder_exists(KYV::string(file)));
    EXPECT_FALSE(KYV::file_exists(m_folder.path(L"none").c_str()));
    EXPECT_FALSE(KYV::folder_exists(m_folder.path(L"none").c_str()));
    EXPECT_TRUE(KYV::folder_exists(KYV::application_folder()));
    EXPECT_TRUE(KYV::folder_exists(KYV::current_folder()));
}

TEST_F(FileLibTest, RelativeToAbsoluteLeavesCurrentFolderAlone) {
    KYV::string before = KYV::current_folder();
    std::wstring base = m_folder.folder(L"base");
    // The folder x does not exist. "x\.." is folded away as text, so the result has no trace of
    // it.
    EXPECT_EQ(std::wstring(KYV::relative_pathspec_to_absolute(L"x\\..\\y.txt", base)), base + L"\\y.txt");
    EXPECT_EQ(std::wstring(KYV::relative_pathspec_to_absolute(L"..\\z", base)), m_folder.path(L"z"));
    // A path with its own drive ignores the base altogether.
    EXPECT_EQ(std::wstring(KYV::relative_pathspec_to_absolute(L"c:\\q\\r", base)), L"c:\\q\\r");
    // A path that starts with a separator takes just the drive from the base: "\q" on "d:\base"
    // gives "d:\q", not "d:\base\q".
    EXPECT_EQ(std::wstring(KYV::relative_pathspec_to_absolute(L"\\q", L"d:\\base")), L"d:\\q");
    EXPECT_EQ(std::wstring(KYV::current_folder()), std::wstring(before));
    // Without a base the current folder takes its place.
    EXPECT_EQ(std::wstring(KYV::relative_pathspec_to_absolute(L"n.txt")), std::wstring(before) + L"\\n.txt");
}

// The base is combined as text: a base that cannot be entered (it does not exist) converts all the
// same, which a version that made it the current folder for a while could not do.
TEST_F(FileLibTest, RelativeToAbsoluteNeverEntersTheBase) {
    KYV::string before = KYV::current_folder();
    const std::wstring missing = m_folder.path(L"no\\such\\base");
    EXPECT_EQ(std::wstring(KYV::relative_pathspec_to_absolute(L"y.txt", missing)), missing + L"\\y.txt");
    // ".." removes the last part of the base, here "base", although none of these folders exist.
    EXPECT_EQ(std::wstring(KYV::relative_pathspec_to_absolute(L"..\\z", missing)), m_folder.path(L"no\\such\\z"));
    EXPECT_EQ(std::wstring(KYV::current_folder()), std::wstring(before));
}

TEST_F(FileLibTest, CreateFolder) {
    std::wstring folder = m_folder.path(L"new");
    KYV::create_folder(folder);
    EXPECT_TRUE(KYV::folder_exists(folder.c_str()));
    // Creating a folder that exists is a success, so callers need not test for it first.
    KYV::create_folder(folder);  // already there
    // A file in the way and a missing parent have separate messages and line numbers. The second
    // case also shows that one level is created at a time, not the whole chain.
    const struct {
        std::wstring path;
        const wchar_t* message;
        int line;
    } failures[] = {
        {m_folder.write(L"file", Bytes{1}), L"can't create folder; a file with that name already exists",
         493},
        {m_folder.path(L"no\\such"), L"can't create folder: parent path not found", 501},
    };
    for (const auto& f : failures) {
        try {
            KYV::create_folder(f.path);
            FAIL() << f.message;
        } catch (const KYV::io_exception& e) {
            EXPECT_EQ(e.describe_simple(), std::wstring(L"I/O error: ") + f.message);
            EXPECT_EQ(e.line(), f.line);
        }
    }
}

TEST_F(FileLibTest, FileSizeRestoresPosition) {
    std::wstring path = m_folder.write(L"seven", Bytes(7, 1));
    KYV::file_handle handle(_wfopen(path.c_str(), L"rb"));
    ASSERT_TRUE(handle.exists());
    // Position 3 of 7 is neither start nor end, so a size function that seeks and does not return
    // would be noticed.
    fseek(handle, 3, SEEK_SET);
    EXPECT_EQ(KYV::file_size(handle), 7);
    EXPECT_EQ(ftell(handle), 3);
    handle.close();
    EXPECT_FALSE(handle.exists());

    // The overload for streams has to keep the same promise: 9 bytes long, and still at position 4
    // afterwards.
    kyvtest::MemoryByteStream stream(Bytes(9, 0));
    stream.SetPosition(4ull);
    EXPECT_EQ(KYV::file_size(stream), 9u);
    EXPECT_EQ(stream.GetPosition(), 4u);
}

struct Progress {
    // The copy takes a plain function with a user pointer, so the function is static and finds its
    // object through that pointer. The pointer must be the Progress itself, or the cast is wrong.
    static void record(float fraction, void* user) {
        static_cast<Progress*>(user)->calls.push_back(fraction);
    }
    std::vector<float> calls;
};

TEST_F(FileLibTest, CopyReportsProgressPerBlock) {
    // With n = size / 131072 rounded down, the calls report 0/n, 1/n and so on up to n/n. So 3 *
    // 131072 + 10 gives n = 3 and four calls, and 131073 gives the same two as 131072. For n = 0
    // there is a single 1.0, which also avoids a division by zero.
    const struct {
        size_t size;
        std::vector<float> progress;
    } cases[] = {{0, {1.0f}},
                 {5, {1.0f}},
                 {131072, {0.0f, 1.0f}},
                 {131073, {0.0f, 1.0f}},
                 {3 * 131072 + 10, {0.0f, 1.0f / 3, 2.0f / 3, 1.0f}}};
    for (const auto& c : cases) {
        // The size also seeds the pattern, and the same destination is overwritten in each round,
        // so leftovers of an earlier copy do not pass for the new one.
        Bytes data = kyvtest::pattern_bytes(c.size, static_cast<unsigned>(c.size));
        std::wstring source = m_folder.write(L"src", data);
        std::wstring destination = m_folder.path(L"dst");
        Progress progress;
        KYV::file_copy(source.c_str(), destination.c_str(), &Progress::record, &progress);
        EXPECT_EQ(kyvtest::read_file(destination), data) << c.size;
        // ASSERT, because the loop below indexes both lists and must not run past the shorter one.
        ASSERT_EQ(progress.calls.size(), c.progress.size()) << c.size;
        for (size_t i = 0; i < c.progress.size(); ++i) EXPECT_FLOAT_EQ(progress.calls[i], c.progress[i]);
    }
    // A null callback is allowed and means no reports. The source still holds the last case,
    // 393,226 bytes.
    KYV::file_copy(KYV::string(m_folder.path(L"src")), KYV::string(m_folder.path(L"dst2")), nullptr, nullptr);
    EXPECT_EQ(kyvtest::read_file(m_folder.path(L"dst2")).size(), 3 * 131072u + 10);
}

TEST_F(FileLibTest, CopyFailures) {
    try {
        KYV::file_copy(m_folder.path(L"none").c_str(), m_folder.path(L"d").c_str(), nullptr, nullptr);
        FAIL();
    } catch (const KYV::cant_copy_file& e) {
        EXPECT_EQ(e.describe(),
                  L"Unknown file(440), file_copy: can't copy file: I/O error: can't open source file");
    }
    std::wstring source = m_folder.write(L"s", Bytes{1});
    std::wstring folder = m_folder.folder(L"target");
    try {
        // The source opens here, so the failure belongs to the destination, which is a folder. Its
        // line number, 444, sets it apart from the 440 of a missing source.
        KYV::file_copy(source.c_str(), folder.c_str(), nullptr, nullptr);
        FAIL();
    } catch (const KYV::cant_copy_file& e) {
        EXPECT_EQ(e.line(), 444);
    }
}

TEST_F(FileLibTest, RenameRefusesSameNameInAnyCase) {
    std::wstring path = m_folder.write(L"Name.txt", Bytes{1});
    // Force must make no difference. Windows treats both spellings as one file, so clearing the
    // target first would delete the source itself.
    for (bool force : {false, true}) {
        try {
            KYV::rename_file(path, m_folder.path(L"NAME.TXT"), force);
            FAIL();
        } catch (const KYV::io_exception& e) {
            EXPECT_EQ(e.describe(),
                      L"Unknown file(622), rename_file: I/O error: cannot rename file to itself");
        }
        EXPECT_TRUE(KYV::file_exists(path.c_str()));
    }
}

TEST_F(FileLibTest, RenameWithAndWithoutForce) {
    std::wstring a = m_folder.write(L"a", Bytes{1});
    std::wstring b = m_folder.write(L"b", Bytes{2, 2});
    try {
        KYV::rename_file(a, b, false);
        FAIL();
    } catch (const KYV::io_exception& e) {
        EXPECT_EQ(e.line(), 630);
    }
    // The refused rename must leave the target's content as it was.
    EXPECT_EQ(kyvtest::read_file(b), (Bytes{2, 2}));

    KYV::rename_file(a, b, true);
    EXPECT_FALSE(KYV::file_exists(a.c_str()));
    // The target now has the single byte of the source, so it was replaced and not merely kept.
    EXPECT_EQ(kyvtest::read_file(b), (Bytes{1}));

    // A forced rename from a missing file keeps the target.
    try {
        KYV::rename_file(a, b, true);
        FAIL();
    } catch (const KYV::io_exception& e) {
        EXPECT_EQ(e.line(), 626);
    }
    EXPECT_EQ(kyvtest::read_file(b), (Bytes{1}));

    // The name a is free since the forced rename, so this one passes without force.
    KYV::rename_file(b, a, false);
    EXPECT_TRUE(KYV::file_exists(a.c_str()));
}

TEST_F(FileLibTest, TemporaryNames) {
    KYV::string plain = KYV::get_temporary_filespec(nullptr);
    // The call creates the file as well as the name, so whoever asks for a name has to delete the
    // file too.
    EXPECT_TRUE(KYV::file_exists(plain));
    EXPECT_NE(KYV::filename_from_filespec(plain).find(L"ZUN"), std::wstring::npos);
    DeleteFileW(plain.c_str());

    KYV::string first = KYV::get_temporary_filespec(L"kyvtmp");
    // Asked for while the first file still exists, so the two names have to differ.
    KYV::string second = KYV::get_temporary_filespec(L"kyvtmp");  // waits for the next second
    EXPECT_NE(std::wstring(first), std::wstring(second));
    for (const KYV::string& name : {first, second}) {
        EXPECT_TRUE(KYV::file_exists(name));
        EXPECT_EQ(KYV::filename_from_filespec(name).substr(0, 4), L"ZUN_");
        EXPECT_TRUE(KYV::filename_extension_is(name, KYV::string(L"kyvtmp")));
        DeleteFileW(name.c_str());
    }
}

TEST(FindPattern, PositionsBehindFirstMatchInWindow) {
    const struct {
        const char* data;
        const char* pattern;
        unsigned long long window;
        // Counted from where the search starts and pointing behind the match: in "xxabcxx" the
        // match is at 2 and 3 long, which gives 5. For "xxxxabc" a window of 6 cuts off the last
        // character, so nothing is found.
        long long expected;  // -1: not found
    } cases[] = {{"xxabcxx", "abc", 7, 5},  {"xxxxabc", "abc", 7, 7}, {"abcabc", "abc", 6, 3},
                 {"xxxxabc", "abc", 6, -1}, {"ab", "abc", 2, -1},     {"xxabc", "abd", 5, -1}};
    for (const auto& c : cases) {
        // Two extra bytes in front make the search start at position 2, so a function that counted
        // from the beginning of the stream would be caught. A result of 5 is then stream position
        // 7.
        std::string text = std::string("<<") + c.data;
        kyvtest::MemoryByteStream stream(Bytes(text.begin(), text.end()));
        stream.SetPosition(2ull);
        if (c.expected < 0) {
            try {
                KYV::find(stream, c.pattern, c.window, 0);
                FAIL() << c.data;
            } catch (const KYV::data_exception& e) {
                EXPECT_EQ(e.describe(), L"Unknown file(535), find: data error: string not found in file");
            }
        } else {
            KYV::find(stream, c.pattern, c.window, 0);
            EXPECT_EQ(stream.GetPosition(), 2u + c.expected) << c.data;
        }
    }
}

TEST(FindPattern, ShortStreamFollowsPartialReadPolicy) {
    kyvtest::MemoryByteStream strict(Bytes{'a', 'b'});
    // The window of 10 is longer than the 2-byte stream. The strict policy throws on the short
    // read even though the pattern is there.
    EXPECT_THROW(KYV::find(strict, "ab", 10, 0), KYV::partial_read_exception);
    kyvtest::MemoryByteStream lenient(Bytes{'a', 'b'});
    lenient.SetPartialReadPolicy(true);
    // The lenient policy searches the 2 bytes that did arrive and leaves the position behind the
    // match, at 2.
    KYV::find(lenient, "ab", 10, 0);
    EXPECT_EQ(lenient.GetPosition(), 2u);
}

}  // namespace
