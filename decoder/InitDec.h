#pragma once
// The procedural decoder's context record, its initialisation record, the result codes and the
// creation and release of a context. Everything one decoder instance owns hangs off
// KYVDecodingContext; the passes and kernels read and write only the context and the buffers it
// points to.
//
// Field order is fixed: the diagnostics dump prints every field with its byte offset.
#include <cstddef>
#include <cstdint>

// Result codes of every procedural decoder function (0 success).
enum KYVDecoderResult : int {
    KYVDEC_OK = 0,
    KYVDEC_MEMORY_ERROR = -1,
    KYVDEC_INVALID_BLOCKWIDTH = -2,
    KYVDEC_STUB_CALL = -3,
    KYVDEC_INVALID_CONTEXT = -4,
    KYVDEC_CRITICAL_ERROR = -5,
    KYVDEC_INCORRECT_FRAME_TYPE = -6,
    KYVDEC_MINOR_CONTINUABLE_ERROR = -7,
    KYVDEC_INVALID_HUFFMAN_CODELENGTH = -8,
    KYVDEC_NO_DECODER_INFORMATION = -9,
    KYVDEC_UNSUPPORTED_COLOR_DEPTH = -10,
    KYVDEC_INSUFFICIENT_FRAME_BUFFER_MEMORY = -11,
    KYVDEC_INVALID_USER_FRAME_BUFFERS = -12,
    KYVDEC_LOCK_FAILED = -13,
};

// A block of frame memory: a pointer and its size in bytes.
struct KYVFrameBufferSlot {
    uint8_t* ptr;
    uint64_t size;
};

// Filled by the caller, read by InitDecodeEX.
struct Init_decode_info_typeEX {
    KYVFrameBufferSlot frameBuffers[6];  // 0 current, 1 next; all null: the decoder allocates its own
    int32_t width;                       // pixels, already multiplied by the zoom factor
    int32_t height;                      // rows, likewise
    int32_t bitsPerPixel;                // not read: pixels are always 32-bit
    int32_t maxBlockWidth;               // largest block, already multiplied by the zoom factor
    int32_t minBlockWidth;               // not read
    int32_t subsampleFlag;
    int32_t zoomFactor;  // 1 to 8
    int32_t bgrFlag;     // 1: pixel bytes are blue, green, red, alpha
    uint8_t alphaValue;
};

// The older record: the same eight fields, no buffers and no alpha.
struct Init_decode_info_type {
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
    int32_t maxBlockWidth;
    int32_t minBlockWidth;
    int32_t subsampleFlag;
    int32_t zoomFactor;
    int32_t bgrFlag;
};

