/*
 * Typed values are read from memory, file and read-ahead streams, and written to the first two,
 * under three byte-order settings. The results are checked against numbers assembled byte by byte
 * from one fixed sequence, so the expectation does not depend on the swap code under test. Later
 * tests cover values cut short by the end of the stream, then the swap functions on their own. The
 * expected numbers assume a little-endian platform, where an unset order reverses bytes just as
 * big-endian does.
 */
#include "common/kyv_bytestream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "common/kyv_buffered_bytestream.h"
#include "common/kyv_file_bytestream.h"
#include "support/kyv_io_test_support.h"

namespace {

using kyvtest::Bytes;

// The bytes all differ, so a misplaced one shows at any width. The high first and last bytes set
// the sign bit in some of the signed values, and none of the float or double patterns is a NaN.
const Bytes kSource = {0x81, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xF8};

// Plain reference: the first size bytes read in the given order as an unsigned number.
uint64_t assemble(const Bytes& bytes, size_t size, bool bigEndian) {
    // With size 2, big-endian order takes 81 then 02 and gives 0x8102; little-endian order starts
    // at index 1 and gives 0x0281.
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i) {
        size_t index = bigEndian ? i : size - 1 - i;
        value = (value << 8) | bytes[index];
    }
    return value;
}

// Narrowing to an integer of the same width before the copy keeps the low-order bits whatever the
// host's byte order. The copy carries the bit pattern into a float unchanged, where a cast would
// convert the number. Types that are not 1, 2 or 4 bytes wide are taken to be 8.
template <typename T>
T from_bits(uint64_t bits) {
    T value;
    if constexpr (sizeof(T) == 1) {
        uint8_t b = static_cast<uint8_t>(bits);
        std::memcpy(&value, &b, 1);
    } else if constexpr (sizeof(T) == 2) {
        uint16_t b = static_cast<uint16_t>(bits);
        std::memcpy(&value, &b, 2);
    } else if constexpr (sizeof(T) == 4) {
        uint32_t b = static_cast<uint32_t>(bits);
        std::memcpy(&value, &b, 4);
    } else {
        std::memcpy(&value, &bits, 8);
    }
    return value;
}

