#pragma once
// A small LZ4 frame codec in the published LZ4 frame format: the writer
// compresses every block in its own task (independent blocks) and reads
// and writes only through the callbacks of its context.
#include <cstddef>
#include <cstdint>

enum Lz4MtResult {
    LZ4MT_RESULT_OK = 0,
    LZ4MT_RESULT_ERROR = -1,
    LZ4MT_RESULT_INVALID_MAGIC_NUMBER = -2,
    LZ4MT_RESULT_INVALID_HEADER = -3,
    LZ4MT_RESULT_INVALID_VERSION = -4,
    LZ4MT_RESULT_INVALID_HEADER_CHECKSUM = -5,
    LZ4MT_RESULT_BLOCK_DEPENDENCY_UNSUPPORTED = -6,
    LZ4MT_RESULT_CANNOT_READ = -7,
    LZ4MT_RESULT_CANNOT_WRITE = -8,
    LZ4MT_RESULT_COMPRESS_FAIL = -9,
    LZ4MT_RESULT_DECOMPRESS_FAIL = -10,
    LZ4MT_RESULT_BLOCK_CHECKSUM_MISMATCH = -11,
    LZ4MT_RESULT_STREAM_CHECKSUM_MISMATCH = -12,
    LZ4MT_RESULT_STREAM_SIZE_MISMATCH = -13,
};

enum Lz4MtMode {
    LZ4MT_MODE_PARALLEL = 0,  // one asynchronous task per block (a frame of one block: the caller packs it)
    LZ4MT_MODE_SEQUENTIAL = 1,
};

struct Lz4MtFlg {
    unsigned presetDictionary;
    unsigned streamChecksum;
    unsigned streamSize;
    unsigned blockChecksum;
    unsigned blockIndependence;
    unsigned versionNumber;
};

struct Lz4MtBd {
    unsigned blockMaximumSize;  // code 4 to 7: 64 KiB, 256 KiB, 1 MiB, 4 MiB
};

struct Lz4MtStreamDescriptor {
    Lz4MtFlg flg;
    Lz4MtBd bd;
    uint64_t streamSize;  // written only when flg.streamSize is set
};

struct Lz4MtContext;

using Lz4MtReadFn = int (*)(Lz4MtContext* ctx, void* dest, int destSize);
using Lz4MtReadSkippableFn = int (*)(Lz4MtContext* ctx, uint32_t magicNumber, size_t size);
using Lz4MtReadSeekFn = int (*)(Lz4MtContext* ctx, int offset);
using Lz4MtReadEofFn = int (*)(Lz4MtContext* ctx);
using Lz4MtWriteFn = int (*)(Lz4MtContext* ctx, const void* source, int sourceSize);
using Lz4MtCompressFn = int (*)(const char* src, char* dst, int srcSize, int dstCapacity);
using Lz4MtCompressBoundFn = int (*)(int srcSize);
using Lz4MtDecompressFn = int (*)(const char* src, char* dst, int srcSize, int dstCapacity);

struct Lz4MtContext {
    Lz4MtResult result;
    Lz4MtReadFn read;
    Lz4MtReadSkippableFn readSkippable;
    Lz4MtReadSeekFn readSeek;
    Lz4MtReadEofFn readEof;
    Lz4MtWriteFn write;
    Lz4MtCompressFn compress;
    Lz4MtCompressBoundFn compressBound;
    Lz4MtDecompressFn decompress;
    Lz4MtMode mode;

    // In-memory source and sink of the byte-buffer callbacks.
    uint64_t inputSize;
    uint64_t outputCapacity;
    uint64_t readPosition;
    uint64_t writePosition;
    uint64_t bytesWritten;
    const uint8_t* inputBuffer;
    uint8_t* outputBuffer;
};

constexpr uint32_t kLz4MtMagicNumber = 0x184D2204;
constexpr uint32_t kLz4MtSkippableMagicMask = 0xFFFFFFF0;
constexpr uint32_t kLz4MtSkippableMagicNumber = 0x184D2A50;

// A context with no callbacks, parallel mode and cleared buffer fields.
Lz4MtContext lz4mtInitContext();
// Version 1, independent blocks, content checksum on, block checksums off,
// 4 MiB blocks, no content size.
Lz4MtStreamDescriptor lz4mtInitStreamDescriptor();
// Block size in bytes of a maximum-size code (0 for an invalid code).
size_t lz4mtBlockMaximumSize(unsigned code);
// Bytes a frame of inputSize bytes can take at most with this descriptor.
uint64_t lz4mtCompressBound(uint64_t inputSize, const Lz4MtStreamDescriptor& sd);

// Reads everything the read callback gives and writes one LZ4 frame.
Lz4MtResult lz4mtCompress(Lz4MtContext* ctx, const Lz4MtStreamDescriptor* sd);
// Reads LZ4 frames (skipping skippable frames) until the input ends and
// writes their content; sd receives the last frame's descriptor.
Lz4MtResult lz4mtDecompress(Lz4MtContext* ctx, Lz4MtStreamDescriptor* sd);

const char* lz4mtResultToString(Lz4MtResult result);

namespace Lz4Mt::Cstdio {

// In-memory callbacks over the context's buffer fields.
int ByteBufferRead(Lz4MtContext* ctx, void* dest, int destSize);
int ByteBufferReadSkippable(Lz4MtContext* ctx, uint32_t magicNumber, size_t size);
int ByteBufferReadSeek(Lz4MtContext* ctx, int offset);
int ByteBufferReadEof(Lz4MtContext* ctx);
// Refuses (-1) a write that would pass outputCapacity.
int ByteBufferWrite(Lz4MtContext* ctx, const void* source, int sourceSize);
uint64_t ByteBufferGetFilesize();

}  // namespace Lz4Mt::Cstdio
