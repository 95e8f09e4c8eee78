/*
 * Lets the frame codec work on memory: the callbacks copy from inputBuffer and to outputBuffer,
 * and keep separate read and write positions in the context between calls.
 */
#include <cstring>

#include "decoder/Lz4Mt.h"

namespace Lz4Mt::Cstdio {

int ByteBufferRead(Lz4MtContext* ctx, void* dest, int destSize) {
    // Returning 0 is what the codec's read loops take as the end of the input.
    if (!ctx || !dest || destSize <= 0 || ctx->readPosition >= ctx->inputSize) return 0;
    const uint64_t left = ctx->inputSize - ctx->readPosition;
    const uint64_t n = left < static_cast<uint64_t>(destSize) ? left : destSize;
    std::memcpy(dest, ctx->inputBuffer + ctx->readPosition, n);
    ctx->readPosition += n;
    return static_cast<int>(n);
}

int ByteBufferReadSkippable(Lz4MtContext* ctx, uint32_t /*magicNumber*/, size_t size) {
    // The position may pass inputSize; the read and end tests use >= and then report the end.
    ctx->readPosition += size;
    return static_cast<int>(ctx->readPosition);
}

int ByteBufferReadSeek(Lz4MtContext* ctx, int offset) {
    ctx->readPosition += static_cast<int64_t>(offset);
    return static_cast<int>(ctx->readPosition);
}

int ByteBufferReadEof(Lz4MtContext* ctx) { return ctx->readPosition >= ctx->inputSize ? 1 : 0; }

int ByteBufferWrite(Lz4MtContext* ctx, const void* source, int sourceSize) {
    if (!ctx || sourceSize < 0) return -1;
    // The position is tested first so that the subtraction cannot wrap below zero.
    if (ctx->writePosition > ctx->outputCapacity ||
        static_cast<uint64_t>(sourceSize) > ctx->outputCapacity - ctx->writePosition)
        return -1;  // the sink is full: the frame does not fit
    std::memcpy(ctx->outputBuffer + ctx->writePosition, source, sourceSize);
    ctx->writePosition += sourceSize;
    ctx->bytesWritten += sourceSize;
    return sourceSize;
}

uint64_t ByteBufferGetFilesize() { return 0; }

}  // namespace Lz4Mt::Cstdio
