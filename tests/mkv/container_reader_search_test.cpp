// The primitive reader's element search, its end-of-file measurement, seeks and timers.

#include <gtest/gtest.h>

#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerReader.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Types.h"
#include "support/mkv_test_support.h"

using namespace mkvtest;

namespace {

// The ID in file order, highest byte first; the searches name the same ID as the number
// 0x1A45DFA3.
const Bytes kEbmlId = {0x1A, 0x45, 0xDF, 0xA3};

// size bytes of junk that holds no byte of the EBML ID, with the ID at each offset given.
Bytes JunkWithIdAt(size_t size, std::initializer_list<size_t> offsets) {
    Bytes bytes(size, 0x55);
    // The copy has no bounds check, so an offset must leave room for 4 bytes: 96 is the last one
    // that fits into 100.
    for (size_t offset : offsets) std::copy(kEbmlId.begin(), kEbmlId.end(), bytes.begin() + offset);
    return bytes;
}

class ReaderSearch : public testing::TestWithParam<StreamKind> {
protected:
    MKV::ContainerReader& Over(const Bytes& bytes, bool partial = true) {
        // A second call destroys the reader of the first, so a reference returned earlier must not
        // be used after it.
        m_reader = std::make_unique<MKV::ContainerReader>();
        m_reader->Open(MakeStream(GetParam(), m_folder, bytes, partial));
        return *m_reader;
    }

