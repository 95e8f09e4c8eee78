/*
 * Packs or unpacks one whole buffer per call through zlib, with a z_stream that lives only for
 * that call, so calls share no state. A caller can size its buffer with MiniZCompressBound before
 * packing and MiniZDeclaredSize before unpacking, and passes that room in through the same pointer
 * that returns the result size. MiniZDecompress goes by the room and the stream's own end, not by
 * the declared size.
 */
#include "decoder/minizInterface.h"

#include <zlib.h>

#include <climits>
#include <cstring>

namespace {

constexpr char kMagic[4] = {'D', 'E', 'F', '0'};
constexpr int kLevel = 7;
constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 9;

void storeLe64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

uint64_t MiniZDeclaredSize(const uint8_t* container, uint64_t containerSize) {
    if (!container || containerSize < kDeflateContainerHeaderSize) return 0;
    uint64_t v = 0;
    // Goes from byte 12 down to byte 5 so that the lowest byte is shifted in last: 00 02 followed
    // by six zeros gives 0x0200, or 512.
    for (int i = 7; i >= 0; --i) v = (v << 8) | container[5 + i];
    return v;
}

uint64_t MiniZCompressBound(uint64_t dataSize) {
    // zlib's conservative bound for settings other than its defaults, plus
    // the zlib wrapper (6 bytes) and our header.
    return kDeflateContainerHeaderSize + dataSize + (dataSize + 7) / 8 + (dataSize + 63) / 64 + 5 + 6;
}

int MiniZDecompress(const uint8_t* container, uint8_t* output, uint64_t containerSize, uint64_t* outputSize) {
    if (!container || !outputSize || containerSize < kDeflateContainerHeaderSize ||
        std::memcmp(container, kMagic, sizeof kMagic) != 0) {
        if (outputSize) *outputSize = 0;
        return -1;
    }
    // The room must be read before *outputSize is cleared. A null output counts as no room.
    const uint64_t room = output ? *outputSize : 0;
    *outputSize = 0;
    const uint64_t inputSize = containerSize - kDeflateContainerHeaderSize;
    // zlib counts both buffers in uInt, so a larger size would be cut by the casts below.
    if (room > UINT_MAX || inputSize > UINT_MAX) return -3;

    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    // Negative window bits make zlib expect a raw deflate stream, without zlib header or checksum.
    const int windowBits = container[4] != 0 ? kWindowBits : -kWindowBits;
    if (inflateInit2(&zs, windowBits) != Z_OK) return -2;
    zs.next_in = const_cast<Bytef*>(container + kDeflateContainerHeaderSize);
    zs.avail_in = static_cast<uInt>(inputSize);
    zs.next_out = output;
    zs.avail_out = static_cast<uInt>(room);
    // One call has to finish the stream, so any status but Z_STREAM_END is a failure; *outputSize
    // then still tells how many bytes came out.
    const int status = inflate(&zs, Z_FINISH);
    *outputSize = zs.total_out;
    inflateEnd(&zs);
    return status == Z_STREAM_END ? 0 : -3;
}

int MiniZCompress(const uint8_t* data, uint8_t* container, uint64_t dataSize, uint64_t* containerSize) {
    if (!data || !container || !containerSize || dataSize == 0) return -1;
    const uint64_t room = *containerSize;
    // The header size is compared first because the subtraction would wrap for a smaller room.
    if (room < kDeflateContainerHeaderSize || dataSize > UINT_MAX ||
        room - kDeflateContainerHeaderSize > UINT_MAX)
        return -1;
    std::memcpy(container, kMagic, sizeof kMagic);
    container[4] = 1;  // zlib header and checksum
    storeLe64(container + 5, dataSize);

    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (deflateInit2(&zs, kLevel, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        return -1;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(dataSize);
    zs.next_out = container + kDeflateContainerHeaderSize;
    zs.avail_out = static_cast<uInt>(room - kDeflateContainerHeaderSize);
    // On failure *containerSize keeps the room given on entry, though the header bytes are already
    // written.
    const int status = deflate(&zs, Z_FINISH);
    const uint64_t produced = zs.total_out;
    deflateEnd(&zs);
    if (status != Z_STREAM_END) return -1;  // the container had no room left
    *containerSize = kDeflateContainerHeaderSize + produced;
    return 0;
}
