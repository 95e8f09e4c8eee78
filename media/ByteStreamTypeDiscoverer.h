// File-type discovery: the kind of file on a byte stream, told from its first 100 bytes; a file
// none of them names is still a legacy HWO stream when its header is one and a whole chunk follows
// somewhere (the first chunk's id damaged), which a search of the stream finds.
#pragma once

#include <cstdint>

#include "common/kyv_bytestream.h"
#include "media/ReaderKindRows.h"

namespace KYV {

// The kinds are stored numbers, one a row of media/ReaderKindRows.h beside these two.
enum KYVByteStreamType : int32_t {
    kByteStreamUnknown = 0,     // no test matched, or fewer than 100 bytes could be read
    kByteStreamUnassigned = 4,  // never produced; refused like 0
#define KYV_BYTE_STREAM_ENUMERATOR(name, number, ...) kByteStream##name = number,
    KYV_READER_KIND_ROWS(KYV_BYTE_STREAM_ENUMERATOR)
#undef KYV_BYTE_STREAM_ENUMERATOR
};

namespace detail {
#define KYV_BYTE_STREAM_NUMBER(name, number, ...) number,
inline constexpr int kReaderKindNumbers[] = {0, 4, KYV_READER_KIND_ROWS(KYV_BYTE_STREAM_NUMBER)};
#undef KYV_BYTE_STREAM_NUMBER
constexpr bool NumbersDistinct() {
    for (const int a : kReaderKindNumbers) {
        int seen = 0;
        for (const int b : kReaderKindNumbers) seen += a == b;
        if (seen != 1) return false;
    }
    return true;
}
static_assert(NumbersDistinct(), "a reader kind's stored number is taken: give the new row a number of its own");
}  // namespace detail

class ByteStreamTypeDiscoverer {
public:
    static constexpr unsigned int kDiscoveryLength = 100;

    // Reads up to 100 bytes from position 0 and puts the position back before any test. A
    // stream that returns a short count gives 0; one that throws on a short read passes its
    // error on (its position is then not restored).
    static KYVByteStreamType GetByteStreamType(IByteStream& byteStream);
    // As above; a null stream throws bad_pointer_exception "byteStream cannot be null".
    static KYVByteStreamType GetByteStreamType(IByteStream* byteStream);

    // Each looks at fixed offsets of a 100-byte buffer only.
    static bool IsLegacyHWOByteStream(const unsigned char* buffer);
    static bool IsMKVByteStream(const unsigned char* buffer);
    static bool IsContainerXMLHeaderFile(const unsigned char* buffer);
    static bool IsBitmapByteStream(const unsigned char* buffer);
    static bool IsWaveByteStream(const unsigned char* buffer);
    static bool IsTiffByteStream(const unsigned char* buffer);
    static bool IsDpxByteStream(const unsigned char* buffer);
    static bool IsPngByteStream(const unsigned char* buffer);
    // A legacy header the parser takes (with a picture size) and a whole chunk after it; reads the
    // stream and puts its position back.
    static bool IsDamagedLegacyHWOByteStream(IByteStream& byteStream, const unsigned char* buffer);
};

}  // namespace KYV
