#pragma once
// Helpers of the parser tests: EBML elements built by hand (leaves of each type, masters), whole
// files, and a parser over bytes in memory.

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "common/kyv_memory_bytestream.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerReader.h"
#include "support/mkv_test_support.h"

namespace mkvtest {

constexpr unsigned long long kEbmlId = 0x1A45DFA3;
constexpr unsigned long long kSegmentId = 0x18538067;
constexpr unsigned long long kSeekHeadId = 0x114D9B74;
constexpr unsigned long long kSeekId = 0x4DBB;
constexpr unsigned long long kInfoId = 0x1549A966;
constexpr unsigned long long kTracksId = 0x1654AE6B;
constexpr unsigned long long kTrackEntryId = 0xAE;
constexpr unsigned long long kClusterId = 0x1F43B675;
constexpr unsigned long long kCuesId = 0x1C53BB6B;
constexpr unsigned long long kAttachmentsId = 0x1941A469;
constexpr unsigned long long kChaptersId = 0x1043A770;
constexpr unsigned long long kTagsId = 0x1254C367;

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// An unsigned leaf in its fewest bytes (one byte for 0).
inline Bytes Uint(unsigned long long id, unsigned long long value) {
    int width = 1;
    while (width < 8 && (value >> (8 * width)) != 0) ++width;
    return Element(id, BigEndian(value, width));
}

inline Bytes Float(unsigned long long id, double value, int width = 8) {
    Bytes payload;
    if (width == 4) {
        float f = static_cast<float>(value);
        unsigned int bits;
        std::memcpy(&bits, &f, 4);
        payload = BigEndian(bits, 4);
    } else {
        unsigned long long bits;
        std::memcpy(&bits, &value, 8);
        payload = BigEndian(bits, 8);
    }
    return Element(id, payload);
}

inline Bytes Text(unsigned long long id, const std::string& text) {
    return Element(id, Bytes(text.begin(), text.end()));
}

inline Bytes Master(unsigned long long id, std::initializer_list<Bytes> children) {
    return Element(id, Concat(children));
}

// A master of the unknown size (the 8-byte all-ones code).
inline Bytes UnknownSizeMaster(unsigned long long id, std::initializer_list<Bytes> children) {
    return Concat({Id(id), Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, Concat(children)});
}

inline Bytes EbmlHeader() {
    return Master(kEbmlId, {Uint(0x4286, 1), Text(0x4282, "matroska"), Uint(0x4287, 2)});
}

// A Segment whose size field takes 8 bytes, so a test can tell its payload start (header + 12).
inline Bytes Segment(std::initializer_list<Bytes> children) {
    Bytes payload = Concat(children);
    return Concat({Id(kSegmentId), Vint(payload.size(), 8), payload});
}

inline Bytes File(std::initializer_list<Bytes> segmentChildren) {
    return Concat({EbmlHeader(), Segment(segmentChildren)});
}

// Where the payload of File's Segment starts.
inline unsigned long long SegmentPayloadStart() { return EbmlHeader().size() + 12; }

// A reader and a parser over bytes in memory (short reads allowed, as the demuxer sets).
class ParserOver {
public:
    explicit ParserOver(const Bytes& bytes) {
        auto* stream = new KYV::MemoryByteStream(bytes);
        stream->SetPartialReadPolicy(true);
        m_reader.Open(stream);
        m_parser = std::make_unique<MKV::ContainerParser>(&m_reader);
    }

    MKV::ContainerParser* operator->() { return m_parser.get(); }
    MKV::ContainerParser* get() { return m_parser.get(); }
    MKV::ContainerReader& Reader() { return m_reader; }
    MKV::MkvEbmlRecovery& Recovery() { return *m_parser->EbmlRecovery(); }
    MKV::MkvSegment& Seg() { return *m_parser->Segment(); }
    MKV::MkvTrackEntry* Entry(unsigned long long index = 0) {
        return m_parser->Segment()->Tracks()->TrackEntry(index);
    }

    // Puts the reader right after the ID of the element at position, as the element loop leaves it
    // (with no payload limit); returns the ID.
    unsigned long long At(unsigned long long position) {
        m_reader.SetCurrentPosition(position, false);
        m_reader.SetCurrentElementPosition(position);
        m_reader.SetPayloadLimit(MKV::UNKNOWN_VALUE);
        unsigned long long id = 0;
        m_reader.ReadID(id);
        return id;
    }

    // Reads elements until the loop reports the end; returns how many calls it took.
    int ReadAll() {
        unsigned long long id = 0;
        int calls = 0;
        while (!m_parser->ReadElement(id)) ++calls;
        return calls;
    }

private:
    MKV::ContainerReader m_reader;
    std::unique_ptr<MKV::ContainerParser> m_parser;
};

// Where needle first starts in haystack (the tests place elements by searching their bytes).
inline unsigned long long Find(const Bytes& haystack, const Bytes& needle, unsigned long long from = 0) {
    for (size_t i = static_cast<size_t>(from); i + needle.size() <= haystack.size(); ++i)
        if (std::equal(needle.begin(), needle.end(), haystack.begin() + i)) return i;
    return MKV::UNKNOWN_VALUE;
}

}  // namespace mkvtest
