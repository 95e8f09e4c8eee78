// Blocks that reach past readable memory: the fractal pass ends with -7 and
// records the fault, whether its bounds check or the fault guard stops it,
// and nothing crashes. Sources in a buffer's margin are defined and decode.
#include "decoder/FaultGuard.h"
#include "decoder/Kernels.h"
#include "support/ZerovurBareContext.h"
#include "support/ZerovurDriver.h"
#include "devkit/zerovur/coded_frame.h"
#include "devkit/zerovur/static_codes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace KYV::test;
using namespace KYV::devkit;
using zerovur_test::BareContext;

constexpr uint32_t kAccessViolation = 0xC0000005u;

int SpiralIndexOf(int dx, int dy) {
    for (int n = 0; n < 256; ++n) {
        int x, y;
        ZerovurSpiral(n, &x, &y);
        if (x == dx && y == dy) return n;
    }
    return -1;
}

struct OutOfBoundsCase {
    const char* name;
    int blockWidth;
    int method;  // 1 or 2, at the largest level
    int dx, dy;  // spiral position of the source
    uint32_t KYVDecodingContextStats::*counter;
};

void PrintTo(const OutOfBoundsCase& c, std::ostream* os) { *os << c.name; }

class ZerovurPassOutOfBounds : public ::testing::TestWithParam<OutOfBoundsCase> {};

// The last block of a 32 x 32 frame takes its source 7 rows and 7 pixels
// further on, past the end of the frame's allocation.
TEST_P(ZerovurPassOutOfBounds, EndsThePassWithMinus7AndRecordsTheFault) {
    const OutOfBoundsCase& tc = GetParam();
    ZerovurDecoder d(ZerovurGeometry{32, 32, tc.blockWidth, 1}, 0xFF);
    ASSERT_TRUE(d.Ok());
    const int blocks = (32 / tc.blockWidth) * (32 / tc.blockWidth);
    BitWriter w;
    for (int i = 0; i < blocks; ++i) {
        w.PutBits(1, 1);
        PutMethod(w, i + 1 < blocks ? 1 : tc.method);
        PutAddress(w, i + 1 < blocks ? 0 : SpiralIndexOf(tc.dx, tc.dy));
        PutQSymbol(w, 1);  // +8 on every block before the last
    }
    ASSERT_EQ(d.Decode(CodedFrameType1(5, w), 1), -7);
    const KYVDecodingContext* c = d.Context();
    EXPECT_EQ(c->exceptionCode, kAccessViolation);
    EXPECT_NE(c->exceptionAddress, nullptr);
    EXPECT_EQ(c->stats->*tc.counter, 1u);  // counted with statistics off
    EXPECT_EQ(c->stats->xhandler_do_fractals, 0u);
    EXPECT_EQ(c->faultSite, 0);
    const std::vector<uint32_t> pic = d.Picture();
    EXPECT_EQ(pic[0], 0xFF888888u);             // decoded before the failure
    EXPECT_EQ(pic[31 * 32 + 31], 0x80808080u);  // the failing block is untouched
}

