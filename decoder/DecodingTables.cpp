/*
 * Sizes, allocates, fills and releases the lookup tables of a decoding context. AllocateTables has
 * to succeed first, because the builders write straight into the tables without checking pointers.
 * Allocation and release both walk the list from ForEachTable, so a table added there is covered
 * by both. The displacement, split and spiral builders also read the frame geometry from the
 * context, while the code and q-bit builders work from constants alone. Each builder writes its
 * own tables, so their order among themselves is free.
 */
#include "decoder/DecodingTables.h"

#include <cstring>

#include "decoder/FrameUtils.h"

namespace {

// Five 4-byte entries, one for each j that BuildSplitIncrements can reach.
constexpr uint32_t kSplitIncrementBytes = 20;
// Nine 4-byte entries, for the r values 0 to 8 in BuildQBitTables.
constexpr uint32_t kPerRowTableBytes = 36;

// A table pointer of any element type and its size field, in allocation order.
struct TableRef {
    void** ptr;
    uint32_t* size;
};

template <typename T>
TableRef Ref(T*& ptr, uint32_t& size) {
    return TableRef{reinterpret_cast<void**>(&ptr), &size};
}

// Every table the context allocates, in allocation order (truncx_mult4_start stands for
// truncx_mult4, which points into it); the q vector tables are shared (AttachQVectors).
int ForEachTable(KYVDecodingContext* c, TableRef (&out)[30]) {
    // The list must stay within the 30 slots of out, since the copy below has no bound of its own.
    TableRef refs[] = {
        Ref(c->splitincrement1, c->size_splitincrement1),
        Ref(c->splitincrement2, c->size_splitincrement2),
        Ref(c->splitincrement3, c->size_splitincrement3),
        Ref(c->splitincrement4, c->size_splitincrement4),
        Ref(c->address_offsettbl, c->size_address_offsettbl),
        Ref(c->Multframebufwidthtbl, c->size_Multframebufwidthtbl),
        Ref(c->Multframebytesperpixeltbl, c->size_Multframebytesperpixeltbl),
        Ref(c->Bit_reversetbl, c->size_Bit_reversetbl),
        Ref(c->cf_huffcodestbl, c->size_cf_huffcodestbl),
        Ref(c->cf_shorthuffinvtbl, c->size_cf_shorthuffinvtbl),
        Ref(c->cf_longhuffinvtbl, c->size_cf_longhuffinvtbl),
        Ref(c->cf_codelengthtbl, c->size_cf_codelengthtbl),
        Ref(c->cf_offsettbl, c->size_cf_offsettbl),
        Ref(c->address_huffinvtbl, c->size_address_huffinvtbl),
        Ref(c->q_huffinvtbl, c->size_q_huffinvtbl),
        Ref(c->method_huffinvtbl, c->size_method_huffinvtbl),
        Ref(c->truncx_mult4_start, c->size_truncx_mult4),
        Ref(c->fewerqbitsoffset_div4_tbl, c->size_fewerqbitsoffset_div4_tbl),
        Ref(c->qbits_esc3_tbl, c->size_qbits_esc3_tbl),
        Ref(c->qbits_esc3and_tbl, c->size_qbits_esc3and_tbl),
        Ref(c->qbits_esc_offset_tbl, c->size_qbits_esc_offset_tbl),
        Ref(c->qbits_11factor_tbl, c->size_qbits_11factor_tbl),
        Ref(c->qbits_and_sub_21factor_tbl, c->size_qbits_and_sub_21factor_tbl),
        Ref(c->scratchblock, c->size_scratchblock),
    };
    constexpr int n = sizeof refs / sizeof refs[0];
    for (int i = 0; i < n; ++i) out[i] = refs[i];
    return n;
}

// Sizes are in bytes, so the 38175 entries of q_vectortbl1 take 152700. They must be set before
// anything is allocated, and AttachQVectors relies on them too.
void SetSizes(KYVDecodingContext* c) {
    c->size_splitincrement1 = c->size_splitincrement2 = kSplitIncrementBytes;
    c->size_splitincrement3 = c->size_splitincrement4 = kSplitIncrementBytes;
    c->size_address_offsettbl = 1024;
    c->size_q_vectortbl1m4 = c->size_q_vectortbl2m4 = c->size_q_vectortbl3m4 = 131556;
    c->size_q_vectortbl1 = c->size_q_vectortbl2 = c->size_q_vectortbl3 = 152700;
    c->size_extraq_vect1 = c->size_extraq_vect2 = c->size_extraq_vect3 = 2336;
    c->size_Multframebufwidthtbl = 2048;
    c->size_Multframebytesperpixeltbl = 2048;
    c->size_Bit_reversetbl = 256;
    c->size_cf_huffcodestbl = 512;
    c->size_cf_shorthuffinvtbl = 256;
    c->size_cf_longhuffinvtbl = 65536;
    c->size_cf_codelengthtbl = 256;
    c->size_cf_offsettbl = 1024;
    c->size_address_huffinvtbl = 128;
    c->size_q_huffinvtbl = 4096;
    c->size_method_huffinvtbl = 32;
    c->size_truncx_mult4 = 33;
    c->size_fewerqbitsoffset_div4_tbl = c->size_qbits_esc3_tbl = c->size_qbits_esc3and_tbl =
        kPerRowTableBytes;
    c->size_qbits_esc_offset_tbl = c->size_qbits_11factor_tbl = kPerRowTableBytes;
    c->size_qbits_and_sub_21factor_tbl = kPerRowTableBytes;
    c->size_scratchblock = 4096;
}

// Writes symbol s into every entry of a lookup of n entries that the bit-reversed code selects.
void FillLookup(uint8_t* table, uint32_t n, const uint16_t* codes, const uint8_t* lengths, int symbols) {
    for (int s = 0; s < symbols; ++s) {
        const uint32_t l = lengths[s];
        // The low l bits of an index select the symbol and the higher bits are free, hence the
        // step of 1 << l. With n = 8, the 2-bit code 01 reverses to 10 and fills entries 2 and 6.
        for (uint32_t i = reverse_bits(codes[s], l); i < n; i += 1u << l) table[i] = static_cast<uint8_t>(s);
    }
}

}  // namespace

