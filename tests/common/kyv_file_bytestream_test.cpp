/*
 * Checks how KYV::FileByteStream opens, reads, writes, seeks, flushes and closes, and what its
 * exceptions say when a step fails. The tests work on real files in the fixture's temporary
 * folder, on a pipe that loses its reader and on a device that is full. Written bytes may wait in
 * the run time's buffer, so a test closes or destroys the stream before it reads the file back,
 * and a lost write may first show at a seek, flush or close. Further tests follow the read rate
 * statistic and the performance sink that streams report to.
 */
#include "common/kyv_file_bytestream.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/kyv_file_errors.h"
#include "common/kyv_notify.h"
#include "statistics/core/CoreStatistics.h"
#include "support/kyv_io_test_support.h"

namespace {

using kyvtest::Bytes;

// A text shorter than head needs no check of its own: compare clamps the range to the text's
// length and then finds the two unequal.
bool starts_with(const std::wstring& text, const std::wstring& head) {
    return text.compare(0, head.size(), head) == 0;
}

// The length test must come first. With a longer tail the subtraction would wrap around to a huge
// start position, and compare would throw std::out_of_range instead of answering false.
bool ends_with(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The collection is shared by the whole process and may hold entries from elsewhere, so callers
// compare against a count taken beforehand instead of expecting a fixed number.
size_t count_registered(KYV::StatName name) {
    size_t n = 0;
    for (const auto& entry : KYV::StatCollection::GetAllStats())
        n += entry.second->GetStatName() == name ? 1 : 0;
    return n;
}

// Keeps the rates in order of arrival, so a test can check how many reports came as well as their
// values. The stream is handed a plain pointer to it, so declare the sink before the stream and
// let it live longer.
struct RecordingSink : KYV::IByteStreamPerformanceStats {
    void SetReadRate(double rate) override { reads.push_back(rate); }
    void SetWriteRate(double rate) override { writes.push_back(rate); }
    std::vector<double> reads, writes;
};

class FileByteStreamTest : public testing::Test {
protected:
    // The exception of type E that opening path throws; a stream that opens fails the test.
    template <class E>
    static std::optional<E> OpenFailure(const std::wstring& path, KYV::bytestream::io_mode mode) {
        // An exception that is not an E passes through this function and fails the test in
        // GoogleTest's own handler, so the type is checked as strictly as the text.
        try {
            KYV::FileByteStream stream(path, mode);
        } catch (const E& e) {
            // The exception is copied into the optional, so the caller can examine it after the
            // handler has ended.
            return e;
        }
        // ADD_FAILURE instead of FAIL, because FAIL contains a plain return and does not compile
        // in a function that returns a value.
        ADD_FAILURE() << "opened " << path;
        return std::nullopt;
    }

    // GoogleTest builds a new fixture for each test, so this folder object is not shared between
    // tests.
    kyvtest::TempFolder m_folder;
};

TEST_F(FileByteStreamTest, MissingFileIsNotFoundWithItsPath) {
    std::wstring path = m_folder.path(L"missing.bin");
    const auto e = OpenFailure<KYV::file_not_found>(path, KYV::bytestream::mode_read);
    // ASSERT and not EXPECT: the lines below dereference the optional, which is empty if the open
    // passed or failed to throw.
    ASSERT_TRUE(e.has_value());
    EXPECT_TRUE(ends_with(e->describe_simple(), path));
    EXPECT_STREQ(e->function(), "Initialize");
}

TEST_F(FileByteStreamTest, FolderCantBeOpened) {
    // The path exists but is no file, so the expected type is cant_open_file and not the
    // file_not_found of a missing path.
    std::wstring folder = m_folder.folder(L"sub");
    const auto e = OpenFailure<KYV::cant_open_file>(folder, KYV::bytestream::mode_read);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->describe_simple(), L"can't open file: I/O error: " + folder);
}

TEST_F(FileByteStreamTest, UnknownModeIsRefused) {
    // The cast forces in a value outside the known modes. Here the message ends with the reason
    // and does not name the path, unlike the folder case.
    const auto e =
        OpenFailure<KYV::cant_open_file>(m_folder.path(L"x"), static_cast<KYV::bytestream::io_mode>(4));
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->describe_simple(), L"can't open file: I/O error: unrecognized file opening mode");
}

