#pragma once
// Packing of coded frames into encoded frames (display flag,
// frame type and compression type, payload) for every compression type.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace KYV::devkit {

enum class Packing {
    Stored,          // type 0
    StoredType6,     // type 6: passes through like 0
    Lz4Type1,        // fast LZ4 (packer kind 2)
    Lz4Type2,        // fast LZ4 (packer kind 0)
    Lz4StoredBlock,  // type 1 with the block marked uncompressed
    Deflate,         // type 4, DEF0 container
};

const char* PackingName(Packing p);

// The packing a coded frame of codedSize bytes gets when `wanted` is asked for: a fast LZ4 payload
// is one block, which the unpacker reads whole and which holds 4 MiB at most, so a larger frame is
// deflated (the one packing of the others that shrinks it).
Packing PackingOfFrame(Packing wanted, size_t codedSize);

// coded: the coded frame without padding (empty for a frame without data). Packed as
// PackingOfFrame says.
std::vector<uint8_t> BuildEncodedFrame(const std::vector<uint8_t>& coded, int frameType, Packing packing,
                                       uint8_t displayFlag = 0);

}  // namespace KYV::devkit