int AllocateTables(KYVDecodingContext* c) {
    SetSizes(c);
    c->q_vectortbl2m4 = c->q_vectortbl3m4 = nullptr;
    c->q_vectortbl2 = c->q_vectortbl3 = nullptr;
    c->extraq_vect2 = c->extraq_vect3 = nullptr;
    c->truncx_mult4 = nullptr;
    c->stats = nullptr;
    c->q_vectortbl1 = c->q_vectortbl1m4 = nullptr;
    c->extraq_vect1 = nullptr;
    TableRef refs[30];
    const int n = ForEachTable(c, refs);
    // All pointers are cleared before the first allocation, so that after a failure midway
    // ReleaseTables finds null, not garbage, in the slots never reached.
    for (int i = 0; i < n; ++i) *refs[i].ptr = nullptr;
    for (int i = 0; i < n; ++i) {
        *refs[i].ptr = GuardedTableAlloc(*refs[i].size);
        if (*refs[i].ptr == nullptr) return KYVDEC_MEMORY_ERROR;
    }
    // Indexable from -16 to 16.
    c->truncx_mult4 = c->truncx_mult4_start + 16;
    return AttachQVectors(c);
}

void ReleaseTables(KYVDecodingContext* c) {
    DetachQVectors(c);
    TableRef refs[30];
    const int n = ForEachTable(c, refs);
    for (int i = 0; i < n; ++i) {
        if (*refs[i].ptr == nullptr) continue;
        // The free needs the size used at allocation, so the size fields must not change in
        // between.
        GuardedTableFree(*refs[i].ptr, *refs[i].size);
        *refs[i].ptr = nullptr;
    }
    // This pointed into the block freed through truncx_mult4_start and was never an allocation
    // itself.
    c->truncx_mult4 = nullptr;
}

void BuildDisplacementTables(KYVDecodingContext* c) {
    const int32_t z = c->Zoomflg;
    // Index v + 256 maps displacements -256 to 255 onto 512 entries. With Zoomflg 1, v = -3 is
    // stored at 253 and gives -12 bytes in the per-pixel table.
    for (int v = -256; v < 256; ++v) {
        c->Multframebufwidthtbl[v + 256] = v * c->Framebufwidth * z;
        c->Multframebytesperpixeltbl[v + 256] = v * 4 * z;
    }
    for (uint32_t r = 0; r < 256; ++r) c->Bit_reversetbl[r] = static_cast<uint8_t>(reverse_bits(r, 8));
}