    // Members are destroyed in reverse order, so the reader goes before the folder that was handed
    // to its stream. Keep the folder declared first.
    kyvtest::TempFolder m_folder;
    std::unique_ptr<MKV::ContainerReader> m_reader;
};

TEST_P(ReaderSearch, TheHeaderAfterJunkIsFoundWithTheCounterOnIt) {
    MKV::ContainerReader& reader = Over(JunkWithIdAt(5000, {10}));
    reader.SeekEOF();
    EXPECT_TRUE(reader.FindElement(0x1A45DFA3, true, 1024));
    EXPECT_EQ(reader.GetCurrentPosition(), 10u);
    unsigned long long id = 0;
    reader.ReadID(id);
    // ReadID() starts where the stream really is, so it would fail if the search had corrected the
    // counter alone after reading a whole chunk.
    EXPECT_EQ(id, 0x1A45DFA3u);  // the stream stands on the match too
}

TEST_P(ReaderSearch, NoHeaderWithinTheLimitIsFalse) {
    // The file goes on far beyond the limit, so the search ends by its limit and reports false;
    // running out of file would throw instead.
    MKV::ContainerReader& reader = Over(JunkWithIdAt(5000, {1030}));
    EXPECT_FALSE(reader.FindElement(0x1A45DFA3, true, 1024));
}

TEST_P(ReaderSearch, AFileShorterThanTheChunkIsSearchedToo) {
    for (bool partial : {true, false}) {
        // The offsets are the first byte, one in the middle, and the last place where the 4-byte
        // ID still fits: 96 + 4 = 100.
        for (size_t offset : {0u, 7u, 96u}) {
            SCOPED_TRACE(testing::Message() << offset << (partial ? " partial" : " whole"));
            MKV::ContainerReader& reader = Over(JunkWithIdAt(100, {offset}), partial);
            reader.SeekEOF();
            if (!partial) {
                // A stream that refuses short reads throws its own error at the short chunk.
                EXPECT_THROW(reader.FindElement(0x1A45DFA3, true, 1024), KYV::exception);
                continue;
            }
            EXPECT_TRUE(reader.FindElement(0x1A45DFA3, true, 1024));
            EXPECT_EQ(reader.GetCurrentPosition(), offset);
        }
    }
}

TEST_P(ReaderSearch, AShortFileWithoutTheIdEndsWithTheEndOfFileError) {
    // The same miss as in a long file, but the 600 bytes run out before the limit of 1024 is
    // reached, which makes it an exception and not false.
    MKV::ContainerReader& reader = Over(JunkWithIdAt(600, {}));
    try {
        reader.FindElement(0x1A45DFA3, true, 1024);
        FAIL();
    } catch (const KYV::matroska_invalid_data_exception& e) {
        EXPECT_NE(std::wstring(e.describe()).find(L"Encountered end of file while searching for an element"),
                  std::wstring::npos);
    }
}

TEST_P(ReaderSearch, AnIdAcrossAChunkBoundaryIsFoundAtItsTruePosition) {
    // An ID at 4092 ends exactly with the first 4096-byte chunk. From 4093 on it is split, and is
    // found because the next chunk begins again at 4092.
    for (size_t offset : {4094u, 4093u, 4092u, 4095u}) {
        SCOPED_TRACE(offset);
        MKV::ContainerReader& reader = Over(JunkWithIdAt(20000, {offset}));
        EXPECT_TRUE(reader.FindElement(0x1A45DFA3, true, 10240));
        EXPECT_EQ(reader.GetCurrentPosition(), offset);
    }
}

TEST_P(ReaderSearch, ALimitOf10240ReadsThreeOverlappingChunks) {
    // Neighbouring chunks share 4 bytes, so each starts 4092 after the last. The second ends at
    // 8188, still below the limit, so a third is read, and it is read whole: the search reaches
    // 12280 and not just 10240.
    MKV::ContainerReader& reader = Over(JunkWithIdAt(30000, {}));
    EXPECT_FALSE(reader.FindElement(0x1A45DFA3, true, 10240));
    // Chunks start at 0, 4092 and 8184; the counter stands behind the last one.
    EXPECT_EQ(reader.GetCurrentPosition(), 8184u + 4096u);
    // An ID right behind the third chunk's overlap is not found; inside it, it is.
    MKV::ContainerReader& inside = Over(JunkWithIdAt(30000, {12276}));
    // 12276 + 4 = 12280, so this ID fills the very last bytes of the third chunk.
    EXPECT_TRUE(inside.FindElement(0x1A45DFA3, true, 10240));
    MKV::ContainerReader& outside = Over(JunkWithIdAt(30000, {12300}));
    EXPECT_FALSE(outside.FindElement(0x1A45DFA3, true, 10240));
}

TEST_P(ReaderSearch, NoLimitSearchesToTheEnd) {
    MKV::ContainerReader& reader = Over(JunkWithIdAt(20000, {19990}));
    // A limit of 0 means no limit. Such a search can't end with false: it finds the ID or throws
    // at the end of the file.
    EXPECT_TRUE(reader.FindElement(0x1A45DFA3, true, 0));
    EXPECT_EQ(reader.GetCurrentPosition(), 19990u);
    MKV::ContainerReader& none = Over(JunkWithIdAt(20000, {}));
    EXPECT_THROW(none.FindElement(0x1A45DFA3, true, 0), KYV::matroska_invalid_data_exception);
}

TEST_P(ReaderSearch, SearchesStartAtTheCounterWithoutFromStart) {
    MKV::ContainerReader& reader = Over(JunkWithIdAt(9000, {100, 5000}));
    // The ID at 100 lies before the counter and must be ignored. The position found is still
    // counted from the start of the file, not from 200.
    reader.SetCurrentPosition(200, false);
    EXPECT_TRUE(reader.FindElement(0x1A45DFA3, false, 8000));
    EXPECT_EQ(reader.GetCurrentPosition(), 5000u);
}

TEST_P(ReaderSearch, IdZeroMatchesWhereTheSearchBegins) {
    MKV::ContainerReader& reader = Over(JunkWithIdAt(9000, {}));
    reader.SetCurrentPosition(300, false);
    // ID 0 acts as a wildcard that accepts the first place looked at, so the counter comes back
    // unchanged.
    EXPECT_TRUE(reader.FindElement(0, false, 1024));
    EXPECT_EQ(reader.GetCurrentPosition(), 300u);
}

TEST_P(ReaderSearch, ShortIdsAreSearchedByTheirOwnBytes) {
    Bytes bytes(3000, 0x55);
    // 0xA3 is an ID of one byte. No zero bytes stand before it, so a search that padded the ID to
    // four bytes would miss it.
    bytes[2000] = 0xA3;
    MKV::ContainerReader& reader = Over(bytes);
    EXPECT_TRUE(reader.FindElement(0xA3, true, 0));
    EXPECT_EQ(reader.GetCurrentPosition(), 2000u);
}

TEST_P(ReaderSearch, SeekEofMeasuresOnceAndLeavesTheStreamAtTheCounter) {
    MKV::ContainerReader& reader = Over({0x81, 0x82, 0x83, 0x84, 0x85});
    unsigned long long v = 0;
    reader.ReadVInt(v, false);
    // Measuring moves the stream to its end. It has to come back to the counter at 1, or the next
    // read would not return the 2 of the second byte.
    reader.SeekEOF();
    EXPECT_EQ(reader.GetEOFPosition(), 5u);
    EXPECT_EQ(reader.GetCurrentPosition(), 1u);
    reader.ReadVInt(v, false);
    EXPECT_EQ(v, 2u);
}

TEST_P(ReaderSearch, SeeksAreSkippedUnlessForcedAndTimed) {
    MKV::ContainerReader& reader = Over(Bytes(100, 0x81));
    // The timer is returned by reference and set to zero here, so that time spent on earlier seeks
    // does not count.
    reader.SeekElapsed() = 0.0;
    reader.SetCurrentPosition(0, false);
    // An exact comparison is right: the counter is already at 0, so without force no seek is made
    // and nothing is added.
    EXPECT_EQ(reader.SeekElapsed(), 0.0);  // no stream call
    reader.SetCurrentPosition(0, true);
    reader.SetCurrentPosition(50, false);
    unsigned long long v = 0;
    reader.ReadVInt(v, false);
    EXPECT_EQ(reader.GetCurrentPosition(), 51u);
    // A read may be too quick for the clock, so zero has to be accepted.
    EXPECT_GE(reader.ReadElapsed(), 0.0);
}

TEST(ReaderStreamOfLengthZero, TheEndIsUnknownAndTheStreamDecides) {
    MKV::ContainerReader reader;
    reader.Open(new KYV::MemoryByteStream());
    // A length of 0 is treated as not known, not as an end at position 0. The counter then has
    // nothing to be compared with, and the end of file is asked of the stream.
    EXPECT_EQ(reader.GetEOFPosition(), MKV::UNKNOWN_VALUE);
    EXPECT_TRUE(reader.IsEndOfFile());
}

TEST(ReaderWithoutStream, ReadsThrow) {
    MKV::ContainerReader reader;
    unsigned long long v = 0;
    // No stream was opened; the read reports that as an exception and does not touch a null
    // stream.
    EXPECT_THROW(reader.ReadVInt(v, false), KYV::io_exception);
    reader.Close();  // nothing to close
}

TEST(ReaderOpen, ASecondOpenReleasesTheFirstStreamAndItsLength) {
    MKV::ContainerReader reader;
    reader.Open(new KYV::MemoryByteStream({0x81}));
    EXPECT_EQ(reader.GetEOFPosition(), 1u);
    // The reader takes over the stream, so the test deletes neither. The length has to be measured
    // anew: keeping the old 1 would put the end of file before the second byte.
    reader.Open(new KYV::MemoryByteStream({0x82, 0x83}));
    EXPECT_EQ(reader.GetEOFPosition(), 2u);
    unsigned long long v = 0;
    reader.ReadVInt(v, false);
    EXPECT_EQ(v, 2u);
}

INSTANTIATE_TEST_SUITE_P(Streams, ReaderSearch,
                         testing::Values(StreamKind::kMemory, StreamKind::kFile, StreamKind::kBuffered),
                         [](const testing::TestParamInfo<StreamKind>& info) {
                             // GoogleTest builds the test names from these texts, so they must be
                             // unique and made of letters, digits or underscores.
                             return info.param == StreamKind::kMemory ? "Memory"
                                    : info.param == StreamKind::kFile ? "File"
                                                                      : "ReadAhead";
                         });

}  // namespace
