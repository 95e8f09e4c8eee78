// The process-wide procedure tables of the fractal kernels and the builder
// of per-implementation tables.
#include "decoder/Kernels.h"
#include "decoder/KernelsEntries.h"

#include <cstring>

using namespace KYV::kernels;

// Entry 5 * row + L; rows 5-8 repeat lt5, eq5, lt5, eq5 (other colour depths).
#define KYV_ROW(E, P, A, I) E<0, P, A, I>, E<1, P, A, I>, E<2, P, A, I>, E<3, P, A, I>, E<4, P, A, I>
#define KYV_TABLE(E, A, I)                                                                                   \
    {                                                                                                        \
        KYV_ROW(E, kLt5, A, I), KYV_ROW(E, kEq5, A, I), KYV_ROW(E, k6Bit, A, I), KYV_ROW(E, k7Bit, A, I),    \
            KYV_ROW(E, k8Bit, A, I), KYV_ROW(E, kLt5, A, I), KYV_ROW(E, kEq5, A, I), KYV_ROW(E, kLt5, A, I), \
            KYV_ROW(E, kEq5, A, I)                                                                           \
    }

namespace {

const KYVFractalKernelEntry kOneScalar[45] = KYV_TABLE(OneToOneEntry, false, false);
const KYVFractalKernelEntry kOneAlphaScalar[45] = KYV_TABLE(OneToOneEntry, true, false);
const KYVFractalKernelEntry kTwoScalar[45] = KYV_TABLE(TwoToOneEntry, false, false);
const KYVFractalKernelEntry kTwoAlphaScalar[45] = KYV_TABLE(TwoToOneEntry, true, false);

}  // namespace

// x86-64 always has SSE2, so the tables start with the SSE2 entries.
KYVFractalKernelEntry one_to_one_32_procs[45] = KYV_TABLE(OneToOneEntry, false, true);
KYVFractalKernelEntry one_to_one_32_alpha_procs[45] = KYV_TABLE(OneToOneEntry, true, true);
KYVFractalKernelEntry two_to_one_32_procs[45] = KYV_TABLE(TwoToOneEntry, false, true);
KYVFractalKernelEntry two_to_one_32_alpha_procs[45] = KYV_TABLE(TwoToOneEntry, true, true);

namespace KYV {

namespace {

const KYVFractalKernelEntry kOneSse2[45] = KYV_TABLE(OneToOneEntry, false, true);
const KYVFractalKernelEntry kOneAlphaSse2[45] = KYV_TABLE(OneToOneEntry, true, true);
const KYVFractalKernelEntry kTwoSse2[45] = KYV_TABLE(TwoToOneEntry, false, true);
const KYVFractalKernelEntry kTwoAlphaSse2[45] = KYV_TABLE(TwoToOneEntry, true, true);

void Fill(KYVFractalKernelEntry* oneToOne, KYVFractalKernelEntry* oneToOneAlpha,
          KYVFractalKernelEntry* twoToOne, KYVFractalKernelEntry* twoToOneAlpha, KernelImpl impl) {
    std::memcpy(oneToOne, kOneScalar, sizeof kOneScalar);
    std::memcpy(oneToOneAlpha, kOneAlphaScalar, sizeof kOneAlphaScalar);
    std::memcpy(twoToOne, kTwoScalar, sizeof kTwoScalar);
    std::memcpy(twoToOneAlpha, kTwoAlphaScalar, sizeof kTwoAlphaScalar);
    if (impl == KernelImpl::Sse2) {
        std::memcpy(oneToOne, kOneSse2, sizeof kOneSse2);
        std::memcpy(oneToOneAlpha, kOneAlphaSse2, sizeof kOneAlphaSse2);
        std::memcpy(twoToOne, kTwoSse2, sizeof kTwoSse2);
        std::memcpy(twoToOneAlpha, kTwoAlphaSse2, sizeof kTwoAlphaSse2);
    }
}

}  // namespace

void FillFractalKernelTables(FractalKernelTables& t, KernelImpl impl) {
    Fill(t.oneToOne, t.oneToOneAlpha, t.twoToOne, t.twoToOneAlpha, impl);
}

void SelectFractalKernels(KernelImpl impl) {
    Fill(one_to_one_32_procs, one_to_one_32_alpha_procs, two_to_one_32_procs, two_to_one_32_alpha_procs,
         impl);
}

}  // namespace KYV
