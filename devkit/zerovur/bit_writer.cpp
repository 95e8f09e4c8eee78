#include "devkit/zerovur/bit_writer.h"

namespace KYV::devkit {

void BitWriter::PutBit(uint32_t bit) {
    if (m_bits % 8 == 0) m_bytes.push_back(0);
    if (bit & 1u) m_bytes.back() |= static_cast<uint8_t>(1u << (m_bits % 8));
    ++m_bits;
}

void BitWriter::PutBits(uint32_t value, int n) {
    for (int i = 0; i < n; ++i) PutBit(value >> i);
}

void BitWriter::PutCode(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) PutBit(code >> i);
}

void BitWriter::AlignToByte() {
    while (m_bits % 8 != 0) PutBit(0);
}

void BitWriter::Append(const BitWriter& other) {
    for (size_t i = 0; i < other.m_bits; ++i) PutBit(other.m_bytes[i / 8] >> (i % 8));
}

}  // namespace KYV::devkit
