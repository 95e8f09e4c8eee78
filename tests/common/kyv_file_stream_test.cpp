/*
 * Checks KYV::file_bytestream, a stream that is opened and closed by explicit calls, along with
 * the texts and run-time mode strings of its open modes. A stream starts closed, open gives it a
 * file, and a further open replaces that file. Failures arrive as a separate exception type per
 * operation, and some tests compare the whole description, including the number in brackets.
 * Deleting a file through Windows serves as proof that its handle is gone.
 */
#include "common/kyv_file_stream.h"

#include <gtest/gtest.h>

#include "common/kyv_error.h"
#include "support/kyv_io_test_support.h"

namespace {

using kyvtest::Bytes;

TEST(OlderFileStream, ModeTexts) {
    const struct {
        int mode;
        const wchar_t* text;
        // The mode string as fopen takes it, null where the mode is unknown. "r+b" needs an
        // existing file and keeps its content, while "w+b" creates the file or empties it.
        const wchar_t* runtime;
    } cases[] = {{0, L"reading", L"rb"},
                 {1, L"writing", L"wb"},
                 {2, L"reading and writing", L"r+b"},
                 {3, L"reading and writing after creating", L"w+b"},
                 {7, L"unknown", nullptr},
                 {-1, L"unknown", nullptr}};
    // The cast lets values outside the enumeration through: 7 and -1 must give "unknown" and a
    // null pointer, not an access beyond a table.
    for (const auto& c : cases) {
        auto mode = static_cast<KYV::bytestream::io_mode>(c.mode);
        EXPECT_STREQ(KYV::bytestream::describe(mode), c.text);
        if (c.runtime != nullptr)
            EXPECT_STREQ(KYV::bytestream::runtime_mode(mode), c.runtime);
        else
            EXPECT_EQ(KYV::bytestream::runtime_mode(mode), nullptr);
    }
}

class OlderFileStreamTest : public testing::Test {
protected:
    kyvtest::TempFolder m_folder;
    // Declared after the folder and therefore destroyed before it, so an open file is let go
    // before the folder object ends.
    KYV::file_bytestream m_stream;
};

TEST_F(OlderFileStreamTest, UnknownModeFailsAndStaysClosed) {
    try {
        m_stream.open(m_folder.path(L"x"), static_cast<KYV::bytestream::io_mode>(7));
        FAIL();
    } catch (const KYV::cant_open_file& e) {
        // The number in brackets is part of the expected text, so a change to it in the library
        // breaks this comparison.
        EXPECT_EQ(e.describe(),
                  L"Unknown file(736), open: can't open file: I/O error: unrecognized file opening mode");
    }
    EXPECT_FALSE(m_stream.is_open());
}

TEST_F(OlderFileStreamTest, MissingFileNamesTheMode) {
    try {
        m_stream.open(m_folder.path(L"missing"), KYV::bytestream::mode_read);
        FAIL();
    } catch (const KYV::cant_open_file& e) {
        // A missing file has no exception type of its own here: it is a cant_open_file whose text
        // names the mode and not the path.
        EXPECT_EQ(e.describe(), L"Unknown file(744), open: can't open file: I/O error: for reading");
    }
}

TEST_F(OlderFileStreamTest, WriteSeekReadTellSize) {
    m_stream.open(m_folder.path(L"rw"), KYV::bytestream::mode_create_read_write);
    Bytes data = kyvtest::pattern_bytes(10);
    m_stream.write(data.data(), data.size());
    // The C run time requires a seek or flush between writing and reading on one file. This one
    // also brings the position back to the first byte.
    m_stream.seek(0, SEEK_SET);
    Bytes back(10);
    m_stream.read(back.data(), back.size());
    EXPECT_EQ(back, data);
    EXPECT_EQ(m_stream.tell(), 10);
    // From 10 back by 4 gives 6, a position that is neither start nor end, so a size call that
    // failed to restore it would show.
    m_stream.seek(-4, SEEK_CUR);
    EXPECT_EQ(m_stream.size(), 10);
    EXPECT_EQ(m_stream.tell(), 6);  // size leaves the position alone
    EXPECT_TRUE(m_stream.can_seek());
}

TEST_F(OlderFileStreamTest, ReadPastEndFailsAllOrNothing) {
    m_stream.open(m_folder.write(L"three", Bytes{1, 2, 3}), KYV::bytestream::mode_read);
    unsigned char buffer[4];
    try {
        // Asks for 4 bytes of a 3-byte file. This class has no lenient policy in play: a short
        // read is an exception without a byte count.
        m_stream.read(buffer, 4);
        FAIL();
    } catch (const KYV::cant_read_file& e) {
        EXPECT_EQ(e.describe(), L"Unknown file(760), read: can't read file: I/O error: ");
    }
    EXPECT_THROW(m_stream.seek(-1, SEEK_SET), KYV::cant_seek_file);
}

TEST_F(OlderFileStreamTest, WriteOnReadOnlyFails) {
    m_stream.open(m_folder.write(L"ro", Bytes{1}), KYV::bytestream::mode_read);
    unsigned char byte = 1;
    EXPECT_THROW(m_stream.write(&byte, 1), KYV::cant_write_file);
}

TEST_F(OlderFileStreamTest, ClosedStreamFailsQuietly) {
    unsigned char byte = 0;
    // The stream has not been opened at this point. Each call reports with the exception type of
    // its own operation and must not touch a null file.
    EXPECT_THROW(m_stream.read(&byte, 1), KYV::cant_read_file);
    EXPECT_THROW(m_stream.tell(), KYV::cant_get_file_mark);
    EXPECT_THROW(m_stream.size(), KYV::cant_determine_file_size);
}

TEST_F(OlderFileStreamTest, CloseTwiceAndDestructorRelease) {
    std::wstring path = m_folder.write(L"c", Bytes{1});
    m_stream.open(path, KYV::bytestream::mode_read);
    m_stream.close();
    // The second close finds nothing open and has to pass silently.
    m_stream.close();
    EXPECT_TRUE(DeleteFileW(path.c_str()));
    path = m_folder.write(L"d", Bytes{1});
    {
        // No close is called on this stream, so the deletion below can succeed only if the
        // destructor released the file.
        KYV::file_bytestream scoped;
        scoped.open(path, KYV::bytestream::mode_read_write);
    }
    EXPECT_TRUE(DeleteFileW(path.c_str()));
}

TEST_F(OlderFileStreamTest, CloseReportsBytesThatNeverArrived) {
    kyvtest::ReaderlessPipe pipe;
    ASSERT_TRUE(pipe.valid());
    m_stream.open(pipe.name(), KYV::bytestream::mode_write);
    // The reader goes after the open and before the write, so the 3 bytes are accepted into the
    // buffer and the loss appears at the close.
    pipe.cut();
    const unsigned char bytes[3] = {1, 2, 3};
    m_stream.write(bytes, 3);
    EXPECT_THROW(m_stream.close(), KYV::cant_write_file);
    // The stream counts as closed even though close threw, so a caller need not, and cannot
    // usefully, try again.
    EXPECT_FALSE(m_stream.is_open());
}

TEST_F(OlderFileStreamTest, ReopenClosesTheEarlierFile) {
    std::wstring first = m_folder.write(L"first", Bytes{1});
    m_stream.open(first, KYV::bytestream::mode_read);
    // Opened without a close in between. The first file must be released, and the size of 2 below
    // tells the second file from the first, which has 1 byte.
    m_stream.open(m_folder.write(L"second", Bytes{2, 2}), KYV::bytestream::mode_read);
    EXPECT_TRUE(DeleteFileW(first.c_str()));
    EXPECT_EQ(m_stream.size(), 2);
}

TEST(OlderFileStreamRoot, RootReadAndWriteDoNothing) {
    // Overrides the other operations but leaves read and write to the root class, whose versions
    // must do nothing: the byte keeps its 9.
    struct Bare : KYV::bytestream {
        void open(const KYV::string&, io_mode) override {}
        void close() override {}
        void seek(long long, int) override {}
        long long tell() override { return 0; }
        bool can_seek() const override { return false; }
        long long size() override { return 0; }
    } bare;
    unsigned char byte = 9;
    bare.read(&byte, 1);
    bare.write(&byte, 1);
    EXPECT_EQ(byte, 9);
}

}  // namespace
