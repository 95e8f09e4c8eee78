#include "decoder/ColourFill.h"

#include <algorithm>

#include "common/kyv_reader_work.h"
#include "decoder/FaultGuard.h"
#include "decoder/FrameUtils.h"

namespace {

constexpr uint32_t kMaxEntries = 40;      // N and E must stay below this
constexpr uint32_t kMaxEntryLength = 40;  // longer entries are refused at once
constexpr uint32_t kMaxCodeLength = 16;

// The length-bit code with its bit order reversed, through the byte reversal table.
uint32_t Reversed(const KYVDecodingContext* c, uint32_t code, uint32_t length) {
    if (length <= 8) return c->Bit_reversetbl[code & 0xFF] >> (8 - length);
    const uint32_t r16 =
        (uint32_t{c->Bit_reversetbl[code & 0xFF]} << 8) | c->Bit_reversetbl[(code >> 8) & 0xFF];
    return r16 >> (16 - length);
}

// Marks every lookup cell that the reversed code of `length` bits selects.
void Mark(KYVDecodingContext* c, uint32_t reversed, uint32_t length, uint8_t value) {
    if (length <= 8) {
        for (uint32_t j = reversed; j < 256; j += 1u << length) c->cf_shorthuffinvtbl[j] = value;
    } else {
        for (uint32_t j = reversed; j <= static_cast<uint32_t>(c->longcf_mask); j += 1u << length)
            c->cf_longhuffinvtbl[j] = value;
    }
}

// A header whose code would shift by negative amounts or overflow its lengths is refused: lengths
// 1 to 16, in non-decreasing order, the escape included, and no more codewords than the lengths
// allow. An incomplete code is accepted (stored streams may carry one): the lookup cells that no
// codeword reaches hold kCfUnreached, and a block code that reaches one ends the pass.
int CheckCode(const uint8_t* entries, uint32_t n, uint32_t e) {
    uint32_t previous = 0;
    uint32_t longest = e;
    uint64_t kraft = e == 0 ? 0 : uint64_t{1} << (kMaxCodeLength - std::min(e, kMaxCodeLength));
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t length = entries[3 * i + 2];
        if (length > kMaxEntryLength) return KYVDEC_MINOR_CONTINUABLE_ERROR;
        if (length == 0 || length < previous) return KYVDEC_MINOR_CONTINUABLE_ERROR;
        previous = length;
        longest = std::max(longest, length);
        if (length <= kMaxCodeLength) kraft += uint64_t{1} << (kMaxCodeLength - length);
    }
    if (longest > kMaxCodeLength || e == 0) return KYVDEC_MINOR_CONTINUABLE_ERROR;
    if (kraft > (uint64_t{1} << kMaxCodeLength)) return KYVDEC_MINOR_CONTINUABLE_ERROR;
    return KYVDEC_OK;
}

int64_t DecodeBlocks(KYVDecodingContext* c) {
    const uint8_t* const start = c->Videocodeptr;
    KYVBitCursor cursor{start, c->Bit_position, KYVCodeEnd(c)};
    uint8_t* dest = c->Next_framebufptr;
    uint8_t* rowEnd = c->rowendchk;
    uint8_t* const end = c->endchk;
    const KYVColourFillKernel kernel = c->cfProcs[c->cf_type];
    const KYVByteRange previous = KYVFrameAllocation(c, c->Current_framebufptr);
    const int32_t blockWidth = c->Maxcfblockwidth;
    const int32_t stride = c->Framebufwidth;
    const int64_t nextBlock = c->cf_nextblock_increment;
    const int64_t nextRow = c->cf_nextrow_increment;
    const int64_t rowEndStep = c->cf_rowend_increment;
    const uint32_t refill = c->complement_max_cfcodelength;
    for (;;) {
        // A truncated frame ends here instead of reading on.
        if (KYVCursorPastEnd(cursor)) return KYVDEC_MINOR_CONTINUABLE_ERROR;
        uint32_t moved;
        int64_t displacement;
        if (!KYVDecodeColourFill(c, cursor, &displacement, &moved)) return KYVDEC_MINOR_CONTINUABLE_ERROR;
        const uintptr_t src = reinterpret_cast<uintptr_t>(dest) + static_cast<uintptr_t>(displacement);
        if (!KYVBlockInside(previous, src, blockWidth, stride)) {
            KYVRecordOutOfBounds(c, src);
            return KYVDEC_MINOR_CONTINUABLE_ERROR;
        }
        dest = kernel(c, dest, displacement, stride) + nextBlock;
        if (dest >= rowEnd) {
            rowEnd += rowEndStep;
            dest += nextRow;
            if (dest >= end) break;
            // A row of blocks is a bounded part of the picture: a reading no longer wanted ends
            // between two (a count of nothing; the fractal pass counts the rows' work).
            KYV::CountReaderWork(0);
        }
        // The next 32-bit fetch must hold a whole code.
        if (cursor.bitOffset > refill) KYVNormalizeCursor(cursor);
    }
    KYVNormalizeCursor(cursor);
    if (KYVCursorPastEnd(cursor)) return KYVDEC_MINOR_CONTINUABLE_ERROR;
    c->rowendchk = rowEnd;
    c->totalBytesDecoded += static_cast<uint64_t>(cursor.bytePtr - start);
    c->Videocodeptr = cursor.bytePtr;
    c->Bit_position = static_cast<uint8_t>(cursor.bitOffset);
    return KYVDEC_OK;
}

