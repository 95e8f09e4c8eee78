#pragma once
// The colour-fill pass: builds the starting picture of a frame in the next-frame buffer (a copy of
// the previous frame, uniform grey, or a mosaic of largest blocks copied from the previous frame at
// coded displacements) and the lookup tables of the frame's colour-fill code.
#include <cstdint>

#include "decoder/InitDec.h"

// Runs the pass under the fault guard. On entry Videocodeptr points at the colour-fill header (the
// byte after Qbits) or is null, and Bit_position is 0; on return they name the first unread bit.
// Returns 0, -6 (header out of range), -7 (bad code, source outside the previous frame's buffer,
// or a caught fault) or -5 (a fault judged critical).
int64_t do_cfs(KYVDecodingContext* ctx);

// Whole-frame copy of the previous frame, and a fill with Gray_dword.
void do_static_cf(KYVDecodingContext* ctx);
void do_start_from_gray(KYVDecodingContext* ctx);

// Leaves the context without a colour-fill code: every lookup cell unreached, so that a colour
// fill met before the first colour-fill header ends the pass (-7) instead of taking entry 0.
void ForgetColourFillCode(KYVDecodingContext* ctx);

// Reads the colour-fill header at `header` (N, E, N entries) into the context's code tables.
// Returns 0, -6 or -7; on failure the tables of the previous code are left as they were.
int BuildColourFillCode(KYVDecodingContext* ctx, const uint8_t* header);

// The bytes of the allocation that holds the frame at `frame` (decoder-allocated block or caller
// buffer), so that a block source can be checked against it; the frame alone when unknown, and
// an empty range for a null frame.
struct KYVByteRange {
    const uint8_t* begin;
    const uint8_t* end;
};
KYVByteRange KYVFrameAllocation(const KYVDecodingContext* ctx, const uint8_t* frame);

// Whether the S x S block at src lies inside range.
inline bool KYVBlockInside(const KYVByteRange& range, uintptr_t src, int32_t blockWidth, int32_t stride) {
    const uintptr_t span = uintptr_t(blockWidth - 1) * uintptr_t(stride) + uintptr_t(blockWidth) * 4;
    const auto begin = reinterpret_cast<uintptr_t>(range.begin);
    const auto end = reinterpret_cast<uintptr_t>(range.end);
    return begin != end && src >= begin && src <= end && end - src >= span;
}

// Records a source block outside its frame as an access violation at src, as the fault guard
// records a caught fault, and counts the counter of the code now running.
void KYVRecordOutOfBounds(KYVDecodingContext* ctx, uintptr_t src);

// The colour-fill block kernels (4-byte pixels: *_4; 2-byte pixels: *_2).
uint8_t* do_cfblock1_2(KYVDecodingContext* ctx, uint8_t* dest, int64_t displacement, int64_t stride);
uint8_t* do_cfblock2_2(KYVDecodingContext* ctx, uint8_t* dest, int64_t displacement, int64_t stride);
uint8_t* do_cfblock4_2(KYVDecodingContext* ctx, uint8_t* dest, int64_t displacement, int64_t stride);
uint8_t* do_cfblock8_2(KYVDecodingContext* ctx, uint8_t* dest, int64_t displacement, int64_t stride);
uint8_t* do_cfblock16_2(KYVDecodingContext* ctx, uint8_t* dest, int64_t displacement, int64_t stride);
uint8_t* do_cfblock1_4(KYVDecodingContext* ctx, uint8_t* dest, int64_t displacement, int64_t stride);
uint8_t* do_cfblock2_4(KYVDecodingContext* ctx, uint8_t* dest, int64_t displacement, int64_t stride);
uint8_t* do_cfblock4_4(KYVDecodingContext* ctx, uint8_t* dest, int64_t displacement, int64_t stride);
uint8_t* do_cfblock8_4(KYVDecodingContext* ctx, uint8_t* dest, int64_t displacement, int64_t stride);
uint8_t* do_cfblock16_4(KYVDecodingContext* ctx, uint8_t* dest, int64_t displacement, int64_t stride);
