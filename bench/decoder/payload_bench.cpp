// Payload unpacking beside the libraries it stands in for, and whole frames
// through the decoder object. Pairs to read from one run: BM_Lz4BlockOwn /
// BM_Lz4BlockLib and BM_InflatePayload / BM_InflateZlib on the same
// payloads; BM_DecodeFrame per compression type.
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "decoder/BinaryDecoder.h"
#include "decoder/CompressedFrame.h"
#include "decoder/Lz4FastDecompress.h"
#include "decoder/minizInterface.h"
#include "devkit/zerovur/ZerovurEncoder.h"
#include "devkit/zerovur/coded_frame.h"
#include "support/compressed_frame_samples.h"
#include "support/decoder_context.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace KYV::devkit;

const ZerovurGeometry kGeometry{1920, 1088, 16, 1};

// Coded frames of a 1920 x 1088 stream: a textured frame from grey, then a
// predicted one with a colour-fill code and a representative method mix.
struct CodedFrames {
    Bytes grey;
    Bytes predicted;
    CodedFrames() {
        ZerovurEncoder enc(kGeometry, 2024);
        ZerovurFrameOptions o;
        o.frameType = 1;
        o.qbits = 8;
        o.codedPercent = 100;
        grey = Strip(enc.Encode(o).bytes);
        o.frameType = 0;
        o.cfEntries = 16;
        o.codedPercent = 70;
        o.splitPercent = 35;
        predicted = Strip(enc.Encode(o).bytes);
    }
    static Bytes Strip(const Bytes& b) { return Bytes(b.begin(), b.end() - kCodedFramePadding); }
};

const CodedFrames& Frames() {
    static const CodedFrames frames;
    return frames;
}

// Payload 0: the predicted coded frame; 1: 1 MiB of coded-frame-like bytes.
const Bytes& PayloadData(int which) {
    static const Bytes mixed = kyv_test::makeSample(kyv_test::SampleKind::Mixed, 1 << 20, 9);
    return which == 0 ? Frames().predicted : mixed;
}

Bytes Lz4Block(const Bytes& data) {
    Bytes block(LZ4_compressBound(static_cast<int>(data.size())));
    block.resize(LZ4_compress_default(reinterpret_cast<const char*>(data.data()),
                                      reinterpret_cast<char*>(block.data()), static_cast<int>(data.size()),
                                      static_cast<int>(block.size())));
    return block;
}

// Decodes the LZ4 block of the payload again and again with decode(block, out), which answers the
// number of bytes it wrote; both block decoders are measured by the same loop.
template <class Decode>
void DecodeLz4Block(benchmark::State& state, Decode decode) {
    const Bytes& data = PayloadData(static_cast<int>(state.range(0)));
    const Bytes block = Lz4Block(data);
    Bytes out(data.size());
    for (auto _ : state) {
        if (decode(block, out) != static_cast<int64_t>(data.size())) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}

void BM_Lz4BlockOwn(benchmark::State& state) {
    DecodeLz4Block(state, [](const Bytes& block, Bytes& out) {
        return Lz4DecodeBlock(block.data(), block.size(), out.data(), out.size());
    });
}

void BM_Lz4BlockLib(benchmark::State& state) {
    DecodeLz4Block(state, [](const Bytes& block, Bytes& out) {
        return int64_t{LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()),
                                           reinterpret_cast<char*>(out.data()),
                                           static_cast<int>(block.size()), static_cast<int>(out.size()))};
    });
}

void BM_InflatePayload(benchmark::State& state) {
    const Bytes& data = PayloadData(static_cast<int>(state.range(0)));
    const Bytes container = kyv_test::deflateContainer(data);
    Compression::CompressedFrame unpacker;
    for (auto _ : state) {
        uint8_t* out = nullptr;
        uint64_t size = 0;
        if (unpacker.Decompress(container.data(), container.size(), 4, &out, &size) != 0 ||
            size != data.size())
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out);
        unpacker.CleanUp();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}

void BM_InflateZlib(benchmark::State& state) {
    const Bytes& data = PayloadData(static_cast<int>(state.range(0)));
    const Bytes container = kyv_test::deflateContainer(data);
    Bytes out(data.size());
    for (auto _ : state) {
        z_stream zs{};
        inflateInit(&zs);
        zs.next_in = const_cast<Bytef*>(container.data() + kDeflateContainerHeaderSize);
        zs.avail_in = static_cast<uInt>(container.size() - kDeflateContainerHeaderSize);
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        if (inflate(&zs, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
        inflateEnd(&zs);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}

// An encoded frame: display flag, frame type and compression type, payload.
Bytes Encoded(const Bytes& coded, int frameType, int packing) {
    Bytes payload = coded;
    int type = 0;
    if (packing == 2 || packing == 4) {
        Compression::CompressedFrame packer;
        uint8_t* out = nullptr;
        uint64_t size = 0;
        packer.Compress(packing == 2 ? 0 : 1, coded.data(), &out, coded.size(), &size);
        type = packer.compressionType();
        payload.assign(out, out + size);
        if (packing == 4 && type != 4) {  // deflate lost to LZ4 on this frame
            payload = kyv_test::deflateContainer(coded);
            type = 4;
        }
    }
    Bytes frame(2 + payload.size());
    frame[1] = static_cast<uint8_t>((type << 4) | frameType);
    std::memcpy(frame.data() + 2, payload.data(), payload.size());
    return frame;
}

// Predicted 1920 x 1088 frames on one thread; the argument is the
// compression type of the payload (0 stored, 2 LZ4, 4 deflate).
void BM_DecodeFrame(benchmark::State& state) {
    const int packing = static_cast<int>(state.range(0));
    const Bytes grey = Encoded(Frames().grey, 1, packing);
    const Bytes predicted = Encoded(Frames().predicted, 0, packing);
    KYV::BinaryDecoder decoder;
    Init_decode_info_typeEX info =
        KYV::test::MakeInitInfo(kGeometry.width, kGeometry.height, kGeometry.blockWidth, 0);
    uint8_t* out = nullptr;
    try {
        decoder.Init(&info);
        decoder.Decode(grey.data(), grey.size(), &out);
        decoder.Decode(predicted.data(), predicted.size(), &out);
    } catch (const KYV::exception&) {
        state.SkipWithError("the frames do not decode");
        return;
    }
    for (auto _ : state) {
        decoder.Decode(predicted.data(), predicted.size(), &out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["payload_bytes"] = static_cast<double>(predicted.size() - 2);
    state.counters["coded_bytes"] = static_cast<double>(Frames().predicted.size());
}

BENCHMARK(BM_Lz4BlockOwn)->Arg(0)->Arg(1);
BENCHMARK(BM_Lz4BlockLib)->Arg(0)->Arg(1);
BENCHMARK(BM_InflatePayload)->Arg(0)->Arg(1);
BENCHMARK(BM_InflateZlib)->Arg(0)->Arg(1);
BENCHMARK(BM_DecodeFrame)->Arg(0)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
