// The kernel entries of the procedure tables: q precision, refinement bits,
// the fewer-q-bits fields, counters and the source-area corners.
#include "decoder/Kernels.h"
#include "decoder/KernelNames.h"
#include "support/ZerovurBareContext.h"

#include <gtest/gtest.h>

namespace KYV {
// Readable in test listings (ctest shows the parameter).
void PrintTo(KernelImpl impl, std::ostream* os) { *os << (impl == KernelImpl::Scalar ? "Scalar" : "Sse2"); }
}  // namespace KYV

namespace {

using KYV::FractalKernelTables;
using KYV::KernelEntryIndex;
using KYV::KernelImpl;
using zerovur_test::BareContext;

// Rows of a kernel table, each with five entries for the widths 1 to 16. Rows 0 and 1 read no
// refinement bits; rows 2, 3 and 4 read 3, 6 and 9.
enum Row { kLt5 = 0, kEq5 = 1, k6 = 2, k7 = 3, k8 = 4 };

class KernelEntryTest : public ::testing::TestWithParam<KernelImpl> {
protected:
    // Fills tables that belong to the fixture, so these tests leave the process-wide ones alone.
    void SetUp() override { KYV::FillFractalKernelTables(tables, GetParam()); }
    KYVFractalKernelEntry One(int row, int level) { return tables.oneToOne[KernelEntryIndex(row, level)]; }
    KYVFractalKernelEntry Two(int row, int level) { return tables.twoToOne[KernelEntryIndex(row, level)]; }
    FractalKernelTables tables{};
};

// The first four bytes read as 0x12345678; shifted right by 13 and cut to 9 bits that gives 0x1A2
// = 418. The 9-bit vectors start at entry 72, after 8 entries for 3 bits and 64 for 6 bits. The
// sum 0x00FBFBFC + 0x00050307 = 0x0100FF03 carries across bytes, so the vectors have to be added
// as whole dwords and unpacked afterwards.
TEST_P(KernelEntryTest, EightBitQReadsNineRefinementBitsAndAddsTheVectors) {
    BareContext b;
    b.Fill(0x00404040);
    b.qv1m4[7] = 0x00FBFBFC;         // -4, -4, -4
    b.extra[72 + 418] = 0x00050307;  // 7, 3, 5, no borrow
    const uint8_t bits[8] = {0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0};
    KYVBitCursor c{bits, 13};
    One(k8, 4)(&b.ctx, b.At(8, 8), 0, 7, &c, 1);
    // Only the bit offset moves, by 9 from 13 to 22; the byte pointer stays where it was.
    EXPECT_EQ(c.bytePtr, bits);
    EXPECT_EQ(c.bitOffset, 22u);
    // 03 FF 00 01 unpacks to 3, -1, 1.
    EXPECT_EQ(b.Get(8, 8), 0xFF413F43u);
    EXPECT_EQ(b.Get(23, 23), 0xFF413F43u);
    // The block covers columns and rows 8 to 23, so this is the first pixel beyond its corner.
    EXPECT_EQ(b.Get(24, 24), 0x00404040u);
    EXPECT_EQ(b.stats.one16_24_8bitq, 1u);
}

// Bytes A5 3C read as 0x3CA5; shifted right by 5 and cut to 6 bits that is 37, and the 6-bit
// vectors start at entry 8. The two vectors add up to 3 per channel, so 0x20 becomes 0x23.
TEST_P(KernelEntryTest, SevenBitQOfTheTwoToOneKernel) {
    BareContext b;
    b.Fill(0x00202020);
    b.qv1m4[3] = 0x00010101;
    b.extra[8 + 37] = 0x00020202;
    const uint8_t bits[8] = {0xA5, 0x3C, 0, 0, 0, 0, 0, 0};
    KYVBitCursor c{bits, 5};
    Two(k7, 2)(&b.ctx, b.At(8, 8), 0, 3, &c, 1);
    EXPECT_EQ(c.bitOffset, 11u);
    EXPECT_EQ(b.Get(9, 9), 0xFF232323u);
    EXPECT_EQ(b.stats.two4_24a_7bitq, 1u);
}

TEST_P(KernelEntryTest, RefinementBitCountsAndCursorAdvance) {
    const uint8_t bits[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0};
    for (int level = 0; level < 5; ++level) {
        for (int row = kLt5; row <= k8; ++row) {
            for (bool two : {false, true}) {
                BareContext b;
                // The odd start address and the offset of 4 make the longer reads cross a byte
                // boundary.
                KYVBitCursor c{bits + 1, 4};
                (two ? Two(row, level) : One(row, level))(&b.ctx, b.At(20, 20), 0, 0, &c, 1);
                // From 4, the offset goes to 7, 10 and 13 for the 6, 7 and 8 rows and stays at 4
                // for the first two.
                const uint32_t want = row >= k6 ? 4u + 3u * (row - 1) : 4u;
                EXPECT_EQ(c.bitOffset, want) << level << " " << row << " " << two;
                EXPECT_EQ(c.bytePtr, bits + 1);
                EXPECT_EQ(b.ctx.faultSite, 0);
            }
        }
    }
}

// The entry adds the context field that belongs to its block width to the index. Width 4, for
// example, uses fewerqbits4offset_div4 = 400, so index 5 reads qv1[405]. The six fields hold
// different values, so a wrong one would pick another vector.
TEST_P(KernelEntryTest, LtFiveEntriesUseTheOffsetOfTwiceTheirWidth) {
    for (int level = 0; level < 5; ++level) {
        for (bool two : {false, true}) {
            BareContext b;
            b.Fill(0x00101010);
            b.ctx.fewerqbitsoffset_div4 = 100;
            b.ctx.fewerqbits1offset_div4 = 200;
            b.ctx.fewerqbits2offset_div4 = 300;
            b.ctx.fewerqbits4offset_div4 = 400;
            b.ctx.fewerqbits8offset_div4 = 500;
            b.ctx.fewerqbits16offset_div4 = 600;
            const int f = 200 + 100 * level;
            b.qv1[5 + f] = 0x00030201;
            // The null pointer shows that these entries never read the bit stream; the offset must
            // come back unchanged.
            KYVBitCursor c{nullptr, 3};
            (two ? Two(kLt5, level) : One(kLt5, level))(&b.ctx, b.At(20, 20), 0, 5, &c, 1);
            EXPECT_EQ(b.Get(20, 20), 0xFF131211u) << level << " " << two;
            EXPECT_EQ(c.bitOffset, 3u);
        }
    }
}

TEST_P(KernelEntryTest, EqFiveUsesTheIndexAsItIs) {
    BareContext b;
    b.Fill(0x00101010);
    // This index must be used without any addition. The field set below belongs to this width, and
    // adding it by mistake would read entry 33493 + 121 = 33614.
    b.qv1[33493] = 0x00FFFFFF;  // -1, 0, 0
    b.ctx.fewerqbits2offset_div4 = 121;
    KYVBitCursor c{nullptr, 0};
    One(kEq5, 1)(&b.ctx, b.At(4, 4), 0, 33493, &c, 1);
    EXPECT_EQ(b.Get(4, 4), 0xFF10100Fu);
    EXPECT_EQ(b.Get(5, 5), 0xFF10100Fu);
}

TEST_P(KernelEntryTest, CountersFollowTheStatisticsFlag) {
    const uint8_t bits[8] = {};
    BareContext b;
    b.Fill(0x00101010);
    struct Call {
        bool two;
        int row, level;
        int64_t displacement;
    };
    const Call calls[] = {
        {false, k6, 4, -16}, {false, k6, 4, 20}, {false, k6, 3, 16}, {false, k6, 3, -4},  {false, k8, 0, 0},
        {true, k8, 1, 0},    {true, k6, 0, 0},   {true, k8, 4, 0},   {false, kEq5, 4, 0},
    };
    // The round with flag 0 must leave no trace: both rounds use the same statistics block, and
    // the expected counts are those of one round.
    for (int flag : {0, 1}) {
        KYVBitCursor c{bits, 0};
        for (const Call& call : calls) {
            // The refinement entries advance the cursor, so it is put back to keep every call
            // reading the same bits.
            c.bitOffset = 0;
            const KYVFractalKernelEntry entry =
                call.two ? Two(call.row, call.level) : One(call.row, call.level);
            entry(&b.ctx, b.At(24, 24), call.displacement, 0, &c, flag);
        }
    }
    KYVDecodingContextStats want{};
    want.one16_24_6bitq = 2;
    want.one8_24_6bitq = 2;
    want.one1_24_8bitq = 1;
    // The two-to-one calls of widths 2 and 1 add to no counter, and neither do any two-to-one
    // calls to the collision counts. The eq5 call shows up only as a collision.
    want.two16_24a_8bitq = 1;
    want.B16_YesCollision = 2;  // -16, and displacement 0 of the eq5 call
    want.B16_NoCollision = 1;
    want.B8_YesCollision = 1;
    // Comparing the whole block also catches a counter that moved when it should not have.
    EXPECT_EQ(0, std::memcmp(&want, &b.stats, sizeof want));
}

TEST_P(KernelEntryTest, NullStatisticsBlockCountsNothing) {
    const uint8_t bits[8] = {};
    BareContext b;
    b.ctx.stats = nullptr;
    KYVBitCursor c{bits, 0};
    // The flag asks for counting but there is nowhere to count. The kernels still have to do their
    // work, and the two calls advance the cursor by 9 bits each.
    One(k8, 4)(&b.ctx, b.At(24, 24), 40, 0, &c, 1);
    Two(k8, 4)(&b.ctx, b.At(24, 24), 40, 0, &c, 1);
    EXPECT_EQ(c.bitOffset, 18u);
}

// Byte 0 holds three times the column and byte 1 twice the row. The largest column and row read
// are 43, giving 129 and 86, so neither byte overflows into the next. For pixel (0, 0) the source
// starts at column 12, row 12: (36 + 39 + 36 + 39 + 2) / 4 = 38 and (24 + 24 + 26 + 26 + 2) / 4 =
// 25.
TEST_P(KernelEntryTest, SixteenWideTwoToOneAtDisplacementZeroHalvesTheAreaAroundIt) {
    BareContext b;
    for (int y = 0; y < BareContext::kHeight; ++y)
        for (int x = 0; x < BareContext::kWidth; ++x) b.Set(x, y, static_cast<uint32_t>(x * 3 + (y << 9)));
    KYVBitCursor c{nullptr, 0};
    Two(kEq5, 4)(&b.ctx, b.At(20, 20), 0, 0, &c, 0);
    // Pixel (x, y) is the mean of block columns 2x - 8, 2x - 7 of rows 2y - 8, 2y - 7.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int a = 20 + 2 * x - 8, r = 20 + 2 * y - 8;
            const int c0 = (3 * a + 3 * (a + 1) + 3 * a + 3 * (a + 1) + 2) / 4;
            const int c1 = (2 * r + 2 * r + 2 * (r + 1) + 2 * (r + 1) + 2) / 4;
            ASSERT_EQ(b.Get(20 + x, 20 + y),
                      0xFF000000u | static_cast<uint32_t>(c0 & 0xFF) | static_cast<uint32_t>(c1 << 8))
                << x << "," << y;
        }
}

