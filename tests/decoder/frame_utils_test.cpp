/*
 * Checks the bit-level coding of frames from both ends: the test encoder writes fields and codes,
 * and the decoder's routines read them back through a cursor. The tests build on each other, from
 * bit order in the writer, through the code tables that both sides must share, to decoding and
 * whole frame layouts. Decoding tests compare the cursor's end position as well as the symbol,
 * since a wrong length would spoil everything read after it.
 */
#include <gtest/gtest.h>

#include "decoder/FrameUtils.h"
#include "devkit/zerovur/bit_writer.h"
#include "devkit/zerovur/coded_frame.h"
#include "support/decoder_context.h"
#include "devkit/zerovur/static_codes.h"

using namespace KYV::test;
using namespace KYV::devkit;

TEST(BitWriter, RawFieldsLowBitFirstCodesTopBitFirst) {
    BitWriter w;
    w.PutBits(0b101, 3);   // bits 0..2 of byte 0: 1, 0, 1
    w.PutCode(0b110, 3);   // bits 3..5: 1, 1, 0
    w.PutBits(0b1001, 4);  // bits 6, 7 and 0, 1 of byte 1: 1, 0, 0, 1
    EXPECT_EQ(w.BitCount(), 10u);
    ASSERT_EQ(w.Bytes().size(), 2u);
    // From bit 7 down: 01 is the low half of 1001, 011 the code reversed, 101 the first field.
    EXPECT_EQ(w.Bytes()[0], 0b01011101);
    EXPECT_EQ(w.Bytes()[1], 0b00000010);
}

TEST(StaticCodes, MethodCodeAsListed) {
    // A value means something only with its length: symbol 2 is 100, symbol 4 is 1110, symbol 1 a
    // single 0. No code is the start of another.
    const uint16_t values[] = {0, 0, 4, 5, 14, 6, 30, 31};
    const uint8_t lengths[] = {0, 1, 3, 3, 4, 3, 5, 5};
    for (int s = 0; s < 8; ++s) {
        EXPECT_EQ(method_huffcodestbl[s], values[s]) << s;
        EXPECT_EQ(method_codelengthtbl[s], lengths[s]) << s;
        // Symbol 0 has length 0 and so no code; only the decoder's entry for it is checked.
        if (s > 0) {
            EXPECT_EQ(MethodCodes()[s].value, values[s]) << s;
            EXPECT_EQ(MethodCodes()[s].length, lengths[s]) << s;
        }
    }
}

TEST(StaticCodes, AddressAndQCodesAreCanonical) {
    for (int s = 0; s < kAddressSymbols; ++s) {
        EXPECT_EQ(address_huffcodestbl[s], AddressCodes()[s].value) << s;
        EXPECT_EQ(address_codelengthtbl[s], AddressCodes()[s].length) << s;
    }
    for (int s = 0; s < kQSymbols; ++s) {
        EXPECT_EQ(q_huffcodestbl[s], QCodes()[s].value) << s;
        EXPECT_EQ(q_codelengthtbl[s], QCodes()[s].length) << s;
    }
    // Values the code tables list.
    EXPECT_EQ(address_huffcodestbl[25], 3);
    // Fixed numbers are needed besides the loops, which would also pass if both sides had the same
    // wrong table.
    EXPECT_EQ(address_codelengthtbl[25], 3);
    EXPECT_EQ(address_huffcodestbl[4], 20);
    EXPECT_EQ(address_huffcodestbl[18], 60);
    EXPECT_EQ(address_huffcodestbl[24], 127);
    EXPECT_EQ(q_huffcodestbl[121], 52);
    EXPECT_EQ(q_codelengthtbl[121], 6);
    EXPECT_EQ(q_huffcodestbl[16], 107);
    EXPECT_EQ(q_huffcodestbl[46], 245);
    EXPECT_EQ(q_huffcodestbl[48], 493);
    EXPECT_EQ(q_huffcodestbl[72], 1011);
    EXPECT_EQ(q_huffcodestbl[73], 4048);
    EXPECT_EQ(q_codelengthtbl[120], 12);
}

TEST(FrameUtils, ReverseBits) {
    EXPECT_EQ(reverse_bits(0b1, 1), 0b1u);
    EXPECT_EQ(reverse_bits(0b110, 3), 0b011u);
    EXPECT_EQ(reverse_bits(0b1110, 4), 0b0111u);
    // 4048 is 111111010000 in 12 bits, so the six leading ones end up lowest.
    EXPECT_EQ(reverse_bits(4048, 12), 0b000010111111u);
    EXPECT_EQ(reverse_bits(0x8001, 16), 0x8001u);
    EXPECT_EQ(reverse_bits(0xFF00, 16), 0x00FFu);
}

class StaticCodeDecoding : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running on a context that did not initialise.
    void SetUp() override { ASSERT_EQ(ctx.Result(), 0); }
    DecoderContext ctx{MakeInitInfo(16, 16, 16)};
};

