// A decoder's first frames: a colour fill (methods 3 and 7) before any colour-fill header has
// been read has no code to read and ends the frame with -7, whatever the bits; after a frame with
// a colour-fill header the same frames decode as the reference models say. Whole encoded frames
// go through the decoder object, with either implementation's kernel tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "decoder/BinaryDecoder.h"
#include "decoder/Kernels.h"
#include "devkit/zerovur/ZerovurEncoder.h"
#include "devkit/zerovur/ZerovurReference.h"
#include "devkit/zerovur/coded_frame.h"
#include "devkit/zerovur/colour_fill_header.h"
#include "devkit/zerovur/colour_fill_reference.h"
#include "devkit/zerovur/encoded_frame_builder.h"
#include "devkit/zerovur/static_codes.h"
#include "support/decoder_context.h"
#include "support/dump_file.h"

namespace {

using namespace KYV::devkit;
using Pixels = std::vector<uint32_t>;

constexpr ZerovurGeometry kGeometry{64, 32, 16, 1};  // 4 x 2 largest blocks
constexpr int kTopLevel = 4;
constexpr int kQbits = 8;

// The code that the type-0 frame brings: "0" (2, 1), "10" (-3, -2), escape "11".
const ColourFillHeader& Code() {
    static const ColourFillHeader header({{2, 1, 1}, {-3, -2, 2}}, 2);
    return header;
}

// One block of a fractal section and the operation the reference applies for it.
class Section {
public:
    void Skip() { m_bits.PutBits(0, 1); }
    void Flag() { m_bits.PutBits(1, 1); }
    // Method 1 (one-to-one from the block itself) with q symbol `q` at block (x, y) of `level`.
    void Transform(int x, int y, int level, int q) {
        PutMethod(m_bits, 1);
        PutAddress(m_bits, 0);
        PutQSymbol(m_bits, q);
        const int row = ZerovurQRow(kQbits, kTopLevel, level);
        if (row >= 6) m_bits.PutBits(0, 3 * (row - 5));
        ZerovurOp op;
        op.kind = ZerovurOpKind::OneToOne;
        op.x = x;
        op.y = y;
        op.level = level;
        op.qValue = static_cast<uint32_t>(q);
        m_ops.push_back(op);
    }
    // Method 3 or 7 with entry `entry` of the code, or its escape to (dx, dy) when entry is -1.
    void ColourFill(int method, int x, int y, int level, int entry, int dx = 0, int dy = 0) {
        if (m_failsAt < 0) m_failsAt = static_cast<int>(m_ops.size());
        PutMethod(m_bits, method);
        if (entry >= 0) {
            Code().PutEntry(m_bits, entry);
            dx = Code().Entries()[static_cast<size_t>(entry)].dx;
            dy = Code().Entries()[static_cast<size_t>(entry)].dy;
        } else {
            Code().PutEscape(m_bits, dx, dy);
        }
        ZerovurOp op;
        op.kind = ZerovurOpKind::ColourFill;
        op.x = x;
        op.y = y;
        op.level = level;
        op.dx = dx;
        op.dy = dy;
        m_ops.push_back(op);
    }
    void Split() { PutMethod(m_bits, 4); }
    void SplitFlags(int bits, int count) { m_bits.PutBits(static_cast<uint32_t>(bits), count); }

