// Randomized differential test of the fractal pass: random valid frames of
// every type from the test encoder, decoded with the scalar and the SSE2
// kernels, against the reference model's pictures, frame after frame.
#include "support/ZerovurDriver.h"
#include "support/decoder_context.h"
#include "devkit/zerovur/ZerovurEncoder.h"
#include "devkit/zerovur/ZerovurReference.h"
#include "devkit/zerovur/colour_fill_reference.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

using KYV::KernelImpl;
using namespace KYV::test;
using namespace KYV::devkit;

// A plain aggregate on purpose: Configs() fills the geometry base through nested braces, then the
// two added fields.
struct Config : StreamGeometry {
    uint8_t alpha;
    KernelImpl impl;
};

// The result is also the test name suffix, so it must differ between configs and hold only
// characters googletest accepts. The alpha is written in decimal: 0x80 gives "Alpha128".
std::string Name(const Config& c) {
    return c.Name() + "Alpha" + std::to_string(c.alpha) + (c.impl == KernelImpl::Scalar ? "Scalar" : "Sse2");
}

// Readable in test listings (ctest shows the parameter).
void PrintTo(const Config& c, std::ostream* os) { *os << Name(c); }

// Scans in row order and turns the index into coordinates: index 70 at width 64 is pixel (6, 1).
// The length of want bounds the loop, so got must be at least as long.
std::string FirstDifference(const std::vector<uint32_t>& want, const std::vector<uint32_t>& got, int width) {
    for (size_t i = 0; i < want.size(); ++i)
        if (want[i] != got[i]) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "pixel (%d, %d): model %08X, decoder %08X",
                          static_cast<int>(i % width), static_cast<int>(i / width), want[i], got[i]);
            return buf;
        }
    return "none";
}

class ZerovurPassRandomTest : public ::testing::TestWithParam<Config> {};

