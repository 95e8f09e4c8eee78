// Whole encoded frames of every compression type through the decoder object,
// against the reference models' pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "decoder/BinaryDecoder.h"
#include "devkit/zerovur/ZerovurEncoder.h"
#include "devkit/zerovur/ZerovurReference.h"
#include "devkit/zerovur/coded_frame.h"
#include "devkit/zerovur/colour_fill_reference.h"
#include "devkit/zerovur/encoded_frame_builder.h"
#include "support/decoder_context.h"

namespace {

using namespace KYV::devkit;

// Runs eight generated frames per configuration through one decoder and compares each picture,
// pixel for pixel, with a reference model. The encoder yields both the coded bytes and the list of
// operations behind them: the bytes are packed and decoded, while the operations are applied to
// the model. Decoder and model each carry their last picture into the next frame, so the frames
// must run in order and the first mismatch ends the case. A configuration sets the geometry, the
// packing and who owns the picture buffers.
struct Config : KYV::test::StreamGeometry {
    Packing packing;
    bool callerBuffers;
};

// Ends up in the test's name, so it must be unique among Configs() and hold only letters, digits
// and underscores, as GoogleTest requires.
std::string Name(const Config& c) {
    return c.Name() + PackingName(c.packing) + (c.callerBuffers ? "CallerBuffers" : "");
}

// Readable in test listings (ctest shows the parameter).
void PrintTo(const Config& c, std::ostream* os) { *os << Name(c); }

Init_decode_info_typeEX Record(const ZerovurGeometry& g) {
    Init_decode_info_typeEX info = KYV::test::MakeInitInfo(g);
    info.zoomFactor = g.zoom == 1 ? 0 : g.zoom;  // as the engine fills it
    return info;
}

// The coded frame without the test encoder's padding: its true length.
std::vector<uint8_t> Unpadded(const std::vector<uint8_t>& bytes) {
    // An empty frame carries no padding; stepping back from its end would leave the vector.
    if (bytes.empty()) return bytes;
    return std::vector<uint8_t>(bytes.begin(), bytes.end() - kCodedFramePadding);
}

std::vector<uint32_t> Pixels(const uint8_t* frame, const ZerovurGeometry& g) {
    std::vector<uint32_t> out(static_cast<size_t>(g.width) * g.height);
    // Reads width * height * 4 bytes, rows without gaps: 24 x 16 takes 1536. The copy also spares
    // frame any alignment need.
    std::memcpy(out.data(), frame, out.size() * 4);
    return out;
}

// Runs a decode; the description of a decoder exception, or "" on success.
template <typename F>
std::string Failure(F&& decode) {
    try {
        decode();
    } catch (const KYV::exception& e) {
        std::string out;
        for (wchar_t ch : e.describe()) out += static_cast<char>(ch);
        return out;
    }
    return "";
}

class BinaryDecoderFrames : public testing::TestWithParam<Config> {};

TEST_P(BinaryDecoderFrames, DecodeToTheReferencePictures) {
    const Config cfg = GetParam();
    const ZerovurGeometry g = cfg.Decoded();
    const CfGeometry cg{g.width, g.height, g.blockWidth, g.zoom};
    KYV::BinaryDecoder decoder;
    Init_decode_info_typeEX info = Record(g);
    decoder.Init(&info);
    const auto* ctx = static_cast<const KYVDecodingContext*>(decoder.GetContext());
    ASSERT_NE(ctx, nullptr);
    // The model works with the decoder's own tables, so the comparison covers how they are applied
    // and not what they contain.
    const ZerovurQTables tables{ctx->q_vectortbl1, ctx->q_vectortbl1m4, ctx->extraq_vect1};

    // Caller buffers alternate as the decoder's own do.
    uint64_t need = 0, extra = 0;
    decoder.GetFrameBufferInfo(need, extra);
    std::vector<uint8_t> buffers[2] = {std::vector<uint8_t>(need, 0), std::vector<uint8_t>(need, 0)};

    ZerovurEncoder encoder(g, 77 + cfg.zoom);
    // The options below and the encoder draw from this one generator, so one more draw anywhere
    // changes all later frames.
    std::mt19937& rng = encoder.Rng();
    std::vector<uint32_t> model(static_cast<size_t>(g.width) * g.height, 0);
    for (int frame = 0; frame < 8; ++frame) {
        ZerovurFrameOptions o;
        static const int kTypes[] = {0, 0, 1, 2, 3};
        // The first frame has type 1; later ones draw from the list, where type 0 stands twice and
        // so comes up about two times in five.
        o.frameType = frame == 0 ? 1 : kTypes[rng() % 5];
        o.cfEntries = rng() % 4 == 0 ? 0 : 1 + static_cast<int>(rng() % 30);
        o.qbits = static_cast<int>(rng() % 17);
        const ZerovurEncodedFrame f = encoder.Encode(o);
        const std::vector<uint8_t> sample =
            BuildEncodedFrame(Unpadded(f.bytes), f.frameType, cfg.packing, static_cast<uint8_t>(frame % 2));
        ASSERT_EQ(decoder.GetFrameType(sample.data()), f.frameType);

        const uint8_t* picture = nullptr;
        if (cfg.callerBuffers) {
            // Frame 0 reads buffers[0] and writes buffers[1], frame 1 the reverse, so previous is
            // what the last call wrote.
            std::vector<uint8_t>& previous = buffers[frame % 2];
            std::vector<uint8_t>& next = buffers[(frame + 1) % 2];
            ASSERT_EQ(Failure([&] {
                          decoder.Decode(sample.data(), sample.size(), previous.data(), previous.size(),
                                         next.data(), next.size());
                      }),
                      "")
                << "frame " << frame;
            picture = next.data();
        } else {
            uint8_t* out = nullptr;
            ASSERT_EQ(Failure([&] { decoder.Decode(sample.data(), sample.size(), &out); }), "")
                << "frame " << frame;
            picture = out;
        }

        // The colour fill starts after the Qbits byte, hence the + 1; an empty frame passes null.
        CfReferenceResult start =
            ReferenceColourFill(cg, model, f.frameType, f.bytes.empty() ? nullptr : f.bytes.data() + 1);
        ASSERT_EQ(start.result, 0);
        // Type 2 takes the colour-fill result as its picture. For the others model must still hold
        // the previous picture, so it is replaced only afterwards.
        if (f.frameType != 2) ZerovurApplyOps(g, tables, f.qbits, 0xFF, true, model, start.next, f.ops);
        model = std::move(start.next);
        // Comparing to a bool keeps whole pixel lists out of the failure message.
        ASSERT_TRUE(model == Pixels(picture, g)) << "frame " << frame << " type " << f.frameType;

        tag_KYVDecodingStatusInfo status{};
        ASSERT_EQ(decoder.GetStatusInfo(&status), &status);
        // The fractal pass counts 4 bytes up front.
        EXPECT_LE(status.totalBytesDecoded, Unpadded(f.bytes).size() + 4);
        EXPECT_EQ(status.exceptionCode, 0u);
    }
}

std::vector<Config> Configs() {
    std::vector<Config> out;
    for (Packing p : {Packing::Stored, Packing::StoredType6, Packing::Lz4Type1, Packing::Lz4Type2,
                      Packing::Lz4StoredBlock, Packing::Deflate}) {
        out.push_back(Config{{64, 48, 16, 1}, p, false});
        out.push_back(Config{{24, 16, 8, 2}, p, false});
    }
    // Caller-owned buffers are covered by two configurations only, the second of them also the
    // only one at zoom 4.
    out.push_back(Config{{40, 24, 8, 1}, Packing::Deflate, true});
    out.push_back(Config{{20, 12, 4, 4}, Packing::Lz4Type2, true});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Packings, BinaryDecoderFrames, testing::ValuesIn(Configs()),
                         [](const auto& info) { return Name(info.param); });

}  // namespace
