#pragma once
// Layouts of a coded frame as DecodeFrameEX receives it (after payload unpacking), each
// followed by kCodedFramePadding zero bytes so that the decoder's 32-bit fetches stay inside.
#include <cstdint>
#include <vector>

#include "devkit/zerovur/bit_writer.h"
#include "devkit/zerovur/colour_fill_header.h"

namespace KYV::devkit {

constexpr size_t kCodedFramePadding = 4;

// Type 0: Qbits, the colour-fill header, then `bits`: the colour-fill block codes with the fractal
// section following at the very next bit.
std::vector<uint8_t> CodedFrameType0(uint8_t qbits, const ColourFillHeader& header, const BitWriter& bits);
// Type 0 with any header bytes (N = 0 headers, malformed headers).
std::vector<uint8_t> CodedFrameType0Raw(uint8_t qbits, const std::vector<uint8_t>& headerBytes,
                                        const BitWriter& bits);
// Type 1 (and types above 2): Qbits, then the fractal section.
std::vector<uint8_t> CodedFrameType1(uint8_t qbits, const BitWriter& fractal);
// Type 2 carries nothing; the decoder is given no data.
std::vector<uint8_t> CodedFrameType2();

}  // namespace KYV::devkit
