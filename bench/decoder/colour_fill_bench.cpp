// The colour-fill pass over a 1280 x 720 frame per largest-block width: predicted frames whose
// blocks mix 1-bit entry codes and escapes. Items are blocks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "decoder/ColourFill.h"
#include "decoder/InitDec.h"
#include "support/decoder_context.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

using KYV::test::DecoderContext;
using KYV::test::MakeInitInfo;

// The context, or null after marking the benchmark as failed.
KYVDecodingContext* Opened(benchmark::State& state, const DecoderContext& context) {
    if (context.Result() != 0) state.SkipWithError("InitDecodeEX failed");
    return context.Result() == 0 ? context.get() : nullptr;
}

// Raw bits least significant first, codes top bit first (1-bit codes need no distinction).
struct Bits {
    std::vector<uint8_t> bytes;
    size_t count = 0;
    void Put(uint32_t v, int n) {
        for (int i = 0; i < n; ++i, ++count) {
            if (count % 8 == 0) bytes.push_back(0);
            if ((v >> i) & 1u) bytes.back() |= static_cast<uint8_t>(1u << (count % 8));
        }
    }
};

// Header: one entry (dx -1, dy 0, 1 bit), escape of 1 bit; one escape in every `escapeEvery` blocks.
std::vector<uint8_t> Frame(int blocks, int escapeEvery) {
    std::vector<uint8_t> frame{1, 1, 0xFF, 0, 1};  // N, E, entry (dx, dy, length)
    Bits bits;
    std::mt19937 rng(7);
    for (int b = 0; b < blocks; ++b) {
        if (b % escapeEvery == 0) {
            bits.Put(1, 1);
            bits.Put(rng() % 2 == 0 ? 0u : 0xFFu, 8);  // dx 0 or -1
            bits.Put(0, 8);
        } else {
            bits.Put(0, 1);
        }
    }
    frame.insert(frame.end(), bits.bytes.begin(), bits.bytes.end());
    frame.insert(frame.end(), 4, 0);
    return frame;
}

void BM_ColourFillPass(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    DecoderContext context(MakeInitInfo(kWidth, kHeight, block));
    KYVDecodingContext* ctx = Opened(state, context);
    if (ctx == nullptr) return;
    const int blocks = (kWidth / block) * (kHeight / block);
    const std::vector<uint8_t> frame = Frame(blocks, 8);
    ctx->FrameType = 0;
    ctx->Videocodeptr = frame.data();
    ctx->Bit_position = 0;
    if (do_cfs(ctx) != 0) state.SkipWithError("the frame does not decode");
    for (auto _ : state) {
        ctx->FrameType = 0;
        ctx->Videocodeptr = frame.data();
        ctx->Bit_position = 0;
        ctx->totalBytesDecoded = 0;
        benchmark::DoNotOptimize(do_cfs(ctx));
    }
    state.SetItemsProcessed(state.iterations() * blocks);
}
BENCHMARK(BM_ColourFillPass)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16);

void BM_StaticCopy(benchmark::State& state) {
    DecoderContext context(MakeInitInfo(kWidth, kHeight, 16, 1, 255, 0));
    KYVDecodingContext* ctx = Opened(state, context);
    if (ctx == nullptr) return;
    for (auto _ : state) {
        ctx->FrameType = 2;
        ctx->Videocodeptr = nullptr;
        benchmark::DoNotOptimize(do_cfs(ctx));
    }
    state.SetBytesProcessed(state.iterations() * ctx->Framebufarea);
}
BENCHMARK(BM_StaticCopy);

}  // namespace
