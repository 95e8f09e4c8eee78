// The fractal pass over a 1920 x 1088 predicted frame with a representative
// mix of methods, beside a plain copy of the same frame's bytes: their ratio
// is the pass's cost in frame copies.
#include "decoder/ColourFill.h"
#include "decoder/FrameDecZerovur.h"
#include "support/ZerovurDriver.h"
#include "devkit/zerovur/ZerovurEncoder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using namespace KYV::test;
using namespace KYV::devkit;

constexpr int kWidth = 1920;
constexpr int kHeight = 1088;
const ZerovurGeometry kGeometry{kWidth, kHeight, 16, 1};

// One decoder with a textured reference frame and a coded predicted frame
// whose fractal section starts where the colour-fill pass leaves off.
struct PassFixture {
    ZerovurDecoder decoder{kGeometry, 0xFF};
    ZerovurEncodedFrame frame;
    const uint8_t* fractalStart = nullptr;
    uint8_t fractalBit = 0;
    uint64_t bytesBefore = 0;

    explicit PassFixture(KYV::KernelImpl impl) {
        decoder.UseKernels(impl);
        ZerovurEncoder enc(kGeometry, 2024);
        ZerovurFrameOptions o;
        o.frameType = 1;
        o.qbits = 8;
        o.codedPercent = 100;
        decoder.Decode(enc.Encode(o));  // texture to predict from
        o.frameType = 0;
        o.cfEntries = 16;
        o.codedPercent = 70;
        o.splitPercent = 35;
        frame = enc.Encode(o);
        KYVDecodingContext* c = decoder.Context();
        c->FrameType = 0;
        c->Qbits = frame.bytes[0];
        c->Videocodeptr = frame.bytes.data() + 1;
        c->Bit_position = 0;
        c->totalBytesDecoded = 1;
        do_cfs(c);
        fractalStart = c->Videocodeptr;
        fractalBit = c->Bit_position;
        bytesBefore = c->totalBytesDecoded;
    }

    int64_t RunPass() {
        KYVDecodingContext* c = decoder.Context();
        c->Videocodeptr = fractalStart;
        c->Bit_position = fractalBit;
        c->totalBytesDecoded = bytesBefore;
        return do_fractals_alpha(c);
    }
};

void FractalPass(benchmark::State& state, KYV::KernelImpl impl) {
    PassFixture f(impl);
    if (!f.decoder.Ok() || f.RunPass() != 0) {
        state.SkipWithError("the frame does not decode");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.RunPass());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * 4);
    state.counters["ops"] = static_cast<double>(f.frame.ops.size());
}

void BM_FractalPass(benchmark::State& state) { FractalPass(state, KYV::KernelImpl::Sse2); }
void BM_FractalPassScalar(benchmark::State& state) { FractalPass(state, KYV::KernelImpl::Scalar); }

void BM_MemcpyFrame(benchmark::State& state) {
    const size_t bytes = size_t{kWidth} * kHeight * 4;
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

BENCHMARK(BM_FractalPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FractalPassScalar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
