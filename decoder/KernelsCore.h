#pragma once
// Pixel cores of the fractal block kernels: the arithmetic of one block with
// the colour offset already settled. The entries of the procedure tables
// (Kernels.h) choose the q vector and then call one of these.
//
// Every core exists twice: a plain scalar version, which is the reference
// order written out, and an SSE2 version, which must give the same bytes.
#include <cstddef>
#include <cstdint>

namespace KYV {

// Block levels: level L serves blocks of 1 << L pixels.
constexpr int kKernelLevels = 5;

// The three colour-lane offsets of a q vector. Bytes 0-2 hold signed offsets
// packed with borrows (o0 + 256*o1 + 65536*o2 mod 2^24); undoing the borrow
// gives o1, o2 in -128..128. Byte 3 is ignored.
struct QOffsets {
    int o0, o1, o2;
};

inline QOffsets UnpackQVector(uint32_t q) {
    const int b0 = static_cast<int8_t>(q & 0xFF);
    const int b1 = static_cast<int8_t>((q >> 8) & 0xFF);
    const int b2 = static_cast<int8_t>((q >> 16) & 0xFF);
    return QOffsets{b0, b1 + (b0 < 0 ? 1 : 0), b2 + (b1 < 0 ? 1 : 0)};
}

// One-to-one core: rebuilds the S x S block at dst from the block at
// dst + disp, in reference order (row by row, left to right, each read seeing
// the writes before it). alpha is the alpha byte in the top byte.
using OneToOneCore = void (*)(uint8_t* dst, std::ptrdiff_t disp, std::ptrdiff_t stride, uint32_t qvec,
                              uint32_t alpha);

// Two-to-one core: averages the 2S x 2S area at `area` down to S x S, adds the
// offsets and writes the block at dst. Every source pixel is read before the
// first write. scratch holds at least S * S * 4 bytes.
using TwoToOneCore = void (*)(uint8_t* dst, const uint8_t* area, std::ptrdiff_t stride, uint32_t qvec,
                              uint32_t alpha, uint8_t* scratch);

// Family 0 are the plain kernels (lane 3 cleared, then the alpha byte OR-ed
// in); family 1 the alpha twins, which skip the clearing and are chosen only
// for the alpha byte 255.
struct BlockKernelCores {
    OneToOneCore oneToOne[2][kKernelLevels];
    TwoToOneCore twoToOne[2][kKernelLevels];
};

void FillBlockKernelCoresScalar(BlockKernelCores& cores);
void FillBlockKernelCoresSse2(BlockKernelCores& cores);

// The cores themselves, instantiated for S = 1, 2, 4, 8, 16 and both families.
template <int S, bool Alpha>
void OneToOneScalar(uint8_t* dst, std::ptrdiff_t disp, std::ptrdiff_t stride, uint32_t qvec, uint32_t alpha);
template <int S, bool Alpha>
void TwoToOneScalar(uint8_t* dst, const uint8_t* area, std::ptrdiff_t stride, uint32_t qvec, uint32_t alpha,
                    uint8_t* scratch);
template <int S, bool Alpha>
void OneToOneSse2(uint8_t* dst, std::ptrdiff_t disp, std::ptrdiff_t stride, uint32_t qvec, uint32_t alpha);
template <int S, bool Alpha>
void TwoToOneSse2(uint8_t* dst, const uint8_t* area, std::ptrdiff_t stride, uint32_t qvec, uint32_t alpha,
                  uint8_t* scratch);

}  // namespace KYV
