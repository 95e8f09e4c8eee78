// The SSE2 kernel cores against their scalar twins: the same random frame,
// displacement, q vector and alpha byte for both, and the whole buffer
// compared, guard bands included.
#include "decoder/KernelsCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// The picks below need room in this frame: a one-to-one block of s pixels sits at (24, 24), and a
// two-to-one area is 2 * s wide. With 64 pixels, s may be at most 32.
constexpr int kWidth = 64;  // pixels
constexpr int kHeight = 64;
constexpr std::ptrdiff_t kStride = kWidth * 4;
// One guard equals one row (256 bytes), so a kernel that strays a whole row above or below the
// frame still hits memory the vector owns.
constexpr std::ptrdiff_t kGuard = 256;  // bytes before and after the frame
constexpr uint8_t kGuardByte = 0xA5;

struct Buffer {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kGuard + kStride * kHeight + kGuard, kGuardByte);
    uint8_t* Frame() { return bytes.data() + kGuard; }
};

// A hex map of the first differing row, to read a failure without a debugger.
std::string DescribeDifference(const Buffer& want, const Buffer& got) {
    for (size_t i = 0; i < want.bytes.size(); ++i) {
        if (want.bytes[i] == got.bytes[i]) continue;
        // Positions count from the frame start, so the front guard gives negative numbers and gets
        // no x and y. For example i = 516 gives off = 260, which is x 1, y 1.
        const std::ptrdiff_t off = static_cast<std::ptrdiff_t>(i) - kGuard;
        std::string s = "first difference at frame byte " + std::to_string(off);
        if (off >= 0 && off < kStride * kHeight)
            s += " (x " + std::to_string(off % kStride / 4) + ", y " + std::to_string(off / kStride) + ")";
        s += "\nscalar:";
        // Rounds down to a multiple of 16 so both dumps start at the same place: i = 516 prints
        // bytes 512 to 543.
        const size_t from = i & ~size_t{15};
        char hex[8];
        for (size_t j = from; j < from + 32 && j < want.bytes.size(); ++j) {
            std::snprintf(hex, sizeof hex, " %02X", want.bytes[j]);
            s += hex;
        }
        s += "\nsse2:  ";
        for (size_t j = from; j < from + 32 && j < got.bytes.size(); ++j) {
            std::snprintf(hex, sizeof hex, " %02X", got.bytes[j]);
            s += hex;
        }
        return s;
    }
    return "no difference";
}

// Displacements worth hitting often: the path boundaries and the overlaps.
std::ptrdiff_t PickDisplacement(std::mt19937& rng, int s) {
    static const std::ptrdiff_t special[] = {
        0,   -4, 4,   -8, 8,        -12,     12,           -16,          16,
        -20, 20, -24, 24, -kStride, kStride, -kStride - 4, -kStride + 4, kStride - 4};
    std::uniform_int_distribution<int> pick(0, 3);
    if (pick(rng) == 0) return special[rng() % std::size(special)];
    // Anywhere that keeps the source block inside the frame of a range block
    // placed at (24, 24).
    std::uniform_int_distribution<int> dx(-24, kWidth - 24 - s);
    // For s = 8 the offsets run from -24 to 32, and 24 + 32 + 8 = 64 just touches the frame's
    // edge.
    std::uniform_int_distribution<int> dy(-24, kHeight - 24 - s);
    return dy(rng) * kStride + dx(rng) * 4;
}

uint32_t PickQVector(std::mt19937& rng) {
    static const uint32_t special[] = {0, 0x00808080u, 0x00007FFFu, 0x00F7F7F8u, 0x007F7F7Fu, 0x00FFFFFFu};
    if (rng() % 4 == 0) return special[rng() % std::size(special)];
    return rng();  // byte 3 must be ignored
}

// The block side is 1 << level pixels; family is the first index into the kernel tables, 0 for
// plain and 1 for alpha.
struct Param {
    bool twoToOne;
    int family;
    int level;
};

void PrintTo(const Param& p, std::ostream* os) {
    *os << (p.twoToOne ? "two-to-one " : "one-to-one ") << (1 << p.level) << (p.family ? " alpha" : " plain");
}

class KernelRandomTest : public ::testing::TestWithParam<Param> {};

