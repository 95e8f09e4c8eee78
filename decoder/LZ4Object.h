#pragma once
// Packs a buffer into one LZ4 frame (and back) through the in-memory
// callbacks of the frame codec. Only the encoding side uses it.
#include <cstdint>

#include "decoder/Lz4Mt.h"

namespace LZ4 {

// The room the codec asks for before compressing a block of n bytes: the
// LZ4 worst case.
int callback(int n);

class LZ4Object {
public:
    // data: dataSize bytes to read; output: room for outputCapacity bytes.
    LZ4Object(const uint8_t* data, uint8_t* output, uint64_t dataSize, uint64_t outputCapacity);
    virtual ~LZ4Object() = default;
    LZ4Object(const LZ4Object&) = delete;
    LZ4Object& operator=(const LZ4Object&) = delete;

    // Each returns 0 or a negative Lz4MtResult; a null data or output pointer
    // keeps the one given at construction. *outputSize gets the frame size.
    virtual int Compress(const uint8_t* data, uint8_t* output, uint64_t* outputSize);
    virtual int CompressHC(const uint8_t* data, uint8_t* output, uint64_t* outputSize);
    // Unpacks the frame in data (dataSize bytes) into output; the unpacked
    // size is BytesWritten().
    virtual int Decompress(const uint8_t* data, uint8_t* output);

    uint64_t BytesWritten() const { return context_.bytesWritten; }

private:
    int run(const uint8_t* data, uint8_t* output, uint64_t* outputSize);
    void rewind(const uint8_t* data, uint8_t* output);

    Lz4MtContext context_;
    Lz4MtStreamDescriptor descriptor_;
    uint64_t inputSize_;
    uint64_t outputCapacity_;
};

}  // namespace LZ4
