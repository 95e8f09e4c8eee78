// Hand-checked pixels of the block kernel cores, run against both the
// scalar and the SSE2 table.
#include "decoder/KernelsCore.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using KYV::BlockKernelCores;

constexpr uint32_t kAlphaFF = 0xFF000000u;

// One implementation under test: the name becomes the suffix of the test, and the function fills a
// table of kernel pointers.
struct CoreSet {
    const char* name;
    void (*fill)(BlockKernelCores&);
};

void PrintTo(const CoreSet& s, std::ostream* os) { *os << s.name; }

const CoreSet kSets[] = {{"Scalar", KYV::FillBlockKernelCoresScalar},
                         {"Sse2", KYV::FillBlockKernelCoresSse2}};

// A small square frame; pixel (0, 0) is its first byte.
struct Frame {
    // Just large enough for the widest case: a 16-row block with the 32-row source area of a
    // two-to-one kernel below it makes 16 + 32 = 48.
    static constexpr int kWidth = 48;
    static constexpr std::ptrdiff_t kStride = kWidth * 4;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kStride * kWidth, 0);
    // There is no bounds check, so each test has to choose blocks and displacements that stay
    // inside the frame.
    uint8_t* At(int x, int y) { return bytes.data() + y * kStride + 4 * x; }
    // Bytes are given in memory order, and the alpha is the last one.
    void Set(int x, int y, std::array<uint8_t, 4> px) { std::memcpy(At(x, y), px.data(), 4); }
    std::array<uint8_t, 4> Get(int x, int y) {
        std::array<uint8_t, 4> px;
        std::memcpy(px.data(), At(x, y), 4);
        return px;
    }
};

using Px = std::array<uint8_t, 4>;

class KernelCoreTest : public ::testing::TestWithParam<CoreSet> {
protected:
    void SetUp() override { GetParam().fill(cores); }
    // Zeroed first, so an entry that the fill function forgets is a null pointer and crashes when
    // called.
    BlockKernelCores cores{};
    // Working space for the two-to-one kernels: 32 * 32 * 4 = 4096 bytes, the size of the source
    // area of a 16-pixel block.
    uint8_t scratch[4096] = {};
};

// A q vector is the sum o0 + 256 * o1 + 65536 * o2, so a negative byte has borrowed one from the
// byte above, and unpacking gives it back. For 0x0013FE05: 05 is 5, FE is -2, and 13 (19) plus the
// returned 1 is 20. The borrow follows the sign of the byte, not of the offset: in 0x00FEFFFD byte
// 1 is FF, o1 becomes 0, and o2 still gets its 1.
TEST(QVectorUnpack, UndoesTheBorrows) {
    struct Case {
        uint32_t q;
        int o0, o1, o2;
    } cases[] = {
        {0x0013FE05u, 5, -2, 20},                                    // bytes 05 FE 13 00
        {0x00FEFFFDu, -3, 0, -1},                                    // bytes FD FF FE 00
        {0x0100FF03u, 3, -1, 1},                                     // bytes 03 FF 00 01: byte 3 ignored
        {0x0000FF03u, 3, -1, 1},         {0x00007FFFu, -1, 128, 0},  // o1 reaches +128
        {0x00808080u, -128, -127, -127}, {0x00F7F7F8u, -8, -8, -8},
    };
    for (const Case& c : cases) {
        const KYV::QOffsets o = KYV::UnpackQVector(c.q);
        EXPECT_EQ(o.o0, c.o0) << std::hex << c.q;
        EXPECT_EQ(o.o1, c.o1) << std::hex << c.q;
        EXPECT_EQ(o.o2, c.o2) << std::hex << c.q;
    }
}

