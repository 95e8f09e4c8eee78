#pragma once
// The fractal pass: the second pass of a frame decode. Walks the largest
// blocks in raster order and rebuilds each coded block of the next frame by
// its method (one-to-one or two-to-one transform, colour fill from the
// previous frame, split into quadrants, or a transform or fill then a split).
#include <cstdint>

#include "decoder/InitDec.h"

// Both run under the fault guard and return 0, or -7 after a caught fault or
// a block whose source lies outside its frame's allocation (the fault record
// and the handler counter of the kernel concerned are set). On entry
// Videocodeptr/Bit_position name the first bit of the fractal section; they
// are not updated. do_fractals_alpha serves contexts whose alpha byte is 255.
int64_t do_fractals(KYVDecodingContext* ctx);
int64_t do_fractals_alpha(KYVDecodingContext* ctx);

// Fills the per-level q values and fewer-q-bits fields from Qbits, as the
// pass does at the start of every frame.
void KYVSetUpFractalLevels(KYVDecodingContext* ctx);