// For sub-blocks s pixels wide, the four increments move a pointer from the top left to the top
// right, bottom left and bottom right sub-block, then back to the start, so they add up to zero.
// Framebufwidth counts bytes here, 4 to a pixel. A Maxblockwidth of 16 fills j = 0 to 3 (s = 1, 2,
// 4, 8) and leaves the last entry unwritten.
void BuildSplitIncrements(KYVDecodingContext* c) {
    for (int j = 0; j < 5 && (1 << j) < c->Maxblockwidth; ++j) {
        const int32_t s = 1 << j;
        c->splitincrement1[j] = 4 * s;
        c->splitincrement2[j] = s * c->Framebufwidth - 4 * s;
        c->splitincrement3[j] = 4 * s;
        c->splitincrement4[j] = -(s * c->Framebufwidth + 4 * s);
    }
}

// Lists byte offsets in growing square rings around the current position. Ring k adds 8k entries,
// so rings 0 to 7 give 225 and the left column of ring 8 brings the table to exactly 256.
void BuildSpiral(KYVDecodingContext* c) {
    int32_t rowStep = c->Framebufwidth;
    int32_t pixelStep = 4;
    if (c->Zoomflg > 1) {
        rowStep *= c->Zoomflg;
        pixelStep *= c->Zoomflg;
    }
    int n = 0;
    auto put = [&](int dx, int dy) {
        // Drops whatever is left of the last ring once the table is full.
        if (n < 256) c->address_offsettbl[n++] = dy * rowStep + dx * pixelStep;
    };
    put(0, 0);
    for (int k = 1; n < 256; ++k) {
        for (int dx = k - 1; dx >= -k + 1; --dx) put(dx, -k);  // left along the top row
        for (int dy = -k; dy <= k - 1; ++dy) put(-k, dy);      // down the left column
        for (int dx = -k; dx <= k - 1; ++dx) put(dx, k);       // right along the bottom row
        for (int dy = k; dy >= -k; --dy) put(k, dy);           // up the right column
    }
}

// Each lookup has one byte per index, so its bit count must fit the size from SetSizes: at most 7
// bits for the 128 address entries, 12 for the 4096 q entries and 5 for the 32 method entries.
void BuildCodeLookupTables(KYVDecodingContext* c) {
    FillLookup(c->address_huffinvtbl, 1u << kAddressLookupBits, address_huffcodestbl, address_codelengthtbl,
               kAddressSymbols);
    FillLookup(c->q_huffinvtbl, 1u << kQLookupBits, q_huffcodestbl, q_codelengthtbl, kQSymbols);
    FillLookup(c->method_huffinvtbl, 1u << kMethodLookupBits, method_huffcodestbl, method_codelengthtbl,
               kMethodSymbols);
}

void BuildQBitTables(KYVDecodingContext* c) {
    // Values stop growing at q = 8: q = 5 gives 20, q = 12 gives 32.
    for (int q = 0; q <= 16; ++q) c->truncx_mult4[q] = static_cast<uint8_t>(4 * (q < 8 ? q : 8));
    c->trunc_bit_discard = 0;
    // From r = 5 upwards the escape width stays at 15 bits, with 0x7FFF as its mask; below that it
    // is 3 bits per unit of r.
    for (int r = 8; r >= 5; --r) {
        c->qbits_esc3_tbl[r] = 15;
        c->qbits_esc3and_tbl[r] = 0x7FFF;
        c->qbits_esc_offset_tbl[r] = r == 5 ? 726 : 121;
        c->fewerqbitsoffset_div4_tbl[r] = 0;
        c->qbits_11factor_tbl[r] = c->qbits_and_sub_21factor_tbl[r] = 20 * (r - 4);
    }
    // Must run downwards and after the loop above, because each offset builds on the one for r +
    // 1. For r = 4 that is 726 + 32768 - 121 = 33373, and adding back the 121 gives kQVec4BitBase,
    // 33494.
    for (int r = 4; r >= 0; --r) {
        c->qbits_esc3_tbl[r] = 3 * r;
        c->qbits_esc3and_tbl[r] = (1 << (3 * r)) - 1;
        c->qbits_11factor_tbl[r] = c->qbits_and_sub_21factor_tbl[r] = 0;
        c->fewerqbitsoffset_div4_tbl[r] = 121 * (5 - r);
        c->qbits_esc_offset_tbl[r] =
            c->qbits_esc_offset_tbl[r + 1] + (1 << (3 * r + 3)) - c->fewerqbitsoffset_div4_tbl[r];
    }
}
