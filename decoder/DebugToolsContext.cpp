// The decoding context section of a post-mortem: every field with its value
// and byte offset.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "decoder/DebugTools.h"

namespace {

// One row of the dump. Offset and size come from the compiler, so they follow changes in the
// context's layout, while the list of rows is kept by hand.
struct Field {
    const char* name;
    size_t offset;
    size_t size;  // 0: a per-level array, printed by its address
};

// One row for a whole field; #n turns the field's name into the printed text, so the two cannot
// drift apart.
#define F(n) \
    Field { #n, offsetof(KYVDecodingContext, n), sizeof(KYVDecodingContext::n) }
// Size 0 is the mark that lowBits tests for; a real field is never that small.
#define A(n) \
    Field { #n, offsetof(KYVDecodingContext, n), 0 }
// One row for a single byte of an array: B(dummy1, 2) prints as "dummy1[2]" at the array's offset
// plus 2. Adding i directly is right only for elements of one byte.
#define B(n, i) \
    Field { #n "[" #i "]", offsetof(KYVDecodingContext, n) + i, 1 }
// Splits a three-byte array into one row per byte.
#define D(n) B(n, 0), B(n, 1), B(n, 2)

// Rows print in this order. Nothing here checks the list against the struct: a field added to
// KYVDecodingContext appears in the dump only after it gets a row, and one that is removed or
// renamed stops the build.
const Field kFields[] = {
    F(FrameType),
    F(Framewidth),
    F(Frameheight),
    F(Framebufwidth),
    F(Framebufarea),
    F(Framebitsperpixel),
    F(Framebytesperpixel),
    F(Maxblockwidth),
    F(Maxcfblockwidth),
    F(Minblockwidth),
    F(Framebgrflg),
    F(Zoomflg),
    F(Subsampleflg),
    F(Log2maxblockwidth),
    F(Log2maxblockwidth_mult4),
    F(two_to_one2x2rangecorner_offset),
    F(Current_framebufptr),
    F(Next_framebufptr),
    F(Videocodeptr),
    F(Gray_dword),
    F(cf_nextblock_increment),
    F(cf_nextrow_increment),
    F(cf_rowend_increment),
    F(cf_type),
    F(num_cfs_mod),
    F(rowendchk),
    F(rowendchk_start),
    F(endchk),
    F(currentmnext),
    F(num_cfs),
    F(longcf_mask),
    F(cf_escape_huffcode),
    F(vidovud_nextblock_increment),
    F(vidovud_nextrow_increment),
    F(vidovud_rowend_increment),
    F(flg24_mult4maxnumlevels),
    F(fewerqbitsoffset_div4),
    F(fewerqbits1offset_div4),
    F(fewerqbits2offset_div4),
    F(fewerqbits4offset_div4),
    F(fewerqbits8offset_div4),
    F(fewerqbits16offset_div4),
    F(splitincrement1),
    F(splitincrement2),
    F(splitincrement3),
    F(splitincrement4),
    F(address_offsettbl),
    F(q_vectortbl1m4),
    F(q_vectortbl2m4),
    F(q_vectortbl3m4),
    F(q_vectortbl1),
    F(q_vectortbl2),
    F(q_vectortbl3),
    F(extraq_vect1),
    F(extraq_vect2),
    F(extraq_vect3),
    F(Multframebufwidthtbl),
    F(Multframebytesperpixeltbl),
    F(Bit_reversetbl),
    F(cf_huffcodestbl),
    F(cf_shorthuffinvtbl),
    F(cf_longhuffinvtbl),
    F(cf_codelengthtbl),
    F(cf_offsettbl),
    F(address_huffinvtbl),
    F(q_huffinvtbl),
    F(method_huffinvtbl),
    F(truncx_mult4),
    F(truncx_mult4_start),
    F(fewerqbitsoffset_div4_tbl),
    F(qbits_esc3_tbl),
    F(qbits_esc3and_tbl),
    F(qbits_esc_offset_tbl),
    F(qbits_11factor_tbl),
    F(qbits_and_sub_21factor_tbl),
    F(scratchblock),
    A(qbits_esc3),
    A(qbits_esc3and),
    A(qbits_esc_offset),
    A(qbits_11factor),
    A(qbits_and_sub_21factor),
    F(size_splitincrement1),
    F(size_splitincrement2),
    F(size_splitincrement3),
    F(size_splitincrement4),
    F(size_address_offsettbl),
    F(size_q_vectortbl1m4),
    F(size_q_vectortbl2m4),
    F(size_q_vectortbl3m4),
    F(size_q_vectortbl1),
    F(size_q_vectortbl2),
    F(size_q_vectortbl3),
    F(size_extraq_vect1),
    F(size_extraq_vect2),
    F(size_extraq_vect3),
    F(size_flg24_mult4maxnumlevels),
    F(size_Multframebufwidthtbl),
    F(size_Multframebytesperpixeltbl),
    F(size_Bit_reversetbl),
    F(size_cf_huffcodestbl),
    F(size_cf_shorthuffinvtbl),
    F(size_cf_longhuffinvtbl),
    F(size_cf_codelengthtbl),
    F(size_cf_offsettbl),
    F(size_address_huffinvtbl),
    F(size_q_huffinvtbl),
    F(size_method_huffinvtbl),
    F(size_truncx_mult4),
    F(size_fewerqbitsoffset_div4_tbl),
    F(size_qbits_esc3_tbl),
    F(size_qbits_esc3and_tbl),
    F(size_qbits_esc_offset_tbl),
    F(size_qbits_11factor_tbl),
    F(size_qbits_and_sub_21factor_tbl),
    F(size_scratchblock),
    F(trunc_bit_discard),
    D(dummy1),
    F(frameBufferOwnerFlag),
    D(dummy2),
    F(Bit_position),
    D(dummy3),
    F(Qbits),
    D(dummy4),
    F(cf_escape_codelength),
    D(dummy5),
    F(cf_escape_test),
    D(dummy6),
    F(max_cfcodelength),
    D(dummy7),
    F(complement_max_cfcodelength),
    D(dummy8),
    F(stats),
    F(saved_rbp),
    F(saved_rbp_2),
    F(saved_cf_rsp),
    F(offset_saved_vidovud_rsp),
    F(totalBytesDecoded),
    F(currentBitPosition),
    F(alpha),
    F(alpha_bit_mask),
    F(alphaIsMax),
    F(exceptionCode),
    F(exceptionFlags),
    F(exceptionAddress),
    F(zoomProcs),
    F(Numallocs),
};

#undef F
#undef A
#undef B
#undef D

// The low 32 bits of a field (pointers and 64-bit values included).
uint32_t lowBits(const uint8_t* base, const Field& f) {
    // An array embedded in the context is shown by where it lies in memory, cut to 32 bits, not by
    // its contents.
    if (f.size == 0) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base + f.offset));
    // Starting from zero matters for short fields: a one-byte 0x7F fills the lowest byte on this
    // little-endian platform and reads as 127. At most eight bytes are copied, so a larger field
    // shows only its beginning, and memcpy keeps the read valid for a field of whatever type. A
    // pointer 0x00007FF612345678 comes out as 0x12345678.
    uint64_t v = 0;
    std::memcpy(&v, base + f.offset, f.size < sizeof v ? f.size : sizeof v);
    return static_cast<uint32_t>(v);
}

}  // namespace

// Reads the context as it stands and takes no lock, so the caller has to keep it from changing or
// being freed meanwhile. A null context or file writes nothing.
void DumpDecodingContextToFile(const KYVDecodingContext* ctx, FILE* file) {
    if (ctx == nullptr || file == nullptr) return;
    const auto* base = reinterpret_cast<const uint8_t*>(ctx);
    for (const Field& f : kFields) {
        const uint32_t v = lowBits(base, f);
        // Values print unsigned whatever the field's type: a four-byte -1 shows as 4294967295
        // (0xffffffff), a one-byte -1 as 255 (0x000000ff). The offset follows in decimal and hex,
        // so offset 16 reads 00000016 (0x00000010).
        std::fprintf(file, "%-34s = %10u (0x%08x)\tOffset: %08d (0x%08x)\n", f.name, v, v,
                     static_cast<int>(f.offset), static_cast<unsigned>(f.offset));
    }
}