// Each colour byte is clamped to 0..255 by itself. In the first case 0x10 + 5 = 0x15, 0x80 - 2 =
// 0x7E, and 0xF0 + 20 = 260 becomes 0xFF. The third needs an offset of +128, which a signed byte
// cannot hold: 200 + 128 also ends at 0xFF.
TEST_P(KernelCoreTest, OneToOneOffsetsSaturateAndSetAlpha) {
    struct Case {
        uint32_t q;
        Px src, want;
    } cases[] = {
        {0x0013FE05u, {0x10, 0x80, 0xF0, 0x37}, {0x15, 0x7E, 0xFF, 0xFF}},
        {0x00FEFFFDu, {0x02, 0x00, 0x40, 0x00}, {0x00, 0x00, 0x3F, 0xFF}},
        {0x00007FFFu, {0x10, 200, 0x10, 0x00}, {0x0F, 0xFF, 0x10, 0xFF}},
    };
    for (int level = 0; level < KYV::kKernelLevels; ++level) {
        const int s = 1 << level;
        for (const Case& c : cases) {
            Frame f;
            for (int y = 0; y < s; ++y)
                for (int x = 0; x < s; ++x) f.Set(x, y, c.src);
            // The first index picks the plain (0) or alpha (1) kernel, the second the log2 of the
            // width. Displacement 0 makes the block its own source.
            cores.oneToOne[0][level](f.At(0, 0), 0, Frame::kStride, c.q, kAlphaFF);
            for (int y = 0; y < s; ++y)
                for (int x = 0; x < s; ++x) ASSERT_EQ(f.Get(x, y), c.want) << s << " " << x << "," << y;
        }
    }
}

TEST_P(KernelCoreTest, PlainKernelsWriteTheAlphaByteWhateverTheSource) {
    const uint32_t alpha80 = 0x80000000u;
    for (int level = 0; level < KYV::kKernelLevels; ++level) {
        const int s = 1 << level;
        // The source is the block itself, its left neighbour and the block below. The range starts
        // at column 1 so that the left neighbour is still inside the frame.
        for (std::ptrdiff_t d : {std::ptrdiff_t{0}, std::ptrdiff_t{-4}, Frame::kStride * s}) {
            Frame f;
            for (int y = 0; y < Frame::kWidth; ++y)
                for (int x = 0; x < Frame::kWidth; ++x) f.Set(x, y, {1, 2, 3, 0x5A});
            cores.oneToOne[0][level](f.At(1, 0), d, Frame::kStride, 0, alpha80);
            cores.twoToOne[0][level](f.At(1, s), f.At(0, s), Frame::kStride, 0, alpha80, scratch);
            // Rows 0 to s - 1 come from the one-to-one kernel and rows s to 2s - 1 from the
            // two-to-one kernel.
            for (int y = 0; y < 2 * s; ++y)
                for (int x = 1; x <= s; ++x) ASSERT_EQ(f.Get(x, y)[3], 0x80) << s << " d=" << d;
        }
    }
}

// The twins may differ from the plain kernels for other alpha values; they are interchangeable
// only at 255. Comparing whole frames also catches a write outside the block. The q vector unpacks
// to -7, 4, -2, so borrows are covered as well.
TEST_P(KernelCoreTest, AlphaTwinsGiveThePlainPixelsForAlpha255) {
    for (int level = 0; level < KYV::kKernelLevels; ++level) {
        const int s = 1 << level;
        Frame a, b;
        for (int i = 0; i < static_cast<int>(a.bytes.size()); ++i)
            a.bytes[i] = static_cast<uint8_t>(i * 37 + 11);
        b = a;
        cores.oneToOne[0][level](a.At(2, 2), 8, Frame::kStride, 0x00FE03F9u, kAlphaFF);
        cores.oneToOne[1][level](b.At(2, 2), 8, Frame::kStride, 0x00FE03F9u, kAlphaFF);
        cores.twoToOne[0][level](a.At(4, 4), a.At(0, 0), Frame::kStride, 0x00FE03F9u, kAlphaFF, scratch);
        cores.twoToOne[1][level](b.At(4, 4), b.At(0, 0), Frame::kStride, 0x00FE03F9u, kAlphaFF, scratch);
        EXPECT_EQ(a.bytes, b.bytes) << s;
    }
}

