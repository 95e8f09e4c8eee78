// SSE2 block kernels. Pixel arithmetic in 16-bit lanes (paddw), narrowed with
// unsigned saturation (packuswb); loads and stores are unaligned.
#include "decoder/KernelsCore.h"

#include <emmintrin.h>

#include <cstring>

namespace KYV {

namespace {

// Offsets o0 o1 o2 0 for two pixels in 16-bit lanes.
inline __m128i OffsetLanes(uint32_t qvec) {
    const QOffsets o = UnpackQVector(qvec);
    return _mm_set_epi16(0, static_cast<short>(o.o2), static_cast<short>(o.o1), static_cast<short>(o.o0), 0,
                         static_cast<short>(o.o2), static_cast<short>(o.o1), static_cast<short>(o.o0));
}

struct Lanes {
    __m128i off;    // OffsetLanes
    __m128i mask;   // 0x00FFFFFF per pixel (zero_alpha_mask)
    __m128i alpha;  // alpha byte in lane 3 of every pixel
    explicit Lanes(uint32_t qvec, uint32_t a)
        : off(OffsetLanes(qvec)),
          mask(_mm_set1_epi32(0x00FFFFFF)),
          alpha(_mm_set1_epi32(static_cast<int>(a))) {}
};

template <bool Alpha>
inline __m128i Finish(__m128i px, const Lanes& l) {
    if (!Alpha) {
        px = _mm_and_si128(px, l.mask);
    }
    return _mm_or_si128(px, l.alpha);
}

// Four pixels (16 bytes) plus the offsets.
template <bool Alpha>
inline __m128i Offset4(__m128i px, const Lanes& l) {
    const __m128i z = _mm_setzero_si128();
    const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(px, z), l.off);
    const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(px, z), l.off);
    return Finish<Alpha>(_mm_packus_epi16(lo, hi), l);
}

// One or two pixels in the low 8 bytes.
template <bool Alpha>
inline __m128i Offset2(__m128i px, const Lanes& l) {
    const __m128i z = _mm_setzero_si128();
    const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(px, z), l.off);
    return Finish<Alpha>(_mm_packus_epi16(lo, lo), l);
}

inline __m128i Load1(const uint8_t* p) {
    int v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}
