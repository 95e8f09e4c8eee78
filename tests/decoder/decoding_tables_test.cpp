/*
 * Checks the lookup tables that a decoder context holds once it is set up, mostly against literal
 * values. Tests that need a context build their own from the picture's size, zoom and channel
 * order, and assert that Result() is 0 before they read a table, so no state passes between them.
 * Base vectors, packing and refinements build on one another: ComposeQVector32 packs three signed
 * channels into one integer, the q tables hold scaled base vectors in that form, and the
 * refinement test adds two such integers. Unpack turns a packed value back into channels for
 * comparison.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "decoder/DecodingTables.h"
#include "support/decoder_context.h"

using namespace KYV::test;

namespace {

// The three lane offsets of a packed q vector, undoing the borrows.
struct Offsets {
    int o0, o1, o2;
    bool operator==(const Offsets&) const = default;
};

// A negative lane takes one from the lane above it, so that one is added back. The test for the
// third lane uses the raw byte b1, not the corrected value: (-1, 0, 0) packs as 0x00FFFFFF, where
// the middle offset is 0 but its byte is still -1 and has borrowed from the top. Bits 24 and up
// are ignored.
Offsets Unpack(uint32_t p) {
    const int b0 = static_cast<int8_t>(p & 0xFF);
    const int b1 = static_cast<int8_t>((p >> 8) & 0xFF);
    const int b2 = static_cast<int8_t>((p >> 16) & 0xFF);
    return Offsets{b0, b1 + (b0 < 0), b2 + (b1 < 0)};
}

}  // namespace

TEST(DecodingTables, SizeFields) {
    DecoderContext ctx(MakeInitInfo(16, 16, 16));
    ASSERT_EQ(ctx.Result(), 0);
    // Sizes are in bytes. The 131556 bytes of an m4 table are 32889 four-byte entries, 121 base
    // vectors and 32768 for a 15-bit index; 152700 bytes are 38175 entries.
    const std::pair<uint32_t, uint32_t> sizes[] = {
        {ctx->size_splitincrement1, 20},
        {ctx->size_splitincrement4, 20},
        {ctx->size_address_offsettbl, 1024},
        {ctx->size_q_vectortbl1m4, 131556},
        {ctx->size_q_vectortbl3m4, 131556},
        {ctx->size_q_vectortbl1, 152700},
        {ctx->size_q_vectortbl2, 152700},
        {ctx->size_extraq_vect1, 2336},
        {ctx->size_flg24_mult4maxnumlevels, 0},
        {ctx->size_Multframebufwidthtbl, 2048},
        {ctx->size_Multframebytesperpixeltbl, 2048},
        {ctx->size_Bit_reversetbl, 256},
        {ctx->size_cf_huffcodestbl, 512},
        {ctx->size_cf_shorthuffinvtbl, 256},
        {ctx->size_cf_longhuffinvtbl, 65536},
        {ctx->size_cf_codelengthtbl, 256},
        {ctx->size_cf_offsettbl, 1024},
        {ctx->size_address_huffinvtbl, 128},
        {ctx->size_q_huffinvtbl, 4096},
        {ctx->size_method_huffinvtbl, 32},
        {ctx->size_truncx_mult4, 33},
        {ctx->size_qbits_and_sub_21factor_tbl, 36},
        {ctx->size_scratchblock, 4096},
    };
    for (const auto& [actual, expected] : sizes) EXPECT_EQ(actual, expected);
    EXPECT_EQ(ctx->q_vectortbl2, nullptr);
    EXPECT_EQ(ctx->q_vectortbl3m4, nullptr);
    EXPECT_EQ(ctx->extraq_vect3, nullptr);
    // The pointer sits 16 entries into its 33, so indexes from -16 to 16 are valid.
    EXPECT_EQ(ctx->truncx_mult4, ctx->truncx_mult4_start + 16);
}

TEST(DecodingTables, SpiralStartsAsListed) {
    DecoderContext ctx(MakeInitInfo(640, 16, 16));
    ASSERT_EQ(ctx.Result(), 0);
    const std::pair<int, int> first[] = {
        {0, 0},  {0, -1}, {-1, -1}, {-1, 0},  {-1, 1},  {0, 1},  {1, 1},  {1, 0},  {1, -1},
        {1, -2}, {0, -2}, {-1, -2}, {-2, -2}, {-2, -1}, {-2, 0}, {-2, 1}, {-2, 2}, {-1, 2},
        {0, 2},  {1, 2},  {2, 2},   {2, 1},   {2, 0},   {2, -1}, {2, -2}, {2, -3},
    };
    // An offset is dy rows plus dx pixels: 640 pixels of 4 bytes make a row of 2560, so entry 9,
    // at (1, -2), is -5120 + 4 = -5116.
    for (int n = 0; n < 26; ++n)
        EXPECT_EQ(ctx->address_offsettbl[n], first[n].second * 2560 + first[n].first * 4) << n;
    EXPECT_EQ(ctx->address_offsettbl[1], -2560);
    EXPECT_EQ(ctx->address_offsettbl[2], -2564);
    EXPECT_EQ(ctx->address_offsettbl[8], -2556);
    EXPECT_EQ(ctx->address_offsettbl[9], -5116);
    EXPECT_EQ(ctx->address_offsettbl[255], 17888);
}

TEST(DecodingTables, SpiralCoversTheSquareOnce) {
    DecoderContext ctx(MakeInitInfo(64, 16, 16));
    ASSERT_EQ(ctx.Result(), 0);
    std::set<std::pair<int, int>> seen;
    for (int n = 0; n < 256; ++n) {
        // Row stride 256 bytes, so dx = -8..7 and dy decode uniquely.
        const int v = ctx->address_offsettbl[n];
        // The added 32 and 2048 make the sum non-negative, so the division rounds down for
        // negative offsets too. For v = -260, 1820 / 256 is 7, which gives dy = -1, and the
        // remaining -4 gives dx = -1.
        const int dy = (v + 8 * 4 + 8 * 256) / 256 - 8;
        const int dx = (v - dy * 256) / 4;
        ASSERT_GE(dx, -8);
        ASSERT_LE(dx, 7);
        ASSERT_GE(dy, -8);
        ASSERT_LE(dy, 7);
        seen.insert({dx, dy});
    }
    // The bounds above allow 16 x 16 positions, so 256 distinct pairs mean that none is missing or
    // repeated.
    EXPECT_EQ(seen.size(), 256u);
    // Entries 225..255 run along dy = -8 from dx = 7, then down dx = -8.
    EXPECT_EQ(ctx->address_offsettbl[225], -8 * 256 + 7 * 4);
    EXPECT_EQ(ctx->address_offsettbl[240], -8 * 256 - 8 * 4);
}

TEST(DecodingTables, SpiralAndProductsScaleWithZoom) {
    DecoderContext ctx(MakeInitInfo(1280, 16, 16, 2));
    ASSERT_EQ(ctx.Result(), 0);
    // A row is 1280 * 4 = 5120 bytes, and zoom 2 doubles both steps: one row up is -10240 and one
    // pixel left is -8.
    EXPECT_EQ(ctx->address_offsettbl[1], -10240);
    EXPECT_EQ(ctx->address_offsettbl[3], -8);
    // The product tables are biased by 256, so index 256 + k holds k times the step, for k from
    // -256 to 255.
    EXPECT_EQ(ctx->Multframebufwidthtbl[256 + 1], 5120 * 2);
    EXPECT_EQ(ctx->Multframebufwidthtbl[0], -256 * 5120 * 2);
    EXPECT_EQ(ctx->Multframebytesperpixeltbl[256 - 3], -3 * 8);
    EXPECT_EQ(ctx->Multframebytesperpixeltbl[511], 255 * 8);
}

TEST(DecodingTables, BitReversal) {
    DecoderContext ctx(MakeInitInfo(16, 16, 16));
    ASSERT_EQ(ctx.Result(), 0);
    EXPECT_EQ(ctx->Bit_reversetbl[1], 128);
    // 6 is 00000110, which reversed is 01100000, or 96.
    EXPECT_EQ(ctx->Bit_reversetbl[6], 96);
    EXPECT_EQ(ctx->Bit_reversetbl[255], 255);
    EXPECT_EQ(ctx->Bit_reversetbl[0x0F], 0xF0);
}

TEST(DecodingTables, SplitIncrementsReturnToTheTopLeft) {
    DecoderContext ctx(MakeInitInfo(64, 64, 16));
    ASSERT_EQ(ctx.Result(), 0);
    // The steps visit the four quarters of a split block: right by s pixels, down s rows and back,
    // right again, then home. With rows of 256 bytes and s = 8 they are 32, 2016 and 32, so the
    // fourth must be -2080.
    for (int j = 0; j < 4; ++j) {
        const int s = 1 << j;
        EXPECT_EQ(ctx->splitincrement1[j], 4 * s);
        EXPECT_EQ(ctx->splitincrement2[j], s * 256 - 4 * s);
        EXPECT_EQ(ctx->splitincrement3[j], 4 * s);
        EXPECT_EQ(ctx->splitincrement1[j] + ctx->splitincrement2[j] + ctx->splitincrement3[j] +
                      ctx->splitincrement4[j],
                  0);
    }
    EXPECT_EQ(ctx->splitincrement1[4], 0);
}

TEST(DecodingTables, QBitRows) {
    DecoderContext ctx(MakeInitInfo(16, 16, 16));
    ASSERT_EQ(ctx.Result(), 0);
    // The second column is the mask for the bit count in the first: 9 bits give 2^9 - 1 = 511. The
    // count rises by 3 a row and stops at 15; from there the last two columns grow by 20 a row.
    const int rows[9][6] = {
        {0, 0, 36359, 605, 0, 0},    {3, 7, 36956, 484, 0, 0},     {6, 63, 37376, 363, 0, 0},
        {9, 511, 37227, 242, 0, 0},  {12, 4095, 33373, 121, 0, 0}, {15, 32767, 726, 0, 20, 20},
        {15, 32767, 121, 0, 40, 40}, {15, 32767, 121, 0, 60, 60},  {15, 32767, 121, 0, 80, 80},
    };
    for (int r = 0; r < 9; ++r) {
        EXPECT_EQ(ctx->qbits_esc3_tbl[r], rows[r][0]) << r;
        EXPECT_EQ(ctx->qbits_esc3and_tbl[r], rows[r][1]) << r;
        EXPECT_EQ(ctx->qbits_esc_offset_tbl[r], rows[r][2]) << r;
        EXPECT_EQ(ctx->fewerqbitsoffset_div4_tbl[r], rows[r][3]) << r;
        EXPECT_EQ(ctx->qbits_11factor_tbl[r], rows[r][4]) << r;
        EXPECT_EQ(ctx->qbits_and_sub_21factor_tbl[r], rows[r][5]) << r;
    }
    // The checked entries follow 4 * n held between 0 and 32, so 5 gives 20 while 12 and 16 both
    // give 32.
    EXPECT_EQ(ctx->truncx_mult4[-3], 0);
    EXPECT_EQ(ctx->truncx_mult4[-16], 0);
    EXPECT_EQ(ctx->truncx_mult4[5], 20);
    EXPECT_EQ(ctx->truncx_mult4[12], 32);
    EXPECT_EQ(ctx->truncx_mult4[16], 32);
    EXPECT_EQ(ctx->trunc_bit_discard, 0);
}

TEST(DecodingTables, BaseQVectors) {
    int16_t a[121], b[121], c[121];
    collect_indexed_qdata(a, b, c);
    auto v = [&](int i) { return std::make_tuple(a[i], b[i], c[i]); };
    EXPECT_EQ(v(0), std::make_tuple(0, 0, 0));
    EXPECT_EQ(v(1), std::make_tuple(1, 1, 1));
    EXPECT_EQ(v(2), std::make_tuple(-1, -1, -1));
    EXPECT_EQ(v(3), std::make_tuple(0, 0, 1));   // first 6-bit triple
    EXPECT_EQ(v(15), std::make_tuple(2, 2, 2));  // the 7-bit triple
    EXPECT_EQ(v(17), std::make_tuple(2, 1, 1));
    EXPECT_EQ(v(47), std::make_tuple(3, 3, 3));
    EXPECT_EQ(v(49), std::make_tuple(3, 3, 2));
    EXPECT_EQ(v(73), std::make_tuple(4, 4, 4));
    EXPECT_EQ(v(119), std::make_tuple(-1, 1, 1));
    EXPECT_EQ(v(120), std::make_tuple(1, -1, -1));
}

TEST(DecodingTables, ComposeQVector32) {
    EXPECT_EQ(ComposeQVector32(8, 8, 8, 1, 1), 0x00080808u);
    EXPECT_EQ(ComposeQVector32(-8, -8, -8, 1, 1), 0x00F7F7F8u);
    // Borrowing would take the upper lanes to -129, which no signed byte holds, so they stay at
    // -128 (0x80).
    EXPECT_EQ(ComposeQVector32(-128, -128, -128, 1, 1), 0x00808080u);
    EXPECT_EQ(ComposeQVector32(1, 2, 3, 1, 0), 0x00010203u);
    EXPECT_EQ(ComposeQVector32(1, 2, 3, 0, 0), 0x00030201u);
    // Values outside a byte keep their low 8 bits.
    EXPECT_EQ(ComposeQVector32(256, 0, 0, 1, 1), 0u);
    EXPECT_EQ(ComposeQVector32(0, 0, -1, 1, 0), 0x000000FFu);
    EXPECT_EQ(ComposeQVector32(0, 0, -1, 1, 1), 0x00FFFFFFu);
}

TEST(DecodingTables, QVectorEntries) {
    DecoderContext ctx(MakeInitInfo(16, 16, 16));
    ASSERT_EQ(ctx.Result(), 0);
    const uint32_t* t = ctx->q_vectortbl1;
    EXPECT_EQ(t[1], 0x00080808u);
    EXPECT_EQ(t[2], 0x00F7F7F8u);
    EXPECT_EQ(t[38174], 0u);
    // Three one-bit fields, all set: each reads as -1 and is scaled by 128.
    EXPECT_EQ(t[38166 + 7], 0x00808080u);
    // 121 k + i holds 8 * 2^k * V[i]; V[3] = (0, 0, 1) lands in the lowest byte with bgrFlag 1,
    // and values beyond a byte keep their low 8 bits.
    EXPECT_EQ(t[121 + 3], 0x00000010u);
    EXPECT_EQ(t[121 * 4 + 3], 0x00000080u);
    EXPECT_EQ(t[121 * 5 + 3], 0u);
    EXPECT_EQ(Unpack(t[121 * 3 + 4]), (Offsets{-64, 0, 0}));
    // 5-bit fields: n = 0b00001'11111'10000 gives (1, -1, -16) times 8.
    const uint32_t n = (1u << 10) | (31u << 5) | 16u;
    EXPECT_EQ(Unpack(t[726 + n]), (Offsets{-128, -8, 8}));
    // Here the fields have 4 bits and the scale is 16: 0x7F8 splits into 7, -1 and -8, giving 112,
    // -16 and -128 with the last field in the lowest lane.
    EXPECT_EQ(Unpack(t[33494 + 0x7F8]), (Offsets{-128, -16, 112}));
    EXPECT_EQ(Unpack(ctx->q_vectortbl1m4[0]), (Offsets{-4, -4, -4}));
    EXPECT_EQ(ctx->q_vectortbl1m4[0], 0x00FBFBFCu);
    // The highest channel clamped at -128 after two borrows unpacks as -127.
    EXPECT_EQ(Unpack(ctx->q_vectortbl1m4[121 + (16u << 10)]), (Offsets{-4, -4, -127}));
    // The refinements come in three runs of 8, 64 and 512 entries, with fields of 1, 2 and 3 bits
    // scaled by 4, 2 and 1. Index 8 + 0b110110 holds 3, 1, 2 and so gives (6, 2, 4).
    EXPECT_EQ(ctx->extraq_vect1[5], ComposeQVector32(4, 0, 4, 1, 0));
    EXPECT_EQ(ctx->extraq_vect1[8 + 0b110110], ComposeQVector32(6, 2, 4, 1, 0));
    EXPECT_EQ(ctx->extraq_vect1[72 + 0b111011101], ComposeQVector32(7, 3, 5, 1, 0));
}

TEST(DecodingTables, ChannelOrderFollowsBgrFlag) {
    DecoderContext bgr(MakeInitInfo(16, 16, 16, 1, 255, 1));
    DecoderContext rgb(MakeInitInfo(16, 16, 16, 1, 255, 0));
    ASSERT_EQ(bgr.Result(), 0);
    ASSERT_EQ(rgb.Result(), 0);
    // V[3] = (0, 0, 1): c lowest with bgrFlag 1, a lowest with 0.
    EXPECT_EQ(bgr->q_vectortbl1[3], 0x00000008u);
    EXPECT_EQ(rgb->q_vectortbl1[3], 0x00080000u);
}

// Every refinement added to every m4 base vector is the channel-wise sum: the packing with borrows
// is what lets the kernels add q vectors as plain integers.
TEST(DecodingTables, RefinementSumsAreChannelWise) {
    DecoderContext ctx(MakeInitInfo(16, 16, 16));
    ASSERT_EQ(ctx.Result(), 0);
    // All 121 base vectors are tried, then every 37th entry; as 37 is odd, the steps still run
    // through all values of the lowest 5-bit field.
    for (int base = 0; base < kQVectorTbl1m4Entries; base += (base < 121 ? 1 : 37)) {
        const Offsets b = Unpack(ctx->q_vectortbl1m4[base]);
        for (int r = 0; r < kExtraQVectEntries; ++r) {
            const Offsets e = Unpack(ctx->extraq_vect1[r]);
            // A carry out of a lane cancels the borrow stored in the next. 0x00FBFBFC, which is
            // (-4, -4, -4), plus 0x00040004 is 0x00FFFC00, which unpacks to (0, -4, 0).
            const Offsets sum = Unpack(ctx->q_vectortbl1m4[base] + ctx->extraq_vect1[r]);
            ASSERT_EQ(sum, (Offsets{b.o0 + e.o0, b.o1 + e.o1, b.o2 + e.o2})) << base << " + " << r;
        }
    }
}

// Each code lookup gives, for every index, the symbol whose bit-reversed code is a prefix of it.
TEST(DecodingTables, CodeLookupsAreCompleteAndNeverYieldMethodZero) {
    DecoderContext ctx(MakeInitInfo(16, 16, 16));
    ASSERT_EQ(ctx.Result(), 0);
    // The tables are indexed by 5, 7 and 12 bits, so these loops cover every index a lookup of
    // that width can form.
    for (int i = 0; i < 32; ++i) {
        EXPECT_GE(ctx->method_huffinvtbl[i], 1);
        EXPECT_LE(ctx->method_huffinvtbl[i], 7);
    }
    for (int i = 0; i < 128; ++i) EXPECT_LE(ctx->address_huffinvtbl[i], 25);
    for (int i = 0; i < 4096; ++i) EXPECT_LE(ctx->q_huffinvtbl[i], 121);
    // Index 0 is the all-zero code of each: method 1, address 0, q 0.
    EXPECT_EQ(ctx->method_huffinvtbl[0], 1);
    EXPECT_EQ(ctx->address_huffinvtbl[0], 0);
    EXPECT_EQ(ctx->q_huffinvtbl[0], 0);
    // All ones: the last code of each.
    EXPECT_EQ(ctx->method_huffinvtbl[31], 7);
    EXPECT_EQ(ctx->address_huffinvtbl[127], 24);
    EXPECT_EQ(ctx->q_huffinvtbl[4095], 120);
}
