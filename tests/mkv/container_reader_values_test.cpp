// The primitive reader's variable-length integers, sizes and typed values over the memory,
// file and read-ahead streams, with partial reads allowed and refused.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerReader.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Types.h"
#include "support/mkv_test_support.h"

using namespace mkvtest;

namespace {

// One combination of stream type and short-read policy; the suite at the end runs every test with
// each of them.
struct StreamConfig {
    StreamKind kind;
    bool partial;
};

// GoogleTest finds this function through the argument's namespace, so it has to stay beside
// StreamConfig. Without it a failure would show the parameter as raw bytes.
void PrintTo(const StreamConfig& c, std::ostream* os) {
    *os << KindName(c.kind) << (c.partial ? " partial" : " whole");
}

// One typed read by name, the value thrown away.
void ReadOne(MKV::ContainerReader& r, const std::string& kind) {
    unsigned long long u = 0;
    long long s = 0;
    double d = 0;
    std::string text;
    std::vector<unsigned char> bytes;
    short code = 0;
    signed char byte = 0;
    // A name that is not listed reads nothing and raises no error, so a misspelt one makes a test
    // that expects an exception fail.
    if (kind == "vint")
        r.ReadVInt(u, false);
    else if (kind == "uint")
        r.ReadUInt(u);
    else if (kind == "int")
        r.ReadInt(s);
    else if (kind == "date")
        r.ReadDate(s);
    else if (kind == "float")
        r.ReadFloat(d);
    else if (kind == "string")
        r.ReadString(text);
    else if (kind == "binary")
        r.ReadBinary(bytes, 0);
    else if (kind == "int16")
        r.ReadInt16(code);
    else if (kind == "int8")
        r.ReadInt8(byte);
}

class ReaderValues : public testing::TestWithParam<StreamConfig> {
protected:
    // A reader over bytes on the parameter's stream.
    MKV::ContainerReader& Over(const Bytes& bytes) {
        // Every call starts a new reader at position 0 and destroys the one before, so
        // Over(bytes).ReadInt(s) can be repeated on the same bytes, but an older reference is no
        // longer valid.
        m_reader = std::make_unique<MKV::ContainerReader>();
        m_reader->Open(MakeStream(GetParam().kind, m_folder, bytes, GetParam().partial));
        return *m_reader;
    }

