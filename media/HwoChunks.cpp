/*
 * Locates chunk boundaries, either in a byte stream or in a payload already in memory, and checks
 * header records. On the stream side FindWholeChunk scans for ids and lets IsWholeChunkAt confirm
 * each one. Both read through ReadAt, which sets the position first, so neither depends on where
 * an earlier read left the stream. EndsWithChunks follows sizes from id to id in memory. Nothing
 * is kept between calls.
 */
#include "media/HwoChunks.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/kyv_reader_work.h"
#include "media/LittleEndian.h"

namespace KYV::hwo {

namespace {

constexpr size_t kIdLength = 4;
constexpr size_t kSearchBlock = 64 * 1024;

}  // namespace

bool IsChunkId(const unsigned char* bytes) { return std::memcmp(bytes, "PICT", kIdLength) == 0; }

bool ReadAt(IByteStream& stream, uint64_t streamSize, uint64_t position, unsigned char* bytes, size_t count) {
    // The first test keeps the subtraction from wrapping; adding position and count instead could
    // overflow.
    if (position > streamSize || streamSize - position < count) return false;
    stream.SetPosition(static_cast<unsigned long long>(position));
    return stream.Read(bytes, count) == count;
}

bool IsWholeChunkAt(IByteStream& stream, uint64_t streamSize, uint64_t position) {
    unsigned char header[kChunkHeaderSize] = {};
    if (!ReadAt(stream, streamSize, position, header, kChunkHeaderSize) || !IsChunkId(header)) return false;
    const uint64_t dataSize = GetLE32(header + 4);
    if (dataSize < 2) return false;
    // A data size of 5 gives 14: 8 of header, 5 of data, 1 of padding. An end past the stream
    // fails in ReadAt below.
    const uint64_t end = position + PaddedChunkLength(dataSize);
    if (end == streamSize) return true;
    unsigned char next[kIdLength] = {};
    return ReadAt(stream, streamSize, end, next, kIdLength) && IsChunkId(next);
}

uint64_t FindWholeChunk(IByteStream& stream, uint64_t streamSize, uint64_t from) {
    // Blocks overlap by the id's length less one, so an id across two blocks is found.
    std::vector<unsigned char> block(kSearchBlock);
    while (from + kIdLength <= streamSize) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(kSearchBlock, streamSize - from));
        if (!ReadAt(stream, streamSize, from, block.data(), count)) break;
        for (size_t i = 0; i + kIdLength <= count; ++i)
            if (block[i] == 'P' && IsChunkId(block.data() + i) &&
                IsWholeChunkAt(stream, streamSize, from + i))
                return from + i;
        if (count < kSearchBlock) break;
        // A full block tests starts up to 65532, so the next one begins 65533 bytes on.
        from += count - (kIdLength - 1);
    }
    // A failed read ends here too, so callers can't tell it from a stream without a whole chunk.
    return streamSize;
}

bool EndsWithChunks(const unsigned char* payload, size_t length) {
    // Every place a walk from an id passed through and that led nowhere is marked, and a later walk
    // that meets it stops there: each place is walked through once at most.
    std::vector<bool> deadEnd;
    for (size_t start = 0; start + kChunkHeaderSize <= length; ++start) {
        // Only places with room for a whole header are searched: with a length of 20, the last is
        // 12.
        const void* found = std::memchr(payload + start, 'P', length - kChunkHeaderSize + 1 - start);
        if (found == nullptr) return false;
        const size_t from = start;
        start = static_cast<size_t>(static_cast<const unsigned char*>(found) - payload);
        CountReaderWork(start - from + 1);
        if (!IsChunkId(payload + start)) continue;
        if (deadEnd.empty()) deadEnd.assign(length, false);
        std::vector<size_t> walked;
        uint64_t at = start;
        for (;;) {
            // Tested before the bounds, since landing exactly on the end is success, while
            // overshooting it must stop before anything is indexed.
            if (at == length) return true;
            if (at + kChunkHeaderSize > length || deadEnd[static_cast<size_t>(at)] ||
                !IsChunkId(payload + at) || GetLE32(payload + at + 4) < 2)
                break;
            walked.push_back(static_cast<size_t>(at));
            CountReaderWork(1);
            at += PaddedChunkLength(GetLE32(payload + at + 4));
        }
        // Where a walk leads depends only on its place, so a failed one condemns every place it
        // passed.
        for (size_t place : walked) deadEnd[place] = true;
    }
    return false;
}

HeaderFault CheckHeader(const Global_header_type& header) {
    // The first fault found is the one reported; a width or height equal to its maximum passes.
    if (header.frame_count == 0) return {L"No frames", 65};
    if (header.frame_width > MAX_VIDEO_WIDTH) return {L"Frame width too big", 66};
    if (header.frame_height > MAX_VIDEO_HEIGHT) return {L"Frame height too big", 67};
    // A rate of 0 frames per second has no frame duration to number frames or seek by.
    if (header.frame_rate_numerator == 0) return {L"Invalid frame rate (numerator is 0)", 68};
    return {nullptr, 0};
}

}  // namespace KYV::hwo
