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
    // Byte by byte: each of other's bytes lands across this writer's last byte and a new one (the
    // bits past other's end are zero, as every writer's are).
    const unsigned shift = static_cast<unsigned>(m_bits % 8);
    for (uint8_t byte : other.m_bytes) {
        if (shift == 0) {
            m_bytes.push_back(byte);
        } else {
            m_bytes.back() |= static_cast<uint8_t>(byte << shift);
            m_bytes.push_back(static_cast<uint8_t>(byte >> (8 - shift)));
        }
    }
    m_bits += other.m_bits;
    m_bytes.resize((m_bits + 7) / 8);
}

}  // namespace KYV::devkit