// Compares representations, because == would call equal NaNs different and 0.0 equal to -0.0.
template <typename T>
bool same_bits(T a, T b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The stream kinds the typed operations run over. The read-ahead stream's buffer of 4 bytes
// serves the 8-byte values by its large-read path.
enum class Kind { kMemory, kFile, kBuffered };

// The order is set on the file stream before it is wrapped and not on the wrapper, so the read
// test also needs the read-ahead stream to honour its source's order.
std::unique_ptr<KYV::ByteStream> make_stream(Kind kind, const kyvtest::TempFolder& folder, const Bytes& bytes,
                                             KYV::EndianType order) {
    if (kind == Kind::kMemory) return std::make_unique<kyvtest::MemoryByteStream>(bytes, order);
    // A new name for each call lets one test hold several file streams in the same folder without
    // one overwriting another.
    static int n = 0;
    std::wstring path = folder.write(L"typed" + std::to_wstring(++n), bytes);
    auto stream = std::make_unique<KYV::FileByteStream>(path, KYV::bytestream::mode_create_read_write);
    stream->Write(bytes.data(), bytes.size());
    // The write leaves the position behind the last byte; without the rewind the first read would
    // find nothing.
    stream->SetPosition(0ull);
    stream->SetEndianType(order);
    // release() gives up ownership because the read-ahead stream deletes its source itself.
    if (kind == Kind::kBuffered) return std::make_unique<KYV::BufferedByteStream>(stream.release(), 4);
    return stream;
}

template <typename T>
class TypedIo : public testing::Test {
protected:
    kyvtest::TempFolder m_folder;
};

using AllTypes = testing::Types<unsigned char, unsigned short, unsigned int, unsigned long long, signed char,
                                short, int, long long, float, double>;
TYPED_TEST_SUITE(TypedIo, AllTypes);

// For unsigned short the expected value is 0x0281 in little-endian order and 0x8102 in the other
// two. The position must advance by the value's size alone, even when the read-ahead stream has
// already fetched more from its source.
TYPED_TEST(TypedIo, ReadFollowsByteOrderOnEveryStream) {
    for (Kind kind : {Kind::kMemory, Kind::kFile, Kind::kBuffered}) {
        for (KYV::EndianType order : {KYV::kEndianNone, KYV::kLittleEndian, KYV::kBigEndian}) {
            auto stream = make_stream(kind, this->m_folder, kSource, order);
            TypeParam value{};
            stream->Read(value);
            // Order 0 differs from the platform's, so it reads like big-endian on x86-64.
            bool big = order != KYV::kLittleEndian;
            TypeParam expected = from_bits<TypeParam>(assemble(kSource, sizeof(TypeParam), big));
            EXPECT_TRUE(same_bits(value, expected)) << "kind " << int(kind) << " order " << order;
            EXPECT_EQ(stream->GetPosition(), sizeof(TypeParam));
        }
    }
}

// The value is built so that a correct write gives the start of kSource in any order: an unsigned
// short is 0x8102 for big-endian and 0x0281 for little-endian, and both must land as 81 02. The
// bytes are checked through the untyped read, which does not reorder, since a typed read alone
// would hide a mistake made equally in both directions.
TYPED_TEST(TypedIo, WriteProducesTheOrderedBytesAndReadsBack) {
    for (Kind kind : {Kind::kMemory, Kind::kFile}) {
        for (KYV::EndianType order : {KYV::kEndianNone, KYV::kLittleEndian, KYV::kBigEndian}) {
            bool big = order != KYV::kLittleEndian;
            TypeParam value = from_bits<TypeParam>(assemble(kSource, sizeof(TypeParam), big));
            auto stream = make_stream(kind, this->m_folder, {}, order);
            stream->Write(value);
            stream->SetPosition(0ull);
            Bytes written(sizeof(TypeParam));
            ASSERT_EQ(stream->Read(written.data(), written.size()), sizeof(TypeParam));
            EXPECT_EQ(written, Bytes(kSource.begin(), kSource.begin() + sizeof(TypeParam)))
                << "order " << order;
            stream->SetPosition(0ull);
            TypeParam back{};
            stream->Read(back);
            EXPECT_TRUE(same_bits(back, value));
        }
    }
}

TEST(ByteOrder, PlatformOrderIsKnownAfterStartUp) {
    EXPECT_EQ(KYV::g_endianness, KYV::kLittleEndian);
    EXPECT_TRUE(is_endianness_known());
    EXPECT_EQ(get_platform_endianness(), KYV::kLittleEndian);
    EXPECT_EQ(KYV::Endianness::GetPlatformEndianness(), KYV::kLittleEndian);
}

TEST(ByteOrder, TwoBytesByOrder) {
    const struct {
        KYV::EndianType order;
        unsigned short expected;
    } cases[] = {{KYV::kLittleEndian, 0x201}, {KYV::kBigEndian, 0x102}, {KYV::kEndianNone, 0x102}};
    for (const auto& c : cases) {
        kyvtest::MemoryByteStream stream({0x01, 0x02}, c.order);
        unsigned short value = 0;
        stream.Read(value);
        EXPECT_EQ(value, c.expected) << "order " << c.order;
    }
}

// 0xFEFF lies in little-endian memory as FF FE. An unset order counts as different from the
// platform's and reverses it, so code that writes a UTF-16LE mark must set the order first.
TEST(ByteOrder, ByteOrderMarkLandsAsFfFeOnlyWithPlatformOrder) {
    kyvtest::MemoryByteStream platform({}, KYV::g_endianness);
    platform.Write(static_cast<unsigned short>(0xFEFF));
    EXPECT_EQ(platform.data(), (Bytes{0xFF, 0xFE}));
    kyvtest::MemoryByteStream unset({}, KYV::kEndianNone);
    unset.Write(static_cast<unsigned short>(0xFEFF));
    EXPECT_EQ(unset.data(), (Bytes{0xFE, 0xFF}));
}

TEST(PartialReads, ShortTypedReadThrowsUnderDefaultPolicy) {
    kyvtest::MemoryByteStream stream({0xAB}, KYV::kBigEndian);
    unsigned short value = 0;
    EXPECT_THROW(stream.Read(value), KYV::partial_read_exception);
}

// After one byte arrives, memory holds AB 11. Little-endian reads that as 0x11AB; big-endian
// reverses it to 11 AB, which is 0xAB11. Since the reversal happens even when no byte arrives, a
// lenient caller cannot take a changed value as proof that data was read.
TEST(PartialReads, ShortTypedReadKeepsOldBytesAndStillReverses) {
    const struct {
        KYV::EndianType order;
        unsigned short expected;
    } cases[] = {{KYV::kBigEndian, 0xAB11}, {KYV::kLittleEndian, 0x11AB}};
    for (const auto& c : cases) {
        kyvtest::MemoryByteStream stream({0xAB}, c.order);
        stream.SetPartialReadPolicy(true);
        unsigned short value = 0x1122;  // bytes 22 11 in memory; the read replaces the first
        stream.Read(value);
        EXPECT_EQ(value, c.expected) << "order " << c.order;
        unsigned int atEnd = 0xDEADBEEF;
        stream.Read(atEnd);  // nothing left: only the reversal happens
        EXPECT_EQ(atEnd, c.order == KYV::kBigEndian ? 0xEFBEADDEu : 0xDEADBEEFu);
    }
}

// The strict and lenient halves use separate streams, so the failed read cannot affect the second
// half. A read at the end must leave the position at 1, while the big-endian value is still
// reversed.
TEST(PartialReads, TypedReadAtTheEndOfFileAndMemoryStreams) {
    kyvtest::TempFolder folder;
    for (Kind kind : {Kind::kMemory, Kind::kFile}) {
        for (KYV::EndianType order : {KYV::kLittleEndian, KYV::kBigEndian}) {
            SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " order " << order);
            const bool big = order == KYV::kBigEndian;
            auto strict = make_stream(kind, folder, {0xAB}, order);
            EXPECT_FALSE(strict->IsEndOfFile());
            unsigned short value = 0;
            EXPECT_THROW(strict->Read(value), KYV::partial_read_exception);

            auto lenient = make_stream(kind, folder, {0xAB}, order);
            lenient->SetPartialReadPolicy(true);
            value = 0x1122;
            lenient->Read(value);
            EXPECT_EQ(value, big ? 0xAB11 : 0x11AB);
            EXPECT_TRUE(lenient->IsEndOfFile());
            unsigned long long atEnd = 0x0102030405060708ull;
            lenient->Read(atEnd);
            EXPECT_EQ(atEnd, big ? 0x0807060504030201ull : 0x0102030405060708ull);
            EXPECT_EQ(lenient->GetPosition(), 1u);
            EXPECT_TRUE(lenient->IsEndOfFile());
        }
    }
}