TEST_F(FileByteStreamTest, ShortReadFollowsPolicy) {
    std::wstring path = m_folder.write(L"four", Bytes{1, 2, 3, 4});
    // No policy is set on this stream, so it shows the default: 10 bytes asked of a 4-byte file is
    // an exception, not a short count.
    KYV::FileByteStream strict(path, KYV::bytestream::mode_read);
    unsigned char buffer[10];
    EXPECT_THROW(strict.Read(buffer, 10), KYV::partial_read_exception);

    KYV::FileByteStream lenient(path, KYV::bytestream::mode_read);
    lenient.SetPartialReadPolicy(true);
    EXPECT_EQ(lenient.Read(buffer, 10), 4u);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{1, 2, 3, 4}));
    // At the end of the file the lenient policy answers 0 bytes and still does not throw, so a
    // caller can loop until it gets 0.
    EXPECT_EQ(lenient.Read(buffer, 10), 0u);
}

TEST_F(FileByteStreamTest, EndOfFileProbeKeepsPosition) {
    // Both policies are run because the probe must neither throw under the strict one nor move the
    // position under either. The stream of one round is destroyed before the next round writes the
    // same file again.
    for (bool lenient : {false, true}) {
        KYV::FileByteStream stream(m_folder.write(L"three", Bytes{7, 8, 9}), KYV::bytestream::mode_read);
        stream.SetPartialReadPolicy(lenient);
        stream.SetPosition(2ull);
        // Position 2 of 3 leaves one byte. A probe that consumed it would make the read below miss
        // the 9.
        EXPECT_FALSE(stream.IsEndOfFile());
        EXPECT_EQ(stream.GetPosition(), 2u);
        unsigned char last = 0;
        stream.Read(last);
        EXPECT_EQ(last, 9);
        EXPECT_TRUE(stream.IsEndOfFile());  // not yet read past: the probe finds the end
        EXPECT_EQ(stream.GetPosition(), 3u);
        EXPECT_TRUE(stream.IsEndOfFile());
        // Having read past the end, a seek back leaves the end behind.
        stream.SetPartialReadPolicy(true);
        // The lenient policy is needed here in both rounds: under the strict one this read of 1
        // byte at the end would throw instead of returning 0.
        EXPECT_EQ(stream.Read(&last, 1), 0u);
        stream.SetPosition(1ull);
        EXPECT_FALSE(stream.IsEndOfFile());
        EXPECT_EQ(stream.GetPosition(), 1u);
    }
}

TEST_F(FileByteStreamTest, PositionFromEndGivesLength) {
    KYV::FileByteStream stream(m_folder.write(L"five", Bytes(5, 0)), KYV::bytestream::mode_read);
    // Offset 0 from the end lands on the length, 5. Going back 2 from there gives 3, which shows
    // that negative offsets work from the current position.
    stream.SetPosition(0, KYV::kSeekEnd);
    EXPECT_EQ(stream.GetPosition(), 5u);
    stream.SetPosition(-2, KYV::kSeekCurrent);
    EXPECT_EQ(stream.GetPosition(), 3u);
}

TEST_F(FileByteStreamTest, PositionErrors) {
    KYV::FileByteStream stream(m_folder.write(L"p", Bytes(5, 0)), KYV::bytestream::mode_read);
    try {
        // 2^63 is one more than a signed 64-bit offset can hold. The refusal arrives as a
        // null_pointer_exception whose text ends in "Not supported", so a handler for io_exception
        // alone may not be enough.
        stream.SetPosition(1ull << 63);
        FAIL();
    } catch (const KYV::null_pointer_exception& e) {
        EXPECT_TRUE(ends_with(e.describe_simple(), L": Not supported"));
    }
    try {
        // A negative offset from the beginning fits the type but points before the file, so this
        // failure is an io_exception that names the operation, the file and the cause.
        stream.SetPosition(-1, KYV::kSeekBegin);
        FAIL();
    } catch (const KYV::io_exception& e) {
        EXPECT_EQ(std::wstring(e.describe_simple()),
                  L"I/O error: Seek operation returned an error (\"" + m_folder.path(L"p") +
                      L"\": the position lies before the start of the file)");
    }
}