// Each symbol written by the test encoder, at every starting bit offset, decodes to itself and
// consumes exactly its code.
TEST_F(StaticCodeDecoding, EverySymbolAtEveryBitOffset) {
    // Offsets 0 to 7 cover every position in a byte at which a code can start.
    for (int offset = 0; offset < 8; ++offset) {
        for (int s = 1; s < 8; ++s) {
            BitWriter w;
            w.PutBits(0, offset);
            PutMethod(w, s);
            // Bits after the code keep a read wider than the code inside the buffer.
            w.PutBits(0, 32);
            KYVBitCursor c{w.Bytes().data(), static_cast<uint32_t>(offset)};
            EXPECT_EQ(KYVDecodeMethod(ctx.get(), c), static_cast<uint32_t>(s));
            // The method decoder leaves bytePtr to its caller: from offset 7 a 5-bit code gives
            // bitOffset 12, not a step to the next byte.
            EXPECT_EQ(c.bitOffset, offset + MethodCodes()[s].length);
        }
        for (int a = 0; a < 256; ++a) {
            BitWriter w;
            w.PutBits(0, offset);
            PutAddress(w, a);
            const size_t end = w.BitCount();
            w.PutBits(0xFFFFFFFF, 32);
            KYVBitCursor c{w.Bytes().data(), static_cast<uint32_t>(offset)};
            uint32_t moved = 0;
            EXPECT_EQ(KYVDecodeAddressIndex(ctx.get(), c, &moved), static_cast<uint32_t>(a));
            // The address decoder does step the cursor: moved counts whole bytes, and bitOffset
            // holds the rest.
            EXPECT_EQ(moved * 8 + c.bitOffset, end);
            EXPECT_EQ(c.bytePtr, w.Bytes().data() + end / 8);
        }
        for (int q = 0; q <= 120; ++q) {
            BitWriter w;
            w.PutBits(0, offset);
            PutQSymbol(w, q);
            w.PutBits(0xFFFFFFFF, 32);
            KYVBitCursor c{w.Bytes().data(), static_cast<uint32_t>(offset)};
            // Starts at 9 so that the 0 expected below has to be written by the decoder. Like the
            // method decoder, this one only raises bitOffset for a plain symbol.
            uint32_t moved = 9;
            EXPECT_EQ(KYVDecodeQIndex(ctx.get(), c, 0, &moved), static_cast<uint32_t>(q));
            EXPECT_EQ(moved, 0u);
            EXPECT_EQ(c.bitOffset, offset + QCodes()[q].length);
        }
    }
}

TEST_F(StaticCodeDecoding, AddressEscapeReadsEightRawBits) {
    BitWriter w;
    w.PutBits(0, 5);
    PutAddress(w, 7, /*forceEscape=*/true);
    w.PutBits(0xFFFFFFFF, 32);
    KYVBitCursor c{w.Bytes().data(), 5};
    uint32_t moved = 0;
    EXPECT_EQ(KYVDecodeAddressIndex(ctx.get(), c, &moved), 7u);
    // 5 + 3 + 8 bits.
    EXPECT_EQ(moved, 2u);
    // The 16 bits end exactly on a byte boundary, so the offset returns to 0 rather than staying
    // at 8.
    EXPECT_EQ(c.bitOffset, 0u);
}

// An escaped q reads the raw bits of its level's row and adds the row's escape offset.
TEST_F(StaticCodeDecoding, EscapedQByRow) {
    for (int row = 0; row <= 8; ++row) {
        // Index 2 is the level passed to the decoder below. Width, mask and offset must come from
        // the same row, or the raw bits and the expected sum disagree.
        ctx->qbits_esc3[2] = ctx->qbits_esc3_tbl[row];
        ctx->qbits_esc3and[2] = ctx->qbits_esc3and_tbl[row];
        ctx->qbits_esc_offset[2] = ctx->qbits_esc_offset_tbl[row];
        const int rawBits = ctx->qbits_esc3_tbl[row];
        // Cuts the pattern to the row's width: 3 bits would give 010, or 2, and a width of 0 gives
        // 0.
        const uint32_t raw = (0x5A5Au & ((1u << rawBits) - 1u));
        BitWriter w;
        w.PutBits(0, 3);
        PutQEscape(w, raw, rawBits);
        w.PutBits(0xFFFFFFFF, 32);
        KYVBitCursor c{w.Bytes().data(), 3};
        uint32_t moved = 0;
        EXPECT_EQ(KYVDecodeQIndex(ctx.get(), c, 2, &moved), raw + ctx->qbits_esc_offset_tbl[row]) << row;
        // 3 bits of lead-in, 6 of escape code, then the raw bits. An escaped q steps over whole
        // bytes, unlike a plain one.
        EXPECT_EQ(moved * 8 + c.bitOffset, 3u + 6u + static_cast<uint32_t>(rawBits)) << row;
    }
    // Row 0 reads no raw bits at all.
    ctx->qbits_esc3[0] = 0;
    ctx->qbits_esc3and[0] = 0;
    // With no raw bits the result is the offset alone. 36359 is above 32767, so reading it as a
    // signed 16-bit value would show.
    ctx->qbits_esc_offset[0] = 36359;
    BitWriter w;
    PutQEscape(w, 0, 0);
    w.PutBits(0xFFFFFFFF, 32);
    KYVBitCursor c{w.Bytes().data(), 0};
    uint32_t moved = 0;
    EXPECT_EQ(KYVDecodeQIndex(ctx.get(), c, 0, &moved), 36359u);
    EXPECT_EQ(c.bitOffset, 6u);
}

TEST(CodedFrame, LayoutsArePadded) {
    BitWriter bits;
    bits.PutBits(1, 1);
    const ColourFillHeader header({{1, 2, 1}}, 1);
    const std::vector<uint8_t> t0 = CodedFrameType0(8, header, bits);
    // The quantiser byte 8, five header bytes, the single stream bit filled up to a byte, then
    // four zero bytes of padding.
    EXPECT_EQ(t0, (std::vector<uint8_t>{8, 1, 1, 1, 2, 1, 1, 0, 0, 0, 0}));
    const std::vector<uint8_t> t1 = CodedFrameType1(3, bits);
    // Type 1 has no colour-fill header, so the stream follows the first byte directly.
    EXPECT_EQ(t1, (std::vector<uint8_t>{3, 1, 0, 0, 0, 0}));
    // Type 2 carries no coded bytes, not even padding.
    EXPECT_TRUE(CodedFrameType2().empty());
}
