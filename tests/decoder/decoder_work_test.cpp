// The decoder counts its work where it does it (common/kyv_reader_work.h): each row of blocks the
// fractal pass walks counts its blocks, whatever the frame's bytes hold. A picture of four times
// the area costs four times the work; the same frames with the count gone would cost none.
// A frame cut short costs what its bytes and its picture cost: the post-mortem of a pass that
// failed on its data, with no processor fault to locate, looks up no symbols (whose first lookup
// loads the program's debug information: seconds and tens of MB). Measured as processor time
// against whole frames, at two counts of cut frames four times apart, with wide margins.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/kyv_reader_budget.h"
#include "decoder/BinaryDecoder.h"
#include "decoder/DebugTools.h"
#include "decoder/FrameDec.h"
#include "devkit/zerovur/ZerovurEncoder.h"
#include "devkit/zerovur/coded_frame.h"
#include "devkit/zerovur/encoded_frame_builder.h"
#include "support/decoder_context.h"
#include "support/dump_file.h"
#include "tests/common/support/kyv_processor_seconds.h"
#include "tests/common/support/kyv_reader_work_count.h"

namespace {

using namespace KYV::devkit;

// A key frame and the three kinds that follow it at that geometry, stored.
std::vector<std::vector<uint8_t>> Sequence(const ZerovurGeometry& g) {
    ZerovurEncoder encoder(g, 4321);
    std::vector<std::vector<uint8_t>> samples;
    for (int type : {1, 0, 3, 2}) {
        ZerovurFrameOptions o;
        o.frameType = type;
        o.qbits = 7;
        o.cfEntries = 4;
        const ZerovurEncodedFrame f = encoder.Encode(o);
        std::vector<uint8_t> coded = f.bytes;
        if (!coded.empty()) coded.resize(coded.size() - kCodedFramePadding);
        samples.push_back(BuildEncodedFrame(coded, f.frameType, Packing::Stored));
    }
    return samples;
}

Init_decode_info_typeEX Record(const ZerovurGeometry& g) {
    Init_decode_info_typeEX info = KYV::test::MakeInitInfo(g);
    info.zoomFactor = 0;  // as the engine fills it for zoom 1
    return info;
}

// The work of decoding the sequence at that geometry, once the decoder's memory is in place.
uint64_t SequenceWork(const ZerovurGeometry& g) {
    const std::vector<std::vector<uint8_t>> samples = Sequence(g);
    KYV::BinaryDecoder decoder;
    Init_decode_info_typeEX info = Record(g);
    decoder.Init(&info);
    // The first pass maps the payload's room; the second counts the rows alone.
    auto decodeAll = [&] {
        for (const auto& sample : samples) {
            uint8_t* out = nullptr;
            decoder.Decode(sample.data(), sample.size(), &out);
        }
    };
    decodeAll();
    kyvtest::ReaderWorkCount work;
    decodeAll();
    return work.units();
}

TEST(DecoderWork, EachRowOfBlocksIsCountedAndTheWorkFollowsThePicture) {
    const ZerovurGeometry small{64, 48, 16, 1};
    const ZerovurGeometry large{128, 96, 16, 1};
    const uint64_t smallWork = SequenceWork(small);
    const uint64_t largeWork = SequenceWork(large);
    // At least one frame walks every row of the picture's 4 x 3 blocks.
    EXPECT_GE(smallWork, 12u);
    EXPECT_GE(largeWork, 3 * smallWork + smallWork / 2) << smallWork << " then " << largeWork;
    EXPECT_LE(largeWork, 4 * smallWork + smallWork / 2) << smallWork << " then " << largeWork;
}

// The memory the decoder makes in the size its input declares is counted before it is made, a
// unit for four bytes: the two buffers of the picture at Init, and the room a payload is unpacked
// into as it grows (once; a payload of the same size again makes nothing new).
TEST(DecoderWork, ThePicturesAndPayloadsMemoryIsCountedAsItIsMade) {
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{64, 48}, Case{640, 480}, Case{1024, 1024}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const uint64_t pictureUnits = 2 * uint64_t(c.width) * uint64_t(c.height);  // two buffers of 4-byte pixels
        KYV::BinaryDecoder decoder;
        Init_decode_info_typeEX info = Record(ZerovurGeometry{c.width, c.height, 16, 1});
        kyvtest::ReaderWorkCount work;
        decoder.Init(&info);
        EXPECT_GE(work.units(), pictureUnits);
        EXPECT_LE(work.units(), pictureUnits + pictureUnits / 4 + 8192);  // the margins' rows
    }
    const ZerovurGeometry g{64, 48, 16, 1};
    KYV::BinaryDecoder decoder;
    Init_decode_info_typeEX info = Record(g);
    decoder.Init(&info);
    const std::vector<uint8_t> payload(400000, 0);
    const std::vector<uint8_t> frame = BuildEncodedFrame(payload, 1, Packing::Stored);
    for (int round = 0; round < 2; ++round) {
        kyvtest::ReaderWorkCount work;
        uint8_t* out = nullptr;
        try {
            decoder.Decode(frame.data(), frame.size(), &out);
        } catch (const KYV::exception&) {  // zeros are no frame; the payload was unpacked all the same
        }
        if (round == 0)
            EXPECT_GE(work.units(), payload.size() / 4);
        else
            EXPECT_LT(work.units(), payload.size() / 4);
    }
}