// 110 call counters, counted only while the context's statsEnabled is non-zero
// (fault-handler counters count whenever the block exists).
struct KYVDecodingContextStats {
    uint32_t do_cfs, cfblock1, cfblock2, do_fractals, cfblock4_2, cfblock8_2, cf_block16_2, cf_block1_3,
        cfblock2_3, cfblock4_3, cfblock8_3, cfblock16_3, do_static_cf, start_from_gray, splitblock, method_1,
        method_2, method_3, method_5, method_6, method_7, check_block;
    uint32_t one_to_one16x16_15_eq5, one_to_one16x16_15_lt5, one_to_one8x8_15_eq5, one_to_one8x8_15_lt5,
        one_to_one4x4_15_eq5, one_to_one4x4_15_lt5, one_to_one2x2_15_eq5, one_to_one2x2_15_lt5,
        one_to_one1x1_15_eq5, one_to_one1x1_15_lt5;
    uint32_t two_to_one16x16_15_a_eq5, two_to_one16x16_15_a_lt5, two_to_one8x8_15_a_eq5,
        two_to_one8x8_15_a_lt5, two_to_one4x4_15_a_eq5, two_to_one4x4_15_a_lt5, two_to_one2x2_15_a_eq5,
        two_to_one2x2_15_a_lt5, two_to_one1x1_15_a_eq5, two_to_one1x1_15_a_lt5;
    uint32_t two_to_one16x16_15_s, two_to_one8x8_15_s, two_to_one4x4_15_s, two_to_one2x2_15_s,
        two_to_one1x1_15_s;
    uint32_t one_to_one_16x16_24, one16_24_8bitq, one16_24_7bitq, one16_24_6bitq, one8_24_8bitq,
        one8_24_7bitq, one8_24_6bitq, one4_24_8bitq, one4_24_7bitq, one4_24_6bitq, one2_24_8bitq,
        one2_24_7bitq, one2_24_6bitq, one1_24_8bitq, one1_24_7bitq, one1_24_6bitq;
    uint32_t two16_24a_8bitq, two16_24a_7bitq, two16_24a_6bitq, two8_24a_8bitq, two8_24a_7bitq,
        two8_24a_6bitq, two4_24a_8bitq, two4_24a_7bitq, two4_24a_6bitq;
    uint32_t two16_16a_lt5_eq5, two8_16a_lt5_eq5, two4_16a_lt5_eq5, two2_16a_lt5_eq5, two1_16a_lt5_eq5;
    uint32_t xhandler_do_cfs, xhandler_do_fractals, xhandler_do_one24_16, xhandler_do_one24_8,
        xhandler_do_one24_4, xhandler_do_one24_2, xhandler_do_one24_1, xhandler_do_two24a_16,
        xhandler_do_two24a_8, xhandler_do_two24a_4, xhandler_do_two24a_2, xhandler_do_two24a_1;
    uint32_t B16_YesCollision, B16_NoCollision, B8_YesCollision, B8_NoCollision, SameSourceDest;
    uint32_t B16_SplitBlock0, B16_SplitBlock1, B16_SplitBlock2, B16_SplitBlock3, B8_SplitBlock0,
        B8_SplitBlock1, B8_SplitBlock2, B8_SplitBlock3, B4_SplitBlock0, B4_SplitBlock1, B4_SplitBlock2,
        B4_SplitBlock3, B2_SplitBlock0, B2_SplitBlock1, B2_SplitBlock2, B2_SplitBlock3;
};
static_assert(sizeof(KYVDecodingContextStats) == 440, "110 counters");

struct KYVDecodingContext;

// Read position in a coded frame: the byte that holds the next unread bit and the offset of that
// bit. The offset may exceed 7 between normalisations (whole bytes move into bytePtr later).
struct KYVBitCursor {
    const uint8_t* bytePtr;
    uint32_t bitOffset;
    // Address of the end of the coded data. A fetch at a byte past it reads no memory and gives
    // zero bits, so no fetch reads more than 3 bytes beyond the coded data; the passes fail once
    // their read position has passed it. Unbounded unless set.
    uintptr_t end = UINTPTR_MAX;
};

// A fractal kernel entry (one-to-one or two-to-one), as the procedure tables hold them.
// dest: top-left pixel of the range block in the next frame; displacement: signed byte offset to
// the source; the 6/7/8-bit-q entries take their refinement bits from *cursor and advance its
// bitOffset only. statsFlag is the pass's copy of statsEnabled.
using KYVFractalKernelEntry = void (*)(KYVDecodingContext* ctx, uint8_t* dest, int64_t displacement,
                                       uint32_t qIndex, KYVBitCursor* cursor, int32_t statsFlag);

// A colour-fill block kernel: copies S rows of S pixels from dest + displacement to dest and
// returns dest advanced by S rows.
using KYVColourFillKernel = uint8_t* (*)(KYVDecodingContext* ctx, uint8_t* dest, int64_t displacement,
                                         int64_t stride);

// Procedure tables of the fractal kernels, 45 entries each: entry 5 * row + L for block level L
// (S = 1, 2, 4, 8, 16) and table row 0 lt5, 1 eq5, 2 6bitq, 3 7bitq, 4 8bitq, 5-8 repeat lt5/eq5.
// Defined by the kernel module; writable so that faster kernels can replace plain ones slot by slot.
extern KYVFractalKernelEntry one_to_one_32_procs[45];
extern KYVFractalKernelEntry one_to_one_32_alpha_procs[45];
extern KYVFractalKernelEntry two_to_one_32_procs[45];
extern KYVFractalKernelEntry two_to_one_32_alpha_procs[45];

