// Target "decoder": payload unpacking and decoding of one encoded frame through the decoder
// object. The first input byte picks one of the decoder geometries, the rest is the frame.

#include <cstring>
#include <random>

#include "common/kyv_trace.h"
#include "decoder/BinaryDecoder.h"
#include "decoder/DebugTools.h"
#include "fuzz/driver/FuzzTarget.h"
#include "devkit/zerovur/ZerovurEncoder.h"
#include "devkit/zerovur/coded_frame.h"
#include "devkit/zerovur/encoded_frame_builder.h"
#include "tests/decoder/support/decoder_context.h"

namespace {

using KYV::fuzz::Bytes;
using namespace KYV::test;
using namespace KYV::devkit;

// Native width, height, largest block and zoom of each geometry.
struct Geometry {
    int width, height, block, zoom;
};
constexpr Geometry kGeometries[] = {{64, 48, 16, 1}, {24, 16, 8, 2}};

ZerovurGeometry Zoomed(const Geometry& g) {
    return {g.width * g.zoom, g.height * g.zoom, g.block * g.zoom, g.zoom};
}

void Run(const uint8_t* data, size_t size) {
    if (size == 0) return;
    const ZerovurGeometry g = Zoomed(kGeometries[data[0] % std::size(kGeometries)]);
    KYV::TraceVisibilityChange quiet(false);
    try {
        // A fresh decoder for every input: a finding must not depend on the frames before it.
        KYV::BinaryDecoder decoder;
        Init_decode_info_typeEX info = MakeInitInfo(g.width, g.height, g.blockWidth, g.zoom);
        info.minBlockWidth = g.zoom;  // as the decoding engine fills the record
        if (g.zoom == 1) info.zoomFactor = 0;
        decoder.Init(&info);
        // An exact copy, so that a read past the frame is a read past its allocation.
        Bytes frame(data + 1, data + size);
        uint8_t* out = nullptr;
        decoder.Decode(frame.empty() ? nullptr : frame.data(), frame.size(), &out);
    } catch (const KYV::exception&) {
    }
}

// Frames of every type through every payload packing, for both geometries.
std::vector<Bytes> Seeds() {
    std::vector<Bytes> seeds;
    for (size_t gi = 0; gi < std::size(kGeometries); ++gi) {
        const ZerovurGeometry g = Zoomed(kGeometries[gi]);
        ZerovurEncoder encoder(g, 1234 + static_cast<uint32_t>(gi));
        int frameNumber = 0;
        for (Packing packing : {Packing::Stored, Packing::StoredType6, Packing::Lz4Type1, Packing::Lz4Type2,
                                Packing::Lz4StoredBlock, Packing::Deflate}) {
            for (int type : {1, 0, 3, 2}) {
                ZerovurFrameOptions o;
                o.frameType = type;
                o.qbits = 5 + (frameNumber % 12);
                o.cfEntries = 1 + frameNumber % 20;
                ZerovurEncodedFrame f = encoder.Encode(o);
                Bytes coded = f.bytes;
                if (!coded.empty()) coded.resize(coded.size() - kCodedFramePadding);
                Bytes sample =
                    BuildEncodedFrame(coded, f.frameType, packing, static_cast<uint8_t>(frameNumber % 2));
                sample.insert(sample.begin(), static_cast<uint8_t>(gi));
                seeds.push_back(sample);
                ++frameNumber;
            }
        }
    }
    return seeds;
}

// The decoder writes the whole picture whatever the frame holds: its work follows the picture, a
// row of blocks at a time, and the frame's bytes it unpacks.
uint64_t WorkCap(const uint8_t* data, size_t size) {
    if (size == 0) return KYV::fuzz::InputWorkCap(0);
    const ZerovurGeometry g = Zoomed(kGeometries[data[0] % std::size(kGeometries)]);
    return KYV::fuzz::InputWorkCap(size) + 64 * uint64_t(g.width) * uint64_t(g.height);
}

// A processor fault of the colour-fill pass (a read past a cut frame's data) is judged with the
// program's symbols, whose first start reads its debug information: seconds and tens of MB, once
// a process, which the worker pays before its first input.
void Prepare() { StartSymbolHelp(); }

KYV_FUZZ_TARGET(decoder, "payload unpacking and decoding through the decoder object", Run, Seeds, 1500, false,
                ::KYV::fuzz::kMemoryFixed, ::KYV::fuzz::kWorkFollowsInput, &WorkCap, size_t(1) << 20,
                &Prepare);

}  // namespace
