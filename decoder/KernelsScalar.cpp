// Plain scalar block kernels: the reference arithmetic, one byte lane at a
// time. The SSE2 cores must give exactly these bytes.
#include "decoder/KernelsCore.h"

#include <cstring>

namespace KYV {

namespace {

// The sum is taken in int so it can leave the byte range before it is clamped: 250 + 10 gives 255
// and 3 - 8 gives 0, where byte arithmetic would wrap to 4 and 251.
inline uint8_t AddSaturated(uint8_t v, int offset) {
    const int r = v + offset;
    return static_cast<uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
}

// memcpy lets p have any alignment. On a little-endian machine byte 3 of the pixel lands in the
// top 8 bits, which the mask in WithAlpha relies on.
inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Lanes 0-2 plus the offsets; lane 3 passes through untouched.
inline uint32_t OffsetPixel(uint32_t px, const QOffsets& o) {
    uint8_t b[4];
    std::memcpy(b, &px, 4);
    b[0] = AddSaturated(b[0], o.o0);
    b[1] = AddSaturated(b[1], o.o1);
    b[2] = AddSaturated(b[2], o.o2);
    uint32_t r;
    std::memcpy(&r, b, 4);
    return r;
}

// With Alpha false, lane 3 of the source is dropped and replaced; with Alpha true its bits stay
// and alpha is ORed in, so 0x40 with 0x80 gives 0xC0. Bits of alpha below the top byte would leak
// into the colour lanes.
template <bool Alpha>
inline uint32_t WithAlpha(uint32_t px, uint32_t alpha) {
    return Alpha ? (px | alpha) : ((px & 0x00FFFFFFu) | alpha);
}

}  // namespace

// Source and target may overlap, so the loop order is part of the result: a pixel written earlier
// can be the source of a later one. With disp = -4, an offset of 3 and a left neighbour of 10, the
// row becomes 13, 16, 19 and so on.
template <int S, bool Alpha>
void OneToOneScalar(uint8_t* dst, std::ptrdiff_t disp, std::ptrdiff_t stride, uint32_t qvec, uint32_t alpha) {
    const QOffsets o = UnpackQVector(qvec);
    for (int y = 0; y < S; ++y) {
        uint8_t* row = dst + y * stride;
        for (int x = 0; x < S; ++x) {
            uint8_t* out = row + 4 * x;
            Store32(out, WithAlpha<Alpha>(OffsetPixel(Load32(out + disp), o), alpha));
        }
    }
}

// Shrinks a 2S x 2S pixel area to S x S, then adds the offsets. scratch must hold 4 * S * S bytes,
// 1024 for S = 16, and must not overlap the area.
template <int S, bool Alpha>
void TwoToOneScalar(uint8_t* dst, const uint8_t* area, std::ptrdiff_t stride, uint32_t qvec, uint32_t alpha,
                    uint8_t* scratch) {
    // Average everything first: the area may cover the range block.
    for (int y = 0; y < S; ++y) {
        const uint8_t* r0 = area + 2 * y * stride;
        const uint8_t* r1 = r0 + stride;
        for (int x = 0; x < S; ++x) {
            // Rows in scratch are packed 4 * S bytes apart, independent of stride.
            uint8_t* m = scratch + 4 * (y * S + x);
            for (int k = 0; k < 3; ++k) {
                const int s = r0[8 * x + k] + r0[8 * x + 4 + k] + r1[8 * x + k] + r1[8 * x + 4 + k];
                // Adding 2 rounds to nearest, halves up: a sum of 6 gives 2. The largest sum,
                // 1020, gives 255, so the cast loses nothing.
                m[k] = static_cast<uint8_t>((s + 2) >> 2);
            }
            // Lane 3 of the area is never read. With the alpha byte stored here, both WithAlpha
            // variants end with the same lane 3.
            m[3] = static_cast<uint8_t>(alpha >> 24);
        }
    }
    const QOffsets o = UnpackQVector(qvec);
    for (int y = 0; y < S; ++y) {
        for (int x = 0; x < S; ++x) {
            const uint32_t m = Load32(scratch + 4 * (y * S + x));
            Store32(dst + y * stride + 4 * x, WithAlpha<Alpha>(OffsetPixel(m, o), alpha));
        }
    }
}

// The template bodies live in this .cpp, so a size used elsewhere links only if it is instantiated
// here.
#define KYV_INSTANTIATE_SCALAR(S)                                                                         \
    template void OneToOneScalar<S, false>(uint8_t*, std::ptrdiff_t, std::ptrdiff_t, uint32_t, uint32_t); \
    template void OneToOneScalar<S, true>(uint8_t*, std::ptrdiff_t, std::ptrdiff_t, uint32_t, uint32_t);  \
    template void TwoToOneScalar<S, false>(uint8_t*, const uint8_t*, std::ptrdiff_t, uint32_t, uint32_t,  \
                                           uint8_t*);                                                     \
    template void TwoToOneScalar<S, true>(uint8_t*, const uint8_t*, std::ptrdiff_t, uint32_t, uint32_t,   \
                                          uint8_t*);
KYV_INSTANTIATE_SCALAR(1)
KYV_INSTANTIATE_SCALAR(2)
KYV_INSTANTIATE_SCALAR(4)
KYV_INSTANTIATE_SCALAR(8)
KYV_INSTANTIATE_SCALAR(16)
#undef KYV_INSTANTIATE_SCALAR

void FillBlockKernelCoresScalar(BlockKernelCores& c) {
    // The first index is Alpha, the second is log2 of the block size. The signatures don't depend
    // on S, so a kernel put in the wrong slot would still compile.
    c.oneToOne[0][0] = OneToOneScalar<1, false>;
    c.oneToOne[0][1] = OneToOneScalar<2, false>;
    c.oneToOne[0][2] = OneToOneScalar<4, false>;
    c.oneToOne[0][3] = OneToOneScalar<8, false>;
    c.oneToOne[0][4] = OneToOneScalar<16, false>;
    c.oneToOne[1][0] = OneToOneScalar<1, true>;
    c.oneToOne[1][1] = OneToOneScalar<2, true>;
    c.oneToOne[1][2] = OneToOneScalar<4, true>;
    c.oneToOne[1][3] = OneToOneScalar<8, true>;
    c.oneToOne[1][4] = OneToOneScalar<16, true>;
    c.twoToOne[0][0] = TwoToOneScalar<1, false>;
    c.twoToOne[0][1] = TwoToOneScalar<2, false>;
    c.twoToOne[0][2] = TwoToOneScalar<4, false>;
    c.twoToOne[0][3] = TwoToOneScalar<8, false>;
    c.twoToOne[0][4] = TwoToOneScalar<16, false>;
    c.twoToOne[1][0] = TwoToOneScalar<1, true>;
    c.twoToOne[1][1] = TwoToOneScalar<2, true>;
    c.twoToOne[1][2] = TwoToOneScalar<4, true>;
    c.twoToOne[1][3] = TwoToOneScalar<8, true>;
    c.twoToOne[1][4] = TwoToOneScalar<16, true>;
}

}  // namespace KYV
