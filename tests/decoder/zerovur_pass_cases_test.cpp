// Hand-built frames for the fractal pass: what a section of zero flags costs,
// the q precision of each level, the equivalences the codes promise, and
// the two variants reading the same bits.
#include "decoder/ColourFill.h"
#include "decoder/FrameDec.h"
#include "decoder/FrameDecZerovur.h"
#include "support/ZerovurDriver.h"
#include "support/decoder_context.h"
#include "devkit/zerovur/coded_frame.h"
#include "devkit/zerovur/static_codes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace KYV::test;
using namespace KYV::devkit;

// The top byte is 0x80 too, so a pixel no block has written differs from a decoded one, whose top
// byte is 0xFF in these tests, even where the colours agree.
constexpr uint32_t kGrey = 0x80808080u;

ZerovurGeometry Geometry(int w, int h, int block) { return ZerovurGeometry{w, h, block, 1}; }

// One coded largest block at the top-left, the rest zero flags.
std::vector<uint8_t> FirstBlockOnly(uint8_t qbits, int blocks, void (*body)(BitWriter&)) {
    // blocks is the count of largest blocks in the whole frame, for example 2 for 32 x 16 pixels
    // in blocks of 16. body writes what follows the first block's flag, quadrants included, and
    // must leave the stream where the second block's flag belongs. It is a plain function pointer,
    // so the lambdas passed in cannot capture.
    BitWriter w;
    w.PutBits(1, 1);
    body(w);
    for (int i = 1; i < blocks; ++i) w.PutBits(0, 1);
    return CodedFrameType1(qbits, w);
}

TEST(ZerovurPassCases, ZeroFlagsLeaveTheStartingPictureAndCostOneBitPerBlock) {
    ZerovurDecoder d(Geometry(128, 64, 16), 0xFF);
    ASSERT_TRUE(d.Ok());
    BitWriter w;
    // 128 x 64 pixels in blocks of 16 make 8 x 4 = 32 blocks, each with a single flag.
    for (int i = 0; i < 32; ++i) w.PutBits(0, 1);
    ASSERT_EQ(d.Decode(CodedFrameType1(8, w), 1), 0);
    for (uint32_t px : d.Picture()) ASSERT_EQ(px, kGrey);
    // Qbits, the pass's 4, and one byte per row of 8 blocks but the last.
    EXPECT_EQ(d.Context()->totalBytesDecoded, 1u + 4u + 3u);
    // A row is 128 * 4 = 512 bytes, so this is one row past the end of the 64-row picture. Decode
    // has swapped the buffers by now, which is why the decoded frame is the current one.
    EXPECT_EQ(d.Context()->rowendchk, d.Context()->Current_framebufptr + 64 * 512 + 512);
}

