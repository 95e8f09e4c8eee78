// Colour-fill block kernels and the whole-frame copy and fill.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "common/kyv_reader_work.h"
#include "decoder/ColourFill.h"
#include "decoder/FaultGuard.h"

namespace {

using Counter = uint32_t KYVDecodingContextStats::*;

// Copies S rows of S pixels of Bpp bytes from dest + displacement; constant-size row copies become
// unrolled 16-byte unaligned moves.
template <int S, int Bpp, Counter counter>
uint8_t* CopyBlock(KYVDecodingContext* ctx, uint8_t* dest, int64_t displacement, int64_t stride) {
    if (ctx->statsEnabled && ctx->stats) ++(ctx->stats->*counter);
    const uint8_t* src = dest + displacement;
    for (int y = 0; y < S; ++y) {
        std::memcpy(dest, src, S * Bpp);
        dest += stride;
        src += stride;
    }
    return dest;
}

using S = KYVDecodingContextStats;

// The whole-picture writes go in bands of this many bytes, a fraction of a millisecond each even
// on memory written for the first time: between two bands a reading that is no longer wanted ends
// (a count of nothing, common/kyv_reader_work.h). The writing itself is the picture's cost, charged
// as its memory was made (a unit per four bytes), so the bands charge nothing more.
constexpr size_t kWholePictureBand = size_t{1} << 20;

// write(offset, bytes) over [0, area) band by band, the reading asked between two bands.
template <typename Write>
void InBands(size_t area, Write write) {
    for (size_t done = 0; done < area;) {
        const size_t band = std::min(kWholePictureBand, area - done);
        write(done, band);
        done += band;
        if (done < area) KYV::CountReaderWork(0);
    }
}

}  // namespace

uint8_t* do_cfblock1_2(KYVDecodingContext* c, uint8_t* d, int64_t disp, int64_t stride) {
    return CopyBlock<1, 2, &S::cfblock1>(c, d, disp, stride);
}
uint8_t* do_cfblock2_2(KYVDecodingContext* c, uint8_t* d, int64_t disp, int64_t stride) {
    return CopyBlock<2, 2, &S::cfblock2>(c, d, disp, stride);
}
uint8_t* do_cfblock4_2(KYVDecodingContext* c, uint8_t* d, int64_t disp, int64_t stride) {
    return CopyBlock<4, 2, &S::cfblock4_2>(c, d, disp, stride);
}
uint8_t* do_cfblock8_2(KYVDecodingContext* c, uint8_t* d, int64_t disp, int64_t stride) {
    return CopyBlock<8, 2, &S::cfblock8_2>(c, d, disp, stride);
}
uint8_t* do_cfblock16_2(KYVDecodingContext* c, uint8_t* d, int64_t disp, int64_t stride) {
    return CopyBlock<16, 2, &S::cf_block16_2>(c, d, disp, stride);
}
uint8_t* do_cfblock1_4(KYVDecodingContext* c, uint8_t* d, int64_t disp, int64_t stride) {
    return CopyBlock<1, 4, &S::cf_block1_3>(c, d, disp, stride);
}
uint8_t* do_cfblock2_4(KYVDecodingContext* c, uint8_t* d, int64_t disp, int64_t stride) {
    return CopyBlock<2, 4, &S::cfblock2_3>(c, d, disp, stride);
}
uint8_t* do_cfblock4_4(KYVDecodingContext* c, uint8_t* d, int64_t disp, int64_t stride) {
    return CopyBlock<4, 4, &S::cfblock4_3>(c, d, disp, stride);
}
uint8_t* do_cfblock8_4(KYVDecodingContext* c, uint8_t* d, int64_t disp, int64_t stride) {
    return CopyBlock<8, 4, &S::cfblock8_3>(c, d, disp, stride);
}
uint8_t* do_cfblock16_4(KYVDecodingContext* c, uint8_t* d, int64_t disp, int64_t stride) {
    return CopyBlock<16, 4, &S::cfblock16_3>(c, d, disp, stride);
}

KYVColourFillKernel cf_function[10] = {
    do_cfblock1_2, do_cfblock2_2, do_cfblock4_2, do_cfblock8_2, do_cfblock16_2,
    do_cfblock1_4, do_cfblock2_4, do_cfblock4_4, do_cfblock8_4, do_cfblock16_4,
};
KYVColourFillKernel recursive_cf_procs[10] = {
    do_cfblock1_2, do_cfblock2_2, do_cfblock4_2, do_cfblock8_2, do_cfblock16_2,
    do_cfblock1_4, do_cfblock2_4, do_cfblock4_4, do_cfblock8_4, do_cfblock16_4,
};

// The whole frame, including a last odd pixel that 8-byte words would leave out.
void do_static_cf(KYVDecodingContext* ctx) {
    if (ctx->statsEnabled && ctx->stats) ++ctx->stats->do_static_cf;
    uint8_t* const to = ctx->Next_framebufptr;
    const uint8_t* const from = ctx->Current_framebufptr;
    InBands(static_cast<size_t>(ctx->Framebufarea),
            [&](size_t offset, size_t bytes) { std::memcpy(to + offset, from + offset, bytes); });
}

void do_start_from_gray(KYVDecodingContext* ctx) {
    if (ctx->statsEnabled && ctx->stats) ++ctx->stats->start_from_gray;
    const uint64_t pair = (uint64_t{ctx->Gray_dword} << 32) | ctx->Gray_dword;
    uint8_t* p = ctx->Next_framebufptr;
    const size_t area = static_cast<size_t>(ctx->Framebufarea);
    // Bands are whole 8-byte words: the pattern of each goes on where the one before it ended.
    static_assert(kWholePictureBand % 8 == 0);
    InBands(area, [&](size_t offset, size_t bytes) {
        size_t i = offset;
        const size_t bandEnd = offset + bytes;
        for (; i + 8 <= bandEnd; i += 8) std::memcpy(p + i, &pair, 8);
        if (i < bandEnd) std::memcpy(p + i, &ctx->Gray_dword, bandEnd - i);
    });
}

KYVByteRange KYVFrameAllocation(const KYVDecodingContext* ctx, const uint8_t* frame) {
    // No frame (a type-1 decode into caller buffers without a first one): nothing can be read.
    if (frame == nullptr) return KYVByteRange{nullptr, nullptr};
    const auto f = reinterpret_cast<uintptr_t>(frame);
    for (int i = 0; i < 2; ++i) {
        const KYVFrameBufferSlot& s = ctx->frameBufferSlots[i];
        const auto b = reinterpret_cast<uintptr_t>(s.ptr);
        if (s.ptr != nullptr && f >= b && f < b + s.size) return KYVByteRange{s.ptr, s.ptr + s.size};
    }
    return KYVByteRange{frame, frame + ctx->Framebufarea};
}

void KYVRecordOutOfBounds(KYVDecodingContext* ctx, uintptr_t src) {
    ctx->exceptionCode = EXCEPTION_ACCESS_VIOLATION;
    ctx->exceptionFlags = 0;
    ctx->exceptionAddress = reinterpret_cast<void*>(src);
    std::memset(ctx->exceptionRegisters, 0, sizeof ctx->exceptionRegisters);
    if (uint32_t* counter = KYVFaultCounter(ctx->stats, ctx->faultSite)) ++*counter;
}