INSTANTIATE_TEST_SUITE_P(
    Kernels, ZerovurPassOutOfBounds,
    ::testing::Values(
        OutOfBoundsCase{"OneToOne16", 16, 1, 7, 7, &KYVDecodingContextStats::xhandler_do_one24_16},
        OutOfBoundsCase{"TwoToOne16", 16, 2, 7, 7, &KYVDecodingContextStats::xhandler_do_two24a_16},
        OutOfBoundsCase{"OneToOne8", 8, 1, 7, 7, &KYVDecodingContextStats::xhandler_do_one24_8},
        OutOfBoundsCase{"TwoToOne4", 4, 2, 7, 7, &KYVDecodingContextStats::xhandler_do_two24a_4},
        OutOfBoundsCase{"OneToOne2", 2, 1, 7, 7, &KYVDecodingContextStats::xhandler_do_one24_2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZerovurPassMargins, SourcesInTheMarginAboveTheFrameReadZeros) {
    ZerovurDecoder d(ZerovurGeometry{32, 32, 16, 1}, 0xFF);
    ASSERT_TRUE(d.Ok());
    BitWriter w;
    w.PutBits(1, 1);
    PutMethod(w, 1);
    PutAddress(w, SpiralIndexOf(0, -8));  // 8 rows up from the top row
    PutQSymbol(w, 0);
    w.PutBits(0, 3);
    ASSERT_EQ(d.Decode(CodedFrameType1(5, w), 1), 0);
    const std::vector<uint32_t> pic = d.Picture();
    // Rows 0-7 copy the zeroed margin, rows 8-15 the rows just written.
    EXPECT_EQ(pic[0], 0xFF000000u);
    EXPECT_EQ(pic[15 * 32 + 15], 0xFF000000u);
    EXPECT_EQ(pic[16], 0x80808080u);
}

TEST(ZerovurPassFaultGuard, TruncatedCodedDataAtAnInaccessiblePage) {
    const ZerovurGeometry g{64, 64, 8, 1};
    ZerovurEncoder enc(g, 5);
    ZerovurFrameOptions o;
    o.frameType = 1;
    o.codedPercent = 100;
    const ZerovurEncodedFrame f = enc.Encode(o);
    // Half the frame, ending where the page behind it is inaccessible.
    const size_t kept = (f.bytes.size() - kCodedFramePadding) / 2;
    auto* end = static_cast<uint8_t*>(GuardedTableAlloc(kept));
    ASSERT_NE(end, nullptr);
    std::memcpy(end, f.bytes.data(), kept);
    ZerovurDecoder d(g, 0xFF);
    ASSERT_TRUE(d.Ok());
    EXPECT_EQ(d.Decode(end, 1), -7);
    const KYVDecodingContext* c = d.Context();
    EXPECT_EQ(c->exceptionCode, kAccessViolation);
    EXPECT_EQ(c->faultSite, 0);
    const KYVDecodingContextStats& s = *c->stats;
    EXPECT_EQ(s.xhandler_do_fractals + s.xhandler_do_one24_8 + s.xhandler_do_one24_4 + s.xhandler_do_one24_2 +
                  s.xhandler_do_one24_1 + s.xhandler_do_two24a_8 + s.xhandler_do_two24a_4 +
                  s.xhandler_do_two24a_2 + s.xhandler_do_two24a_1,
              1u);
    GuardedTableFree(end, kept);
}

// A kernel called straight under the guard, its source running into the
// inaccessible page behind a frame: the kernel's own counter counts and a
// two-to-one block is left as it was (the fault comes while averaging).
TEST(ZerovurPassFaultGuard, KernelFaultIsCaughtAndCountedByItsSize) {
    for (KYV::KernelImpl impl : {KYV::KernelImpl::Scalar, KYV::KernelImpl::Sse2}) {
        for (int level = 0; level < 5; ++level) {
            for (bool two : {false, true}) {
                BareContext b;
                KYV::FractalKernelTables tables;
                KYV::FillFractalKernelTables(tables, impl);
                const size_t size = static_cast<size_t>(b.ctx.Framebufwidth) * 40;
                auto* frame = static_cast<uint8_t*>(GuardedTableAlloc(size));
                ASSERT_NE(frame, nullptr);
                std::memset(frame, 0x33, size);
                uint8_t* dest = frame + 4;
                struct Call {
                    KYVFractalKernelEntry entry;
                    uint8_t* dest;
                    int64_t d;
                } call{(two ? tables.twoToOne : tables.oneToOne)[KYV::KernelEntryIndex(1, level)], dest, 0};
                // The first source pixel is the first byte of the inaccessible page.
                call.d =
                    static_cast<int64_t>(size) - 4 - (two ? KYV::TwoToOneCornerOffset(&b.ctx, level) : 0);
                const int64_t r = KYVRunGuarded(
                    &b.ctx, KYVFAULT_FRACTALS,
                    [](KYVDecodingContext* ctx, void* arg) -> int64_t {
                        auto* k = static_cast<Call*>(arg);
                        KYVBitCursor cur{nullptr, 0};
                        k->entry(ctx, k->dest, k->d, 0, &cur, 0);
                        return 0;
                    },
                    &call);
                const int s = 1 << level;
                EXPECT_EQ(r, -7) << level << " " << two;
                EXPECT_EQ(b.ctx.exceptionCode, kAccessViolation);
                EXPECT_EQ(b.ctx.faultSite, 0);
                const uint32_t KYVDecodingContextStats::*one[5] = {
                    &KYVDecodingContextStats::xhandler_do_one24_1,
                    &KYVDecodingContextStats::xhandler_do_one24_2,
                    &KYVDecodingContextStats::xhandler_do_one24_4,
                    &KYVDecodingContextStats::xhandler_do_one24_8,
                    &KYVDecodingContextStats::xhandler_do_one24_16};
                const uint32_t KYVDecodingContextStats::*twoC[5] = {
                    &KYVDecodingContextStats::xhandler_do_two24a_1,
                    &KYVDecodingContextStats::xhandler_do_two24a_2,
                    &KYVDecodingContextStats::xhandler_do_two24a_4,
                    &KYVDecodingContextStats::xhandler_do_two24a_8,
                    &KYVDecodingContextStats::xhandler_do_two24a_16};
                EXPECT_EQ(b.stats.*(two ? twoC : one)[level], 1u) << level << " " << two;
                if (two) {
                    for (int y = 0; y < s; ++y)
                        for (int x = 0; x < 4 * s; ++x)
                            ASSERT_EQ(dest[y * b.ctx.Framebufwidth + x], 0x33) << level;
                }
                GuardedTableFree(frame, size);
            }
        }
    }
}

}  // namespace