// Goes down through every block width from 16 to 1 in one corner, so that one frame shows the q
// row and the q lookup of each level. The second largest block stays uncoded as a control.
TEST(ZerovurPassCases, LevelsOfSixteenWideBlocksWithEightQBits) {
    ZerovurDecoder d(Geometry(32, 16, 16), 0xFF);
    ASSERT_TRUE(d.Ok());
    // The counters checked at the end need this; it must be set before the decode.
    d.Context()->statsEnabled = 1;
    const auto bytes = FirstBlockOnly(8, 2, [](BitWriter& w) {
        PutMethod(w, 5);  // 16 x 16 one-to-one, then split
        PutAddress(w, 0);
        PutQSymbol(w, 0);  // base (-4, -4, -4)
        w.PutBits(0, 9);   // 8bitq: refinement 0
        w.PutBits(1, 1);   // quadrant 0: split at 8
        PutMethod(w, 4);
        w.PutBits(1, 1);  // quadrant 0: split at 4
        PutMethod(w, 4);
        w.PutBits(1, 1);  // quadrant 0: split at 2
        PutMethod(w, 4);
        w.PutBits(1, 1);  // 1 x 1 at (0, 0): q row 4, looked up with the 2 x 2 offset (0)
        PutMethod(w, 1);
        PutAddress(w, 0);
        PutQSymbol(w, 1);                                         // 8 x (1, 1, 1), not 16 x
        // Four splits are open here, at 16, 8, 4 and 2. Each has coded only its first quadrant, so
        // three zero flags close each one, innermost first: 12 bits in all.
        for (int split = 0; split < 4; ++split) w.PutBits(0, 3);  // the other quadrants of each split
    });
    ASSERT_EQ(d.Decode(bytes, 1), 0);
    const std::vector<uint32_t> pic = d.Picture();
    // Address 0 takes the block itself, so the q values add up: 0x80 - 4 = 0x7C from the 16 x 16
    // step, then + 8 = 0x84 from the 1 x 1 step. A lookup giving 16 would show 0x8C.
    EXPECT_EQ(pic[0], 0xFF848484u);
    // The neighbour lies in an empty quadrant and keeps the value of the 16 x 16 step.
    EXPECT_EQ(pic[1], 0xFF7C7C7Cu);
    EXPECT_EQ(pic[15 * 32 + 15], 0xFF7C7C7Cu);
    EXPECT_EQ(pic[16], kGrey);
    const KYVDecodingContext* c = d.Context();
    // The expected factors fit 20 for each q row above 4: row 8 gives 80, row 5 gives 20, row 4
    // gives 0.
    EXPECT_EQ(c->qbits_11factor[4], 80);  // q rows 8, 7, 6, 5, 4 for widths 16 .. 1
    EXPECT_EQ(c->qbits_11factor[1], 20);
    EXPECT_EQ(c->qbits_11factor[0], 0);
    EXPECT_EQ(c->fewerqbitsoffset_div4, 121);
    EXPECT_EQ(c->fewerqbits1offset_div4, 0);
    EXPECT_EQ(c->stats->one16_24_8bitq, 1u);
    // The split that is part of method 5 counts along with the three of method 4.
    EXPECT_EQ(c->stats->splitblock, 4u);
    EXPECT_EQ(c->stats->method_5, 1u);
    EXPECT_EQ(c->stats->method_1, 1u);
    EXPECT_EQ(c->stats->do_fractals, 1u);
}

// The lt5 entry of the largest blocks reads the fewer-q-bits field of the level
// above them, which no level fills: q symbol 1 selects 8 x (1, 1, 1), not 16 x.
TEST(ZerovurPassCases, LargestBlocksOfFewQBitsLookTheirQUpWithoutOffset) {
    // The block counts passed below come to 2, 8 and 32 for the widths 16, 8 and 4.
    for (const int block : {16, 8, 4}) {
        ZerovurDecoder d(Geometry(32, 16, block), 0xFF);
        ASSERT_TRUE(d.Ok());
        const auto bytes = FirstBlockOnly(3, (32 / block) * (16 / block), [](BitWriter& w) {
            PutMethod(w, 1);  // q row 3 at the largest level: lt5
            PutAddress(w, 0);
            PutQSymbol(w, 1);
        });
        ASSERT_EQ(d.Decode(bytes, 1), 0) << block;
        const std::vector<uint32_t> pic = d.Picture();
        // 0x80 + 8 = 0x88; an offset taken from the level above would give 0x80 + 16 = 0x90.
        EXPECT_EQ(pic[0], 0xFF888888u) << block;
        EXPECT_EQ(pic[(block - 1) * 32 + block - 1], 0xFF888888u) << block;
        EXPECT_EQ(pic[block], kGrey) << block;
        const KYVDecodingContext* c = d.Context();
        const int32_t above[] = {c->fewerqbits16offset_div4, c->fewerqbits8offset_div4,
                                 c->fewerqbits4offset_div4};
        // The number of fields checked grows as the blocks shrink: a Log2maxblockwidth of 4 checks
        // the first, 3 the first two and 2 all three.
        for (int i = 0; i < 5 - c->Log2maxblockwidth; ++i) EXPECT_EQ(above[i], 0) << block << " field " << i;
    }
}

