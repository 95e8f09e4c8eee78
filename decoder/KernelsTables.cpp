// The process-wide procedure tables of the fractal kernels, the named SSE2
// entries they hold, and the builder of per-implementation tables.
#include "decoder/KernelNames.h"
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

// The named entries: the SSE2 entry of each size, precision and family.
#define KYV_DEFINE_ENTRY(name, Entry, L, P, A)                                    \
    void name(KYV_KERNEL_ENTRY_ARGS) {                                            \
        Entry<L, P, A, true>(ctx, dest, displacement, qIndex, cursor, statsFlag); \
    }
// Defines five functions, one per precision, by pasting stem, precision and tail: one4_32_ with _2
// yields one4_32_lt5_2 through one4_32_8bitq_2. An empty tail yields one4_32_lt5.
#define KYV_DEFINE_KERNEL(stem, tail, Entry, L, A)          \
    KYV_DEFINE_ENTRY(stem##lt5##tail, Entry, L, kLt5, A)    \
    KYV_DEFINE_ENTRY(stem##eq5##tail, Entry, L, kEq5, A)    \
    KYV_DEFINE_ENTRY(stem##6bitq##tail, Entry, L, k6Bit, A) \
    KYV_DEFINE_ENTRY(stem##7bitq##tail, Entry, L, k7Bit, A) \
    KYV_DEFINE_ENTRY(stem##8bitq##tail, Entry, L, k8Bit, A)

// The number in the stem must be 1 << L, and the tail _2 must go with true. The compiler checks
// neither, and KYV_NAMED_TABLE finds the functions by name alone, so a mismatch here would put the
// wrong kernel in a correctly named slot.
KYV_DEFINE_KERNEL(one1_32_, , OneToOneEntry, 0, false)
KYV_DEFINE_KERNEL(one2_32_, , OneToOneEntry, 1, false)
KYV_DEFINE_KERNEL(one4_32_, , OneToOneEntry, 2, false)
KYV_DEFINE_KERNEL(one8_32_, , OneToOneEntry, 3, false)
KYV_DEFINE_KERNEL(one16_32_, , OneToOneEntry, 4, false)
KYV_DEFINE_KERNEL(one1_32_, _2, OneToOneEntry, 0, true)
KYV_DEFINE_KERNEL(one2_32_, _2, OneToOneEntry, 1, true)
KYV_DEFINE_KERNEL(one4_32_, _2, OneToOneEntry, 2, true)
KYV_DEFINE_KERNEL(one8_32_, _2, OneToOneEntry, 3, true)
KYV_DEFINE_KERNEL(one16_32_, _2, OneToOneEntry, 4, true)
KYV_DEFINE_KERNEL(two1_32a_, , TwoToOneEntry, 0, false)
KYV_DEFINE_KERNEL(two2_32a_, , TwoToOneEntry, 1, false)
KYV_DEFINE_KERNEL(two4_32a_, , TwoToOneEntry, 2, false)
KYV_DEFINE_KERNEL(two8_32a_, , TwoToOneEntry, 3, false)
KYV_DEFINE_KERNEL(two16_32a_, , TwoToOneEntry, 4, false)
KYV_DEFINE_KERNEL(two1_32a_, _2, TwoToOneEntry, 0, true)
KYV_DEFINE_KERNEL(two2_32a_, _2, TwoToOneEntry, 1, true)
KYV_DEFINE_KERNEL(two4_32a_, _2, TwoToOneEntry, 2, true)
KYV_DEFINE_KERNEL(two8_32a_, _2, TwoToOneEntry, 3, true)
KYV_DEFINE_KERNEL(two16_32a_, _2, TwoToOneEntry, 4, true)

#undef KYV_DEFINE_KERNEL
#undef KYV_DEFINE_ENTRY

// A table of named entries: row P holds pre1 mid P tail ... pre16 mid P tail.
#define KYV_NAMED_ROW(pre, mid, P, tail)                                                    \
    pre##1##mid##P##tail, pre##2##mid##P##tail, pre##4##mid##P##tail, pre##8##mid##P##tail, \
        pre##16##mid##P##tail
#define KYV_NAMED_TABLE(pre, mid, tail)                                                 \
    {                                                                                   \
        KYV_NAMED_ROW(pre, mid, lt5, tail), KYV_NAMED_ROW(pre, mid, eq5, tail),         \
            KYV_NAMED_ROW(pre, mid, 6bitq, tail), KYV_NAMED_ROW(pre, mid, 7bitq, tail), \
            KYV_NAMED_ROW(pre, mid, 8bitq, tail), KYV_NAMED_ROW(pre, mid, lt5, tail),   \
            KYV_NAMED_ROW(pre, mid, eq5, tail), KYV_NAMED_ROW(pre, mid, lt5, tail),     \
            KYV_NAMED_ROW(pre, mid, eq5, tail)                                          \
    }

namespace {

// These four constant tables are the source that Fill copies from. The first flag is the alpha
// family, the second selects the implementation.
const KYVFractalKernelEntry kOneScalar[45] = KYV_TABLE(OneToOneEntry, false, false);
const KYVFractalKernelEntry kOneAlphaScalar[45] = KYV_TABLE(OneToOneEntry, true, false);
const KYVFractalKernelEntry kTwoScalar[45] = KYV_TABLE(TwoToOneEntry, false, false);
const KYVFractalKernelEntry kTwoAlphaScalar[45] = KYV_TABLE(TwoToOneEntry, true, false);

}  // namespace

// x86-64 always has SSE2, so the tables start with the SSE2 entries.
KYVFractalKernelEntry one_to_one_32_procs[45] = KYV_NAMED_TABLE(one, _32_, );
// The four public tables are writable because SelectFractalKernels overwrites them in place. Their
// initialisers are function addresses, so they are filled before any dynamic initialiser runs.
KYVFractalKernelEntry one_to_one_32_alpha_procs[45] = KYV_NAMED_TABLE(one, _32_, _2);
// All four tables share one layout, so the same index works in each: entry 13 = 5 * 2 + 3 is
// two8_32a_6bitq here and two8_32a_6bitq_2 in the alpha table.
KYVFractalKernelEntry two_to_one_32_procs[45] = KYV_NAMED_TABLE(two, _32a_, );
KYVFractalKernelEntry two_to_one_32_alpha_procs[45] = KYV_NAMED_TABLE(two, _32a_, _2);

namespace KYV {

namespace {

// Constant copies of what the public tables start with. Once the scalar entries have been
// selected, the public tables no longer hold the SSE2 ones, so switching back needs this second
// source.
const KYVFractalKernelEntry kOneSse2[45] = KYV_NAMED_TABLE(one, _32_, );
const KYVFractalKernelEntry kOneAlphaSse2[45] = KYV_NAMED_TABLE(one, _32_, _2);
const KYVFractalKernelEntry kTwoSse2[45] = KYV_NAMED_TABLE(two, _32a_, );
const KYVFractalKernelEntry kTwoAlphaSse2[45] = KYV_NAMED_TABLE(two, _32a_, _2);

// Each destination must have room for 45 entries. The pointers carry no length, and all four have
// the same type, so swapped arguments would go unnoticed by the compiler.
void Fill(KYVFractalKernelEntry* oneToOne, KYVFractalKernelEntry* oneToOneAlpha,
          KYVFractalKernelEntry* twoToOne, KYVFractalKernelEntry* twoToOneAlpha, KernelImpl impl) {
    // sizeof is applied to the source arrays, which gives the whole table; on the pointer
    // parameters it would give only the size of a pointer.
    std::memcpy(oneToOne, kOneScalar, sizeof kOneScalar);
    std::memcpy(oneToOneAlpha, kOneAlphaScalar, sizeof kOneAlphaScalar);
    std::memcpy(twoToOne, kTwoScalar, sizeof kTwoScalar);
    std::memcpy(twoToOneAlpha, kTwoAlphaScalar, sizeof kTwoAlphaScalar);
    // Must follow the scalar copies, which it replaces. Any other value of impl keeps the scalar
    // entries.
    if (impl == KernelImpl::Sse2) {
        std::memcpy(oneToOne, kOneSse2, sizeof kOneSse2);
        std::memcpy(oneToOneAlpha, kOneAlphaSse2, sizeof kOneAlphaSse2);
        std::memcpy(twoToOne, kTwoSse2, sizeof kTwoSse2);
        std::memcpy(twoToOneAlpha, kTwoAlphaSse2, sizeof kTwoAlphaSse2);
    }
}

}  // namespace

// Writes only to the caller's tables, so both implementations can be held side by side while the
// process-wide tables stay as they are.
void FillFractalKernelTables(FractalKernelTables& t, KernelImpl impl) {
    Fill(t.oneToOne, t.oneToOneAlpha, t.twoToOne, t.twoToOneAlpha, impl);
}

// Switches the kernels for everyone who looks them up in the public tables afterwards; an entry
// pointer fetched earlier still calls the old kernel. The tables are rewritten without a lock,
// passing through the scalar set even for Sse2, so call it while no other thread is reading them.
void SelectFractalKernels(KernelImpl impl) {
    Fill(one_to_one_32_procs, one_to_one_32_alpha_procs, two_to_one_32_procs, two_to_one_32_alpha_procs,
         impl);
}

}  // namespace KYV