TEST(PartialReads, SettingsAreKeptAndReported) {
    kyvtest::MemoryByteStream stream;
    EXPECT_FALSE(stream.GetPartialReadPolicy());
    stream.SetPartialReadPolicy(true);
    EXPECT_TRUE(stream.GetPartialReadPolicy());
    EXPECT_EQ(stream.GetEndianType(), KYV::kEndianNone);
    stream.SetEndianType(KYV::kBigEndian);
    EXPECT_EQ(stream.GetEndianType(), KYV::kBigEndian);
    EXPECT_EQ(stream.GetStreamDetails().readAheadBufferSize, 0u);
    EXPECT_EQ(stream.GetStreamDetails().reserved, 0u);
}

// The forms with an order swap only if that order differs from the platform's, so here kBigEndian
// reverses and kLittleEndian returns the argument as it is.
TEST(Byteswap, ValueFunctions) {
    EXPECT_EQ(KYV::byteswap16(0x1234), 0x3412);
    EXPECT_EQ(KYV::byteswap32(0x12345678u), 0x78563412u);
    EXPECT_EQ(KYV::byteswap64(0x0102030405060708ull), 0x0807060504030201ull);
    EXPECT_EQ(KYV::byteswap32(0x12345678u, KYV::kBigEndian), 0x78563412u);
    EXPECT_EQ(KYV::byteswap32(0x12345678u, KYV::kLittleEndian), 0x12345678u);
    EXPECT_EQ(KYV::byteswap16(0x1234, KYV::kBigEndian), 0x3412);
    EXPECT_EQ(KYV::byteswap64(7, KYV::kLittleEndian), 7u);
}

// The floating-point results are compared as bits: reversed, 1.0 and 1.0f become tiny denormal
// numbers that say little when read as values.
TEST(Byteswap, InPlaceForms) {
    short s = 0x0102;
    KYV::byteswap(s);
    EXPECT_EQ(s, 0x0201);
    int i = -2;  // FE FF FF FF
    KYV::byteswap(i);
    EXPECT_EQ(static_cast<unsigned int>(i), 0xFEFFFFFFu);
    double d = 1.0;  // 3FF0000000000000
    KYV::byteswap(d);
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    EXPECT_EQ(bits, 0x000000000000F03Full);
    float f = 1.0f;  // 3F800000
    KYV::byteswap(f);
    uint32_t fbits;
    std::memcpy(&fbits, &f, 4);
    EXPECT_EQ(fbits, 0x0000803Fu);
}

// An unsupported size returns the pointer and leaves the bytes alone. The later calls build on
// each other: the swap of 8 reverses 4 3 2 1 5 6 7 8, not the initial sequence.
TEST(Byteswap, GenericSwapOnlyForTwoFourAndEight) {
    unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(KYV::generic_swap(bytes, 3), bytes);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[2], 3);
    KYV::generic_swap(bytes, 4);
    EXPECT_EQ(Bytes(bytes, bytes + 8), (Bytes{4, 3, 2, 1, 5, 6, 7, 8}));
    KYV::generic_swap(bytes, 8);
    EXPECT_EQ(Bytes(bytes, bytes + 8), (Bytes{8, 7, 6, 5, 1, 2, 3, 4}));
}

// Swapping a variable with itself needs care: XOR of a value with itself is 0, so plain XOR steps
// on one address would turn 42 into 0.
TEST(Byteswap, XorSwap) {
    unsigned int a = 5, b = 9;
    EXPECT_EQ(KYV::xor_swap(&a, &b), &a);
    EXPECT_EQ(a, 9u);
    EXPECT_EQ(b, 5u);
    unsigned long long same = 42;
    KYV::xor_swap(&same, &same);
    EXPECT_EQ(same, 42u);
    unsigned short x = 1, y = 2;
    KYV::xor_swap(&x, &y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 1);
}

}  // namespace