// The kernel takes the corner shift from the context and not from a constant, since it depends on
// the zoom. With pixel value 16 * y + x the result is (4 * 17 + 34 + 2) / 4 = 26 unzoomed and (4 *
// 34 + 34 + 2) / 4 = 43 zoomed.
TEST_P(KernelEntryTest, TwoByTwoCornerFollowsTheContextField) {
    for (int zoomed : {0, 1}) {
        BareContext b;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) b.Set(x, y, static_cast<uint32_t>(16 * y + x));
        if (zoomed) b.ctx.two_to_one2x2rangecorner_offset = 0;
        KYVBitCursor c{nullptr, 0};
        Two(kEq5, 1)(&b.ctx, b.At(2, 2), 0, 0, &c, 0);
        // Range (0, 0) averages area (0, 0): the 2 x 2 at (1, 1) unzoomed, at (2, 2) zoomed.
        const int base = zoomed ? 2 : 1;
        const int want = (4 * (16 * base + base) + 1 + 16 + 17 + 2) / 4;
        EXPECT_EQ(b.Get(2, 2), 0xFF000000u | static_cast<uint32_t>(want)) << zoomed;
        // The next range pixel reads two columns further right, which raises its mean by 2.
        EXPECT_EQ(b.Get(3, 2) & 0xFF, static_cast<uint32_t>(want + 2)) << zoomed;
    }
}