TEST_F(FileByteStreamTest, TypedWritesAreBigEndianUntilOrderIsSet) {
    std::wstring path = m_folder.path(L"bom");
    {
        // The inner block destroys the stream, and with it flushes and closes the file, before the
        // bytes are read back.
        KYV::FileByteStream stream(path, KYV::bytestream::mode_write);
        EXPECT_EQ(stream.GetEndianType(), KYV::kEndianNone);
        stream.Write(static_cast<unsigned short>(0xFEFF));
        // The first 0xFEFF went out high byte first, as FE FF. From here on the machine's own
        // order applies, which is low byte first on Windows, so the same value gives FF FE.
        stream.SetEndianType(KYV::g_endianness);
        stream.Write(static_cast<unsigned short>(0xFEFF));
    }
    EXPECT_EQ(kyvtest::read_file(path), (Bytes{0xFE, 0xFF, 0xFF, 0xFE}));
}

TEST_F(FileByteStreamTest, Utf16OutputStartsWithMarkAndWritesUnits) {
    std::wstring path = m_folder.path(L"text.txt");
    {
        KYV::Utf16OutputFileByteStream stream(path);
        // The count covers the text alone: two UTF-16 units are 4 bytes, although the file also
        // holds the 2-byte mark FF FE in front of them.
        EXPECT_EQ(stream.Write(KYV::string(L"ab")), 4u);
        // The mark is not repeated for a second write. The single unit 0x00E9 adds E9 00, which
        // makes 8 bytes in the file.
        EXPECT_EQ(stream.Write(KYV::string(L"\u00e9")), 2u);
    }
    EXPECT_EQ(kyvtest::read_file(path), (Bytes{0xFF, 0xFE, 0x61, 0x00, 0x62, 0x00, 0xE9, 0x00}));
}

TEST_F(FileByteStreamTest, FailedReadLeavesStreamUsable) {
    std::wstring path = m_folder.path(L"wo");
    KYV::FileByteStream stream(path, KYV::bytestream::mode_write);
    unsigned char buffer[4];
    // Windows reports the write-only file as a read error, Wine as a short read.
    EXPECT_THROW(stream.Read(buffer, 4), KYV::io_exception);
    // The failed read must not block the stream: this write has to pass and the two bytes have to
    // reach the file.
    EXPECT_EQ(stream.Write(Bytes{1, 2}.data(), 2), 2u);
    stream.Close();
    EXPECT_EQ(kyvtest::read_file(path), (Bytes{1, 2}));
}

TEST_F(FileByteStreamTest, WriteOnReadOnlyFileReportsError) {
    KYV::FileByteStream stream(m_folder.write(L"ro", Bytes{1}), KYV::bytestream::mode_read);
    unsigned char byte = 5;
    // One try covers both steps, since the refusal may come from the write itself or from the
    // close that flushes the held byte.
    try {
        stream.Write(&byte, 1);
        stream.Close();  // a write held in the run time's buffer fails at the flush
        FAIL();
    } catch (const KYV::io_exception& e) {
        // Either message will do, depending on which step failed. Just the start is compared,
        // which leaves the file name and the cause open.
        EXPECT_TRUE(starts_with(e.describe_simple(), L"I/O error: Write operation returned an error (\"") ||
                    starts_with(e.describe_simple(), L"I/O error: can't close file (\""))
            << e.describe_simple().c_str();
    }
}

TEST_F(FileByteStreamTest, CloseReportsBytesThatNeverArrived) {
    // The run time holds small writes back; the pipe's reader is gone before they are flushed.
    kyvtest::ReaderlessPipe pipe;
    ASSERT_TRUE(pipe.valid());
    // The order matters: the stream has to be opened while the pipe still has its reader, and the
    // reader is cut off before any byte is written.
    KYV::FileByteStream stream(pipe.name(), KYV::bytestream::mode_write);
    pipe.cut();
    const unsigned char bytes[3] = {1, 2, 3};
    // The write reports all 3 bytes as taken because they are merely buffered. This success is
    // what makes the error at the close indispensable.
    EXPECT_EQ(stream.Write(bytes, 3), 3u);
    try {
        stream.Close();
        FAIL() << "a lost write was not reported";
    } catch (const KYV::io_exception& e) {
        EXPECT_EQ(std::wstring(e.describe_simple()),
                  L"I/O error: can't close file (\"" + pipe.name() + L"\": the receiving end is closed)");
    }
}

