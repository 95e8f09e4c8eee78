/*
 * Runs LZ4 frame compression and decompression between two memory buffers by way of an lz4mt
 * context. The constructor installs the callbacks and records the sizes; every public call then
 * resets the context through rewind, so one object can be used repeatedly. Compress and CompressHC
 * differ only in the block compressor they install before run. All calls share that context, so
 * they must not overlap in time.
 */
#include "decoder/LZ4Object.h"

#include <lz4.h>
#include <lz4hc.h>

namespace LZ4 {
namespace {

int compressFast(const char* src, char* dst, int srcSize, int dstCapacity) {
    return LZ4_compress_default(src, dst, srcSize, dstCapacity);
}

// LZ4_compress_HC takes a level that the four-argument callback has no place for, so it is fixed
// here.
int compressHighRatio(const char* src, char* dst, int srcSize, int dstCapacity) {
    return LZ4_compress_HC(src, dst, srcSize, dstCapacity, LZ4HC_CLEVEL_DEFAULT);
}

}  // namespace

// Incompressible data costs about one length byte per 255 literals: n = 65536 gives 65536 + 257 +
// 16 = 65809.
int callback(int n) { return n + n / 255 + 16; }

LZ4Object::LZ4Object(const uint8_t* data, uint8_t* output, uint64_t dataSize, uint64_t outputCapacity)
    : context_(lz4mtInitContext()),
      descriptor_(lz4mtInitStreamDescriptor()),
      inputSize_(dataSize),
      outputCapacity_(outputCapacity) {
    using namespace Lz4Mt::Cstdio;
    context_.read = ByteBufferRead;
    context_.readSkippable = ByteBufferReadSkippable;
    context_.readSeek = ByteBufferReadSeek;
    context_.readEof = ByteBufferReadEof;
    context_.write = ByteBufferWrite;
    context_.compress = compressFast;
    context_.compressBound = callback;
    context_.decompress = LZ4_decompress_safe;
    context_.mode = LZ4MT_MODE_PARALLEL;
    context_.inputSize = dataSize;
    context_.outputCapacity = outputCapacity;
    context_.inputBuffer = data;
    context_.outputBuffer = output;
}

// A non-null pointer stays in the context, so a later null means the buffer used last.
void LZ4Object::rewind(const uint8_t* data, uint8_t* output) {
    if (data) context_.inputBuffer = data;
    if (output) context_.outputBuffer = output;
    // The sizes are those from construction, so a replacement buffer must be at least as large.
    context_.inputSize = inputSize_;
    context_.outputCapacity = outputCapacity_;
    context_.readPosition = 0;
    context_.writePosition = 0;
    context_.bytesWritten = 0;
}

int LZ4Object::run(const uint8_t* data, uint8_t* output, uint64_t* outputSize) {
    rewind(data, output);
    // Cleared before the checks, so a failed run reports size 0.
    if (outputSize) *outputSize = 0;
    if (!context_.inputBuffer || !context_.outputBuffer) return LZ4MT_RESULT_ERROR;
    const Lz4MtResult r = lz4mtCompress(&context_, &descriptor_);
    if (r == LZ4MT_RESULT_OK && outputSize) *outputSize = context_.bytesWritten;
    return r;
}

int LZ4Object::Compress(const uint8_t* data, uint8_t* output, uint64_t* outputSize) {
    context_.compress = compressFast;
    return run(data, output, outputSize);
}

int LZ4Object::CompressHC(const uint8_t* data, uint8_t* output, uint64_t* outputSize) {
    context_.compress = compressHighRatio;
    return run(data, output, outputSize);
}

int LZ4Object::Decompress(const uint8_t* data, uint8_t* output) {
    rewind(data, output);
    if (!context_.inputBuffer || !context_.outputBuffer) return LZ4MT_RESULT_ERROR;
    // A fresh descriptor keeps the one used for compression untouched by decoding.
    Lz4MtStreamDescriptor sd = lz4mtInitStreamDescriptor();
    return lz4mtDecompress(&context_, &sd);
}

}  // namespace LZ4