    std::vector<uint8_t> Coded() const {
        BitWriter bits = m_bits;
        bits.PutBits(0, 32);  // every later block unflagged
        const std::vector<uint8_t> padded = CodedFrameType1(kQbits, bits);
        return std::vector<uint8_t>(padded.begin(), padded.end() - kCodedFramePadding);
    }
    const std::vector<ZerovurOp>& Ops() const { return m_ops; }
    // The operations before the first colour fill: what a decoder without a code carries out.
    std::vector<ZerovurOp> OpsBeforeColourFill() const {
        return std::vector<ZerovurOp>(m_ops.begin(), m_ops.begin() + (m_failsAt < 0 ? m_ops.size() : m_failsAt));
    }

private:
    BitWriter m_bits;
    std::vector<ZerovurOp> m_ops;
    int m_failsAt = -1;
};

struct Case {
    const char* name;
    Section section;
    Packing packing = Packing::Stored;
    bool thenRepeat = false;  // a type-2 frame follows
};

std::vector<Case> Cases() {
    std::vector<Case> out;
    {
        Case c{"Method3Bits0", {}};
        c.section.Flag();
        c.section.ColourFill(3, 0, 0, kTopLevel, 0);  // code "0"
        out.push_back(c);
    }
    {
        Case c{"Method3Bits1", {}};
        c.section.Flag();
        c.section.ColourFill(3, 0, 0, kTopLevel, -1, 5, 3);  // code "11", then dx and dy
        out.push_back(c);
    }
    {
        Case c{"Method7", {}};
        c.section.Flag();
        c.section.ColourFill(7, 0, 0, kTopLevel, 0);
        c.section.Flag();  // first quadrant transformed, the others not
        c.section.Transform(0, 0, kTopLevel - 1, 17);
        c.section.SplitFlags(0, 3);
        out.push_back(c);
    }
    {
        Case c{"Method3InASplit", {}};
        c.section.Flag();
        c.section.Split();
        c.section.Flag();
        c.section.Transform(0, 0, kTopLevel - 1, 40);
        c.section.Flag();
        c.section.ColourFill(3, 8, 0, kTopLevel - 1, 0);
        c.section.SplitFlags(0, 2);
        out.push_back(c);
    }
    {
        Case c{"Method3OnTheLastBlock", {}};
        for (int b = 0; b < 7; ++b) {
            if (b % 3 == 1) {
                c.section.Skip();
                continue;
            }
            c.section.Flag();
            c.section.Transform(16 * (b % 4), 16 * (b / 4), kTopLevel, 10 + 13 * b);
        }
        c.section.Flag();
        c.section.ColourFill(3, 48, 16, kTopLevel, 1);  // code "10"
        out.push_back(c);
    }
    {
        Case c{"Lz4PayloadThenType2", {}};
        c.section.Flag();
        c.section.ColourFill(3, 0, 0, kTopLevel, 0);
        c.packing = Packing::Lz4Type1;
        c.thenRepeat = true;
        out.push_back(c);
    }
    return out;
}

Init_decode_info_typeEX Record() {
    return KYV::test::MakeInitInfo(kGeometry.width, kGeometry.height, kGeometry.blockWidth);
}

// A decoder object whose context runs the chosen kernel tables.
class Decoder {
public:
    explicit Decoder(KYV::KernelImpl impl) {
        Init_decode_info_typeEX info = Record();
        m_decoder.Init(&info);
        KYV::FillFractalKernelTables(m_tables, impl);
        auto* c = static_cast<KYVDecodingContext*>(m_decoder.GetContext());
        c->oneToOneProcs = c->alphaIsMax ? m_tables.oneToOneAlpha : m_tables.oneToOne;
        c->zoomProcs = c->alphaIsMax ? m_tables.twoToOneAlpha : m_tables.twoToOne;
    }
    const KYVDecodingContext* Context() { return static_cast<const KYVDecodingContext*>(m_decoder.GetContext()); }
    ZerovurQTables QTables() {
        return ZerovurQTables{Context()->q_vectortbl1, Context()->q_vectortbl1m4, Context()->extraq_vect1};
    }

