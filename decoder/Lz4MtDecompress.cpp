/*
 * Decodes a sequence of LZ4 frames from a read callback to a write callback, one block at a time
 * on the calling thread. For each magic number the main loop either has a skippable frame passed
 * over or runs the header step and then the body step, which depends on the descriptor the header
 * step filled in. Each block is checked, unpacked, hashed and written before the next is read, so
 * content already written stays in the output when a later check fails. The first error ends the
 * whole run.
 */
#include "decoder/Lz4Mt.h"

#include <xxhash.h>

#include <algorithm>
#include <vector>

namespace {

uint32_t getLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Unlike a plain read, this fails when the input ends early, and the bytes read until then are
// consumed.
bool readExact(Lz4MtContext* ctx, void* dest, size_t n) {
    size_t done = 0;
    while (done < n) {
        const int want = static_cast<int>(std::min<size_t>(n - done, 1u << 30));
        const int got = ctx->read(ctx, static_cast<uint8_t*>(dest) + done, want);
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

Lz4MtResult finish(Lz4MtContext* ctx, Lz4MtResult r) {
    ctx->result = r;
    return r;
}

// Reads the rest of a frame header after its magic number into sd.
Lz4MtResult readHeader(Lz4MtContext* ctx, Lz4MtStreamDescriptor& sd) {
    // Holds the largest descriptor: two flag bytes, an 8-byte content size and a 4-byte dictionary
    // id. They are kept together because the header checksum is computed over them.
    uint8_t desc[2 + 8 + 4];
    if (!readExact(ctx, desc, 2)) return LZ4MT_RESULT_CANNOT_READ;
    const uint8_t flg = desc[0];
    const uint8_t bd = desc[1];
    sd.flg.versionNumber = (flg >> 6) & 3;
    sd.flg.blockIndependence = (flg >> 5) & 1;
    sd.flg.blockChecksum = (flg >> 4) & 1;
    sd.flg.streamSize = (flg >> 3) & 1;
    sd.flg.streamChecksum = (flg >> 2) & 1;
    sd.flg.presetDictionary = flg & 1;
    sd.bd.blockMaximumSize = (bd >> 4) & 7;
    if (sd.flg.versionNumber != 1) return LZ4MT_RESULT_INVALID_VERSION;
    // The masks select the reserved bits, which must be zero: bit 1 of the first byte, and bit 7
    // and the low four bits of the second.
    if ((flg & 0x02) || (bd & 0x8F) || lz4mtBlockMaximumSize(sd.bd.blockMaximumSize) == 0)
        return LZ4MT_RESULT_INVALID_HEADER;
    size_t n = 2;
    if (sd.flg.streamSize) {
        if (!readExact(ctx, desc + n, 8)) return LZ4MT_RESULT_CANNOT_READ;
        sd.streamSize = 0;
        // Little-endian, so the loop starts from the last byte, the most significant one.
        for (int i = 7; i >= 0; --i) sd.streamSize = (sd.streamSize << 8) | desc[n + i];
        n += 8;
    }
    // The id is read even though dictionaries are unsupported, because the checksum covers it and
    // the checksum byte comes after it.
    if (sd.flg.presetDictionary) {
        if (!readExact(ctx, desc + n, 4)) return LZ4MT_RESULT_CANNOT_READ;
        n += 4;
    }
    uint8_t hc = 0;
    if (!readExact(ctx, &hc, 1)) return LZ4MT_RESULT_CANNOT_READ;
    if (hc != static_cast<uint8_t>((XXH32(desc, n, 0) >> 8) & 0xFF))
        return LZ4MT_RESULT_INVALID_HEADER_CHECKSUM;
    // Tested after the checksum, so a damaged header is reported as damaged and not as an
    // unsupported feature.
    if (!sd.flg.blockIndependence || sd.flg.presetDictionary)
        return LZ4MT_RESULT_BLOCK_DEPENDENCY_UNSUPPORTED;
    return LZ4MT_RESULT_OK;
}

// Reads the blocks, end mark and checksum of one frame.
Lz4MtResult readBody(Lz4MtContext* ctx, const Lz4MtStreamDescriptor& sd) {
    const size_t blockMax = lz4mtBlockMaximumSize(sd.bd.blockMaximumSize);
    // One pair of buffers serves all blocks of the frame; neither the packed nor the unpacked form
    // of a block may exceed blockMax.
    std::vector<uint8_t> src(blockMax), dst(blockMax);
    XXH32_state_t* xxh = XXH32_createState();
    if (!xxh) return LZ4MT_RESULT_ERROR;
    XXH32_reset(xxh, 0);
    uint64_t total = 0;
    Lz4MtResult r = LZ4MT_RESULT_OK;
    for (;;) {
        uint8_t word[4];
        if (!readExact(ctx, word, 4)) {
            r = LZ4MT_RESULT_CANNOT_READ;
            break;
        }
        const uint32_t v = getLe32(word);
        // Only a word of all zero bits is the end mark. 0x80000000 is an empty stored block, and
        // the loop goes on after it.
        if (v == 0) break;
        const bool stored = (v & 0x80000000u) != 0;
        const size_t size = v & 0x7FFFFFFFu;
        // Must precede the read, since src has room for blockMax bytes only.
        if (size > blockMax) {
            r = LZ4MT_RESULT_INVALID_HEADER;
            break;
        }
        if (!readExact(ctx, src.data(), size)) {
            r = LZ4MT_RESULT_CANNOT_READ;
            break;
        }
        // The checksum is over the bytes as they stand in the frame, so it is compared before they
        // are unpacked.
        if (sd.flg.blockChecksum) {
            if (!readExact(ctx, word, 4)) {
                r = LZ4MT_RESULT_CANNOT_READ;
                break;
            }
            if (getLe32(word) != XXH32(src.data(), size, 0)) {
                r = LZ4MT_RESULT_BLOCK_CHECKSUM_MISMATCH;
                break;
            }
        }
        // A stored block is written straight from src; only a packed one goes through dst.
        const uint8_t* out = src.data();
        size_t outSize = size;
        if (!stored) {
            const int n = ctx->decompress(reinterpret_cast<const char*>(src.data()),
                                          reinterpret_cast<char*>(dst.data()), static_cast<int>(size),
                                          static_cast<int>(blockMax));
            if (n < 0) {
                r = LZ4MT_RESULT_DECOMPRESS_FAIL;
                break;
            }
            out = dst.data();
            outSize = static_cast<size_t>(n);
        }
        // The content hash and total count unpacked bytes, matching what the frame's trailing
        // checksum and size field describe.
        XXH32_update(xxh, out, outSize);
        total += outSize;
        if (outSize && ctx->write(ctx, out, static_cast<int>(outSize)) != static_cast<int>(outSize)) {
            r = LZ4MT_RESULT_CANNOT_WRITE;
            break;
        }
    }
    // The trailing checksum is read only after a proper end mark; after an error the input
    // position is somewhere inside a block.
    if (r == LZ4MT_RESULT_OK && sd.flg.streamChecksum) {
        uint8_t word[4];
        if (!readExact(ctx, word, 4))
            r = LZ4MT_RESULT_CANNOT_READ;
        else if (getLe32(word) != XXH32_digest(xxh))
            r = LZ4MT_RESULT_STREAM_CHECKSUM_MISMATCH;
    }
    if (r == LZ4MT_RESULT_OK && sd.flg.streamSize && total != sd.streamSize)
        r = LZ4MT_RESULT_STREAM_SIZE_MISMATCH;
    // Failures in the loop break instead of returning, so that the hash state is freed on this one
    // path.
    XXH32_freeState(xxh);
    return r;
}

}  // namespace

Lz4MtResult lz4mtDecompress(Lz4MtContext* ctx, Lz4MtStreamDescriptor* sd) {
    if (!ctx) return LZ4MT_RESULT_ERROR;
    if (!sd || !ctx->read || !ctx->write || !ctx->decompress) return finish(ctx, LZ4MT_RESULT_ERROR);
    bool anyFrame = false;
    for (;;) {
        uint8_t word[4];
        // Fewer than four bytes left, none included, ends the run.
        if (!readExact(ctx, word, 4)) break;
        const uint32_t magic = getLe32(word);
        // The mask drops the low four bits, so 0x184D2A50 to 0x184D2A5F all mark skippable frames.
        if ((magic & kLz4MtSkippableMagicMask) == kLz4MtSkippableMagicNumber) {
            if (!readExact(ctx, word, 4)) return finish(ctx, LZ4MT_RESULT_CANNOT_READ);
            if (!ctx->readSkippable) return finish(ctx, LZ4MT_RESULT_ERROR);
            // The callback has to move the input past the given number of bytes, because the next
            // four are taken as a magic number.
            ctx->readSkippable(ctx, magic, getLe32(word));
            continue;
        }
        if (magic != kLz4MtMagicNumber) return finish(ctx, LZ4MT_RESULT_INVALID_MAGIC_NUMBER);
        // sd is overwritten by each frame, even by one whose header is then refused.
        Lz4MtResult r = readHeader(ctx, *sd);
        if (r == LZ4MT_RESULT_OK) r = readBody(ctx, *sd);
        if (r != LZ4MT_RESULT_OK) return finish(ctx, r);
        anyFrame = true;
    }
    // Empty input, or input with nothing but skippable frames, is reported as an invalid magic
    // number.
    return finish(ctx, anyFrame ? LZ4MT_RESULT_OK : LZ4MT_RESULT_INVALID_MAGIC_NUMBER);
}

// The names are string literals, so the caller must not free them.
const char* lz4mtResultToString(Lz4MtResult result) {
    switch (result) {
        case LZ4MT_RESULT_OK:
            return "OK";
        case LZ4MT_RESULT_ERROR:
            return "ERROR";
        case LZ4MT_RESULT_INVALID_MAGIC_NUMBER:
            return "INVALID_MAGIC_NUMBER";
        case LZ4MT_RESULT_INVALID_HEADER:
            return "INVALID_HEADER";
        case LZ4MT_RESULT_INVALID_VERSION:
            return "INVALID_VERSION";
        case LZ4MT_RESULT_INVALID_HEADER_CHECKSUM:
            return "INVALID_HEADER_CHECKSUM";
        case LZ4MT_RESULT_BLOCK_DEPENDENCY_UNSUPPORTED:
            return "BLOCK_DEPENDENCY_UNSUPPORTED";
        case LZ4MT_RESULT_CANNOT_READ:
            return "CANNOT_READ";
        case LZ4MT_RESULT_CANNOT_WRITE:
            return "CANNOT_WRITE";
        case LZ4MT_RESULT_COMPRESS_FAIL:
            return "COMPRESS_FAIL";
        case LZ4MT_RESULT_DECOMPRESS_FAIL:
            return "DECOMPRESS_FAIL";
        case LZ4MT_RESULT_BLOCK_CHECKSUM_MISMATCH:
            return "BLOCK_CHECKSUM_MISMATCH";
        case LZ4MT_RESULT_STREAM_CHECKSUM_MISMATCH:
            return "STREAM_CHECKSUM_MISMATCH";
        case LZ4MT_RESULT_STREAM_SIZE_MISMATCH:
            return "STREAM_SIZE_MISMATCH";
    }
    // Reached only by a value outside the enumeration.
    return "UNKNOWN";
}
