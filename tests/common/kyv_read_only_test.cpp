// A file the user marked read-only is never written by any writer of the common core: every way of
// opening a file for writing, copying over one, replacing one and saving a whole file refuses it
// with an error naming the file and the cause, and leaves it byte for byte with its attribute.
// (Wine run by root lets such writes through: the refusal is the program's own.)
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "common/kyv_error.h"
#include "common/kyv_file_bytestream.h"
#include "common/kyv_file_errors.h"
#include "common/kyv_file_stream.h"
#include "common/kyv_filelib.h"
#include "common/kyv_whole_file.h"
#include "support/kyv_io_test_support.h"

namespace {

using kyvtest::Bytes;

struct Writer {
    const char* name;
    std::function<void(const std::wstring& target, const std::wstring& other)> write;
    // Part of the error's text: the file and its cause, or what the writer says of it.
    bool namesTheFile;
};

std::vector<Writer> Writers() {
    const unsigned char byte = 7;
    auto stream = [byte](KYV::bytestream::io_mode mode) {
        return [mode, byte](const std::wstring& target, const std::wstring&) {
            KYV::FileByteStream s(target, mode);
            s.Write(&byte, 1);
            s.Close();
        };
    };
    auto oldStream = [byte](KYV::bytestream::io_mode mode) {
        return [mode, byte](const std::wstring& target, const std::wstring&) {
            KYV::file_bytestream s;
            s.open(target, mode);
            s.write(&byte, 1);
            s.close();
        };
    };
    return {
        {"byte stream, writing", stream(KYV::bytestream::mode_write), true},
        {"byte stream, in place", stream(KYV::bytestream::mode_read_write), true},
        {"byte stream, created", stream(KYV::bytestream::mode_create_read_write), true},
        {"text stream",
         [](const std::wstring& target, const std::wstring&) {
             KYV::Utf16OutputFileByteStream s(target);
             s.Write(KYV::string(L"text"));
             s.Close();
         },
         true},
        {"file stream, writing", oldStream(KYV::bytestream::mode_write), true},
        {"file stream, in place", oldStream(KYV::bytestream::mode_read_write), true},
        {"whole file",
         [byte](const std::wstring& target, const std::wstring&) {
             KYV::write_whole_file(target, [byte](KYV::FileByteStream& s) { s.Write(&byte, 1); });
         },
         true},
        {"copy over it",
         [](const std::wstring& target, const std::wstring& other) {
             KYV::file_copy(other, target, nullptr, nullptr);
         },
         false},
        {"renamed over",
         [](const std::wstring& target, const std::wstring& other) { KYV::rename_file(other, target, true); },
         false},
    };
}

TEST(ReadOnlyFiles, NoWriterChangesAFileMarkedReadOnly) {
    kyvtest::TempFolder folder;
    const Bytes kept{1, 2, 3, 4};
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.name);
        const std::wstring target = folder.write(L"locked.bin", kept);
        const std::wstring other = folder.write(L"other.bin", Bytes{9, 9});
        ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
        std::wstring told;
        try {
            writer.write(target, other);
            ADD_FAILURE() << "written";
        } catch (const KYV::exception& e) {
            told = e.describe_simple();
        }
        if (writer.namesTheFile) {
            EXPECT_NE(told.find(L"(\"" + target + L"\": the file is read-only)"), std::wstring::npos) << told;
        } else {
            EXPECT_NE(told.find(L"read-only"), std::wstring::npos) << told;
        }
        EXPECT_EQ(kyvtest::read_file(target), kept);
        EXPECT_TRUE(KYV::is_read_only_file(target));
        EXPECT_TRUE(KYV::file_exists(other));
        ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL));
        DeleteFileW(target.c_str());
        DeleteFileW(other.c_str());
    }
}

// Reading a read-only file stays as it was, and the same writers write a file that is not marked.
TEST(ReadOnlyFiles, ReadingAndUnmarkedFilesAreAsEver) {
    kyvtest::TempFolder folder;
    const std::wstring locked = folder.write(L"locked.bin", Bytes{1, 2});
    ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    {
        KYV::FileByteStream s(locked, KYV::bytestream::mode_read);
        unsigned char two[2] = {};
        EXPECT_EQ(s.Read(two, 2), 2u);
        EXPECT_EQ(two[1], 2);
    }
    ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL));
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.name);
        const std::wstring target = folder.write(L"open.bin", Bytes{1, 2, 3, 4});
        const std::wstring other = folder.write(L"other.bin", Bytes{9, 9});
        EXPECT_NO_THROW(writer.write(target, other));
        EXPECT_NE(kyvtest::read_file(target), (Bytes{1, 2, 3, 4}));
        DeleteFileW(target.c_str());
        DeleteFileW(other.c_str());
    }
}

}  // namespace
