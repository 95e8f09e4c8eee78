#pragma once
// Writer of the codec's bit-packed data: raw fields least significant bit first,
// Huffman codes most significant bit first, bytes filled from bit 0 upwards.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace KYV::devkit {

class BitWriter {
public:
    // n raw bits of value (n up to 32), bit 0 first.
    void PutBits(uint32_t value, int n);
    // A code of `length` bits, its top bit first.
    void PutCode(uint32_t code, int length);
    // Zero bits up to the next byte boundary.
    void AlignToByte();
    void Append(const BitWriter& other);

    size_t BitCount() const { return m_bits; }
    // The written bytes; a last partial byte is completed with zero bits.
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    void PutBit(uint32_t bit);

    std::vector<uint8_t> m_bytes;
    size_t m_bits = 0;
};

}  // namespace KYV::devkit
