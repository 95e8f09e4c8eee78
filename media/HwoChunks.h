// The chunks of a legacy HWO stream as bytes: where a whole chunk stands, the next one after a
// place, a chunk hidden inside another's payload, and whether a header record is one the parser
// takes. A chunk is whole when it carries the "PICT" id and a size of at least 2 bytes that ends
// either at the end of the stream or where the next "PICT" id stands: a size is trusted only
// when it leads there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/kyv_bytestream.h"
#include "media/VideoParser.h"

namespace KYV::hwo {

constexpr unsigned int kChunkHeaderSize = 8;
// The chunk's padded length from its data size: the header, the data and a pad byte when odd.
inline uint64_t PaddedChunkLength(uint64_t dataSize) {
    return (dataSize + kChunkHeaderSize + 1) & ~uint64_t{1};
}

// Whether the four bytes are the chunk id.
bool IsChunkId(const unsigned char* bytes);

// Reads count bytes at position when they all lie within the first streamSize bytes; the stream's
// position is left after them (or wherever a short read left it).
bool ReadAt(IByteStream& stream, uint64_t streamSize, uint64_t position, unsigned char* bytes, size_t count);

// Whether a whole chunk starts at position.
bool IsWholeChunkAt(IByteStream& stream, uint64_t streamSize, uint64_t position);

// The first whole chunk at or after from; streamSize when there is none. Reads the bytes in
// blocks, whatever they hold.
uint64_t FindWholeChunk(IByteStream& stream, uint64_t streamSize, uint64_t from);

// Whether a chain of chunks starts somewhere in the first length bytes and ends exactly at length:
// the payload of length bytes holds whole chunks at its end, so the size that gave that length
// ran over them. Work and memory grow linearly with length.
bool EndsWithChunks(const unsigned char* payload, size_t length);

// Why the parser refuses a header record: the text of its data_exception and the line it names.
struct HeaderFault {
    const wchar_t* message;  // null when the record is taken
    int line;
};
HeaderFault CheckHeader(const Global_header_type& header);

}  // namespace KYV::hwo