// A few bytes that declare a huge picture meet the budget of the reading before its memory is made.
TEST(DecoderWork, ABudgetRefusesAHugePicturesBuffersBeforeTheyAreMade) {
    KYV::ReaderWorkBudget budget(L"huge.xml");
    KYV::BinaryDecoder decoder;
    Init_decode_info_typeEX info = Record(ZerovurGeometry{8192, 8192, 16, 1});
    EXPECT_THROW(decoder.Init(&info), KYV::reader_work_exceeded);
    EXPECT_EQ(decoder.GetContext(), nullptr);
}

// Decodes count frames of the sequence cut after a few bytes of coded data, each with a fresh
// decoder as the fuzz target does; the processor seconds it took.
double CutFramesSeconds(const ZerovurGeometry& g, int count) {
    const std::vector<std::vector<uint8_t>> whole = Sequence(g);
    const double start = kyvtest::ProcessorSeconds();
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> frame = whole[static_cast<size_t>(i) % whole.size()];
        frame.resize(std::min<size_t>(frame.size(), 4 + 5 * (static_cast<size_t>(i) % 8)));
        KYV::BinaryDecoder decoder;
        Init_decode_info_typeEX info = Record(g);
        decoder.Init(&info);
        uint8_t* out = nullptr;
        try {
            decoder.Decode(frame.data(), frame.size(), &out);
        } catch (const KYV::exception&) {
        }
    }
    return kyvtest::ProcessorSeconds() - start;
}

TEST(DecoderWork, FramesCutShortCostABoundedAmountEach) {
    const ZerovurGeometry g{64, 48, 16, 1};
    double wholeSeconds = 0.0;
    {
        const double start = kyvtest::ProcessorSeconds();
        for (int i = 0; i < 8; ++i) SequenceWork(g);
        wholeSeconds = kyvtest::ProcessorSeconds() - start;
    }
    const double floor = std::max(wholeSeconds, kyvtest::kProcessorSecondsFloor);
    const double few = CutFramesSeconds(g, 8);
    const double many = CutFramesSeconds(g, 32);
    // Each cut frame writes a post-mortem (tens of kB) and costs more than a whole one, but a
    // bounded amount: four times the frames, about four times the time.
    EXPECT_LE(few, 20 * floor) << few << " s for 8 frames cut short, " << wholeSeconds
                               << " s for 32 whole ones";
    EXPECT_LE(many, 8 * std::max(few, floor)) << few << " s for 8 frames cut short, " << many << " s for 32";
}

// A pass that fails on its data writes a post-mortem whose stack walk names no symbols: symbol help,
// whose first start reads the program's debug information, stays unstarted (each suite runs in a
// process of its own). The post-mortem's bytes are the decoder's work.
TEST(PostMortemCost, AFailedPassWithoutFaultStartsNoSymbolHelp) {
    const bool startedBefore = SymbolHelpStarted();
    KYV::test::DecoderContext ctx(KYV::test::MakeInitInfo(64, 48, 16));
    KYV::test::ScratchDumpFile dump("nosymbols");
    dump.AttachTo(ctx.get());
    const uint8_t data[] = {8, 45, 0, 0, 0, 0, 0, 0};  // colour-fill header with N = 45: out of range
    uint8_t* out = nullptr;
    kyvtest::ReaderWorkCount work;
    ASSERT_EQ(DecodeFrameEX(ctx.get(), data, 3, 0, &out), -6);
    const std::string text = dump.Text();
    EXPECT_NE(text.find("Stack Frame: 1\n"), std::string::npos);  // the walk still runs
    EXPECT_NE(text.find("End of StackWalker64 dump"), std::string::npos);
    EXPECT_GE(work.units(), text.size());
    if (!startedBefore) {
        EXPECT_FALSE(SymbolHelpStarted());
    }
}

}  // namespace