// Each pixel must read the one just written to its left, so the first channel climbs 32, 48, up to
// 144. A kernel that loads several pixels before storing any would read stale values here. The
// third channel falls to 0 and stays there.
TEST_P(KernelCoreTest, LeftNeighbourDisplacementBuildsARamp) {
    Frame f;
    f.Set(0, 0, {16, 16, 16, 0});
    // o = 16, 0, -16: bytes 10 00 F0 00.
    cores.oneToOne[0][3](f.At(1, 0), -4, Frame::kStride, 0x00F00010u, kAlphaFF);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(f.Get(1 + x, 0), (Px{static_cast<uint8_t>(32 + 16 * x), 16, 0, 0xFF})) << x;
    }
}

// Rows must be written from top to bottom, since each reads the row just produced. At width 16 the
// last row is 26, 52, 78, well below saturation. Width 1 is left out because it has no second row.
TEST_P(KernelCoreTest, RowAboveDisplacementAccumulatesPerRow) {
    for (int level = 1; level < KYV::kKernelLevels; ++level) {
        const int s = 1 << level;
        Frame f;
        for (int x = 0; x < s; ++x) f.Set(x, 0, {10, 20, 30, 0});
        // o = 1, 2, 3 per row step
        cores.oneToOne[0][level](f.At(0, 1), -Frame::kStride, Frame::kStride, 0x00030201u, kAlphaFF);
        for (int y = 1; y <= s; ++y)
            for (int x = 0; x < s; ++x)
                ASSERT_EQ(f.Get(x, y), (Px{static_cast<uint8_t>(10 + y), static_cast<uint8_t>(20 + 2 * y),
                                           static_cast<uint8_t>(30 + 3 * y), 0xFF}))
                    << s << " " << x << "," << y;
    }
}

// The four pixels are summed per channel, 2 is added, the sum is divided by 4, and only then is
// the offset added and clamped. First case: (10 + 11 + 12 + 13 + 2) / 4 = 12, plus 5 is 0x11. The
// rounding must happen once: averaging in pairs with rounding up would turn (0, 0, 0, 1) into 1
// instead of 0.
TEST_P(KernelCoreTest, TwoToOneWorkedExamples) {
    struct Case {
        uint32_t q;
        Px p[4];
        Px want;
    } cases[] = {
        {0x0013FE05u,
         {{10, 200, 3, 9}, {11, 201, 4, 9}, {12, 202, 4, 9}, {13, 203, 4, 9}},
         {0x11, 0xC8, 0x18, 0xFF}},
        {0x00FEFFFDu,
         {{0, 0, 255, 0}, {0, 0, 255, 0}, {1, 1, 254, 0}, {0, 1, 255, 0}},
         {0x00, 0x01, 0xFE, 0xFF}},
        // rounding: (0,0,0,1) -> 0, (0,0,1,1) -> 1, (0,1,1,1) -> 1
        {0, {{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 1, 0}, {1, 1, 1, 0}}, {0, 1, 1, 0xFF}},
        // (254,255,255,255) -> 255; saturation 250 + 10, 3 - 5
        {0x00FB0AFFu,
         {{254, 250, 3, 0}, {255, 250, 3, 0}, {255, 250, 3, 0}, {255, 250, 3, 0}},
         {254, 255, 0, 0xFF}},
        // clamped borrows: 80 80 80 -> -128, -127, -127
        {0x00808080u,
         {{200, 200, 200, 0}, {200, 200, 200, 0}, {200, 200, 200, 0}, {200, 200, 200, 0}},
         {72, 73, 73, 0xFF}},
        // o1 = +128 with byte 1 = 7F and o0 negative
        {0x00007FFFu, {{5, 200, 0, 0}, {5, 200, 0, 0}, {5, 200, 0, 0}, {5, 200, 0, 0}}, {4, 255, 0, 0xFF}},
    };
    for (const Case& c : cases) {
        Frame f;
        f.Set(0, 0, c.p[0]);
        f.Set(1, 0, c.p[1]);
        f.Set(0, 1, c.p[2]);
        f.Set(1, 1, c.p[3]);
        cores.twoToOne[0][0](f.At(5, 5), f.At(0, 0), Frame::kStride, c.q, kAlphaFF, scratch);
        EXPECT_EQ(f.Get(5, 5), c.want) << std::hex << c.q;
    }
}