// Colour-fill kernels by cf_type (0-4: 2-byte pixels, 1x1 to 16x16; 5-9: 4-byte pixels). The
// fractal pass reaches the same ten through recursive_cf_procs[L + flg24_mult4maxnumlevels / 4].
extern KYVColourFillKernel cf_function[10];
extern KYVColourFillKernel recursive_cf_procs[10];

// Which guarded code runs, so that a caught fault counts the right handler counter and ends with
// the right result. Kernels set ctx->faultSite on entry and restore the previous value on exit.
enum KYVFaultSite : int32_t {
    KYVFAULT_NONE = 0,
    KYVFAULT_CFS,       // colour-fill pass and its kernels: -7, or -5 for a fault judged critical
    KYVFAULT_FRACTALS,  // fractal pass and its handlers: -7
    KYVFAULT_ONE24_1,   // one-to-one kernels S = 1, 2, 4, 8, 16: -7
    KYVFAULT_ONE24_2,
    KYVFAULT_ONE24_4,
    KYVFAULT_ONE24_8,
    KYVFAULT_ONE24_16,
    KYVFAULT_TWO24A_1,  // two-to-one kernels S = 1, 2, 4, 8, 16: -7
    KYVFAULT_TWO24A_2,
    KYVFAULT_TWO24A_4,
    KYVFAULT_TWO24A_8,
    KYVFAULT_TWO24A_16,
};