    // Declared before the reader so that it is destroyed after it, once the stream made with this
    // folder is gone.
    kyvtest::TempFolder m_folder;
    std::unique_ptr<MKV::ContainerReader> m_reader;
};

TEST_P(ReaderValues, VintsOfEveryWidthWithAndWithoutTheMarker) {
    for (int width = 1; width <= 8; ++width) {
        // The lowest two and the highest two values of a width. Each byte of width gives 7 bits of
        // value, so width 1 ends with 126 and 127.
        for (unsigned long long value : {0ULL, 1ULL, (1ULL << (7 * width)) - 2, (1ULL << (7 * width)) - 1}) {
            SCOPED_TRACE(testing::Message() << "width " << width << " value " << value);
            MKV::ContainerReader& reader = Over(Vint(value, width) + Bytes{0xAA});
            unsigned long long read = 0;
            EXPECT_EQ(reader.ReadVInt(read, false), static_cast<unsigned long long>(width));
            EXPECT_EQ(read, value);  // no pattern is special for a plain vint
            // The forced seek goes back to read the same bytes again, this time keeping the
            // marker.
            reader.SetCurrentPosition(0, true);
            EXPECT_EQ(reader.ReadVInt(read, true), static_cast<unsigned long long>(width));
            // The marker is the bit just above the value bits: the value 1 reads as 0x81 in one
            // byte and as 0x4001 in two.
            EXPECT_EQ(read, value | (1ULL << (7 * width)));
        }
    }
}

TEST_P(ReaderValues, WorkedVints) {
    // The number of leading zero bits in the first byte gives the width: 0x81 has none and is one
    // byte long, 0x40 has one and takes two, 0x01 has seven and takes eight. The last case is 2^56
    // - 1, the largest value a vint can hold.
    struct Case {
        Bytes bytes;
        unsigned long long value;
    } cases[] = {{{0x81}, 1},
                 {{0x40, 0x01}, 1},
                 {{0xFF}, 127},
                 {{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 72057594037927935ULL}};
    for (const auto& c : cases) {
        MKV::ContainerReader& reader = Over(c.bytes);
        unsigned long long value = 0;
        reader.ReadVInt(value, false);
        EXPECT_EQ(value, c.value);
    }
    // 0x1A has three leading zero bits, so the ID is four bytes long. ReadID() keeps the marker,
    // which is part of an ID.
    MKV::ContainerReader& reader = Over({0x1A, 0x45, 0xDF, 0xA3});
    unsigned long long id = 0;
    EXPECT_EQ(reader.ReadID(id), 4u);
    EXPECT_EQ(id, 0x1A45DFA3u);
    reader.SetCurrentPosition(0, true);
    reader.ReadID(id);
    EXPECT_EQ(id, 0x1A45DFA3u);
}

TEST_P(ReaderValues, AFirstByteOfZeroThrowsWithTheLocationAfterIt) {
    MKV::ContainerReader& reader = Over({0x81, 0x00, 0x81});
    unsigned long long value = 0;
    // This good read moves the counter to 1, so the bad byte is the second one and the message
    // names location 2, just behind it.
    reader.ReadVInt(value, false);
    try {
        reader.ReadVInt(value, false);
        FAIL() << "no throw";
    } catch (const KYV::matroska_invalid_vint_exception& e) {
        EXPECT_EQ(
            std::wstring(e.describe()).find(L"ReadVInt: Found invalid value (>64 bits) at location 2") !=
                std::wstring::npos,
            true)
            << std::wstring(e.describe());
        EXPECT_STREQ(e.function(), "ReadVInt");
    }
    // The counter is not taken back after the failure; it stays behind the byte that was read.
    EXPECT_EQ(reader.GetCurrentPosition(), 2u);
}

TEST_P(ReaderValues, TheAllOnesSizeOfAnyWidthIsUnknownForAMasterAndAnErrorForALeaf) {
    for (int width = 1; width <= 8; ++width) {
        SCOPED_TRACE(width);
        // All value bits are set: 0xFF for width 1, 0x7FFF for width 2.
        Bytes allOnes = Vint((1ULL << (7 * width)) - 1, width);
        MKV::ContainerReader& master = Over(allOnes + Bytes(16, 0));
        unsigned long long size = 0;
        EXPECT_EQ(master.ReadContainer(size), static_cast<unsigned long long>(width));
        EXPECT_EQ(size, MKV::UNKNOWN_VALUE);

        // A leaf has no children that could mark its end, so an unknown size leaves no way to tell
        // how much to read.
        for (const char* leaf : {"uint", "int", "date", "float", "string", "binary"}) {
            MKV::ContainerReader& reader = Over(allOnes + Bytes(16, 0));
            EXPECT_THROW(ReadOne(reader, leaf), KYV::matroska_invalid_data_exception) << leaf;
        }
        // The largest known size of the width is a plain number.
        MKV::ContainerReader& largest = Over(Vint((1ULL << (7 * width)) - 2, width));
        // One less than all ones is an ordinary size again, for example 126 in a single byte.
        largest.ReadContainer(size);
        EXPECT_EQ(size, (1ULL << (7 * width)) - 2);
    }
}

TEST_P(ReaderValues, UnsignedSignedAndDateValuesOfEveryWidth) {
    for (int width = 0; width <= 8; ++width) {
        // Takes the top bytes of the constant: width 2 gives 0x8877. Width 0 is handled apart
        // because shifting a 64-bit number by 64 is undefined in C++.
        unsigned long long pattern = width == 0 ? 0 : 0x8877665544332211ULL >> (8 * (8 - width));
        SCOPED_TRACE(width);
        Bytes bytes = Vint(width, 1) + BigEndian(pattern, width);
        // The 99 shows that a payload of width 0 is really stored as 0 and does not leave the
        // variable as it was.
        unsigned long long u = 99;
        EXPECT_EQ(Over(bytes).ReadUInt(u), static_cast<unsigned long long>(1 + width));
        EXPECT_EQ(u, pattern);
        long long s = 99;
        Over(bytes).ReadInt(s);
        long long expected = 0;
        // Shifting up puts the top bit of the payload into bit 63, and shifting the signed number
        // back down copies it over the upper bytes. For width 1, 0x88 becomes -120.
        if (width != 0) expected = static_cast<long long>(pattern << (64 - 8 * width)) >> (64 - 8 * width);
        EXPECT_EQ(s, expected);  // the top byte 0x88.. is negative at every width
        long long d = 99;
        // The date comes back as the raw signed number; the reader converts nothing.
        Over(bytes).ReadDate(d);
        EXPECT_EQ(d, expected);
    }
    long long s = 0;
    Over({0x81, 0xFF}).ReadInt(s);
    EXPECT_EQ(s, -1);
    // The leading zero byte keeps the sign bit clear, so 0x00FF is 255 where 0xFF alone is -1.
    Over({0x82, 0x00, 0xFF}).ReadInt(s);
    EXPECT_EQ(s, 255);
}

TEST_P(ReaderValues, PayloadsOverEightBytesAreRefusedBeforeThePayload) {
    Bytes nine = Vint(9, 1) + Bytes(9, 0x11);
    unsigned long long u = 0;
    MKV::ContainerReader& reader = Over(nine);
    EXPECT_THROW(reader.ReadUInt(u), KYV::matroska_invalid_uint_exception);
    // Only the size field has been consumed, so the counter stands on the first payload byte after
    // the refusal.
    EXPECT_EQ(reader.GetCurrentPosition(), 1u);
    long long s = 0;
    // The signed and date readers report this with the same exception type as the unsigned one.
    EXPECT_THROW(Over(nine).ReadInt(s), KYV::matroska_invalid_uint_exception);
    EXPECT_THROW(Over(nine).ReadDate(s), KYV::matroska_invalid_uint_exception);
}

TEST_P(ReaderValues, FloatsOfFourAndEightBytes) {
    double value = 0;
    Over({0x84, 0x3F, 0x80, 0x00, 0x00}).ReadFloat(value);
    EXPECT_EQ(value, 1.0);
    Over({0x84, 0x3E, 0xAA, 0xAA, 0xAB}).ReadFloat(value);
    // The four bytes hold 1/3 in single precision. Widening keeps that rounding, so a comparison
    // with 1.0 / 3.0 would fail.
    EXPECT_EQ(value, static_cast<double>(1.0f / 3.0f));
    Over({0x88, 0x40, 0x8F, 0x40, 0, 0, 0, 0, 0}).ReadFloat(value);
    EXPECT_EQ(value, 1000.0);
    Over({0x88, 0x7F, 0xF8, 0, 0, 0, 0, 0, 0}).ReadFloat(value);
    // A NaN is unequal even to itself, so EXPECT_EQ can't be used.
    EXPECT_TRUE(std::isnan(value));
}

TEST_P(ReaderValues, OtherFloatSizesAreRefusedBeforeTheirPayload) {
    // Size 0 is refused as well, unlike for the integer readers, which take an empty payload as 0.
    for (unsigned size : {0u, 2u, 10u, 100u}) {
        SCOPED_TRACE(size);
        MKV::ContainerReader& reader = Over(Vint(size, 1) + Bytes(size, 0x40));
        double value = 0;
        try {
            reader.ReadFloat(value);
            FAIL();
        } catch (const KYV::matroska_invalid_value_exception& e) {
            EXPECT_NE(std::wstring(e.describe()).find(L"Invalid floating point format"), std::wstring::npos);
        }
        EXPECT_EQ(reader.GetCurrentPosition(), 1u);  // behind the size field only
    }
}

TEST_P(ReaderValues, TextsEndAtTheirFirstZeroByte) {
    // The text is filled beforehand, so the reads have to replace the old content and not append
    // to it.
    std::string text = "x";
    Over({0x85, 'a', 'b', 'c', 0, 0}).ReadString(text);
    EXPECT_EQ(text, "abc");
    Over({0x84, 'a', 0, 'c', 'd'}).ReadString(text);
    EXPECT_EQ(text, "a");
    // The first element is empty and a second one follows; the counter at 1 shows that the second
    // was not touched.
    MKV::ContainerReader& reader = Over({0x80, 0x81, 'z'});
    reader.ReadString(text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(reader.GetCurrentPosition(), 1u);  // an empty text reads nothing more
}

TEST_P(ReaderValues, BinaryWithAndWithoutItsSizeField) {
    std::vector<unsigned char> bytes;
    // A last argument of 0 tells ReadBinary() to take the size from the stream. The result counts
    // that field too: 1 + 3 = 4.
    MKV::ContainerReader& withSize = Over({0x83, 1, 2, 3, 9});
    EXPECT_EQ(withSize.ReadBinary(bytes, 0), 4u);
    EXPECT_EQ(bytes, (Bytes{1, 2, 3}));
    // With a size given, no size field is expected and the 5 is already data. Since 0 has its own
    // meaning, a known empty payload can't be asked for this way.
    MKV::ContainerReader& known = Over({5, 6, 7, 8, 9, 10});
    EXPECT_EQ(known.ReadBinary(bytes, 5), 5u);
    EXPECT_EQ(bytes, (Bytes{5, 6, 7, 8, 9}));
    Over({0x80}).ReadBinary(bytes, 0);
    EXPECT_TRUE(bytes.empty());
}

TEST_P(ReaderValues, FrameDataGoesBehindThePrefix) {
    MKV::ContainerReader& reader = Over({1, 2, 3, 4, 5, 6});
    MKV::MkvBlockDataVector* frame = nullptr;
    // The result counts the 5 bytes taken from the stream, not the 7 in the frame, which begins
    // with the two prefix bytes.
    EXPECT_EQ(reader.ReadBinary(frame, Bytes{0xAA, 0xBB}, 5), 5u);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Bytes(frame->data(), frame->data() + frame->size()), (Bytes{0xAA, 0xBB, 1, 2, 3, 4, 5}));
    frame->clear();
    // ReadBinary() creates the frame and hands it to the caller, who has to delete it.
    delete frame;
}

TEST_P(ReaderValues, PayloadsBeyondTheFileAreRefusedBeforeAnyAllocation) {
    // Sizes up to 2^56 - 2 in front of a few bytes: no allocation of that size is tried.
    for (unsigned long long size : {7ULL, 1000ULL, 0xFFFFFFFFULL, (1ULL << 56) - 2}) {
        SCOPED_TRACE(size);
        // Three bytes follow the size field, so even the smallest size, 7, is too large. The
        // biggest, 2^56 - 2, is the largest size that does not mean "unknown".
        Bytes file = Vint(size, 8) + Bytes{1, 2, 3};
        std::vector<unsigned char> bytes{42};
        EXPECT_THROW(Over(file).ReadBinary(bytes, 0), KYV::matroska_invalid_data_exception);
        EXPECT_EQ(bytes, Bytes{42});  // unchanged by a failed read
        std::string text = "kept";
        EXPECT_THROW(Over(file).ReadString(text), KYV::matroska_invalid_data_exception);
        MKV::MkvBlockDataVector* frame = nullptr;
        EXPECT_THROW(Over(Bytes{1, 2, 3}).ReadBinary(frame, Bytes{1}, size),
                     KYV::matroska_invalid_data_exception);
        // The pointer is still null after the failure, so the caller has nothing to free.
        EXPECT_EQ(frame, nullptr);
    }
}

TEST_P(ReaderValues, ThePayloadLimitBoundsPayloadsToo) {
    MKV::ContainerReader& reader = Over({0x84, 1, 2, 3, 4, 0x81, 7});
    // The limit is a position, not a length: the payload is 4 bytes long but runs from 1 to 5,
    // which is past 4, although the file itself has 7 bytes.
    reader.SetPayloadLimit(4);
    std::vector<unsigned char> bytes;
    EXPECT_THROW(reader.ReadBinary(bytes, 0), KYV::matroska_invalid_data_exception);
    // UNKNOWN_VALUE lifts the limit again. The failed read has moved the counter behind the size
    // field, so the reader must also go back to 0.
    reader.SetPayloadLimit(MKV::UNKNOWN_VALUE);
    reader.SetCurrentPosition(0, true);
    reader.ReadBinary(bytes, 0);
    EXPECT_EQ(bytes.size(), 4u);
}

TEST_P(ReaderValues, ShortReadsAreErrors) {
    // Each entry is paired by index with the file of the same place in the next list, so the two
    // must stay equally long and in the same order.
    const char* reads[] = {"vint", "uint", "int", "float", "int16", "int8"};
    // Each value is cut short: a vint announcing 3 bytes with 2 present, payloads missing bytes.
    std::vector<Bytes> files = {{0x20, 0x01}, {0x84, 1, 2}, {0x82, 1}, {0x88, 1, 2, 3}, {0x01}, {}};
    for (size_t i = 0; i < std::size(reads); ++i) {
        SCOPED_TRACE(i);
        MKV::ContainerReader& reader = Over(files[i]);
        bool threw = false;
        try {
            ReadOne(reader, reads[i]);
        } catch (const KYV::exception&) {
            threw = true;  // the reader's own error, or the stream's when it refuses partial reads
        }
        EXPECT_TRUE(threw);
    }
}

TEST_P(ReaderValues, RawBlockHeaderFields) {
    MKV::ContainerReader& reader = Over({0xFF, 0xFE, 0x7F, 0xFF, 0x80, 0x00, 0x86});
    short code = 0;
    // Two bytes, highest first, read as a signed number: 0xFFFE is -2 and 0x8000 is -32768.
    reader.ReadInt16(code);
    EXPECT_EQ(code, -2);
    reader.ReadInt16(code);
    EXPECT_EQ(code, 32767);
    reader.ReadInt16(code);
    EXPECT_EQ(code, -32768);
    signed char flags = 0;
    // The result is the position behind the byte, 3 * 2 + 1 = 7, and not the number of bytes read
    // as with the other values.
    EXPECT_EQ(reader.ReadInt8(flags), 7u);
    EXPECT_EQ(static_cast<unsigned char>(flags), 0x86);
}

TEST_P(ReaderValues, PositionsAndTheStopFlag) {
    MKV::ContainerReader& reader = Over({0x81, 0x82, 0x83, 0x84});
    unsigned long long v = 0;
    reader.ReadVInt(v, false);
    // Passing 0 means "where the counter stands now", which is 1 after the first vint. Any other
    // number is stored as given.
    reader.SetCurrentElementPosition(0);
    EXPECT_EQ(reader.GetCurrentElementPosition(), 1u);
    reader.SetCurrentElementPosition(3);
    EXPECT_EQ(reader.GetCurrentElementPosition(), 3u);
    reader.SetCurrentPosition(2, false);
    reader.ReadVInt(v, false);
    EXPECT_EQ(v, 3u);
    EXPECT_FALSE(reader.HasParsingStopped());
    reader.StopParsing();
    EXPECT_TRUE(reader.HasParsingStopped());
    // Asking for the flag clears it, so a stop request is seen once; code that asks twice must
    // keep the first answer.
    EXPECT_FALSE(reader.HasParsingStopped());
}

TEST_P(ReaderValues, TheEndOfFileIsTheCounterAtOrPastTheEnd) {
    MKV::ContainerReader& reader = Over({0x81, 0x82, 0x83});
    EXPECT_EQ(reader.GetEOFPosition(), 3u);
    EXPECT_FALSE(reader.IsEndOfFile());
    unsigned long long v = 0;
    reader.ReadVInt(v, false);
    EXPECT_EQ(v, 1u);  // the stream still stands where the counter does
    reader.SetCurrentPosition(3, false);
    EXPECT_TRUE(reader.IsEndOfFile());
    // The counter may be set beyond the last byte. The test is "at or past the end", so 10 in a
    // file of 3 bytes counts as the end too.
    reader.SetBufferedByteStreamPosition(10);
    EXPECT_TRUE(reader.IsEndOfFile());
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ReaderValues,
    testing::Values(StreamConfig{StreamKind::kMemory, true}, StreamConfig{StreamKind::kMemory, false},
                    StreamConfig{StreamKind::kFile, true}, StreamConfig{StreamKind::kFile, false},
                    StreamConfig{StreamKind::kBuffered, true}, StreamConfig{StreamKind::kBuffered, false}),
    [](const testing::TestParamInfo<StreamConfig>& info) {
        std::string name = KindName(info.param.kind);
        // GoogleTest allows no hyphen in a test name, so any in the kind's name are taken out
        // before the suffix is added.
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name + (info.param.partial ? "Partial" : "Whole");
    });

}  // namespace