TEST_P(KernelRandomTest, Sse2MatchesScalar) {
    KYV::BlockKernelCores scalar{}, sse2{};
    KYV::FillBlockKernelCoresScalar(scalar);
    KYV::FillBlockKernelCoresSse2(sse2);
    const Param p = GetParam();
    const int s = 1 << p.level;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        // The added terms differ for each parameter set, so no two sets share a stream at the same
        // seed. Seed 1 with level 3, alpha and two-to-one gives 7919 + 93 + 3 + 1 = 8016.
        std::mt19937 rng(seed * 7919 + p.level * 31 + p.family * 3 + p.twoToOne);
        Buffer a;
        for (std::ptrdiff_t i = 0; i < kStride * kHeight; ++i) a.Frame()[i] = static_cast<uint8_t>(rng());
        // Flat stretches make saturation and equal-neighbour cases common.
        if (seed % 3 == 0) {
            // One value serves the whole frame. About half the pixels take it in one of bytes 0 to
            // 2; byte 3 keeps its random value.
            const uint8_t v = static_cast<uint8_t>(rng() % 2 ? 0 : 255);
            for (std::ptrdiff_t i = 0; i < kStride * kHeight; i += 4)
                if (rng() % 2) a.Frame()[i + rng() % 3] = v;
        }
        // The copy must come after the fill, so that both kernels start from identical bytes.
        Buffer b = a;
        const uint32_t q = PickQVector(rng);
        const uint32_t alpha = (rng() % 2 ? 0xFFu : (rng() & 0xFF)) << 24;
        // 4096 bytes hold s * s pixels of 4 bytes for s = 32; the 64 bytes behind them are there
        // to catch an overrun.
        std::vector<uint8_t> scratchA(4096 + 64, 0x5C), scratchB(4096 + 64, 0x5C);
        std::ptrdiff_t d;
        uint8_t* rangeA;
        uint8_t* rangeB;
        if (p.twoToOne) {
            // Range anywhere, area anywhere inside the frame (overlaps included).
            std::uniform_int_distribution<int> rx(0, kWidth - s), ry(0, kHeight - s);
            std::uniform_int_distribution<int> ax(0, kWidth - 2 * s), ay(0, kHeight - 2 * s);
            const int x0 = rx(rng), y0 = ry(rng);
            int x1 = ax(rng), y1 = ay(rng);
            if (seed % 4 == 0) {  // area centred on the range block where possible
                // With s = 8 and x0 = 30 the area covers x 26 to 41 around the block's 30 to 37;
                // x0 = 2 would give -2 and is clamped to 0.
                x1 = std::clamp(x0 - s / 2, 0, kWidth - 2 * s);
                y1 = std::clamp(y0 - s / 2, 0, kHeight - 2 * s);
            }
            rangeA = a.Frame() + y0 * kStride + 4 * x0;
            rangeB = b.Frame() + y0 * kStride + 4 * x0;
            // A byte distance from range to area, valid in either buffer. Moving from (10, 5) to
            // (12, 4) gives -256 + 8 = -248.
            d = (y1 - y0) * kStride + 4 * (x1 - x0);
            scalar.twoToOne[p.family][p.level](rangeA, rangeA + d, kStride, q, alpha, scratchA.data());
            sse2.twoToOne[p.family][p.level](rangeB, rangeB + d, kStride, q, alpha, scratchB.data());
        } else {
            d = PickDisplacement(rng, s);
            // This corner must stay at (24, 24), because PickDisplacement computes its limits from
            // it.
            rangeA = a.Frame() + 24 * kStride + 24 * 4;
            rangeB = b.Frame() + 24 * kStride + 24 * 4;
            scalar.oneToOne[p.family][p.level](rangeA, d, kStride, q, alpha);
            sse2.oneToOne[p.family][p.level](rangeB, d, kStride, q, alpha);
        }
        ASSERT_EQ(a.bytes, b.bytes) << "seed " << seed << " d " << d << " q " << std::hex << q << " alpha "
                                    << alpha << "\n"
                                    << DescribeDifference(a, b);
        // Needed besides the comparison above: if both kernels wrote the same byte into a guard,
        // the buffers would still be equal.
        for (std::ptrdiff_t i = 0; i < kGuard; ++i) {
            ASSERT_EQ(b.bytes[i], kGuardByte) << "guard before, seed " << seed;
            ASSERT_EQ(b.bytes[b.bytes.size() - 1 - i], kGuardByte) << "guard after, seed " << seed;
        }
        // Only s * s * 4 scratch bytes may be touched, 256 for s = 8; the rest must keep the fill
        // value.
        for (size_t i = static_cast<size_t>(s * s * 4); i < scratchB.size(); ++i)
            ASSERT_EQ(scratchB[i], 0x5C) << "scratch overrun, seed " << seed;
    }
}

std::vector<Param> AllParams() {
    std::vector<Param> out;
    for (bool two : {false, true})
        for (int family = 0; family < 2; ++family)
            for (int level = 0; level < KYV::kKernelLevels; ++level) out.push_back({two, family, level});
    return out;
}

// GoogleTest accepts only letters, digits and underscores in these names, so the text from
// PrintTo, which has spaces, cannot be used here.
INSTANTIATE_TEST_SUITE_P(AllKernels, KernelRandomTest, ::testing::ValuesIn(AllParams()),
                         [](const auto& info) {
                             const Param& p = info.param;
                             return std::string(p.twoToOne ? "TwoToOne" : "OneToOne") +
                                    std::to_string(1 << p.level) + (p.family ? "Alpha" : "Plain");
                         });

}  // namespace
