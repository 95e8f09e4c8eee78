// The fractal pass. The handlers call one another recursively, at most
// Log2maxblockwidth levels deep; nothing here owns anything with a destructor,
// since a caught fault abandons these frames without unwinding.
#include "decoder/FrameDecZerovur.h"

#include "common/kyv_reader_work.h"
#include "decoder/ColourFill.h"
#include "decoder/FaultGuard.h"
#include "decoder/FrameUtils.h"
#include "decoder/Kernels.h"

namespace {

using Stats = KYVDecodingContextStats;

struct Pass {
    KYVDecodingContext* ctx;
    KYVBitCursor cursor;
    uint8_t* dest;  // top-left pixel of the current block
    int level;
    int32_t statsFlag;  // statsEnabled as the pass found it
    const KYVFractalKernelEntry* oneToOne;
    const KYVFractalKernelEntry* twoToOne;
    const KYVColourFillKernel* colourFill;
    KYVByteRange next;      // allocation of the frame being decoded
    KYVByteRange previous;  // allocation of the reference frame
};

inline void Count(Pass& p, uint32_t Stats::*counter) {
    if (p.statsFlag && p.ctx->stats) ++(p.ctx->stats->*counter);
}

// Whole bytes of the bit offset into the byte pointer, counted as consumed.
inline void Normalize(Pass& p) { p.ctx->totalBytesDecoded += KYVNormalizeCursor(p.cursor); }

// A source outside its allocation ends the pass as a fault of `site` would.
bool OutOfBounds(Pass& p, int32_t site, uintptr_t address) {
    const int32_t running = p.ctx->faultSite;
    p.ctx->faultSite = site;
    KYVRecordOutOfBounds(p.ctx, address);
    p.ctx->faultSite = running;
    return false;
}

// Address code, q code, then the kernel (which reads any refinement bits).
bool Transform(Pass& p, bool twoToOne) {
    KYVDecodingContext* c = p.ctx;
    const int level = p.level;
    uint32_t moved;
    const uint32_t index = KYVDecodeAddressIndex(c, p.cursor, &moved);
    c->totalBytesDecoded += moved;
    const int64_t d = c->address_offsettbl[index];
    const uint32_t q = KYVDecodeQIndex(c, p.cursor, level, &moved);
    c->totalBytesDecoded += moved;
    const auto dest = reinterpret_cast<uintptr_t>(p.dest);
    const int32_t stride = c->Framebufwidth;
    if (!twoToOne) {
        const uintptr_t src = dest + static_cast<uintptr_t>(d);
        if (!KYVBlockInside(p.next, src, 1 << level, stride))
            return OutOfBounds(p, KYVFAULT_ONE24_1 + level, src);
        p.oneToOne[level + c->qbits_11factor[level] / 4](c, p.dest, d, q, &p.cursor, p.statsFlag);
    } else {
        const uintptr_t area = dest + static_cast<uintptr_t>(d + KYV::TwoToOneCornerOffset(c, level));
        if (!KYVBlockInside(p.next, area, 2 << level, stride))
            return OutOfBounds(p, KYVFAULT_TWO24A_1 + level, area);
        p.twoToOne[level + c->qbits_and_sub_21factor[level] / 4](c, p.dest, d, q, &p.cursor, p.statsFlag);
    }
    return true;
}

// A block copied from the previous frame with the frame's colour-fill code.
bool ColourFill(Pass& p) {
    KYVDecodingContext* c = p.ctx;
    uint32_t moved;
    int64_t d;
    if (!KYVDecodeColourFill(c, p.cursor, &d, &moved)) return false;  // no codeword of an incomplete code
    c->totalBytesDecoded += moved;
    const uintptr_t src = reinterpret_cast<uintptr_t>(p.dest) + static_cast<uintptr_t>(d);
    if (!KYVBlockInside(p.previous, src, 1 << p.level, c->Framebufwidth))
        return OutOfBounds(p, c->faultSite, src);
    // The kernel returns the destination S rows lower; the block keeps its own.
    p.colourFill[p.level + c->flg24_mult4maxnumlevels / 4](c, p.dest, d, c->Framebufwidth);
    return true;
}

bool RunMethod(Pass& p, uint32_t symbol);

// Four quadrants, each a flag and, when set, a method one level down. A 1 x 1
// block has none: nothing is read.
bool splitblock(Pass& p) {
    if (p.level == 0) return true;
    KYVDecodingContext* c = p.ctx;
    Count(p, &Stats::splitblock);
    --p.level;
    Normalize(p);
    const int j = p.level;
    const int32_t steps[4] = {c->splitincrement1[j], c->splitincrement2[j], c->splitincrement3[j],
                              c->splitincrement4[j]};
    for (const int32_t step : steps) {
        if (KYVTakeBits(p.cursor, 1)) {
            if (!RunMethod(p, KYVDecodeMethod(c, p.cursor))) return false;
            Normalize(p);
        }
        p.dest += step;  // the fourth step brings it back to the block's top-left
    }
    ++p.level;
    return true;
}

// The method handlers; each returns false when the pass must end (-7).
bool method_0(Pass& p) {  // one-to-one transform (symbols 0 and 1)
    Count(p, &Stats::method_1);
    return Transform(p, false);
}
bool method_2(Pass& p) {  // two-to-one transform
    Count(p, &Stats::method_2);
    return Transform(p, true);
}
bool method_3(Pass& p) {  // colour fill from the previous frame
    Count(p, &Stats::method_3);
    return ColourFill(p);
}
bool method_5(Pass& p) {  // one-to-one, then split
    Count(p, &Stats::method_5);
    return Transform(p, false) && splitblock(p);
}
bool method_6(Pass& p) {  // two-to-one, then split
    Count(p, &Stats::method_6);
    return Transform(p, true) && splitblock(p);
}
bool method_7(Pass& p) {  // colour fill, then split
    Count(p, &Stats::method_7);
    return ColourFill(p) && splitblock(p);
}

// By method symbol; symbol 0 never decodes and shares the one-to-one handler.
// Both variants share it: they differ in the kernel tables their Pass holds.
using MethodHandler = bool (*)(Pass&);
const MethodHandler methods[8] = {method_0,   method_0, method_2, method_3,
                                  splitblock, method_5, method_6, method_7};

bool RunMethod(Pass& p, uint32_t symbol) { return methods[symbol & 7](p); }

struct Variant {
    const KYVFractalKernelEntry* oneToOne;
};

int64_t FractalsBody(KYVDecodingContext* c, void* arg) {
    const auto* variant = static_cast<const Variant*>(arg);
    // Initialisation admits largest blocks of 1 to 16 pixels only.
    if (c->Log2maxblockwidth < 0 || c->Log2maxblockwidth > 4) return KYVDEC_MINOR_CONTINUABLE_ERROR;
    if (c->statsEnabled && c->stats) ++c->stats->do_fractals;
    // Bytes before the fractal section, for the recorded bit positions.
    const uint8_t* frameStart = c->Videocodeptr - c->totalBytesDecoded;
    // The pass's count: 4 at the start, then every whole-byte advance of the
    // read position but the frame's last. It is a progress figure for the
    // status record and the post-mortem, not an exact count of bytes read.
    c->totalBytesDecoded += 4;
    KYVSetUpFractalLevels(c);

    Pass p{};
    p.ctx = c;
    p.cursor = KYVBitCursor{c->Videocodeptr, c->Bit_position, KYVCodeEnd(c)};
    p.level = c->Log2maxblockwidth;
    p.statsFlag = c->statsEnabled;
    p.oneToOne = c->oneToOneProcs ? c->oneToOneProcs : variant->oneToOne;
    p.twoToOne = c->zoomProcs;
    p.colourFill = c->cfProcs ? c->cfProcs : recursive_cf_procs;
    p.next = KYVFrameAllocation(c, c->Next_framebufptr);
    p.previous = KYVFrameAllocation(c, c->Current_framebufptr);
    const auto bitPosition = [&] {
        return 8 * static_cast<uint64_t>(p.cursor.bytePtr - frameStart) + p.cursor.bitOffset;
    };
    c->currentBitPosition = bitPosition();

    const int64_t nextBlock = c->vidovud_nextblock_increment;
    const int64_t nextRow = c->vidovud_nextrow_increment;
    const int64_t rowEndStep = c->vidovud_rowend_increment;
    uint8_t* const end = c->Next_framebufptr + c->Framebufarea;
    uint8_t* rowEnd = c->Next_framebufptr + c->Framebufwidth;
    const uint64_t rowBlocks = nextBlock > 0 ? static_cast<uint64_t>(c->Framebufwidth / nextBlock) : 1;
    p.dest = c->Next_framebufptr;
    for (;;) {
        // Past the end of the coded data the frame is cut off: stop reading.
        if (KYVCursorPastEnd(p.cursor)) {
            c->rowendchk = rowEnd;
            return KYVDEC_MINOR_CONTINUABLE_ERROR;
        }
        // Runs of zero flags are taken 16 at a time, the byte pointer then
        // moving on by 2, so a fetch always holds the next flag and method.
        if (p.cursor.bitOffset >= 16) {
            p.cursor.bytePtr += 2;
            p.cursor.bitOffset -= 16;
            c->totalBytesDecoded += 2;
        }
        if ((KYVPeekBits(p.cursor) & 0xFFFF) == 0 && rowEnd - p.dest >= 16 * nextBlock) {
            p.cursor.bitOffset += 16;
            p.dest += 16 * nextBlock;
        } else {
            if (KYVTakeBits(p.cursor, 1)) {
                const uint32_t method = KYVDecodeMethod(c, p.cursor);
                Normalize(p);
                c->currentBitPosition = bitPosition();
                if (!RunMethod(p, method)) {
                    c->rowendchk = rowEnd;
                    return KYVDEC_MINOR_CONTINUABLE_ERROR;
                }
                Normalize(p);
            }
            p.dest += nextBlock;
        }
        if (p.dest >= rowEnd) {
            KYV::CountReaderWork(rowBlocks);
            const uint32_t moved = KYVNormalizeCursor(p.cursor);
            rowEnd += rowEndStep;
            p.dest += nextRow;
            if (p.dest >= end) break;  // the frame's last advance is not counted
            c->totalBytesDecoded += moved;
        }
    }
    c->rowendchk = rowEnd;
    return KYVCursorPastEnd(p.cursor) ? KYVDEC_MINOR_CONTINUABLE_ERROR : KYVDEC_OK;
}

const Variant kPlain{one_to_one_32_procs};
const Variant kAlpha{one_to_one_32_alpha_procs};

}  // namespace