// Fields marked [F] are the ones the fractal pass and its kernels use; [C] the colour-fill pass.
struct KYVDecodingContext {
    int32_t FrameType;  // [C] 0 predicted, 1 starts from grey, 2 repeated
    int32_t Framewidth;
    int32_t Frameheight;
    int32_t Framebufwidth;  // [C][F] row stride in bytes, Framewidth * 4
    int32_t Framebufarea;   // [C] bytes of one frame
    int32_t Framebitsperpixel;
    int32_t Framebytesperpixel;
    int32_t Maxblockwidth;
    int32_t Maxcfblockwidth;
    int32_t Minblockwidth;  // never set
    int32_t Framebgrflg;
    int32_t Zoomflg;
    int32_t Subsampleflg;
    int32_t Log2maxblockwidth;                // [F] largest block level
    int32_t Log2maxblockwidth_mult4;          // [F]
    int32_t two_to_one2x2rangecorner_offset;  // [F] two-to-one 2x2 corner; 0 when zoomed
    uint8_t* Current_framebufptr;             // [C] reference (previous) frame
    uint8_t* Next_framebufptr;                // [C][F] frame being decoded
    const uint8_t* Videocodeptr;              // [C][F] next unread byte of the coded frame
    uint32_t Gray_dword;
    int32_t cf_nextblock_increment;
    int32_t cf_nextrow_increment;
    int32_t cf_rowend_increment;
    int32_t cf_type;
    int32_t num_cfs_mod;
    uint8_t* rowendchk;        // [C][F]
    uint8_t* rowendchk_start;  // [C][F] Next_framebufptr + Framebufwidth, set by the colour-fill pass
    uint8_t* endchk;           // [C][F] Next_framebufptr + Framebufarea, set by the colour-fill pass
    int64_t currentmnext;      // [C][F] Current_framebufptr - Next_framebufptr
    int32_t num_cfs;
    int32_t longcf_mask;                  // [C][F]
    int32_t cf_escape_huffcode;           // [C][F] bit-reversed escape code
    int32_t vidovud_nextblock_increment;  // [F]
    int32_t vidovud_nextrow_increment;    // [F]
    int32_t vidovud_rowend_increment;     // [F]
    int32_t flg24_mult4maxnumlevels;      // [F] 20
    // [F] fewer-q-bits offset of level 0..5; the lt5 entry of width S reads the field named after S.
    int32_t fewerqbitsoffset_div4;
    int32_t fewerqbits1offset_div4;
    int32_t fewerqbits2offset_div4;
    int32_t fewerqbits4offset_div4;
    int32_t fewerqbits8offset_div4;
    int32_t fewerqbits16offset_div4;
    int32_t statsEnabled;      // [C][F]
    int32_t* splitincrement1;  // [F] five entries each, by sub-block level
    int32_t* splitincrement2;
    int32_t* splitincrement3;
    int32_t* splitincrement4;
    int32_t* address_offsettbl;  // [F] 256 spiral displacements
    uint32_t* q_vectortbl1m4;    // [F]
    uint32_t* q_vectortbl2m4;    // other colour depths: always null
    uint32_t* q_vectortbl3m4;
    uint32_t* q_vectortbl1;  // [F]
    uint32_t* q_vectortbl2;
    uint32_t* q_vectortbl3;
    uint32_t* extraq_vect1;  // [F]
    uint32_t* extraq_vect2;
    uint32_t* extraq_vect3;
    int32_t* Multframebufwidthtbl;       // [C][F] index 256 + dy
    int32_t* Multframebytesperpixeltbl;  // [C][F] index 256 + dx
    uint8_t* Bit_reversetbl;
    uint16_t* cf_huffcodestbl;    // [C] per-frame colour-fill code (bit-reversed)
    uint8_t* cf_shorthuffinvtbl;  // [C][F] entry index, 253 no codeword, 254 look further, 255 escape
    uint8_t* cf_longhuffinvtbl;   // [C][F]
    uint8_t* cf_codelengthtbl;    // [C][F]
    int32_t* cf_offsettbl;        // [C][F] displacement within a frame; currentmnext is added at use
    uint8_t* address_huffinvtbl;  // [F] 7-bit lookup
    uint8_t* q_huffinvtbl;        // [F] 12-bit lookup
    uint8_t* method_huffinvtbl;   // [F] 5-bit lookup
    uint8_t* truncx_mult4;        // [F] indexable -16..16
    uint8_t* truncx_mult4_start;
    int32_t* fewerqbitsoffset_div4_tbl;  // [F] per-q-row tables, 9 entries each
    int32_t* qbits_esc3_tbl;
    int32_t* qbits_esc3and_tbl;
    int32_t* qbits_esc_offset_tbl;
    int32_t* qbits_11factor_tbl;
    int32_t* qbits_and_sub_21factor_tbl;
    uint8_t* scratchblock;  // [F] 4096 bytes for the two-to-one kernels
    // [F] per-level values filled by the fractal pass at the start of every frame
    int32_t qbits_esc3[5];
    int32_t qbits_esc3and[5];
    int32_t qbits_esc_offset[5];
    int32_t qbits_11factor[5];
    int32_t qbits_and_sub_21factor[5];
    uint32_t size_splitincrement1;
    uint32_t size_splitincrement2;
    uint32_t size_splitincrement3;
    uint32_t size_splitincrement4;
    uint32_t size_address_offsettbl;
    uint32_t size_q_vectortbl1m4;
    uint32_t size_q_vectortbl2m4;
    uint32_t size_q_vectortbl3m4;
    uint32_t size_q_vectortbl1;
    uint32_t size_q_vectortbl2;
    uint32_t size_q_vectortbl3;
    uint32_t size_extraq_vect1;
    uint32_t size_extraq_vect2;
    uint32_t size_extraq_vect3;
    uint32_t size_flg24_mult4maxnumlevels;  // no table
    uint32_t size_Multframebufwidthtbl;
    uint32_t size_Multframebytesperpixeltbl;
    uint32_t size_Bit_reversetbl;
    uint32_t size_cf_huffcodestbl;
    uint32_t size_cf_shorthuffinvtbl;
    uint32_t size_cf_longhuffinvtbl;
    uint32_t size_cf_codelengthtbl;
    uint32_t size_cf_offsettbl;
    uint32_t size_address_huffinvtbl;
    uint32_t size_q_huffinvtbl;
    uint32_t size_method_huffinvtbl;
    uint32_t size_truncx_mult4;
    uint32_t size_fewerqbitsoffset_div4_tbl;
    uint32_t size_qbits_esc3_tbl;
    uint32_t size_qbits_esc3and_tbl;
    uint32_t size_qbits_esc_offset_tbl;
    uint32_t size_qbits_11factor_tbl;
    uint32_t size_qbits_and_sub_21factor_tbl;
    uint32_t size_scratchblock;
    uint8_t trunc_bit_discard;
    uint8_t dummy1[3];
    uint8_t frameBufferOwnerFlag;  // 0 decoder-allocated buffers, 1 caller's
    uint8_t dummy2[3];
    uint8_t Bit_position;  // [C][F] bit offset within *Videocodeptr
    uint8_t dummy3[3];
    uint8_t Qbits;  // [F]
    uint8_t dummy4[3];
    uint8_t cf_escape_codelength;  // [C][F]
    uint8_t dummy5[3];
    uint8_t cf_escape_test;
    uint8_t dummy6[3];
    uint8_t max_cfcodelength;  // [C][F]
    uint8_t dummy7[3];
    uint8_t complement_max_cfcodelength;  // [C][F]
    uint8_t dummy8[3];
    KYVDecodingContextStats* stats;  // [C][F] 440 bytes, always present after initialisation
    uint64_t saved_rbp;
    uint64_t saved_rbp_2;
    uint64_t saved_cf_rsp;
    uint64_t offset_saved_vidovud_rsp;
    uint64_t totalBytesDecoded;   // [C][F]
    uint64_t currentBitPosition;  // [F]
    uint32_t alpha;               // [F] alpha byte << 24
    uint32_t alpha_bit_mask;
    int32_t alphaIsMax;  // [F] 1 selects the alpha variant of the fractal pass
    uint32_t exceptionCode;
    uint32_t exceptionFlags;
    void* exceptionAddress;
    // rbp, rbx, rsi, rdi, rsp, return address, r12, r13, r14, r15 of the guarded pass's caller
    uint64_t savedRegisters[10];
    // rbp, rsp, rax, rbx, rcx, rdx, rsi, rdi, r8 .. r15 at a caught fault
    uint64_t exceptionRegisters[16];
    const KYVFractalKernelEntry* zoomProcs;  // [F] two_to_one_32_(alpha_)procs by alphaIsMax
    KYVFrameBufferSlot frameBufferSlots[6];
    int32_t Numallocs;
    char dumpFileName[260];

