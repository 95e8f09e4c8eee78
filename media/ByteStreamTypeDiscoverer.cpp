/*
 * Tells the kind of a file from its first 100 bytes, and searches further only when no signature
 * matches. GetByteStreamType fills one buffer, restores the position and hands the buffer to the
 * head test of each discovered reader kind. The signature tests are plain comparisons at fixed
 * offsets; the test for a damaged legacy file alone goes back to the stream.
 */
#include "media/ByteStreamTypeDiscoverer.h"

#include <cstring>

#include "common/kyv_filelib.h"
#include "common/kyv_thread.h"
#include "media/HwoChunks.h"
#include "media/MediaThrow.h"
#include "media/ReaderKinds.h"

namespace KYV {

namespace {

bool BytesAt(const unsigned char* buffer, unsigned int offset, const char* text, unsigned int length) {
    // The length is passed because some signatures hold a zero byte, where a string length would
    // stop early. Nothing is bounds-checked: the furthest test in use ends at byte 76 of the 100.
    return memequal(buffer + offset, text, length);
}

}  // namespace

KYVByteStreamType ByteStreamTypeDiscoverer::GetByteStreamType(IByteStream* byteStream) {
    if (byteStream == nullptr)
        media_throw<bad_pointer_exception>(L"byteStream cannot be null", "GetByteStreamType", 8);
    return GetByteStreamType(*byteStream);
}

KYVByteStreamType ByteStreamTypeDiscoverer::GetByteStreamType(IByteStream& byteStream) {
    unsigned char buffer[kDiscoveryLength] = {};
    const unsigned long long position = byteStream.GetPosition();
    byteStream.SetPosition(0ull);
    const unsigned long long got = byteStream.Read(buffer, kDiscoveryLength);
    byteStream.SetPosition(position);
    if (got < kDiscoveryLength) return kByteStreamUnknown;
    // The first row that matches wins, so the order of the rows matters wherever two tests could
    // accept the same file.
    for (const ReaderKind& row : ReaderKinds())
        if (row.discovered && row.head(buffer)) return row.kind;
    if (IsDamagedLegacyHWOByteStream(byteStream, buffer)) return kByteStreamLegacyHWO;
    return kByteStreamUnknown;
}

bool ByteStreamTypeDiscoverer::IsDamagedLegacyHWOByteStream(IByteStream& byteStream,
                                                            const unsigned char* buffer) {
    // A header the parser takes, and a whole chunk somewhere after it: the first chunk's id is
    // damaged, and the frames after it are still there to play.
    Global_header_type header{};
    // Copied, not cast, since a byte buffer need not be aligned for the record.
    std::memcpy(&header, buffer + kLegacyHeaderRecordOffset, sizeof header);
    if (hwo::CheckHeader(header).message != nullptr || header.frame_width == 0 || header.frame_height == 0)
        return false;
    const unsigned long long position = byteStream.GetPosition();
    bool found = false;
    try {
        const unsigned long long size = file_size(byteStream);
        // The search starts behind the header; a result below the stream's size means that a whole
        // chunk was found.
        found = hwo::FindWholeChunk(byteStream, size, kLegacyHeaderSize) < size;
    } catch (const exception&) {
        // A stream that cannot be searched holds nothing found.
    }
    // Also reached when the search threw, so the caller's position is put back either way.
    byteStream.SetPosition(position);
    return found;
}

bool ByteStreamTypeDiscoverer::IsLegacyHWOByteStream(const unsigned char* buffer) {
    return BytesAt(buffer, 72, "PICT", 4);
}

bool ByteStreamTypeDiscoverer::IsMKVByteStream(const unsigned char* buffer) {
    return BytesAt(buffer, 0, "\x1A\x45\xDF\xA3", 4);
}

bool ByteStreamTypeDiscoverer::IsContainerXMLHeaderFile(const unsigned char* buffer) {
    return BytesAt(buffer, 22, "<ZUNK>", 6);
}

bool ByteStreamTypeDiscoverer::IsBitmapByteStream(const unsigned char* buffer) {
    return BytesAt(buffer, 0, "BM", 2);
}

bool ByteStreamTypeDiscoverer::IsWaveByteStream(const unsigned char* buffer) {
    // Only the form type is tested here; AudioParser itself checks the RIFF tag at the start.
    return BytesAt(buffer, 8, "WAVE", 4);
}

bool ByteStreamTypeDiscoverer::IsTiffByteStream(const unsigned char* buffer) {
    // "II" decides the byte order: an "II" file is never tried as "MM".
    if (BytesAt(buffer, 0, "II", 2)) return BytesAt(buffer, 2, "\x2A\x00", 2);
    return BytesAt(buffer, 0, "MM\x00\x2A", 4);
}

bool ByteStreamTypeDiscoverer::IsDpxByteStream(const unsigned char* buffer) {
    return BytesAt(buffer, 0, "SDPX", 4) || BytesAt(buffer, 0, "XPDS", 4);
}

bool ByteStreamTypeDiscoverer::IsPngByteStream(const unsigned char* buffer) {
    return BytesAt(buffer, 0, "\x89\x50\x4E\x47", 4);
}

}  // namespace KYV
