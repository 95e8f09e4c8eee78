#pragma once
// Encoder side of the fractal section's static codes (method, address, q), derived
// canonically from the code lengths in code order, independently of the decoder's tables.
#include <cstdint>
#include <vector>

#include "devkit/zerovur/bit_writer.h"

namespace KYV::devkit {

struct HuffCode {
    uint32_t value = 0;
    int length = 0;
};

// Canonical codes for symbols listed in code order with their lengths: the first code is all zeros,
// each next one is (previous + 1) shifted left by the growth in length.
std::vector<HuffCode> CanonicalCodes(const std::vector<int>& symbolsInOrder, const std::vector<int>& lengths,
                                     int symbolCount);

// Indexed by symbol. Method symbol 0 has length 0; address 25 and q 121 are the escapes.
const std::vector<HuffCode>& MethodCodes();
const std::vector<HuffCode>& AddressCodes();
const std::vector<HuffCode>& QCodes();

constexpr int kTestAddressEscape = 25;
constexpr int kTestQEscape = 121;

void PutMethod(BitWriter& w, int symbol);
// Spiral index 0..255: its own code for 0..24, else the escape and 8 raw bits; forceEscape writes
// the escape form for any index.
void PutAddress(BitWriter& w, int spiralIndex, bool forceEscape = false);
void PutQSymbol(BitWriter& w, int symbol);
// The q escape followed by rawBits raw bits of raw.
void PutQEscape(BitWriter& w, uint32_t raw, int rawBits);

}  // namespace KYV::devkit
