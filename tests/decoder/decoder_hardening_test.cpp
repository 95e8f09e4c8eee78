// Frame decodes at the edges of what the coded data and the caller's buffers
// allow: no previous frame, empty coded data, incomplete colour-fill codes,
// and colour-fill codes that later frames reuse while the buffers alternate.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "decoder/FrameDec.h"
#include "support/ZerovurDriver.h"
#include "devkit/zerovur/ZerovurEncoder.h"
#include "devkit/zerovur/ZerovurReference.h"
#include "devkit/zerovur/coded_frame.h"
#include "devkit/zerovur/colour_fill_header.h"
#include "devkit/zerovur/colour_fill_reference.h"
#include "support/decoder_context.h"
#include "support/dump_file.h"
#include "devkit/zerovur/static_codes.h"

namespace {

using namespace KYV::test;
using namespace KYV::devkit;
using Bytes = std::vector<uint8_t>;

// Caller frame buffers of the size the decoder asks for, zeroed.
struct CallerBuffers {
    explicit CallerBuffers(KYVDecodingContext* ctx)
        : size(static_cast<uint64_t>(ctx->Framebufarea) + 68), a(size, 0), b(size, 0) {}
    uint64_t size;
    Bytes a, b;
};

// A predicted frame whose colour-fill code is one 1-bit entry (0, 0) and
// a 1-bit escape; every block takes the entry, no block has a method.
Bytes StillPredictedFrame(int blocks) {
    const ColourFillHeader header({{0, 0, 1}}, 1);
    BitWriter bits;
    for (int i = 0; i < blocks; ++i) header.PutEntry(bits, 0);
    bits.PutBits(0, blocks);
    return CodedFrameType0(8, header, bits);
}

// Without a previous frame (a type-1 decode into caller buffers with no
// first buffer) a colour fill has nothing to read: the pass ends with -7,
// whatever the displacement, instead of copying memory near address 0.
TEST(DecoderHardening, ColourFillWithoutAPreviousFrameFails) {
    DecoderContext ctx(MakeInitInfo(1024, 64, 16));
    ASSERT_EQ(ctx.Result(), 0);
    const ScratchDumpFile dumps("no_previous");  // post-mortems of the failed frames
    dumps.AttachTo(ctx.get());
    CallerBuffers buffers(ctx.get());
    const int blocks = (1024 / 16) * (64 / 16);
    const Bytes predicted = StillPredictedFrame(blocks);
    uint8_t* out = nullptr;
    ASSERT_EQ(DecodeFrameAlternateFrameBuffersEX(ctx.get(), predicted.data(),
                                                 predicted.size() - kCodedFramePadding, 0, buffers.a.data(),
                                                 buffers.size, buffers.b.data(), buffers.size, &out),
              0);
    const ColourFillHeader header({{0, 0, 1}}, 1);
    for (int dy = 16; dy <= 127; ++dy) {
        for (const int method : {3, 7}) {
            BitWriter fractal;
            fractal.PutBits(1, 1);
            PutMethod(fractal, method);
            header.PutEscape(fractal, 0, dy);
            if (method == 7) fractal.PutBits(0, 4);
            fractal.PutBits(0, blocks - 1);
            const Bytes frame = CodedFrameType1(8, fractal);
            EXPECT_EQ(
                DecodeFrameAlternateFrameBuffersEX(ctx.get(), frame.data(), frame.size() - kCodedFramePadding,
                                                   1, nullptr, 0, buffers.b.data(), buffers.size, &out),
                -7)
                << "dy " << dy << " method " << method;
        }
    }
}

// Empty coded data decodes nothing and keeps the buffers: the next frame is
// predicted from the last good picture, not from the one before it.
TEST(DecoderHardening, EmptyCodedDataKeepsTheBuffers) {
    DecoderContext ctx(MakeInitInfo(32, 16, 16));
    ASSERT_EQ(ctx.Result(), 0);
    uint8_t* out = nullptr;
    ASSERT_EQ(DecodeFrameEX(ctx.get(), nullptr, 0, 1, &out), 0);  // grey
    const std::vector<uint32_t> pattern = PatternFrame(ctx.get(), 11);
    WriteFrame(ctx.get(), ctx->Current_framebufptr, pattern);
    uint8_t* const current = ctx->Current_framebufptr;
    uint8_t* const next = ctx->Next_framebufptr;
    const Bytes empty(8, 0);
    for (const int type : {0, 1, 3}) {
        out = nullptr;
        EXPECT_EQ(DecodeFrameEX(ctx.get(), empty.data(), 0, type, &out), -7) << type;
        EXPECT_EQ(ctx->Current_framebufptr, current) << type;
        EXPECT_EQ(ctx->Next_framebufptr, next) << type;
        EXPECT_EQ(out, current) << type;
    }
    // A predicted frame that copies everything shows the last picture.
    const Bytes still = StillPredictedFrame(2);
    ASSERT_EQ(DecodeFrameEX(ctx.get(), still.data(), still.size() - kCodedFramePadding, 0, &out), 0);
    EXPECT_EQ(ReadFrame(ctx.get(), out), pattern);
}

// An incomplete colour-fill code decodes the codewords it has; bits that no
// codeword reaches end the pass with -7, in the colour-fill section and in
// a colour fill of the fractal section alike.
TEST(DecoderHardening, IncompleteColourFillCodes) {
    struct Case {
        std::vector<CfEntry> entries;
        int escape;
    };
    // Kraft sums below one: short codes only, and codes reaching the long table.
    const Case cases[] = {
        {{{1, 0, 2}, {0, 1, 2}}, 3},               // 00, 01, escape 100; 101, 11 unreached
        {{{1, 0, 1}}, 3},                          // 0, escape 100
        {{{1, 0, 2}, {-1, 0, 10}}, 12},            // long codes with unreached long cells
        {{{0, 1, 9}, {1, 1, 9}, {2, 0, 16}}, 16},  // everything in the long table
    };
    for (const Case& c : cases) {
        const ColourFillHeader header(c.entries, c.escape);
        DecoderContext ctx(MakeInitInfo(32, 32, 8));
        ASSERT_EQ(ctx.Result(), 0);
        const ScratchDumpFile dumps("incomplete");
        dumps.AttachTo(ctx.get());
        const CfGeometry g{32, 32, 8, 1};
        const std::vector<uint32_t> previous = PatternFrame(ctx.get(), 5);
        WriteFrame(ctx.get(), ctx->Current_framebufptr, previous);
        // Entry codes that fit, escapes elsewhere: decodes like the reference.
        BitWriter good;
        for (int by = 0; by < 4; ++by)
            for (int bx = 0; bx < 4; ++bx) {
                if (bx < 3 && by < 3 && (bx + by) % 2 == 0)
                    header.PutEntry(good, 0);
                else
                    header.PutEscape(good, -bx, -by);
            }
        good.PutBits(0, 32);
        const Bytes frame = CodedFrameType0(8, header, good);
        const CfReferenceResult ref = ReferenceColourFill(g, previous, 0, frame.data() + 1);
        ASSERT_EQ(ref.result, 0);
        ASSERT_EQ(RunColourFillPass(ctx.get(), frame.data(), 0), 0) << c.escape;
        EXPECT_EQ(ReadFrame(ctx.get(), ctx->Next_framebufptr), ref.next);

        // The first codeword after the last one in code order is unreached (the escape follows the
        // entries of its own length).
        const HuffCode& last = header.EntryCode(static_cast<int>(c.entries.size()) - 1);
        const HuffCode& escape = header.EscapeCode();
        const HuffCode& top = escape.length >= last.length ? escape : last;
        const HuffCode unreached{top.value + 1, top.length};
        BitWriter bad;
        header.PutEntry(bad, 0);
        bad.PutCode(unreached.value, unreached.length);
        bad.PutBits(0, 32);
        const Bytes badFrame = CodedFrameType0(8, header, bad);
        ASSERT_EQ(ReferenceColourFill(g, previous, 0, badFrame.data() + 1).result, -7);
        EXPECT_EQ(RunColourFillPass(ctx.get(), badFrame.data(), 0), -7) << c.escape;

        // The same in a colour fill of the fractal section (the code is kept).
        BitWriter fractal;
        fractal.PutBits(1, 1);
        PutMethod(fractal, 3);
        fractal.PutCode(unreached.value, unreached.length);
        fractal.PutBits(0, 40);
        const Bytes type1 = CodedFrameType1(8, fractal);
        uint8_t* out = nullptr;
        EXPECT_EQ(DecodeFrameEX(ctx.get(), type1.data(), type1.size() - kCodedFramePadding, 1, &out), -7)
            << c.escape;
    }
}

// Methods 3 and 7 in frames without a colour-fill code of their own use the
// code of the last frame that had one, displaced within the frame whichever
// buffer the frame is decoded into.
void ReusedCodeFollowsTheReference(KYV::KernelImpl impl, uint8_t alpha) {
    const ZerovurGeometry g{96, 64, 16, 1};
    const CfGeometry cg{g.width, g.height, g.blockWidth, g.zoom};
    ZerovurDecoder decoder(g, alpha);
    ASSERT_TRUE(decoder.Ok());
    decoder.UseKernels(impl);
    decoder.Context()->statsEnabled = 1;
    ZerovurEncoder encoder(g, 77);
    std::vector<uint32_t> model(static_cast<size_t>(g.width) * g.height, 0);
    // Texture, a frame with a code, then frames of every kind without one.
    const int types[] = {1, 0, 1, 0, 3, 1, 0, 3, 1, 0, 1, 3};
    const int entries[] = {0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int reused = 0;
    for (size_t i = 0; i < std::size(types); ++i) {
        ZerovurFrameOptions o;
        o.frameType = types[i];
        o.cfEntries = entries[i];
        o.codedPercent = 80;
        o.reuseColourFillCode = true;
        o.methodWeight[3] = 6;
        o.methodWeight[7] = 4;
        const ZerovurEncodedFrame f = encoder.Encode(o);
        reused += f.reusesColourFillCode;
        ASSERT_EQ(decoder.Decode(f), 0) << "frame " << i;
        CfReferenceResult start = ReferenceColourFill(cg, model, f.frameType, f.bytes.data() + 1);
        ASSERT_EQ(start.result, 0);
        ZerovurApplyOps(g, decoder.QTables(), f.qbits, alpha, alpha == 0xFF, model, start.next, f.ops);
        model = std::move(start.next);
        ASSERT_TRUE(model == decoder.Picture()) << "frame " << i << " type " << f.frameType;
    }
    EXPECT_EQ(reused, 10);
    EXPECT_GT(decoder.Context()->stats->method_3, 20u);
    EXPECT_GT(decoder.Context()->stats->method_7, 10u);
}

TEST(DecoderHardening, ReusedColourFillCodeScalar) {
    ReusedCodeFollowsTheReference(KYV::KernelImpl::Scalar, 0xFF);
}
TEST(DecoderHardening, ReusedColourFillCodeSse2) {
    ReusedCodeFollowsTheReference(KYV::KernelImpl::Sse2, 0xFF);
}
TEST(DecoderHardening, ReusedColourFillCodePlainKernels) {
    ReusedCodeFollowsTheReference(KYV::KernelImpl::Sse2, 0x80);
}

// The same through the frame decode into caller buffers, whose distance
// differs in sign from one frame to the next.
TEST(DecoderHardening, ReusedColourFillCodeInCallerBuffers) {
    const ZerovurGeometry g{64, 48, 16, 1};
    const CfGeometry cg{g.width, g.height, g.blockWidth, g.zoom};
    DecoderContext ctx(MakeInitInfo(g.width, g.height, g.blockWidth));
    ASSERT_EQ(ctx.Result(), 0);
    CallerBuffers buffers(ctx.get());
    ZerovurEncoder encoder(g, 5);
    std::vector<uint32_t> model(static_cast<size_t>(g.width) * g.height, 0);
    const ZerovurQTables q{ctx->q_vectortbl1, ctx->q_vectortbl1m4, ctx->extraq_vect1};
    uint8_t* first = buffers.a.data();
    uint8_t* second = buffers.b.data();
    const int types[] = {1, 0, 1, 0, 1, 3, 0};
    for (size_t i = 0; i < std::size(types); ++i) {
        ZerovurFrameOptions o;
        o.frameType = types[i];
        o.cfEntries = i == 1 ? 9 : 0;
        o.reuseColourFillCode = true;
        o.methodWeight[3] = 6;
        o.methodWeight[7] = 4;
        const ZerovurEncodedFrame f = encoder.Encode(o);
        uint8_t* out = nullptr;
        ASSERT_EQ(
            DecodeFrameAlternateFrameBuffersEX(ctx.get(), f.bytes.data(), f.bytes.size() - kCodedFramePadding,
                                               f.frameType, first, buffers.size, second, buffers.size, &out),
            0)
            << "frame " << i;
        ASSERT_EQ(out, second);
        CfReferenceResult start = ReferenceColourFill(cg, model, f.frameType, f.bytes.data() + 1);
        ASSERT_EQ(start.result, 0);
        ZerovurApplyOps(g, q, f.qbits, 255, true, model, start.next, f.ops);
        model = std::move(start.next);
        ASSERT_TRUE(model == ReadFrame(ctx.get(), out)) << "frame " << i;
        std::swap(first, second);
    }
}

}  // namespace
