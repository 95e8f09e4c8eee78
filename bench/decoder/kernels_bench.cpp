// Block kernels per size: one-to-one on its three paths and two-to-one, for
// the SSE2 cores and their scalar twins. Items are range blocks.
#include "decoder/KernelsCore.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kWidth = 256;
constexpr std::ptrdiff_t kStride = kWidth * 4;

struct Frame {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kStride * kWidth);
    Frame() {
        // 131 * 1024 is a multiple of 256, so i * 131 alone would give identical rows; i >> 9 adds
        // 2 per row to tell them apart.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
    }
    uint8_t* At(int x, int y) { return bytes.data() + y * kStride + 4 * x; }
};

KYV::BlockKernelCores Cores(bool sse2) {
    KYV::BlockKernelCores c{};
    if (sse2) {
        KYV::FillBlockKernelCoresSse2(c);
    } else {
        KYV::FillBlockKernelCoresScalar(c);
    }
    return c;
}

// Range blocks walk a 64-block strip so the data stays in cache like a frame row.
void OneToOne(benchmark::State& state, bool sse2, std::ptrdiff_t disp) {
    const int level = static_cast<int>(state.range(0));
    const int s = 1 << level;
    const KYV::BlockKernelCores cores = Cores(sse2);
    Frame f;
    int i = 0;
    for (auto _ : state) {
        // The positions form an 8 x 8 grid of blocks starting 64 pixels in. At level 4 the last
        // block spans pixels 176 to 191, which leaves room inside the 256-pixel frame for
        // displaced sources on either side.
        uint8_t* dst = f.At(64 + (i & 7) * s, 64 + ((i >> 3) & 7) * s);
        cores.oneToOne[1][level](dst, disp, kStride, 0x00FE0305u, 0xFF000000u);
        benchmark::ClobberMemory();
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * s * s * 4);
}

void TwoToOne(benchmark::State& state, bool sse2) {
    const int level = static_cast<int>(state.range(0));
    const int s = 1 << level;
    const KYV::BlockKernelCores cores = Cores(sse2);
    Frame f;
    std::vector<uint8_t> scratch(4096);
    int i = 0;
    for (auto _ : state) {
        uint8_t* dst = f.At(64 + (i & 7) * s, 64 + ((i >> 3) & 7) * s);
        // Going s / 2 rows up and s / 2 pixels left centres a 2s-wide source on the block; the
        // rest shifts it 5 rows up and 3 pixels right. For s = 16 it starts 13 rows up and 5
        // pixels left; for s = 1 the halving gives 0.
        cores.twoToOne[1][level](dst, dst - 5 * kStride + 12 - s / 2 * (kStride + 4), kStride, 0x00FE0305u,
                                 0xFF000000u, scratch.data());
        benchmark::ClobberMemory();
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    // Counts the bytes of the destination block, not the larger source.
    state.SetBytesProcessed(state.iterations() * s * s * 4);
}

// Displacements are in bytes, four per pixel: this is three rows up and ten pixels right.
void BM_OneToOneFar_Sse2(benchmark::State& s) { OneToOne(s, true, -3 * kStride + 40); }
void BM_OneToOneFar_Scalar(benchmark::State& s) { OneToOne(s, false, -3 * kStride + 40); }
void BM_OneToOneNear_Sse2(benchmark::State& s) { OneToOne(s, true, 8); }
void BM_OneToOneNear_Scalar(benchmark::State& s) { OneToOne(s, false, 8); }
void BM_OneToOneLeft_Sse2(benchmark::State& s) { OneToOne(s, true, -4); }
void BM_OneToOneLeft_Scalar(benchmark::State& s) { OneToOne(s, false, -4); }
void BM_TwoToOne_Sse2(benchmark::State& s) { TwoToOne(s, true); }
void BM_TwoToOne_Scalar(benchmark::State& s) { TwoToOne(s, false); }

// Argument: block level (S = 1 << level).
BENCHMARK(BM_OneToOneFar_Sse2)->DenseRange(0, 4);
BENCHMARK(BM_OneToOneFar_Scalar)->DenseRange(0, 4);
BENCHMARK(BM_OneToOneNear_Sse2)->DenseRange(0, 4);
BENCHMARK(BM_OneToOneNear_Scalar)->DenseRange(0, 4);
// Starts at level 1 because a one-pixel block cannot overlap a source one pixel to its left.
BENCHMARK(BM_OneToOneLeft_Sse2)->DenseRange(1, 4);
BENCHMARK(BM_OneToOneLeft_Scalar)->DenseRange(1, 4);
BENCHMARK(BM_TwoToOne_Sse2)->DenseRange(0, 4);
BENCHMARK(BM_TwoToOne_Scalar)->DenseRange(0, 4);

}  // namespace