int64_t ColourFillBody(KYVDecodingContext* c, void*) {
    if (c->statsEnabled && c->stats) ++c->stats->do_cfs;
    c->currentmnext =
        reinterpret_cast<intptr_t>(c->Current_framebufptr) - reinterpret_cast<intptr_t>(c->Next_framebufptr);
    c->endchk = c->Next_framebufptr + c->Framebufarea;
    c->rowendchk = c->rowendchk_start = c->Next_framebufptr + c->Framebufwidth;
    if (c->FrameType == 1) {
        do_start_from_gray(c);
        return KYVDEC_OK;
    }
    if (c->FrameType != 0 || c->Videocodeptr == nullptr) {
        do_static_cf(c);
        return KYVDEC_OK;
    }
    const uint8_t* header = c->Videocodeptr;
    const uintptr_t end = KYVCodeEnd(c);
    const uintptr_t at = reinterpret_cast<uintptr_t>(header);
    const uintptr_t available = end >= at ? end - at : 0;
    if (available < 2) return KYVDEC_MINOR_CONTINUABLE_ERROR;  // the header is cut off
    if (header[0] >= kMaxEntries || header[1] >= kMaxEntries) return KYVDEC_INCORRECT_FRAME_TYPE;
    if (header[0] == 0) {
        c->num_cfs = 0;
        c->totalBytesDecoded += 2;
        c->Videocodeptr += 2;
        do_static_cf(c);
        return KYVDEC_OK;
    }
    const uint32_t headerBytes = 2 + 3 * uint32_t{header[0]};
    if (available < headerBytes) return KYVDEC_MINOR_CONTINUABLE_ERROR;
    if (const int r = BuildColourFillCode(c, header); r != KYVDEC_OK) return r;
    c->totalBytesDecoded += headerBytes;
    c->Videocodeptr += headerBytes;
    return DecodeBlocks(c);
}

}  // namespace

void ForgetColourFillCode(KYVDecodingContext* c) {
    std::fill_n(c->cf_shorthuffinvtbl, c->size_cf_shorthuffinvtbl, kCfUnreached);
    std::fill_n(c->cf_longhuffinvtbl, c->size_cf_longhuffinvtbl, kCfUnreached);
    c->num_cfs = c->num_cfs_mod = 0;
    c->max_cfcodelength = 0;
    c->complement_max_cfcodelength = 32;
    c->longcf_mask = 0;
}

int BuildColourFillCode(KYVDecodingContext* c, const uint8_t* header) {
    const uint32_t n = header[0];
    const uint32_t e = header[1];
    if (n >= kMaxEntries || e >= kMaxEntries) return KYVDEC_INCORRECT_FRAME_TYPE;
    const uint8_t* entries = header + 2;
    if (const int r = CheckCode(entries, n, e); r != KYVDEC_OK) return r;

    c->num_cfs = static_cast<int32_t>(n);
    c->num_cfs_mod = static_cast<int32_t>(std::min<uint32_t>(n, 254));
    c->cf_escape_codelength = static_cast<uint8_t>(e);
    c->cf_escape_test = static_cast<uint8_t>(e);
    // Canonical codes in listed order; the escape goes before the first entry longer than E.
    int32_t code = -1;
    uint32_t current = 0;
    auto assignEscape = [&] {
        code = (code + 1) << (e - current);
        c->cf_escape_huffcode = code;
        current = e;
        c->cf_escape_test = kCfEscape;
    };
    for (uint32_t i = 0; i < n; ++i) {
        const int dx = static_cast<int8_t>(entries[3 * i]);
        const int dy = static_cast<int8_t>(entries[3 * i + 1]);
        const uint32_t length = entries[3 * i + 2];
        if (length > c->cf_escape_test) assignEscape();
        // Within a frame only: the buffers alternate, and later frames without a code of their own
        // reuse this one with the distance between the buffers of their own decode.
        c->cf_offsettbl[i] = c->Multframebufwidthtbl[256 + dy] + c->Multframebytesperpixeltbl[256 + dx];
        c->cf_codelengthtbl[i] = static_cast<uint8_t>(length);
        code = (code + 1) << (length - current);
        c->cf_huffcodestbl[i] = static_cast<uint16_t>(code);
        current = length;
    }
    if (c->cf_escape_test != kCfEscape) assignEscape();

    c->max_cfcodelength = static_cast<uint8_t>(current);
    c->complement_max_cfcodelength = static_cast<uint8_t>(32 - current);
    c->longcf_mask = static_cast<int32_t>((1u << current) - 1u);

    // Every cell starts unreached; cells of the short table that begin a longer code lead on to the
    // long table, which is cleared as far as this code reads it.
    std::fill_n(c->cf_shorthuffinvtbl, 256, kCfUnreached);
    if (current > 8) std::fill_n(c->cf_longhuffinvtbl, size_t{1} << current, kCfUnreached);
    auto place = [c](uint32_t reversed, uint32_t length, uint8_t value) {
        if (length > 8) c->cf_shorthuffinvtbl[reversed & 0xFF] = kCfLookFurther;
        Mark(c, reversed, length, value);
    };
    for (int32_t i = 0; i < c->num_cfs_mod; ++i) {
        const uint32_t length = c->cf_codelengthtbl[i];
        const uint32_t reversed = Reversed(c, c->cf_huffcodestbl[i], length);
        c->cf_huffcodestbl[i] = static_cast<uint16_t>(reversed);
        place(reversed, length, static_cast<uint8_t>(i));
    }
    const uint32_t escape = Reversed(c, static_cast<uint32_t>(c->cf_escape_huffcode), e);
    c->cf_escape_huffcode = static_cast<int32_t>(escape);
    place(escape, e, kCfEscape);
    return KYVDEC_OK;
}

int64_t do_cfs(KYVDecodingContext* ctx) { return KYVRunGuarded(ctx, KYVFAULT_CFS, ColourFillBody, nullptr); }