    // Beyond the fields the dump prints:
    const KYVFractalKernelEntry* oneToOneProcs;  // [F] one_to_one_32_(alpha_)procs by alphaIsMax
    const KYVColourFillKernel* cfProcs;          // [C][F] cf_function; tests may point it elsewhere
    int32_t faultSite;                           // [C][F] KYVFaultSite of the code now running
    int32_t postMortemCount;  // post-mortems this context has tried to write (they are capped)
    // [C][F] End of the coded data during a frame decode, null (unbounded) otherwise.
    const uint8_t* codeEnd;
};

// Creates (*contextHandle null) or re-initialises (*contextHandle set) a context. On a failure
// after the context exists, the context is released and *contextHandle set to null.
int InitDecodeEX(const Init_decode_info_typeEX* info, void** contextHandle);
// Releases a context and everything it owns; null does nothing.
void CloseDecodeEX(void* context);

// Builds dumpFileName: the executable's path, a point, the 14 digits of the local time and
// ".dmp.txt"; a path too long is cut so that the rest always fits.
void InitializeDumpFile(KYVDecodingContext* ctx);
// The next multiple of 16 at or above p.
uint8_t* ZDQ_PBM_Align_64bit_Pointer_To_16Byte_Boundary(uint8_t* p);

// Page-granular allocation whose usable bytes end exactly at an inaccessible page.
void* GuardedTableAlloc(uint64_t size);
void GuardedTableFree(void* ptr, uint64_t size);

// The process-wide critical section that serialises Debug Help calls (a CRITICAL_SECTION). It
// exists while any context exists (null otherwise) and is never re-created or deleted under one.
void* KYVDbgHelpLock();

// Test seams: the n-th next run-time-heap or guarded allocation (1 = the next) fails, and the
// lock creation fails while failLockCreation is set. 0 disables.
struct KYVDecoderFaultInjection {
    int failHeapAllocAt;
    int failGuardedAllocAt;
    bool failLockCreation;
};
void KYVSetDecoderFaultInjection(const KYVDecoderFaultInjection& injection);