inline void Store1(uint8_t* p, __m128i v) {
    const int x = _mm_cvtsi128_si32(v);
    std::memcpy(p, &x, 4);
}
inline __m128i Load2(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline void Store2(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
inline __m128i Load4(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store4(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// d = -4: every pixel is its left neighbour plus the offset, so the running
// pixel stays in a register.
template <int S, bool Alpha>
inline void LeftNeighbourPath(uint8_t* dst, std::ptrdiff_t stride, const Lanes& l) {
    for (int y = 0; y < S; ++y) {
        uint8_t* row = dst + y * stride;
        __m128i px = Load1(row - 4);
        for (int x = 0; x < S; ++x) {
            px = Offset2<Alpha>(px, l);
            Store1(row + 4 * x, px);
        }
    }
}

// d = -4K (K = 1, 2, 3): a pixel's source is written earlier in the same 16-byte step, so the
// steps cannot simply load and store. But pixel x of a row is then its row's pixel x mod K - K
// (left of the block) plus (x / K + 1) offsets, saturated once: each lane's chain moves one way and
// stays at 0 or 255 once it gets there. So four pixels at a time: a shuffle of the K pixels before
// the block, plus the offsets times their multipliers.
template <int K, int G>
constexpr int ChainShuffle() {
    return (((4 * G + 0) % K) << 0) | (((4 * G + 1) % K) << 2) | (((4 * G + 2) % K) << 4) |
           (((4 * G + 3) % K) << 6);
}

// Offsets o0 o1 o2 0 times m0 for the low pixel and m1 for the high one, in 16-bit lanes.
inline __m128i ScaledOffsets(const QOffsets& o, int m0, int m1) {
    return _mm_set_epi16(0, static_cast<short>(m1 * o.o2), static_cast<short>(m1 * o.o1),
                         static_cast<short>(m1 * o.o0), 0, static_cast<short>(m0 * o.o2),
                         static_cast<short>(m0 * o.o1), static_cast<short>(m0 * o.o0));
}

template <int S, bool Alpha, int K, int G>
inline void ChainGroup(const __m128i before, uint8_t* out, const __m128i (&off)[S / 4][2], const Lanes& l) {
    const __m128i z = _mm_setzero_si128();
    const __m128i base = _mm_shuffle_epi32(before, ChainShuffle<K, G>());
    const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(base, z), off[G][0]);
    const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(base, z), off[G][1]);
    Store4(out + 16 * G, Finish<Alpha>(_mm_packus_epi16(lo, hi), l));
}

template <int S, bool Alpha, int K>
inline void LeftChainPath(uint8_t* dst, std::ptrdiff_t stride, uint32_t qvec, const Lanes& l) {
    const QOffsets o = UnpackQVector(qvec);
    __m128i off[S / 4][2];
    for (int g = 0; g < S / 4; ++g) {
        const int x = 4 * g;
        off[g][0] = ScaledOffsets(o, x / K + 1, (x + 1) / K + 1);
        off[g][1] = ScaledOffsets(o, (x + 2) / K + 1, (x + 3) / K + 1);
    }
    for (int y = 0; y < S; ++y) {
        uint8_t* row = dst + y * stride;
        const __m128i before = Load4(row - 4 * K);  // pixels -K .. 3 - K; only the first K are used
        ChainGroup<S, Alpha, K, 0>(before, row, off, l);
        if constexpr (S >= 8) ChainGroup<S, Alpha, K, 1>(before, row, off, l);
        if constexpr (S >= 16) {
            ChainGroup<S, Alpha, K, 2>(before, row, off, l);
            ChainGroup<S, Alpha, K, 3>(before, row, off, l);
        }
    }
}

// Any other displacement: a 16-byte step never reads what an earlier step of the same row has not
// yet written in reference order, nor what it writes itself.
template <int S, bool Alpha>
inline void NoCollisionPath(uint8_t* dst, std::ptrdiff_t disp, std::ptrdiff_t stride, const Lanes& l) {
    for (int y = 0; y < S; ++y) {
        uint8_t* row = dst + y * stride;
        for (int x = 0; x < S; x += 4) {
            Store4(row + 4 * x, Offset4<Alpha>(Load4(row + 4 * x + disp), l));
        }
    }
}

// Averages two rows of four pixels each into two pixels (16-bit lanes,
// floor((sum + 2) / 4) per lane).
inline __m128i Average2(__m128i top, __m128i bottom) {
    const __m128i z = _mm_setzero_si128();
    const __m128i s01 = _mm_add_epi16(_mm_unpacklo_epi8(top, z), _mm_unpacklo_epi8(bottom, z));
    const __m128i s23 = _mm_add_epi16(_mm_unpackhi_epi8(top, z), _mm_unpackhi_epi8(bottom, z));
    const __m128i h = _mm_add_epi16(_mm_unpacklo_epi64(s01, s23), _mm_unpackhi_epi64(s01, s23));
    return _mm_srli_epi16(_mm_add_epi16(h, _mm_set1_epi16(2)), 2);
}

// Four range pixels from eight columns of two source rows. Lane 3 becomes
// the alpha byte in both families: the averaged pixel carries it.
inline __m128i TwoToOne4(const uint8_t* r0, const uint8_t* r1, const Lanes& l) {
    const __m128i m0 = _mm_add_epi16(Average2(Load4(r0), Load4(r1)), l.off);
    const __m128i m1 = _mm_add_epi16(Average2(Load4(r0 + 16), Load4(r1 + 16)), l.off);
    return _mm_or_si128(_mm_and_si128(_mm_packus_epi16(m0, m1), l.mask), l.alpha);
}

// Two range pixels (low 8 bytes) from four columns of two source rows.
inline __m128i TwoToOne2(const uint8_t* r0, const uint8_t* r1, const Lanes& l) {
    const __m128i m = _mm_add_epi16(Average2(Load4(r0), Load4(r1)), l.off);
    return _mm_or_si128(_mm_and_si128(_mm_packus_epi16(m, m), l.mask), l.alpha);
}

}  // namespace

template <int S, bool Alpha>
void OneToOneSse2(uint8_t* dst, std::ptrdiff_t disp, std::ptrdiff_t stride, uint32_t qvec, uint32_t alpha) {
    const Lanes l(qvec, alpha);
    if constexpr (S == 1) {
        Store1(dst, Offset2<Alpha>(Load1(dst + disp), l));
    } else if constexpr (S == 2) {
        if (disp == -4) {
            LeftNeighbourPath<2, Alpha>(dst, stride, l);
        } else {
            // Within a row only d = -4 would read a pixel written in the same step.
            Store2(dst, Offset2<Alpha>(Load2(dst + disp), l));
            Store2(dst + stride, Offset2<Alpha>(Load2(dst + stride + disp), l));
        }
    } else {
        if (disp == -4) {
            LeftChainPath<S, Alpha, 1>(dst, stride, qvec, l);
        } else if (disp == -8) {
            LeftChainPath<S, Alpha, 2>(dst, stride, qvec, l);
        } else if (disp == -12) {
            LeftChainPath<S, Alpha, 3>(dst, stride, qvec, l);
        } else {
            NoCollisionPath<S, Alpha>(dst, disp, stride, l);
        }
    }
}

template <int S, bool Alpha>
void TwoToOneSse2(uint8_t* dst, const uint8_t* area, std::ptrdiff_t stride, uint32_t qvec, uint32_t alpha,
                  uint8_t* scratch) {
    const Lanes l(qvec, alpha);
    if constexpr (S == 1) {
        const __m128i top = Load2(area);
        const __m128i bottom = Load2(area + stride);
        const __m128i m = _mm_add_epi16(Average2(top, bottom), l.off);
        Store1(dst, _mm_or_si128(_mm_and_si128(_mm_packus_epi16(m, m), l.mask), l.alpha));
    } else if constexpr (S == 2) {
        const __m128i a = TwoToOne2(area, area + stride, l);
        const __m128i b = TwoToOne2(area + 2 * stride, area + 3 * stride, l);
        Store2(dst, a);
        Store2(dst + stride, b);
    } else if constexpr (S == 4) {
        __m128i rows[4];
        for (int y = 0; y < 4; ++y) {
            rows[y] = TwoToOne4(area + 2 * y * stride, area + (2 * y + 1) * stride, l);
        }
        for (int y = 0; y < 4; ++y) {
            Store4(dst + y * stride, rows[y]);
        }
    } else {
        // An area whose bytes lie wholly before or after the range block's is
        // written straight through; otherwise the block is built in scratch.
        const auto a = reinterpret_cast<uintptr_t>(area);
        const auto r = reinterpret_cast<uintptr_t>(dst);
        const uintptr_t areaEnd = a + static_cast<uintptr_t>((2 * S - 1) * stride + 8 * S);
        const uintptr_t rangeEnd = r + static_cast<uintptr_t>((S - 1) * stride + 4 * S);
        const bool apart = areaEnd <= r || rangeEnd <= a;
        uint8_t* out = apart ? dst : scratch;
        const std::ptrdiff_t outStride = apart ? stride : 4 * S;
        for (int y = 0; y < S; ++y) {
            const uint8_t* r0 = area + 2 * y * stride;
            for (int x = 0; x < S; x += 4) {
                Store4(out + y * outStride + 4 * x, TwoToOne4(r0 + 8 * x, r0 + stride + 8 * x, l));
            }
        }
        if (!apart) {
            for (int y = 0; y < S; ++y) {
                for (int x = 0; x < S; x += 4) {
                    Store4(dst + y * stride + 4 * x, Load4(scratch + 4 * (y * S + x)));
                }
            }
        }
    }
}

#define KYV_INSTANTIATE_SSE2(S)                                                                         \
    template void OneToOneSse2<S, false>(uint8_t*, std::ptrdiff_t, std::ptrdiff_t, uint32_t, uint32_t); \
    template void OneToOneSse2<S, true>(uint8_t*, std::ptrdiff_t, std::ptrdiff_t, uint32_t, uint32_t);  \
    template void TwoToOneSse2<S, false>(uint8_t*, const uint8_t*, std::ptrdiff_t, uint32_t, uint32_t,  \
                                         uint8_t*);                                                     \
    template void TwoToOneSse2<S, true>(uint8_t*, const uint8_t*, std::ptrdiff_t, uint32_t, uint32_t,   \
                                        uint8_t*);
KYV_INSTANTIATE_SSE2(1)
KYV_INSTANTIATE_SSE2(2)
KYV_INSTANTIATE_SSE2(4)
KYV_INSTANTIATE_SSE2(8)
KYV_INSTANTIATE_SSE2(16)
#undef KYV_INSTANTIATE_SSE2

void FillBlockKernelCoresSse2(BlockKernelCores& c) {
    c.oneToOne[0][0] = OneToOneSse2<1, false>;
    c.oneToOne[0][1] = OneToOneSse2<2, false>;
    c.oneToOne[0][2] = OneToOneSse2<4, false>;
    c.oneToOne[0][3] = OneToOneSse2<8, false>;
    c.oneToOne[0][4] = OneToOneSse2<16, false>;
    c.oneToOne[1][0] = OneToOneSse2<1, true>;
    c.oneToOne[1][1] = OneToOneSse2<2, true>;
    c.oneToOne[1][2] = OneToOneSse2<4, true>;
    c.oneToOne[1][3] = OneToOneSse2<8, true>;
    c.oneToOne[1][4] = OneToOneSse2<16, true>;
    c.twoToOne[0][0] = TwoToOneSse2<1, false>;
    c.twoToOne[0][1] = TwoToOneSse2<2, false>;
    c.twoToOne[0][2] = TwoToOneSse2<4, false>;
    c.twoToOne[0][3] = TwoToOneSse2<8, false>;
    c.twoToOne[0][4] = TwoToOneSse2<16, false>;
    c.twoToOne[1][0] = TwoToOneSse2<1, true>;
    c.twoToOne[1][1] = TwoToOneSse2<2, true>;
    c.twoToOne[1][2] = TwoToOneSse2<4, true>;
    c.twoToOne[1][3] = TwoToOneSse2<8, true>;
    c.twoToOne[1][4] = TwoToOneSse2<16, true>;
}

}  // namespace KYV