// Re-initialised to smaller blocks, the context still holds the fewer-q-bits
// offsets of its earlier frames; the largest blocks must not pick them up.
TEST(ZerovurPassCases, ReinitialisedToSmallerBlocksTheLargestStillUseNoOffset) {
    // One context serves both frames; a fresh one for the second would hold no earlier offsets and
    // the test would show nothing.
    DecoderContext ctx(MakeInitInfo(32, 16, 16));
    ASSERT_EQ(ctx.Result(), 0);
    uint8_t* out = nullptr;
    BitWriter zeros;
    zeros.PutBits(0, 2);
    const std::vector<uint8_t> first = CodedFrameType1(4, zeros);  // level 4 at q row 4: offset 121
    // The padding stays in the buffer behind the data but is not counted in the length passed on.
    ASSERT_EQ(DecodeFrameEX(ctx.get(), first.data(), first.size() - kCodedFramePadding, 1, &out), 0);
    // Makes sure an offset from the first frame is really there before the context is initialised
    // again.
    ASSERT_EQ(ctx->fewerqbits8offset_div4, 121);

    ASSERT_EQ(ctx.Init(MakeInitInfo(32, 16, 8)), 0);
    BitWriter w;
    w.PutBits(1, 1);
    PutMethod(w, 1);
    PutAddress(w, 0);
    PutQSymbol(w, 1);
    // 32 x 16 pixels now hold 8 blocks, and the other seven are left uncoded.
    w.PutBits(0, 7);
    const std::vector<uint8_t> second = CodedFrameType1(3, w);
    ASSERT_EQ(DecodeFrameEX(ctx.get(), second.data(), second.size() - kCodedFramePadding, 1, &out), 0);
    EXPECT_EQ(ctx->fewerqbits8offset_div4, 0);
    const std::vector<uint32_t> pic = ReadFrame(ctx.get(), out);
    EXPECT_EQ(pic[0], 0xFF888888u);
    EXPECT_EQ(pic[7 * 32 + 7], 0xFF888888u);
    EXPECT_EQ(pic[8], kGrey);
}

// Decodes the same three frames twice with a new decoder each time, changing only how one block of
// the last frame is written, so a difference in the pictures can come only from that block's
// coding.
TEST(ZerovurPassCases, EquivalentCodingsGiveTheSamePicture) {
    // Each pair: the same block written two ways.
    struct Pair {
        const char* what;
        void (*a)(BitWriter&);
        void (*b)(BitWriter&);
    } pairs[] = {
        {"method 5 with four empty quadrants is method 1",
         [](BitWriter& w) {
             PutMethod(w, 1);
             PutAddress(w, 10);
             PutQSymbol(w, 17);
         },
         [](BitWriter& w) {
             PutMethod(w, 5);
             PutAddress(w, 10);
             PutQSymbol(w, 17);
             // One zero flag for each quadrant. They must be written even when nothing follows the
             // split, or the next block's flag would be read as a quadrant's.
             w.PutBits(0, 4);
         }},
        {"an escaped address 0 is the block itself",
         [](BitWriter& w) {
             PutMethod(w, 2);
             PutAddress(w, 0);
             PutQSymbol(w, 3);
         },
         [](BitWriter& w) {
             PutMethod(w, 2);
             PutAddress(w, 0, true);
             PutQSymbol(w, 3);
         }},
        {"method 6 with empty quadrants is method 2",
         [](BitWriter& w) {
             PutMethod(w, 2);
             PutAddress(w, 5);
             PutQEscape(w, 77, 15);
         },
         [](BitWriter& w) {
             PutMethod(w, 6);
             PutAddress(w, 5);
             PutQEscape(w, 77, 15);
             w.PutBits(0, 4);
         }},
    };
    for (const Pair& p : pairs) {
        std::vector<uint32_t> pictures[2];
        for (int k = 0; k < 2; ++k) {
            ZerovurDecoder d(Geometry(64, 32, 8), 0xFF);
            ASSERT_TRUE(d.Ok());
            // A textured reference: a grey frame rebuilt by two-to-one blocks of itself.
            BitWriter zeros;
            // 64 x 32 pixels in blocks of 8 make 8 x 4 = 32 flags.
            zeros.PutBits(0, 32);
            ASSERT_EQ(d.Decode(CodedFrameType1(5, zeros), 1), 0);
            BitWriter w;
            for (int i = 0; i < 32; ++i) {
                w.PutBits(1, 1);
                PutMethod(w, 1);
                PutAddress(w, 0);
                // With 32 blocks the symbols run from 3 to 34, so no two blocks share one.
                PutQSymbol(w, 3 + i % 40);
            }
            ASSERT_EQ(d.Decode(CodedFrameType1(5, w), 3), 0);
            BitWriter x;
            // Blocks run along the rows, 8 to a row, so index 9 is the second block of the second
            // row. The 9 flags before it and the 22 after it complete the 32.
            for (int i = 0; i < 9; ++i) x.PutBits(0, 1);
            x.PutBits(1, 1);  // the block at (8, 8)
            (k == 0 ? p.a : p.b)(x);
            for (int i = 10; i < 32; ++i) x.PutBits(0, 1);
            ASSERT_EQ(d.Decode(CodedFrameType1(5, x), 3), 0) << p.what;
            pictures[k] = d.Picture();
        }
        EXPECT_TRUE(pictures[0] == pictures[1]) << p.what;
    }
}