void KYVSetUpFractalLevels(KYVDecodingContext* c) {
    const int top = c->Log2maxblockwidth;
    const int qbits = c->Qbits > 16 ? 16 : c->Qbits;
    int32_t* fewer[6] = {&c->fewerqbitsoffset_div4,  &c->fewerqbits1offset_div4, &c->fewerqbits2offset_div4,
                         &c->fewerqbits4offset_div4, &c->fewerqbits8offset_div4, &c->fewerqbits16offset_div4};
    // The lt5 entry of the largest width reads the field of a level above the
    // largest one, which no level fills: it reads 0, also after a
    // re-initialisation to smaller blocks left an older frame's value there.
    for (int level = 5; level > top; --level) *fewer[level] = 0;
    for (int level = top; level >= 0; --level) {
        const int q = qbits - (top - level);
        const int row = c->truncx_mult4[q < -16 ? -16 : q] / 4;
        *fewer[level] = c->fewerqbitsoffset_div4_tbl[row];
        c->qbits_esc3[level] = c->qbits_esc3_tbl[row];
        c->qbits_esc3and[level] = c->qbits_esc3and_tbl[row];
        c->qbits_esc_offset[level] = c->qbits_esc_offset_tbl[row];
        c->qbits_11factor[level] = c->qbits_11factor_tbl[row];
        c->qbits_and_sub_21factor[level] = c->qbits_and_sub_21factor_tbl[row];
    }
}

int64_t do_fractals(KYVDecodingContext* ctx) {
    return KYVRunGuarded(ctx, KYVFAULT_FRACTALS, FractalsBody, const_cast<Variant*>(&kPlain));
}

int64_t do_fractals_alpha(KYVDecodingContext* ctx) {
    return KYVRunGuarded(ctx, KYVFAULT_FRACTALS, FractalsBody, const_cast<Variant*>(&kAlpha));
}