// A device that takes no byte (the host's /dev/full): the run time holds small writes back, and
// the first step that writes them out meets a full disk. A seek is such a step, and this run
// time's seek answers success for it: only its error indicator tells.
TEST_F(FileByteStreamTest, EveryStepThatMeetsAFullDiskIsAnErrorNamingFileAndCause) {
    // Under Wine the Z: drive normally stands for the host's root folder, so this path reaches
    // /dev/full there.
    const std::wstring device = L"Z:\\dev\\full";
    const std::wstring cause = L" (\"" + device + L"\": no space is left on the disk)";
    // The 100 bytes fit in the buffer and stay there until the step under test pushes them out.
    // The 64 KiB are meant to be too much to hold back, so the write itself meets the full disk.
    const Bytes few(100, 1), many(64 * 1024, 2);
    // A case pairs the step that must fail with the start of its message. The shared cause is
    // appended to that when the texts are compared.
    struct Case {
        const char* name;
        std::function<void(KYV::FileByteStream&)> step;
        const wchar_t* error;
    };
    // The lambdas capture few and many by reference, so both must stay declared ahead of this
    // table.
    const Case cases[] = {
        {"seek",
         [&](KYV::FileByteStream& s) {
             s.Write(few.data(), few.size());
             s.SetPosition(0);
         },
         L"I/O error: Seek operation returned an error"},
        {"write", [&](KYV::FileByteStream& s) { s.Write(many.data(), many.size()); },
         L"I/O error: Write operation returned an error"},
        {"flush",
         [&](KYV::FileByteStream& s) {
             s.Write(few.data(), few.size());
             s.Flush();
         },
         L"I/O error: can't flush file"},
        {"close",
         [&](KYV::FileByteStream& s) {
             s.Write(few.data(), few.size());
             s.Close();
         },
         L"I/O error: can't close file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new stream, because a stream that has failed once keeps reporting it at
        // its close.
        KYV::FileByteStream stream(device, KYV::bytestream::mode_write);
        try {
            c.step(stream);
            ADD_FAILURE() << "no error";
        } catch (const KYV::io_exception& e) {
            EXPECT_EQ(std::wstring(e.describe_simple()), c.error + cause);
        }
        // Nothing said "written" after a failure, even when its exception was caught on the way.
        try {
            // After a failed seek, write or flush the close must fail too, with the same cause.
            // Where the step was itself a close, a second one may pass quietly, but if it throws
            // its text must match.
            stream.Close();
            if (std::string(c.name) != "close") { ADD_FAILURE() << "the close passed"; }
        } catch (const KYV::io_exception& e) {
            EXPECT_EQ(std::wstring(e.describe_simple()), L"I/O error: can't close file" + cause);
        }
    }
}

// The flush to the disk is a step of its own that can fail after every byte was handed over: the
// host's /dev/full takes an empty flush but no flush to the disk (Wine answers error 87), and a
// save must not be told as done.
TEST_F(FileByteStreamTest, AFailedFlushToTheDiskIsAnErrorAndTheCloseSaysSoAgain) {
    const std::wstring device = L"Z:\\dev\\full";
    // The cause text is taken from the library's own function for error 87, so the comparison
    // follows that function's wording and still pins the sentence around it.
    const std::wstring cause = L" (\"" + device + L"\": " +
                               std::wstring(KYV::file_error_cause(ERROR_INVALID_PARAMETER, device)) + L")";
    KYV::FileByteStream stream(device, KYV::bytestream::mode_write);
    stream.Flush();  // nothing held back: handing over succeeds
    try {
        // The argument true asks for the flush to the disk on top of handing the bytes over, which
        // the plain Flush above has just done without error.
        stream.Flush(true);
        ADD_FAILURE() << "the flush to the disk passed";
    } catch (const KYV::io_exception& e) {
        EXPECT_EQ(std::wstring(e.describe_simple()), L"I/O error: can't flush file" + cause);
    }
    try {
        // No byte was written, so the close has nothing of its own to lose. It must fail because
        // the stream remembers the earlier flush error, including its cause.
        stream.Close();
        ADD_FAILURE() << "the close passed";
    } catch (const KYV::io_exception& e) {
        EXPECT_EQ(std::wstring(e.describe_simple()), L"I/O error: can't close file" + cause);
    }
}

TEST_F(FileByteStreamTest, ClosedStreamRefusesEveryOperation) {
    KYV::FileByteStream stream(m_folder.write(L"c", Bytes{1}), KYV::bytestream::mode_read);
    stream.Close();
    // Closing again is allowed and must not throw, in contrast to the other operations below.
    stream.Close();
    // Left without a value on purpose of the calls below: they are expected to throw before they
    // use it.
    unsigned char byte;
    EXPECT_THROW(stream.Read(&byte, 1), KYV::null_pointer_exception);
    EXPECT_THROW(stream.Write(&byte, 1), KYV::null_pointer_exception);
    EXPECT_THROW(stream.GetPosition(), KYV::null_pointer_exception);
    EXPECT_THROW(stream.IsEndOfFile(), KYV::null_pointer_exception);
    EXPECT_THROW(stream.SetPosition(0, KYV::kSeekBegin), KYV::null_pointer_exception);
    // The file is released: it can be deleted while the object lives.
    EXPECT_TRUE(DeleteFileW(m_folder.path(L"c").c_str()));
}

TEST_F(FileByteStreamTest, ReadRateStatisticLivesWithTheStream) {
    // The checks are relative to this baseline, as entries from elsewhere may already be
    // registered.
    size_t before = count_registered(KYV::kStatPhysicalReadRate);
    {
        KYV::FileByteStream a(m_folder.write(L"s1", Bytes{1}), KYV::bytestream::mode_read);
        KYV::FileByteStream b(m_folder.write(L"s2", Bytes{1}), KYV::bytestream::mode_read);
        // Two open streams add two entries under the same statistic name, so registering one does
        // not replace the other.
        EXPECT_EQ(count_registered(KYV::kStatPhysicalReadRate), before + 2);
    }
    EXPECT_EQ(count_registered(KYV::kStatPhysicalReadRate), before);
    // A constructor that throws gets no destructor call, so the failed open itself must leave no
    // entry behind.
    EXPECT_THROW(KYV::FileByteStream(m_folder.path(L"none"), KYV::bytestream::mode_read),
                 KYV::file_not_found);
    EXPECT_EQ(count_registered(KYV::kStatPhysicalReadRate), before);
}

TEST_F(FileByteStreamTest, SinkReceivesPositiveRates) {
    // 4 << 20 is 4,194,304 bytes, or 4 MiB, moved by a single call in each direction.
    Bytes big = kyvtest::pattern_bytes(4 << 20);
    std::wstring path = m_folder.write(L"big", big);
    RecordingSink sink;
    KYV::FileByteStream stream(path, KYV::bytestream::mode_read_write);
    EXPECT_EQ(stream.GetPerformanceStats(), nullptr);
    stream.SetPerformanceStats(&sink);
    EXPECT_EQ(stream.GetPerformanceStats(), &sink);
    Bytes back(big.size());
    EXPECT_EQ(stream.Read(back.data(), back.size()), big.size());
    EXPECT_EQ(back, big);
    // Going back to the start makes the write cover the bytes just read. Without it the write
    // would begin at 4 MiB and double the file.
    stream.SetPosition(0ull);
    stream.Write(big.data(), big.size());
    // One call gives one report, however large the block. ASSERT guards the index on the next
    // line, which would be out of range if no report had come.
    ASSERT_EQ(sink.reads.size(), 1u);
    EXPECT_GT(sink.reads[0], 0.0);
    ASSERT_EQ(sink.writes.size(), 1u);
    EXPECT_GT(sink.writes[0], 0.0);
}

// A collection listener that refuses every registration makes AddStatistic fail.
struct RefusingListener : KYV::Listener {
    // Throws an int, a type outside the library's exception classes, so code on the way that
    // catches just those classes does not stop it.
    void OnNotify(KYV::Broadcaster&, int code, void*) override {
        if (code == KYV::StatCollection::kStatisticAdded) throw 1;
    }
};

TEST_F(FileByteStreamTest, FailedRegistrationReleasesTheFile) {
    std::wstring path = m_folder.write(L"reg", Bytes{1, 2});
    RefusingListener refusing;
    // The subscription acts on the whole collection, so while it lasts it would make other streams
    // fail as well. It has to be undone before the listener goes out of scope.
    KYV::StatCollection::StaticSubscribeListener(&refusing);
    bool threw = false;
    try {
        KYV::FileByteStream stream(path, KYV::bytestream::mode_read_write);
    } catch (...) {
        // A flag is set here and tested later, so that no assertion can leave the test before the
        // listener is unsubscribed.
        threw = true;
    }
    KYV::StatCollection::StaticUnsubscribeListener(&refusing);
    EXPECT_TRUE(threw);
    EXPECT_TRUE(DeleteFileW(path.c_str()));  // no handle left open on it
}

}  // namespace