// The coded bits are the same in both runs and only the Qbits byte differs. The block uses an
// escaped q, a refinement and a coded quadrant, so a depth read differently has several places to
// show.
TEST(ZerovurPassCases, QBitsAboveSixteenCountAsSixteen) {
    std::vector<uint32_t> pictures[2];
    const uint8_t qbits[2] = {16, 200};
    for (int k = 0; k < 2; ++k) {
        ZerovurDecoder d(Geometry(32, 32, 16), 0xFF);
        ASSERT_TRUE(d.Ok());
        const auto bytes = FirstBlockOnly(qbits[k], 4, [](BitWriter& w) {
            PutMethod(w, 6);
            PutAddress(w, 0);
            PutQEscape(w, 0x1234, 15);
            w.PutBits(0x155, 9);
            w.PutBits(1, 1);
            PutMethod(w, 1);
            PutAddress(w, 3);
            PutQSymbol(w, 50);
            w.PutBits(0x2A, 9);
            w.PutBits(0, 3);
        });
        ASSERT_EQ(d.Decode(bytes, 1), 0);
        pictures[k] = d.Picture();
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

// Calls the two passes directly, because Decode would choose by alphaIsMax and run the alpha
// variant both times. Equal byte and bit positions show that both consumed the same input, which
// equal pictures alone would not prove.
TEST(ZerovurPassCases, PlainAndAlphaVariantsReadTheSameBits) {
    ZerovurEncoder enc(Geometry(64, 48, 8), 99);
    ZerovurFrameOptions o;
    o.frameType = 1;
    o.qbits = 7;
    const ZerovurEncodedFrame f = enc.Encode(o);
    std::vector<uint32_t> pictures[2];
    uint64_t consumed[2], position[2];
    for (int k = 0; k < 2; ++k) {
        ZerovurDecoder d(Geometry(64, 48, 8), 0xFF);
        ASSERT_TRUE(d.Ok());
        // Sets by hand the fields Decode would set; those left out still have their values from a
        // new context.
        KYVDecodingContext* c = d.Context();
        c->FrameType = 1;
        c->Qbits = f.bytes[0];
        c->Videocodeptr = f.bytes.data() + 1;
        c->Bit_position = 0;
        c->totalBytesDecoded = 1;
        ASSERT_EQ(do_cfs(c), 0);
        ASSERT_EQ(k == 0 ? do_fractals(c) : do_fractals_alpha(c), 0);
        consumed[k] = c->totalBytesDecoded;
        position[k] = c->currentBitPosition;
        // Nothing has swapped the buffers here, so the result is still in the next one.
        pictures[k].assign(reinterpret_cast<const uint32_t*>(c->Next_framebufptr),
                           reinterpret_cast<const uint32_t*>(c->Next_framebufptr) + 64 * 48);
    }
    EXPECT_EQ(consumed[0], consumed[1]);
    EXPECT_EQ(position[0], position[1]);
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

TEST(ZerovurPassCases, NothingCountsWithStatisticsOff) {
    ZerovurDecoder d(Geometry(32, 32, 16), 0xFF);
    ASSERT_TRUE(d.Ok());
    const auto bytes = FirstBlockOnly(8, 4, [](BitWriter& w) {
        PutMethod(w, 5);
        PutAddress(w, 0);
        PutQSymbol(w, 0);
        w.PutBits(0, 9);
        w.PutBits(0xF, 4);
        for (int i = 0; i < 4; ++i) {
            PutMethod(w, 1);
            PutAddress(w, 0);
            PutQSymbol(w, 1);
            w.PutBits(0, 6);
        }
    });
    ASSERT_EQ(d.Decode(bytes, 1), 0);
    // Compares the whole structure, fault counters included. Those count even with statistics off,
    // so a fault caught on the way would show here as well.
    const KYVDecodingContextStats zero{};
    EXPECT_EQ(0, std::memcmp(&zero, d.Context()->stats, sizeof zero));
}

}  // namespace
