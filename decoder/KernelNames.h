#pragma once
// The SSE2 fractal kernel entries by name, as the process-wide procedure
// tables hold them. Each kernel of width S has five entries, one per q
// precision: lt5 (fewer than 5 q bits), eq5, and 6bitq, 7bitq, 8bitq, which
// read 3, 6 or 9 refinement bits. The alpha twins (chosen for the alpha byte
// 255) add _2 to the plain entry's name. A kernel's own name denotes its 8bitq
// entry.
#include "decoder/InitDec.h"

#define KYV_KERNEL_ENTRY_ARGS                                                                            \
    KYVDecodingContext *ctx, uint8_t *dest, int64_t displacement, uint32_t qIndex, KYVBitCursor *cursor, \
        int32_t statsFlag

// The five entries stem##lt5##tail ... stem##8bitq##tail.
#define KYV_DECLARE_KERNEL_ENTRIES(stem, tail)     \
    void stem##lt5##tail(KYV_KERNEL_ENTRY_ARGS);   \
    void stem##eq5##tail(KYV_KERNEL_ENTRY_ARGS);   \
    void stem##6bitq##tail(KYV_KERNEL_ENTRY_ARGS); \
    void stem##7bitq##tail(KYV_KERNEL_ENTRY_ARGS); \
    void stem##8bitq##tail(KYV_KERNEL_ENTRY_ARGS);

// One-to-one: the range block takes the source block of its own size.
KYV_DECLARE_KERNEL_ENTRIES(one16_32_, )
KYV_DECLARE_KERNEL_ENTRIES(one8_32_, )
KYV_DECLARE_KERNEL_ENTRIES(one4_32_, )
KYV_DECLARE_KERNEL_ENTRIES(one2_32_, )
KYV_DECLARE_KERNEL_ENTRIES(one1_32_, )
KYV_DECLARE_KERNEL_ENTRIES(one16_32_, _2)
KYV_DECLARE_KERNEL_ENTRIES(one8_32_, _2)
KYV_DECLARE_KERNEL_ENTRIES(one4_32_, _2)
KYV_DECLARE_KERNEL_ENTRIES(one2_32_, _2)
KYV_DECLARE_KERNEL_ENTRIES(one1_32_, _2)
// Two-to-one: the range block takes the average of a source area twice as wide.
KYV_DECLARE_KERNEL_ENTRIES(two16_32a_, )
KYV_DECLARE_KERNEL_ENTRIES(two8_32a_, )
KYV_DECLARE_KERNEL_ENTRIES(two4_32a_, )
KYV_DECLARE_KERNEL_ENTRIES(two2_32a_, )
KYV_DECLARE_KERNEL_ENTRIES(two1_32a_, )
KYV_DECLARE_KERNEL_ENTRIES(two16_32a_, _2)
KYV_DECLARE_KERNEL_ENTRIES(two8_32a_, _2)
KYV_DECLARE_KERNEL_ENTRIES(two4_32a_, _2)
KYV_DECLARE_KERNEL_ENTRIES(two2_32a_, _2)
KYV_DECLARE_KERNEL_ENTRIES(two1_32a_, _2)

#undef KYV_DECLARE_KERNEL_ENTRIES

inline constexpr KYVFractalKernelEntry do_one_to_one16x16_32 = one16_32_8bitq;
inline constexpr KYVFractalKernelEntry do_one_to_one8x8_32 = one8_32_8bitq;
inline constexpr KYVFractalKernelEntry do_one_to_one4x4_32 = one4_32_8bitq;
inline constexpr KYVFractalKernelEntry do_one_to_one2x2_32 = one2_32_8bitq;
inline constexpr KYVFractalKernelEntry do_one_to_one1x1_32 = one1_32_8bitq;
inline constexpr KYVFractalKernelEntry do_one_to_one16x16_32_2 = one16_32_8bitq_2;
inline constexpr KYVFractalKernelEntry do_one_to_one8x8_32_2 = one8_32_8bitq_2;
inline constexpr KYVFractalKernelEntry do_one_to_one4x4_32_2 = one4_32_8bitq_2;
inline constexpr KYVFractalKernelEntry do_one_to_one2x2_32_2 = one2_32_8bitq_2;
inline constexpr KYVFractalKernelEntry do_one_to_one1x1_32_2 = one1_32_8bitq_2;
inline constexpr KYVFractalKernelEntry do_two_to_one16x16_32_a = two16_32a_8bitq;
inline constexpr KYVFractalKernelEntry do_two_to_one8x8_32_a = two8_32a_8bitq;
inline constexpr KYVFractalKernelEntry do_two_to_one4x4_32_a = two4_32a_8bitq;
inline constexpr KYVFractalKernelEntry do_two_to_one2x2_32_a = two2_32a_8bitq;
inline constexpr KYVFractalKernelEntry do_two_to_one1x1_32_a = two1_32a_8bitq;
inline constexpr KYVFractalKernelEntry do_two_to_one16x16_32_a_2 = two16_32a_8bitq_2;
inline constexpr KYVFractalKernelEntry do_two_to_one8x8_32_a_2 = two8_32a_8bitq_2;
inline constexpr KYVFractalKernelEntry do_two_to_one4x4_32_a_2 = two4_32a_8bitq_2;
inline constexpr KYVFractalKernelEntry do_two_to_one2x2_32_a_2 = two2_32a_8bitq_2;
inline constexpr KYVFractalKernelEntry do_two_to_one1x1_32_a_2 = two1_32a_8bitq_2;
