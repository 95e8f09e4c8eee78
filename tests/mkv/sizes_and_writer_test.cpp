// EBML sizes and the primitive writer, byte for byte; the sizes and the writer agree on every width.

#include <gtest/gtest.h>

#include <limits>

#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerWriter.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_MkvUtil.h"
#include "support/mkv_test_support.h"

using namespace mkvtest;

namespace {

// Pins down how many bytes EBML values take and which bytes the writer produces for them. The
// Sizes tests check the size functions against fixed widths. The WriterBytes tests write through a
// ContainerWriter into memory and compare the output, and one of them holds both sides together by
// comparing the advance of the position with the computed size. The remaining tests cover the
// writer's open and closed states and its raw serialising calls. A size function and its writing
// call must change together, since a size is computed apart from the bytes it describes.
TEST(Sizes, CodedSizeWidths) {
    struct Case {
        unsigned long long value;
        unsigned long long width;
    } cases[] = {{0, 1},
                 {126, 1},
                 {127, 2},
                 {16382, 2},
                 {16383, 3},
                 {0x1FFFFE, 3},
                 {0x1FFFFF, 4},
                 {0xFFFFFFE, 4},
                 {0xFFFFFFF, 5},
                 {0x7FFFFFFFEULL, 5},
                 {0x3FFFFFFFFFEULL, 6},
                 {0x1FFFFFFFFFFFEULL, 7},
                 {562949953421310ULL, 7},
                 {562949953421311ULL, 8},
                 {MKV::UNKNOWN_VALUE, 8}};
    // A width of n bytes holds values up to 2^(7n) - 2, because the pattern of all ones is
    // reserved for an unknown size. So 126 fits one byte, while 127 already takes two.
    for (const auto& c : cases) EXPECT_EQ(MKV::GetCodedUInt64Size(c.value), c.width) << c.value;
}

TEST(Sizes, UnsignedAndSignedWidths) {
    // Zero still takes one byte, so an integer element does not end up with an empty payload.
    EXPECT_EQ(MKV::GetUInt64Size(0), 1u);
    EXPECT_EQ(MKV::GetUInt64Size(255), 1u);
    EXPECT_EQ(MKV::GetUInt64Size(256), 2u);
    EXPECT_EQ(MKV::GetUInt64Size(0x100000000000000ULL), 8u);
    EXPECT_EQ(MKV::GetUInt64Size(MKV::UNKNOWN_VALUE), 8u);
    struct Case {
        long long value;
        unsigned long long width;
    } cases[] = {{-1, 1},
                 {-128, 1},
                 {127, 1},
                 {-129, 2},
                 {128, 2},
                 {200, 2},
                 {-32768, 2},
                 {-32769, 3},
                 {32768, 3},
                 {0, 1},
                 {std::numeric_limits<long long>::min(), 8},
                 {std::numeric_limits<long long>::max(), 8}};
    // The sign bit has to fit too: 200 would be 0xC8 in one byte and read back as -56, so it takes
    // two, while -128 fits in one.
    for (const auto& c : cases) EXPECT_EQ(MKV::GetInt64Size(c.value), c.width) << c.value;
}

TEST(Sizes, ElementAndContainerSizes) {
    EXPECT_EQ(MKV::GetElementSize(0xD7, 1ULL), 3u);
    // 3 bytes of ID, 1 of size and 3 of payload, as 1000000 is 0x0F4240.
    EXPECT_EQ(MKV::GetElementSize(0x2AD7B1, 1000000ULL), 7u);
    EXPECT_EQ(MKV::GetElementSize(0x4489, 5.0), 11u);
    EXPECT_EQ(MKV::GetElementSize(0x4D80, std::string(15, 'a')), 18u);
    // 127 bytes of payload are the first length whose size field needs two bytes.
    EXPECT_EQ(MKV::GetElementSize(0x7BA9, "x", 127), 2u + 2u + 127u);
    EXPECT_EQ(MKV::GetElementSize(0xFB, -1LL), 3u);
    EXPECT_EQ(MKV::GetContainerSize(0x1A45DFA3, 35), 5u);
    // The maximum allows 8 bytes for the size field whatever the payload is: 4 + 8 = 12.
    EXPECT_EQ(MKV::GetMaxContainerSize(0x1F43B675, 0), 12u);
}

TEST(Sizes, MaximaOfTheReads) {
    // 1 byte of ID, 1 of size and the 8 of the longest integer. Text has a flat limit of 1000 and
    // binary data has none, which UNKNOWN_VALUE expresses.
    EXPECT_EQ(MKV::GetMaxElementSize(0xD7, 0ULL), 10u);
    EXPECT_EQ(MKV::GetMaxElementSize(0x1A45DFA3, 0ULL), 13u);
    EXPECT_EQ(MKV::GetMaxElementSize(0xFB, 0LL), 10u);
    EXPECT_EQ(MKV::GetMaxElementSize(0x4489, 0.0), 11u);
    EXPECT_EQ(MKV::GetMaxElementSize(0x86, std::string()), 1000u);
    EXPECT_EQ(MKV::GetMaxElementSize(0x63A2, nullptr, 0), MKV::UNKNOWN_VALUE);
    // For these narrow types the result is the width of the type alone, with no ID or size field
    // added.
    EXPECT_EQ(MKV::GetMaxElementSize(0, static_cast<short>(0)), 2u);
    EXPECT_EQ(MKV::GetMaxElementSize(0, static_cast<unsigned short>(0)), 2u);
    EXPECT_EQ(MKV::GetMaxElementSize(0, static_cast<unsigned char>(0)), 1u);
    EXPECT_EQ(MKV::GetMaxElementSize(0, static_cast<signed char>(0)), 1u);
    EXPECT_EQ(MKV::GetMaxElementSize(0, false), 1u);
    EXPECT_EQ(MKV::GetMaxElementSize(0, MKV::kLacingNone), 1u);
}

// Everything written through a writer over memory.
class WriterBytes : public testing::Test {
protected:
    MKV::ContainerWriter& W() { return *m_context.Writer(); }
    const Bytes& Out() { return m_context.Written(); }
    // gtest builds a new fixture for each test, so bytes written in one test do not show up in the
    // next.
    MemoryWriteContext m_context;
};

TEST_F(WriterBytes, VintsAtTheirFewestBytes) {
    for (unsigned long long v : {0ULL, 1ULL, 126ULL, 127ULL, 16382ULL, 16383ULL}) W().WriteVInt(v);
    // 127 in one byte would be 0xFF, the reserved pattern, so it becomes 40 7F; 16383 moves to
    // three bytes for the same reason.
    EXPECT_EQ(Out(), (Bytes{0x80, 0x81, 0xFE, 0x40, 0x7F, 0x7F, 0xFE, 0x20, 0x3F, 0xFF}));
    EXPECT_EQ(W().ToVInt(200), (Bytes{0x40, 0xC8}));
    EXPECT_EQ(W().ToVInt(1), Bytes{0x81});
}

TEST_F(WriterBytes, ContainersWithFixedAndFewestWidths) {
    W().WriteContainer(0x18538067, MKV::UNKNOWN_VALUE, 8);
    // Width 0 asks for the fewest bytes: 35 is 0x23, and with the length marker 0x80 the size
    // field becomes 0xA3.
    W().WriteContainer(0x1A45DFA3, 35, 0);
    EXPECT_EQ(Out(), (Bytes{0x18, 0x53, 0x80, 0x67, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x1A,
                            0x45, 0xDF, 0xA3, 0xA3}));
}

TEST_F(WriterBytes, Elements) {
    W().WriteElement(0xE7, 0ULL, 0);
    W().WriteElement(0x53AC, 300ULL, 8);
    W().WriteElement(0x53AC, 300ULL, 3);  // any non-zero fixed width writes 8 bytes
    W().WriteElement(0x4489, 1000.0, 0);
    W().WriteElement(0xFB, -2LL, 0);
    // 200 is written as 00 C8; without the leading zero byte it would read back as negative.
    W().WriteElement(0xFB, 200LL, 0);
    W().WriteElement(0x4D80, std::string(), 0);
    W().WriteElement(0x63A2, Bytes{1, 2}, 0);
    Bytes expected = Bytes{0xE7, 0x81, 0x00} + Bytes{0x53, 0xAC, 0x88, 0, 0, 0, 0, 0, 0, 0x01, 0x2C} +
                     Bytes{0x53, 0xAC, 0x88, 0, 0, 0, 0, 0, 0, 0x01, 0x2C} +
                     Bytes{0x44, 0x89, 0x88, 0x40, 0x8F, 0x40, 0, 0, 0, 0, 0} + Bytes{0xFB, 0x81, 0xFE} +
                     Bytes{0xFB, 0x82, 0x00, 0xC8} + Bytes{0x4D, 0x80, 0x80} + Bytes{0x63, 0xA2, 0x82, 1, 2};
    EXPECT_EQ(Out(), expected);
}

TEST_F(WriterBytes, SizesAgreeWithTheWriterOnEveryWidth) {
    for (int shift = 0; shift < 64; ++shift) {
        for (unsigned long long delta : {0ULL, 1ULL}) {
            // Both sides of each power of two, so that each step from one width to the next is
            // crossed: shift 8 gives 256 and 255, two bytes and one.
            unsigned long long u = (1ULL << shift) - delta;
            unsigned long long before = W().GetCurrentPosition();
            W().WriteElement(0x4286, u, 0);
            EXPECT_EQ(W().GetCurrentPosition() - before, MKV::GetElementSize(0x4286, u)) << u;
            // The negated value covers the signed bounds, down to the lowest long long at shift
            // 63.
            long long s = static_cast<long long>(0 - u);
            before = W().GetCurrentPosition();
            W().WriteElement(0xFB, s, 0);
            EXPECT_EQ(W().GetCurrentPosition() - before, MKV::GetElementSize(0xFB, s)) << s;
            // Zero, which comes up at shift 0 with delta 1, is left out because u - 1 would wrap
            // around.
            if (u <= MKV::UNKNOWN_VALUE - 1 && u != 0) {
                before = W().GetCurrentPosition();
                W().WriteContainer(0x1F43B675, u - 1, 0);
                EXPECT_EQ(W().GetCurrentPosition() - before, MKV::GetContainerSize(0x1F43B675, u - 1));
            }
        }
    }
}

TEST_F(WriterBytes, PlaceholdersArePatchedInPlace) {
    W().WriteElement(0xE7, 1ULL, 0);
    unsigned long long place = W().GetCurrentPosition();
    W().WriteContainer(0x1F43B675, MKV::UNKNOWN_VALUE, 8);
    W().WriteElement(0xE7, 2ULL, 0);
    W().SetCurrentPosition(place);
    EXPECT_EQ(W().GetCurrentPosition(), place);
    // The patch must use the same width of 8 as the placeholder; a shorter size field would leave
    // old bytes behind it. The 3 is the length of the element that follows, E7 81 02.
    W().WriteContainer(0x1F43B675, 3, 8);
    EXPECT_EQ(W().SeekEOF(), Out().size());
    EXPECT_EQ(Out(), (Bytes{0xE7, 0x81, 0x01, 0x1F, 0x43, 0xB6, 0x75, 0x01, 0, 0, 0, 0, 0, 0, 0x03, 0xE7,
                            0x81, 0x02}));
}

TEST(Writer, OpenCloseAndTheClosedState) {
    MKV::ContainerWriter writer;
    unsigned char byte = 1;
    try {
        writer.Write(&byte, 1);
        FAIL();
    } catch (const KYV::io_exception& e) {
        EXPECT_NE(std::wstring(e.describe()).find(L"No file has been opened"), std::wstring::npos);
    }
    auto* stream = new KYV::MemoryByteStream(Bytes(150, 0xEE));
    // The stream is moved to 100 on purpose, so that a writer starting from the stream's own
    // position would change byte 100 and be caught below.
    stream->SetPosition(100ULL);
    writer.Open(*stream);
    try {
        writer.Open(*stream);
        FAIL();
    } catch (const KYV::io_exception& e) {
        EXPECT_NE(std::wstring(e.describe()).find(L"File is already open"), std::wstring::npos);
    }
    writer.Write(&byte, 1);  // a fresh writer writes at offset 0, wherever the stream stood
    EXPECT_EQ(stream->data()[0], 1);
    EXPECT_EQ(stream->data()[100], 0xEE);
    writer.Close();
    EXPECT_EQ(writer.GetCurrentPosition(), 0u);
    EXPECT_THROW(writer.Write(&byte, 1), KYV::io_exception);
    // Closing a writer that is already closed must not throw.
    writer.Close();
}

TEST(Writer, SerializedIntegersAndDoubles) {
    MemoryWriteContext context;
    MKV::ContainerWriter& w = *context.Writer();
    // Just the lowest 3 bytes are written, highest first: 06 07 08. A width of 0 below writes
    // nothing.
    w.SerializeInt(0x0102030405060708ULL, 3);
    w.SerializeInt(-2LL, 2);
    w.SerializeInt(5ULL, 0);
    // Negative zero keeps its sign bit, so the first byte is 0x80 and not 0.
    w.SerializeDouble(-0.0);
    // An ID carries its own length marker, so it is written as it stands, 4 bytes here and 1 for
    // 0xE7.
    w.WriteID(0x1A45DFA3);
    w.WriteID(0xE7);
    w.WriteEbmlBinary(Bytes{9, 9});
    EXPECT_EQ(context.Written(), (Bytes{0x06, 0x07, 0x08, 0xFF, 0xFE, 0x80, 0,    0,    0, 0,
                                        0,    0,    0,    0x1A, 0x45, 0xDF, 0xA3, 0xE7, 9, 9}));
}

}  // namespace
