/*
 * Packs everything a read callback delivers into one LZ4 frame and hands it to a write callback.
 * Reading, content hashing and writing stay on the calling thread, in input order; only the
 * packing of a block may run elsewhere. Blocks travel through a queue of futures drained from the
 * front, so they are written in the order they were read, whichever is packed first. The header
 * must go out first, and the end mark and content digest follow once the queue is empty.
 */
#include "decoder/Lz4Mt.h"

#include <xxhash.h>

#include <algorithm>
#include <deque>
#include <future>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Shares the size word with the byte count, which block sizes of at most 4 MiB keep clear of this
// bit: a stored block of 100 bytes has the word 0x80000064.
constexpr uint32_t kStoredBlockFlag = 0x80000000u;

// Shifting makes the byte order independent of the host: 0x184D2204 becomes 04 22 4D 18.
void putLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reads exactly n bytes unless the input ends first; returns the count read.
size_t readFully(Lz4MtContext* ctx, void* dest, size_t n) {
    size_t done = 0;
    while (done < n) {
        // The callback counts in int, so one request is capped at 1 GiB and the loop asks again
        // for the rest.
        const int want = static_cast<int>(std::min<size_t>(n - done, 1u << 30));
        const int got = ctx->read(ctx, static_cast<uint8_t*>(dest) + done, want);
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

// A short write counts as a failure and is not retried. An empty write succeeds without reaching
// the callback.
bool writeFully(Lz4MtContext* ctx, const void* src, size_t n) {
    if (n == 0) return true;
    return ctx->write(ctx, src, static_cast<int>(n)) == static_cast<int>(n);
}

struct PackedBlock {
    Bytes data;
    bool stored = false;
};

// Compresses one block; stores it uncompressed when that is not smaller.
PackedBlock packBlock(Lz4MtCompressFn compress, Lz4MtCompressBoundFn bound, Bytes raw) {
    PackedBlock out;
    const int n = static_cast<int>(raw.size());
    // Without a bound callback this is the LZ4 worst case: 65536 bytes get 65536 + 257 + 16 =
    // 65809.
    const int room = bound ? bound(n) : n + n / 255 + 16;
    out.data.resize(static_cast<size_t>(room));
    const int packed = compress(reinterpret_cast<const char*>(raw.data()),
                                reinterpret_cast<char*>(out.data.data()), n, room);
    // A failed compression also falls back to storing, so it never fails the frame. Equal size is
    // stored too, since packing would gain nothing.
    if (packed <= 0 || packed >= n) {
        out.data = std::move(raw);
        out.stored = true;
    } else {
        out.data.resize(static_cast<size_t>(packed));
    }
    return out;
}

bool writeBlock(Lz4MtContext* ctx, const Lz4MtStreamDescriptor& sd, const PackedBlock& b) {
    uint8_t word[4];
    putLe32(word, static_cast<uint32_t>(b.data.size()) | (b.stored ? kStoredBlockFlag : 0));
    if (!writeFully(ctx, word, 4) || !writeFully(ctx, b.data.data(), b.data.size())) return false;
    // The checksum covers the block bytes as written, packed or stored, and is not counted in the
    // size word.
    if (sd.flg.blockChecksum) {
        putLe32(word, XXH32(b.data.data(), b.data.size(), 0));
        if (!writeFully(ctx, word, 4)) return false;
    }
    return true;
}

// Linked blocks and dictionaries are refused because each block is packed without any knowledge of
// the others.
bool validDescriptor(const Lz4MtStreamDescriptor& sd) {
    return sd.flg.versionNumber == 1 && sd.flg.blockIndependence == 1 && sd.flg.presetDictionary == 0 &&
           lz4mtBlockMaximumSize(sd.bd.blockMaximumSize) != 0;
}

Lz4MtResult finish(Lz4MtContext* ctx, Lz4MtResult r) {
    ctx->result = r;
    return r;
}

}  // namespace

Lz4MtContext lz4mtInitContext() {
    Lz4MtContext ctx{};
    ctx.result = LZ4MT_RESULT_OK;
    ctx.mode = LZ4MT_MODE_PARALLEL;
    return ctx;
}

Lz4MtStreamDescriptor lz4mtInitStreamDescriptor() {
    Lz4MtStreamDescriptor sd{};
    sd.flg.versionNumber = 1;
    sd.flg.blockIndependence = 1;
    sd.flg.blockChecksum = 0;
    sd.flg.streamSize = 0;
    sd.flg.streamChecksum = 1;
    sd.flg.presetDictionary = 0;
    sd.bd.blockMaximumSize = 7;
    return sd;
}

size_t lz4mtBlockMaximumSize(unsigned code) {
    if (code < 4 || code > 7) return 0;
    // Code 4 gives 1 << 16 (64 KiB) and code 7 gives 1 << 22 (4 MiB).
    return size_t{1} << (8 + 2 * code);
}

uint64_t lz4mtCompressBound(uint64_t inputSize, const Lz4MtStreamDescriptor& sd) {
    const uint64_t block = lz4mtBlockMaximumSize(sd.bd.blockMaximumSize);
    if (block == 0) return 0;
    // Rounds up: 5 MiB in 4 MiB blocks makes 2 blocks. The sum below counts the optional size
    // field and content checksum even when the descriptor leaves them out.
    const uint64_t blocks = (inputSize + block - 1) / block;
    const uint64_t perBlock = 4 + (sd.flg.blockChecksum ? 4 : 0);
    // A block never grows: an incompressible one is stored as it is.
    return 4 + 2 + 8 + 1 + inputSize + blocks * perBlock + 4 + 4;
}

Lz4MtResult lz4mtCompress(Lz4MtContext* ctx, const Lz4MtStreamDescriptor* sd) {
    if (!ctx) return LZ4MT_RESULT_ERROR;
    if (!sd || !ctx->read || !ctx->write || !ctx->compress) return finish(ctx, LZ4MT_RESULT_ERROR);
    if (!validDescriptor(*sd)) return finish(ctx, LZ4MT_RESULT_INVALID_HEADER);

    uint8_t header[4 + 2 + 8 + 1];
    size_t h = 0;
    putLe32(header, kLz4MtMagicNumber);
    h = 4;
    // Flags must be 0 or 1, as each gets a single bit. The default descriptor gives 0x64 here and
    // 0x70 for the next byte.
    header[h++] = static_cast<uint8_t>((sd->flg.versionNumber << 6) | (sd->flg.blockIndependence << 5) |
                                       (sd->flg.blockChecksum << 4) | (sd->flg.streamSize << 3) |
                                       (sd->flg.streamChecksum << 2));
    header[h++] = static_cast<uint8_t>(sd->bd.blockMaximumSize << 4);
    if (sd->flg.streamSize) {
        for (int i = 0; i < 8; ++i) header[h++] = static_cast<uint8_t>(sd->streamSize >> (8 * i));
    }
    // The header checksum is the second lowest byte of the hash, taken over the descriptor without
    // the magic number.
    header[h] = static_cast<uint8_t>((XXH32(header + 4, h - 4, 0) >> 8) & 0xFF);
    ++h;
    if (!writeFully(ctx, header, h)) return finish(ctx, LZ4MT_RESULT_CANNOT_WRITE);

    const size_t blockSize = lz4mtBlockMaximumSize(sd->bd.blockMaximumSize);
    // hardware_concurrency may return 0, hence the minimum of 1. The limit also bounds how many
    // blocks are held in memory at once.
    const size_t maxInFlight =
        ctx->mode == LZ4MT_MODE_PARALLEL ? std::max(1u, std::thread::hardware_concurrency()) : 1;
    XXH32_state_t* xxh = XXH32_createState();
    if (!xxh) return finish(ctx, LZ4MT_RESULT_ERROR);
    XXH32_reset(xxh, 0);

    std::deque<std::future<PackedBlock>> inFlight;
    uint64_t total = 0;
    Lz4MtResult result = LZ4MT_RESULT_OK;
    // get() waits for an asynchronous block and runs a deferred one on this thread. After a failed
    // write the remaining blocks are still collected but not written, so the first failure stands.
    auto drainOne = [&]() {
        PackedBlock b = inFlight.front().get();
        inFlight.pop_front();
        if (result == LZ4MT_RESULT_OK && !writeBlock(ctx, *sd, b)) result = LZ4MT_RESULT_CANNOT_WRITE;
    };
    for (;;) {
        // Room for the bytes the input has left when its size is known (a buffer), not the whole
        // block's 4 MiB for every small frame; the size is only a hint: a block it filled may hold more.
        const size_t hint =
            ctx->inputSize > total ? static_cast<size_t>(std::min<uint64_t>(blockSize, ctx->inputSize - total)) : 0;
        Bytes raw(hint != 0 ? hint : blockSize);
        size_t got = readFully(ctx, raw.data(), raw.size());
        uint8_t more = 0;
        // A buffer sized by the hint and filled exactly does not show whether the input has ended,
        // so one more byte is tried. If it arrives, the buffer grows to a full block and filling
        // goes on. Thus got < blockSize holds only at the end of the input, which the loop exit
        // below relies on.
        if (got == raw.size() && got < blockSize && readFully(ctx, &more, 1) == 1) {
            raw.resize(blockSize);
            raw[got++] = more;
            got += readFully(ctx, raw.data() + got, blockSize - got);
        }
        // Input whose length is a multiple of the block size, zero included, ends here, so no
        // empty block is queued.
        if (got == 0) break;
        raw.resize(got);
        // Must come before raw is moved into the task, and in read order, because the digest
        // covers the uncompressed content.
        XXH32_update(xxh, raw.data(), got);
        total += got;
        // A frame of one block is packed on the calling thread: a thread started for it alone
        // costs more than the packing.
        const bool alone = got < blockSize && inFlight.empty();
        const auto launch =
            ctx->mode == LZ4MT_MODE_PARALLEL && !alone ? std::launch::async : std::launch::deferred;
        inFlight.push_back(std::async(launch, packBlock, ctx->compress, ctx->compressBound, std::move(raw)));
        while (inFlight.size() >= maxInFlight) drainOne();
        if (got < blockSize) break;
    }
    while (!inFlight.empty()) drainOne();

    const uint32_t digest = XXH32_digest(xxh);
    XXH32_freeState(xxh);
    if (result != LZ4MT_RESULT_OK) return finish(ctx, result);
    // Only known after the blocks are written, so on a mismatch the output already holds a frame
    // without its end mark.
    if (sd->flg.streamSize && total != sd->streamSize) return finish(ctx, LZ4MT_RESULT_STREAM_SIZE_MISMATCH);

    uint8_t tail[8];
    putLe32(tail, 0);  // end mark
    putLe32(tail + 4, digest);
    if (!writeFully(ctx, tail, sd->flg.streamChecksum ? 8 : 4)) return finish(ctx, LZ4MT_RESULT_CANNOT_WRITE);
    return finish(ctx, LZ4MT_RESULT_OK);
}
