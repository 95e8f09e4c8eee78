// Packing side of the frame-compression object (the encoder's).
#include <algorithm>
#include <cstdlib>

#include "decoder/CompressedFrame.h"
#include "decoder/LZ4Object.h"
#include "decoder/minizInterface.h"

namespace Compression {
namespace {

// Room for an LZ4 frame of n bytes: twice the data as the packer always
// gave, or the frame's worst case when that is more (tiny inputs).
uint64_t lz4Room(uint64_t n) { return std::max(2 * n, lz4mtCompressBound(n, lz4mtInitStreamDescriptor())); }

// The same rule for deflate. packBest uses the result twice, as the size of the allocation and as
// the capacity it hands to the deflate packer, so both always agree.
uint64_t deflateRoom(uint64_t n) { return std::max(2 * n, MiniZCompressBound(n)); }

}  // namespace

// Both sizes become percentages of dataSize, so the margin means the same for small and large
// frames. With dataSize 1000, LZ4 at 600 and deflate at 550 the gap is 60 - 55 = 5 points: an
// advantage of 5 picks deflate, 6 keeps LZ4. The strict first test keeps LZ4 on a tie even when
// the advantage is 0 or negative.
bool CompressedFrame::PreferDeflate(uint64_t lz4Size, uint64_t deflateSize, uint64_t dataSize,
                                    double deflateAdvantage) {
    // Keeps the divisions below away from zero.
    if (dataSize == 0) return false;
    const double pLz = 100.0 * static_cast<double>(lz4Size) / static_cast<double>(dataSize);
    const double pZ = 100.0 * static_cast<double>(deflateSize) / static_cast<double>(dataSize);
    return pLz > pZ && pLz - pZ >= deflateAdvantage;
}

// The previous packed result is released before data is read, so data must not point into it, and
// pointers from an earlier call die here. Both outputs are cleared before the arguments are
// checked, so a failed call leaves null and 0.
int CompressedFrame::Compress(int kind, const uint8_t* data, uint8_t** output, uint64_t dataSize,
                              uint64_t* outputSize) {
    CleanUp();
    if (output) *output = nullptr;
    if (outputSize) *outputSize = 0;
    if (!data || dataSize == 0 || kind < 0 || kind > 2) return -1;
    const int r = kind == 1 ? packBest(data, dataSize) : packLz4(kind, data, dataSize);
    if (r != 0) return r;
    if (output) *output = output_;
    if (outputSize) *outputSize = outputSize_;
    return 0;
}

int CompressedFrame::packLz4(int kind, const uint8_t* data, uint64_t dataSize) {
    if (dataSize > kMaxLz4PayloadData) return -1;  // the unpacker reads one block only
    const uint64_t room = lz4Room(dataSize);
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(room));
    if (!buffer) return -1;
    LZ4::LZ4Object packer(data, buffer, dataSize, room);
    uint64_t packed = 0;
    if (packer.Compress(data, buffer, &packed) != 0) {
        std::free(buffer);
        return -1;
    }
    // The members change only once packing has succeeded; ownsOutput_ hands the malloc block over
    // to CleanUp.
    output_ = buffer;
    outputSize_ = packed;
    ownsOutput_ = true;
    compressionType_ = kind == 0 ? 2 : 1;
    return 0;
}

// Runs both packers and keeps one result. A packer that fails only drops out of the contest, but
// failing to get the LZ4 buffer ends the call at once.
int CompressedFrame::packBest(const uint8_t* data, uint64_t dataSize) {
    uint8_t* lz = nullptr;
    uint64_t lzSize = 0;
    if (dataSize <= kMaxLz4PayloadData) {
        const uint64_t room = lz4Room(dataSize);
        lz = static_cast<uint8_t*>(std::malloc(room));
        if (!lz) return -1;
        LZ4::LZ4Object packer(data, lz, dataSize, room);
        if (packer.CompressHC(data, lz, &lzSize) != 0) {
            std::free(lz);
            lz = nullptr;
        }
    }
    // Goes into MiniZCompress as the room in z and is read afterwards as the packed size.
    uint64_t zSize = deflateRoom(dataSize);
    uint8_t* z = static_cast<uint8_t*>(std::malloc(zSize));
    if (z && MiniZCompress(data, z, dataSize, &zSize) != 0) {
        std::free(z);
        z = nullptr;
    }
    // Past one LZ4 block only deflate can be read back.
    const bool deflateWins = z && (!lz || PreferDeflate(lzSize, zSize, dataSize, deflateAdvantage_));
    // Without an LZ4 result deflateWins is false only when z is null, so this is the case where
    // neither packer delivered.
    if (!deflateWins && !lz) {
        std::free(z);
        return -1;
    }
    // The losing buffer is freed here, so exactly one block passes to the object.
    if (deflateWins) {
        std::free(lz);
        output_ = z;
        outputSize_ = zSize;
        compressionType_ = 4;
    } else {
        std::free(z);
        output_ = lz;
        outputSize_ = lzSize;
        compressionType_ = 2;
    }
    ownsOutput_ = true;
    return 0;
}

}  // namespace Compression
