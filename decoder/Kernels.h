#pragma once
// The fractal block kernels as the fractal pass reaches them: 45-entry
// procedure tables (declared with the context in InitDec.h) whose entries
// settle the block's q vector by q precision and run the pixel core of their
// size. One signature for all; the tables start with the SSE2 entries, and a
// table of the plain scalar entries can be built beside them (tests compare
// the two, benchmarks time both).
#include "decoder/InitDec.h"

namespace KYV {

enum class KernelImpl { Scalar, Sse2 };

// The four procedure tables of one implementation.
struct FractalKernelTables {
    KYVFractalKernelEntry oneToOne[45];
    KYVFractalKernelEntry oneToOneAlpha[45];
    KYVFractalKernelEntry twoToOne[45];
    KYVFractalKernelEntry twoToOneAlpha[45];
};

// Fills t: the scalar entries first, then, for KernelImpl::Sse2, the SSE2
// entries over them slot by slot.
void FillFractalKernelTables(FractalKernelTables& t, KernelImpl impl);

// Rewrites the process-wide tables (one_to_one_32_procs and the other
// three) with impl's entries. Not for use while any decoder runs.
void SelectFractalKernels(KernelImpl impl);

// Table row of a q row of 32-bit colour: lt5 (0) for q rows 0-4, then one row
// per precision (eq5, 6bitq, 7bitq, 8bitq).
constexpr int kKernelTableRows = 9;
constexpr int KernelEntryIndex(int tableRow, int level) { return 5 * tableRow + level; }

// Byte offset from range + displacement to the top-left of the 2S x 2S
// source area of a two-to-one kernel of level L: the range block sits in the
// middle of the area (S = 4, 8, 16), one pixel in unless zoomed (S = 2), or
// at its corner (S = 1).
inline int64_t TwoToOneCornerOffset(const KYVDecodingContext* ctx, int level) {
    if (level == 0) return 0;
    if (level == 1) return ctx->two_to_one2x2rangecorner_offset;
    return -(int64_t{1} << (level - 1)) * (4 + static_cast<int64_t>(ctx->Framebufwidth));
}

}  // namespace KYV
