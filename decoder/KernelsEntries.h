#pragma once
// Kernel entries: one per block level, q precision, family and
// implementation. Included by the table module only.
#include "decoder/FrameUtils.h"
#include "decoder/InitDec.h"
#include "decoder/Kernels.h"
#include "decoder/KernelsCore.h"

namespace KYV::kernels {

// Kernel entry kinds by table row 0-4.
enum QPrecision { kLt5 = 0, kEq5 = 1, k6Bit = 2, k7Bit = 3, k8Bit = 4 };

using Counter = uint32_t KYVDecodingContextStats::*;
using S = KYVDecodingContextStats;

// Counters by level (S = 1, 2, 4, 8, 16) and refinement precision (6, 7, 8 bits).
inline constexpr Counter kOneRefine[3][5] = {
    {&S::one1_24_6bitq, &S::one2_24_6bitq, &S::one4_24_6bitq, &S::one8_24_6bitq, &S::one16_24_6bitq},
    {&S::one1_24_7bitq, &S::one2_24_7bitq, &S::one4_24_7bitq, &S::one8_24_7bitq, &S::one16_24_7bitq},
    {&S::one1_24_8bitq, &S::one2_24_8bitq, &S::one4_24_8bitq, &S::one8_24_8bitq, &S::one16_24_8bitq},
};
// The two-to-one kernels of width 1 and 2 count nothing.
inline constexpr Counter kTwoRefine[3][5] = {
    {nullptr, nullptr, &S::two4_24a_6bitq, &S::two8_24a_6bitq, &S::two16_24a_6bitq},
    {nullptr, nullptr, &S::two4_24a_7bitq, &S::two8_24a_7bitq, &S::two16_24a_7bitq},
    {nullptr, nullptr, &S::two4_24a_8bitq, &S::two8_24a_8bitq, &S::two16_24a_8bitq},
};

// The fewer-q-bits field an lt5 entry of level L reads: the one of level L + 1.
inline int32_t FewerQBitsOffset(const KYVDecodingContext* ctx, int level) {
    switch (level) {
        case 0:
            return ctx->fewerqbits1offset_div4;
        case 1:
            return ctx->fewerqbits2offset_div4;
        case 2:
            return ctx->fewerqbits4offset_div4;
        case 3:
            return ctx->fewerqbits8offset_div4;
        default:
            return ctx->fewerqbits16offset_div4;
    }
}

inline void Count(KYVDecodingContext* ctx, int32_t statsFlag, Counter c) {
    if (c && statsFlag && ctx->stats) ++(ctx->stats->*c);
}

// The q vector of one call. Refinement entries count, then take 3, 6 or 9
// bits from the cursor without moving its byte pointer.
template <int P>
inline uint32_t SettleQVector(KYVDecodingContext* ctx, int level, uint32_t q, KYVBitCursor* cursor,
                              int32_t statsFlag, const Counter (&refine)[3][5]) {
    if constexpr (P == kLt5) {
        return ctx->q_vectortbl1[q + static_cast<uint32_t>(FewerQBitsOffset(ctx, level))];
    } else if constexpr (P == kEq5) {
        return ctx->q_vectortbl1[q];
    } else {
        constexpr uint32_t kBits = 3 * (P - 1);  // 3, 6, 9
        constexpr uint32_t kBase = P == k6Bit ? 0 : (P == k7Bit ? 8 : 72);
        Count(ctx, statsFlag, refine[P - k6Bit][level]);
        const uint32_t e = KYVPeekBits(*cursor) & ((1u << kBits) - 1u);
        cursor->bitOffset += kBits;
        return ctx->q_vectortbl1m4[q] + ctx->extraq_vect1[kBase + e];
    }
}

template <int L, int P, bool Alpha, bool Sse2>
void OneToOneEntry(KYVDecodingContext* ctx, uint8_t* dest, int64_t d, uint32_t q, KYVBitCursor* cursor,
                   int32_t statsFlag) {
    constexpr int kS = 1 << L;
    const int32_t site = ctx->faultSite;
    ctx->faultSite = KYVFAULT_ONE24_1 + L;
    const uint32_t qvec = SettleQVector<P>(ctx, L, q, cursor, statsFlag, kOneRefine);
    if constexpr (kS >= 8) {
        // Counted by the displacement, whatever path the core takes.
        if (d != -4) {
            const bool collision = d >= -16 && d <= 16;
            Count(ctx, statsFlag,
                  kS == 16 ? (collision ? &S::B16_YesCollision : &S::B16_NoCollision)
                           : (collision ? &S::B8_YesCollision : &S::B8_NoCollision));
        }
    }
    if constexpr (Sse2) {
        OneToOneSse2<kS, Alpha>(dest, d, ctx->Framebufwidth, qvec, ctx->alpha);
    } else {
        OneToOneScalar<kS, Alpha>(dest, d, ctx->Framebufwidth, qvec, ctx->alpha);
    }
    ctx->faultSite = site;
}

template <int L, int P, bool Alpha, bool Sse2>
void TwoToOneEntry(KYVDecodingContext* ctx, uint8_t* dest, int64_t d, uint32_t q, KYVBitCursor* cursor,
                   int32_t statsFlag) {
    constexpr int kS = 1 << L;
    const int32_t site = ctx->faultSite;
    ctx->faultSite = KYVFAULT_TWO24A_1 + L;
    const uint32_t qvec = SettleQVector<P>(ctx, L, q, cursor, statsFlag, kTwoRefine);
    const uint8_t* area = dest + d + TwoToOneCornerOffset(ctx, L);
    if constexpr (Sse2) {
        TwoToOneSse2<kS, Alpha>(dest, area, ctx->Framebufwidth, qvec, ctx->alpha, ctx->scratchblock);
    } else {
        TwoToOneScalar<kS, Alpha>(dest, area, ctx->Framebufwidth, qvec, ctx->alpha, ctx->scratchblock);
    }
    ctx->faultSite = site;
}

}  // namespace KYV::kernels