// A 1 x 1 block has no corner shift, so at displacement 0 its source is the pixel itself with its
// right, lower and lower right neighbours.
TEST_P(KernelEntryTest, TwoToOneOneByOneAtDisplacementZeroAveragesRightAndBelow) {
    BareContext b;
    b.Set(5, 5, 0x00000010);
    b.Set(6, 5, 0x00000020);
    b.Set(5, 6, 0x00000030);
    b.Set(6, 6, 0x00000041);
    b.qv1[9] = 0x00000001;
    KYVBitCursor c{nullptr, 0};
    Two(kEq5, 0)(&b.ctx, b.At(5, 5), 0, 9, &c, 0);
    EXPECT_EQ(b.Get(5, 5), 0xFF000029u);  // (0x10 + 0x20 + 0x30 + 0x41 + 2) / 4 = 40, + 1
}

INSTANTIATE_TEST_SUITE_P(Impl, KernelEntryTest, ::testing::Values(KernelImpl::Scalar, KernelImpl::Sse2),
                         [](const auto& info) {
                             return info.param == KernelImpl::Scalar ? "Scalar" : "Sse2";
                         });

}  // namespace

namespace {

// The global tables must be rewritten in place, because contexts hold pointers to them. There are
// 9 rows of 5 widths, 45 slots in all. Two tables are checked after each selection, which covers
// the four of them.
TEST(KernelTables, SelectionRewritesTheProcessTablesSlotBySlot) {
    KYV::FractalKernelTables scalar{}, sse2{};
    KYV::FillFractalKernelTables(scalar, KernelImpl::Scalar);
    KYV::FillFractalKernelTables(sse2, KernelImpl::Sse2);
    KYV::SelectFractalKernels(KernelImpl::Scalar);
    for (int i = 0; i < 45; ++i) {
        EXPECT_EQ(one_to_one_32_procs[i], scalar.oneToOne[i]) << i;
        EXPECT_EQ(two_to_one_32_alpha_procs[i], scalar.twoToOneAlpha[i]) << i;
        // Without this, the comparisons above would also pass if both implementations shared their
        // entries.
        EXPECT_NE(scalar.oneToOne[i], sse2.oneToOne[i]) << i;
    }
    // This selection stays in force for whatever runs later in the same process.
    KYV::SelectFractalKernels(KernelImpl::Sse2);
    for (int i = 0; i < 45; ++i) {
        EXPECT_EQ(one_to_one_32_alpha_procs[i], sse2.oneToOneAlpha[i]) << i;
        EXPECT_EQ(two_to_one_32_procs[i], sse2.twoToOne[i]) << i;
    }
    // Rows 5-8 repeat the lt5 and eq5 entries.
    for (int level = 0; level < 5; ++level) {
        // Rows 5 and 7 stand for row 0, rows 6 and 8 for row 1.
        EXPECT_EQ(sse2.oneToOne[KernelEntryIndex(5, level)], sse2.oneToOne[KernelEntryIndex(0, level)]);
        EXPECT_EQ(sse2.twoToOne[KernelEntryIndex(8, level)], sse2.twoToOne[KernelEntryIndex(1, level)]);
    }
}

// The SSE2 tables hold the named entries: entry 5 * row + L of width 1 << L.
TEST(KernelTables, NamedEntriesStandInTheSse2Tables) {
    KYV::FractalKernelTables sse2{};
    KYV::FillFractalKernelTables(sse2, KernelImpl::Sse2);
    const struct {
        const KYVFractalKernelEntry* table;
        int row, level;
        KYVFractalKernelEntry named;
    } slots[] = {
        {sse2.oneToOne, 0, 0, one1_32_lt5},         {sse2.oneToOne, 1, 4, one16_32_eq5},
        {sse2.oneToOne, 2, 3, one8_32_6bitq},       {sse2.oneToOne, 4, 2, one4_32_8bitq},
        {sse2.oneToOne, 7, 1, one2_32_lt5},         {sse2.oneToOneAlpha, 3, 3, one8_32_7bitq_2},
        {sse2.oneToOneAlpha, 6, 0, one1_32_eq5_2},  {sse2.twoToOne, 3, 3, two8_32a_7bitq},
        {sse2.twoToOne, 8, 4, two16_32a_eq5},       {sse2.twoToOneAlpha, 2, 1, two2_32a_6bitq_2},
        {sse2.twoToOneAlpha, 5, 2, two4_32a_lt5_2},
    };
    for (const auto& s : slots)
        EXPECT_EQ(s.table[KernelEntryIndex(s.row, s.level)], s.named) << s.row << " " << s.level;
    // A kernel's own name is its 8bitq entry.
    EXPECT_EQ(do_one_to_one8x8_32, one8_32_8bitq);
    // Function addresses are compared, so both names must denote the same function and not merely
    // behave alike.
    EXPECT_EQ(do_one_to_one1x1_32_2, one1_32_8bitq_2);
    EXPECT_EQ(do_two_to_one16x16_32_a, two16_32a_8bitq);
    EXPECT_EQ(do_two_to_one2x2_32_a_2, two2_32a_8bitq_2);
    EXPECT_EQ(sse2.twoToOneAlpha[KernelEntryIndex(4, 1)], do_two_to_one2x2_32_a_2);
}

}  // namespace