    // Decodes an encoded frame; the result code, the picture handed out in *picture.
    int Decode(const std::vector<uint8_t>& frame, Pixels* picture) {
        uint8_t* out = nullptr;
        int code = 0;
        try {
            m_decoder.Decode(frame.data(), frame.size(), &out);
        } catch (const KYV::decoder_continuable_minor_exception& e) {
            code = e.Code();
        }
        picture->clear();
        if (out != nullptr) {
            picture->resize(static_cast<size_t>(kGeometry.width) * kGeometry.height);
            std::memcpy(picture->data(), out, picture->size() * 4);
        }
        return code;
    }

private:
    KYV::BinaryDecoder m_decoder;
    KYV::FractalKernelTables m_tables{};
};

const CfGeometry kCfGeometry{kGeometry.width, kGeometry.height, kGeometry.blockWidth, kGeometry.zoom};

// The case's frame on its own: the pass ends at the first colour fill with -7; the picture handed
// out holds the grey start with the operations before it, the block that failed untouched.
void FirstFrameFails(KYV::KernelImpl impl, const Case& c) {
    Decoder decoder(impl);
    const KYV::test::ScratchDumpFile dumps("first_frame");  // post-mortems of the failed frames
    dumps.AttachTo(const_cast<KYVDecodingContext*>(decoder.Context()));
    const std::vector<uint8_t> coded = c.section.Coded();
    Pixels picture;
    ASSERT_EQ(decoder.Decode(BuildEncodedFrame(coded, 1, c.packing), &picture), -7);
    const Pixels zeros(picture.size(), 0);
    CfReferenceResult expected = ReferenceColourFill(kCfGeometry, zeros, 1, nullptr);
    ZerovurApplyOps(kGeometry, decoder.QTables(), kQbits, 0xFF, true, zeros, expected.next,
                    c.section.OpsBeforeColourFill());
    EXPECT_TRUE(picture == expected.next);
    if (c.thenRepeat) {
        Pixels repeated;
        ASSERT_EQ(decoder.Decode(BuildEncodedFrame({}, 2, Packing::Stored), &repeated), 0);
        EXPECT_TRUE(repeated == expected.next);
    }
}

// A texture, a type-0 frame with the colour-fill header, then the case's frame: every frame as
// the reference models have it.
void DecodesAfterAColourFillHeader(KYV::KernelImpl impl, const Case& c) {
    Decoder decoder(impl);
    ZerovurEncoder encoder(kGeometry, 31);
    Pixels model(static_cast<size_t>(kGeometry.width) * kGeometry.height, 0);
    Pixels picture;

    ZerovurFrameOptions texture;
    texture.frameType = 1;
    texture.codedPercent = 100;
    texture.qbits = kQbits;
    const ZerovurEncodedFrame t = encoder.Encode(texture);
    const std::vector<uint8_t> tCoded(t.bytes.begin(), t.bytes.end() - kCodedFramePadding);
    ASSERT_EQ(decoder.Decode(BuildEncodedFrame(tCoded, 1, Packing::Stored), &picture), 0);
    CfReferenceResult start = ReferenceColourFill(kCfGeometry, model, 1, nullptr);
    ZerovurApplyOps(kGeometry, decoder.QTables(), kQbits, 0xFF, true, model, start.next, t.ops);
    model = start.next;
    ASSERT_TRUE(picture == model);

    // Every largest block moved by an escape that stays in the frame, no fractal blocks.
    BitWriter fills;
    for (int y = 0; y < kGeometry.height; y += kGeometry.blockWidth)
        for (int x = 0; x < kGeometry.width; x += kGeometry.blockWidth)
            Code().PutEscape(fills, x == 0 ? 3 : -3, y == 0 ? 2 : -2);
    fills.PutBits(0, 8);
    const std::vector<uint8_t> padded = CodedFrameType0(kQbits, Code(), fills);
    const std::vector<uint8_t> type0(padded.begin(), padded.end() - kCodedFramePadding);
    ASSERT_EQ(decoder.Decode(BuildEncodedFrame(type0, 0, Packing::Stored), &picture), 0);
    start = ReferenceColourFill(kCfGeometry, model, 0, padded.data() + 1);
    ASSERT_EQ(start.result, 0);
    model = start.next;
    ASSERT_TRUE(picture == model);

    ASSERT_EQ(decoder.Decode(BuildEncodedFrame(c.section.Coded(), 1, c.packing), &picture), 0);
    start = ReferenceColourFill(kCfGeometry, model, 1, nullptr);
    ZerovurApplyOps(kGeometry, decoder.QTables(), kQbits, 0xFF, true, model, start.next, c.section.Ops());
    EXPECT_TRUE(picture == start.next);
    if (c.thenRepeat) {
        Pixels repeated;
        ASSERT_EQ(decoder.Decode(BuildEncodedFrame({}, 2, Packing::Stored), &repeated), 0);
        EXPECT_TRUE(repeated == start.next);
    }
}

struct Param {
    KYV::KernelImpl impl;
    size_t index;
};

class FirstFrame : public testing::TestWithParam<Param> {};

TEST_P(FirstFrame, ColourFillWithoutACodeFails) { FirstFrameFails(GetParam().impl, Cases()[GetParam().index]); }

TEST_P(FirstFrame, SameFramesAfterAColourFillHeader) {
    DecodesAfterAColourFillHeader(GetParam().impl, Cases()[GetParam().index]);
}

std::vector<Param> Params() {
    std::vector<Param> out;
    for (KYV::KernelImpl impl : {KYV::KernelImpl::Scalar, KYV::KernelImpl::Sse2})
        for (size_t i = 0; i < Cases().size(); ++i) out.push_back(Param{impl, i});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstFrame, testing::ValuesIn(Params()), [](const auto& info) {
    return std::string(info.param.impl == KYV::KernelImpl::Scalar ? "Scalar" : "Sse2") +
           Cases()[info.param.index].name;
});

// A context initialised again forgets the code it had: its colour fills fail as a fresh one's.
TEST(FirstFrame, ReinitialisedDecoderForgetsItsCode) {
    KYV::BinaryDecoder decoder;
    Init_decode_info_typeEX info = Record();
    decoder.Init(&info);
    const KYV::test::ScratchDumpFile dumps("first_frame_reinit");
    dumps.AttachTo(static_cast<KYVDecodingContext*>(decoder.GetContext()));
    BitWriter fills;
    for (int b = 0; b < 8; ++b) Code().PutEntry(fills, b < 4 ? 0 : 1);
    fills.PutBits(0, 8);
    const std::vector<uint8_t> padded = CodedFrameType0(kQbits, Code(), fills);
    const std::vector<uint8_t> type0(padded.begin(), padded.end() - kCodedFramePadding);
    const std::vector<uint8_t> first = BuildEncodedFrame(type0, 0, Packing::Stored);
    uint8_t* out = nullptr;
    ASSERT_EQ(decoder.Decode(first.data(), first.size(), &out), 0);
    const Case c = Cases()[0];
    const std::vector<uint8_t> frame = BuildEncodedFrame(c.section.Coded(), 1, Packing::Stored);
    ASSERT_EQ(decoder.Decode(frame.data(), frame.size(), &out), 0);
    decoder.Init(&info);
    dumps.AttachTo(static_cast<KYVDecodingContext*>(decoder.GetContext()));
    EXPECT_THROW(decoder.Decode(frame.data(), frame.size(), &out), KYV::decoder_continuable_minor_exception);
}

}  // namespace