TEST_P(ZerovurPassRandomTest, DecodesLikeTheReferenceModel) {
    const Config cfg = GetParam();
    const ZerovurGeometry g = cfg.Decoded();
    const CfGeometry cg{g.width, g.height, g.blockWidth, g.zoom};
    // Summed over the six seeds, so the coverage checks at the end hold for the whole run, not for
    // one seed.
    KYVDecodingContextStats seen{};
    int qEscapes = 0;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        // Decoder, encoder and model picture all start anew for each seed, because a frame can
        // build on the picture before it and the three histories must match.
        ZerovurDecoder decoder(g, cfg.alpha);
        ASSERT_TRUE(decoder.Ok());
        decoder.UseKernels(cfg.impl);
        decoder.Context()->statsEnabled = 1;
        // Seed 2 with zoom 4 and native block 4 gives 2044. Alpha and kernel stay out of the sum,
        // so both kernels start from the same seed for a geometry.
        ZerovurEncoder encoder(g, seed * 1000 + cfg.zoom * 10 + cfg.nativeBlock);
        // The options are drawn from the encoder's own generator by reference, so adding, removing
        // or moving a draw below changes the frames that follow.
        std::mt19937& rng = encoder.Rng();
        std::vector<uint32_t> model(static_cast<size_t>(g.width) * g.height, 0);  // fresh buffers are zero
        for (int frame = 0; frame < 10; ++frame) {
            ZerovurFrameOptions o;
            static const int kTypes[] = {0, 0, 0, 1, 2, 3};
            // Frame 0 is type 1 and makes no draw here; afterwards type 0 comes up about half the
            // time and the others a sixth each.
            o.frameType = frame == 0 ? 1 : kTypes[rng() % 6];
            // About one frame in five has no entries, the rest 1 to 39.
            o.cfEntries = rng() % 5 == 0 ? 0 : 1 + static_cast<int>(rng() % 39);
            o.qbits = static_cast<int>(rng() % 21);
            o.codedPercent = 30 + static_cast<int>(rng() % 71);
            o.splitPercent = static_cast<int>(rng() % 80);
            o.reuseColourFillCode = rng() % 2 == 0;
            const ZerovurEncodedFrame f = encoder.Encode(o);
            ASSERT_EQ(decoder.Decode(f), 0)
                << "seed " << seed << " frame " << frame << " type " << f.frameType;
            // The model holds the previous picture here. The first byte of the frame is skipped,
            // and an empty frame passes null because there is nothing to step past.
            CfReferenceResult start =
                ReferenceColourFill(cg, model, f.frameType, f.bytes.empty() ? nullptr : f.bytes.data() + 1);
            ASSERT_EQ(start.result, 0);
            // A type 2 frame takes no ops, so its picture is the colour fill result as it stands.
            if (f.frameType != 2)
                ZerovurApplyOps(g, decoder.QTables(), f.qbits, cfg.alpha, cfg.alpha == 0xFF, model,
                                start.next, f.ops);
            model = std::move(start.next);
            const std::vector<uint32_t> got = decoder.Picture();
            // Comparing inside ASSERT_TRUE keeps googletest from printing both pictures; the
            // message, with its pixel search, is built only on failure. Stopping here matters,
            // since later frames would start from differing pictures.
            ASSERT_TRUE(model == got) << "seed " << seed << " frame " << frame << " type " << f.frameType
                                      << " qbits " << f.qbits << " ops " << f.ops.size() << "\n"
                                      << FirstDifference(model, got, g.width);
            for (const ZerovurOp& op : f.ops) qEscapes += op.qEscape;
        }
        const KYVDecodingContextStats& st = *decoder.Context()->stats;
        // A counter checked below has to be in this list, otherwise it stays zero in seen and its
        // check fails. The sums are taken before the decoder goes out of scope with its seed.
        for (auto counter :
             {&KYVDecodingContextStats::method_1, &KYVDecodingContextStats::method_2,
              &KYVDecodingContextStats::method_3, &KYVDecodingContextStats::method_5,
              &KYVDecodingContextStats::method_6, &KYVDecodingContextStats::method_7,
              &KYVDecodingContextStats::splitblock, &KYVDecodingContextStats::one16_24_8bitq,
              &KYVDecodingContextStats::one8_24_8bitq, &KYVDecodingContextStats::one4_24_8bitq,
              &KYVDecodingContextStats::one4_24_6bitq, &KYVDecodingContextStats::one4_24_7bitq,
              &KYVDecodingContextStats::one4_24_8bitq, &KYVDecodingContextStats::two4_24a_6bitq,
              &KYVDecodingContextStats::two4_24a_7bitq, &KYVDecodingContextStats::two4_24a_8bitq})
            seen.*counter += st.*counter;
    }
    // The frames reached what they are meant to cover.
    const bool splits = cfg.zoom == 1 || cfg.nativeBlock > 1;
    EXPECT_GT(seen.method_1, 0u);
    EXPECT_GT(seen.method_2, 0u);
    EXPECT_GT(seen.method_3, 0u);
    EXPECT_GT(qEscapes, 0);
    // Among the geometries in Configs(), only 6 by 5 with block 1 and zoom 4 is excused from these
    // three.
    if (splits) {
        EXPECT_GT(seen.method_5, 0u);
        EXPECT_GT(seen.method_6, 0u);
        EXPECT_GT(seen.method_7, 0u);
    }
    if (g.blockWidth > 1 && splits) {
        EXPECT_GT(seen.splitblock, 0u);
    }
    if (g.blockWidth == 16) {
        EXPECT_GT(seen.one16_24_8bitq, 0u);
    }
    if (g.blockWidth == 8) {
        EXPECT_GT(seen.one8_24_8bitq, 0u);
    }
    // The counters are added together, so a single hit in any of them is enough.
    if (g.blockWidth >= 8) {
        EXPECT_GT(seen.one4_24_6bitq + seen.one4_24_7bitq + seen.one4_24_8bitq + seen.two4_24a_6bitq +
                      seen.two4_24a_7bitq + seen.two4_24a_8bitq,
                  0u);
    }
}

// Eight geometries, two alphas and two kernels make 32 configs. The alphas cover both values of
// the opaque comparison passed to ZerovurApplyOps.
std::vector<Config> Configs() {
    const int geometry[][4] = {
        // native width, height, block, zoom
        {64, 48, 16, 1}, {40, 24, 8, 1}, {24, 16, 8, 2}, {20, 12, 4, 4},
        {36, 20, 4, 1},  {18, 10, 2, 2}, {9, 7, 1, 1},   {6, 5, 1, 4},
    };
    std::vector<Config> out;
    for (const auto& gm : geometry)
        for (uint8_t alpha : {uint8_t{0xFF}, uint8_t{0x80}})
            for (KernelImpl impl : {KernelImpl::Scalar, KernelImpl::Sse2})
                out.push_back(Config{{gm[0], gm[1], gm[2], gm[3]}, alpha, impl});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Frames, ZerovurPassRandomTest, ::testing::ValuesIn(Configs()),
                         [](const auto& info) { return Name(info.param); });

}  // namespace