TEST_P(KernelCoreTest, TwoToOneGeometryOfTheFourByFourExample) {
    // Range block at column 10, row 20 of a frame; source 2 pixels right and
    // 3 rows up, corner offset -2 pixels and -2 rows: area at column 10, row 15.
    constexpr int kW = 32;
    constexpr std::ptrdiff_t kStride = kW * 4;
    std::vector<uint8_t> frame(kStride * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < kW; ++x) {
            // Each pixel stores its own column, row and their sum, so a result tells which source
            // pixels were averaged.
            uint8_t* p = frame.data() + y * kStride + 4 * x;
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x + y);
            p[3] = 0;
        }
    uint8_t* range = frame.data() + 20 * kStride + 40;
    const std::ptrdiff_t d = 8 - 3 * kStride;
    const std::ptrdiff_t corner = -8 - 2 * kStride;
    cores.twoToOne[0][2](range, range + d + corner, kStride, 0, kAlphaFF, scratch);
    // Pixel (1, 2) at column 11, row 22: mean of columns 12, 13 of rows 19, 20.
    const uint8_t* p = frame.data() + 22 * kStride + 44;
    // Row 20 is also the first row of the range block, so these means hold only if the source is
    // read before that row is overwritten.
    EXPECT_EQ(p[0], 13);  // (12 + 13 + 12 + 13 + 2) / 4
    EXPECT_EQ(p[1], 20);  // (19 + 19 + 20 + 20 + 2) / 4
    EXPECT_EQ(p[2], 32);  // (31 + 32 + 32 + 33 + 2) / 4
}

TEST_P(KernelCoreTest, TwoToOneReadsTheWholeAreaBeforeWriting) {
    // The sixteen-pixel block in the middle of its own 32 x 32 area.
    constexpr int kW = 40;
    constexpr std::ptrdiff_t kStride = kW * 4;
    std::vector<uint8_t> frame(kStride * 40);
    // The i / 13 term keeps the rows from repeating, so that reading a wrong row shows up.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 7 + i / 13);
    const std::vector<uint8_t> before = frame;
    uint8_t* range = frame.data() + 12 * kStride + 48;  // column 12, row 12
    const uint8_t* area = range - 32 - 8 * kStride;
    // The area starts at column 4, row 4 and surrounds the range. Range row 0 is frame row 12,
    // which range row 4 still needs as a source (4 + 2 * 4 = 12), so writing in place without the
    // scratch copy would spoil it.
    cores.twoToOne[0][4](range, area, kStride, 0, kAlphaFF, scratch);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int k = 0; k < 3; ++k) {
                const uint8_t* b = before.data() + (4 + 2 * y) * kStride + 4 * (4 + 2 * x) + k;
                // An offset of 4 bytes is the same channel of the next pixel, and kStride that of
                // the pixel below.
                const int s = b[0] + b[4] + b[kStride] + b[kStride + 4];
                ASSERT_EQ(range[y * kStride + 4 * x + k], (s + 2) / 4) << x << "," << y << " " << k;
            }
}

// Runs each TEST_P once per kernel set, with the set's name as suffix.
INSTANTIATE_TEST_SUITE_P(Cores, KernelCoreTest, ::testing::ValuesIn(kSets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
