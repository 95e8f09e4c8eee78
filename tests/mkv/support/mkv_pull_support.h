#pragma once
// Helpers of the block, cue and pull tests: blocks, block groups, clusters, track entries and cue
// points built by hand; a segment whose level-1 elements know their positions; and a puller that
// opens such a file over any kind of stream, pre-parses it, seeks every track to 0 and pulls
// frames track by track, as the demuxer does.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerReader.h"
#include "support/mkv_parse_support.h"

namespace mkvtest {

constexpr unsigned long long kSimpleBlockId = 0xA3;
constexpr unsigned long long kBlockId = 0xA1;
constexpr unsigned long long kBlockGroupId = 0xA0;
constexpr unsigned long long kEncryptedBlockId = 0xAF;
constexpr unsigned char kKey = 0x80;
constexpr unsigned char kXiph = 0x02;
constexpr unsigned char kFixed = 0x04;
constexpr unsigned char kEbmlLacing = 0x06;

// A block's payload: track number (one byte up to 126), relative time code, flags, the lace
// count when the flags announce lacing, then the frame bytes.
inline Bytes BlockPayload(unsigned long long track, short relative, unsigned char flags, const Bytes& data,
                          int laceCount = 0) {
    // The narrowest coded number: a width's all-ones value is reserved.
    int width = 1;
    while (width < 8 && track >= (1ULL << (7 * width)) - 1) ++width;
    Bytes out = Vint(track, width) + BigEndian(static_cast<unsigned short>(relative), 2);
    out.push_back(flags);
    if ((flags & 0x06) != 0) out.push_back(static_cast<unsigned char>(laceCount - 1));
    return out + data;
}

// Frame contents that differ at every byte and from one seed to another, over more than 256 bytes.
inline Bytes PatternBytes(size_t size, unsigned char seed) {
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<unsigned char>(seed + i * 13 + (i >> 8));
    return out;
}

inline Bytes SimpleBlock(unsigned long long track, short relative, bool key, const Bytes& data) {
    return Element(kSimpleBlockId, BlockPayload(track, relative, key ? kKey : 0, data));
}

// A fixed-size lace of count frames over data (count must divide it for equal frames).
inline Bytes FixedLace(unsigned long long track, short relative, int count, const Bytes& data) {
    return Element(kSimpleBlockId, BlockPayload(track, relative, kKey | kFixed, data, count));
}

// A BlockGroup holding a Block of these bytes and the further children.
inline Bytes Group(unsigned long long track, short relative, const Bytes& data, const Bytes& more = {}) {
    return Element(kBlockGroupId, Element(kBlockId, BlockPayload(track, relative, 0, data)) + more);
}

inline Bytes ReferenceBlock(long long offset) {
    return Element(0xFB, BigEndian(static_cast<unsigned long long>(offset), 1));
}

inline Bytes Cluster(unsigned long long timecode, std::initializer_list<Bytes> blocks) {
    return Element(kClusterId, Uint(0xE7, timecode) + Concat(blocks));
}

// A track entry; a default duration of 0 leaves the element out.
// The codec private data of a fractal video track: a bitmap header with the compression code
// "KYV2" and the version word 2.
inline Bytes FractalBitmapHeader() {
    Bytes header(44, 0);
    header[0] = 40;
    header[16] = 'K';
    header[17] = 'Y';
    header[18] = 'V';
    header[19] = '2';
    header[40] = 2;
    return header;
}

inline Bytes Track(unsigned long long number, unsigned long long type,
                   unsigned long long defaultDurationNs = 0, const Bytes& more = {}) {
    Bytes out = Uint(0xD7, number) + Uint(0x73C5, number * 11) + Uint(0x83, type) + Text(0x86, "V_TEST");
    if (defaultDurationNs != 0) out = out + Uint(0x23E383, defaultDurationNs);
    return Element(kTrackEntryId, out + more);
}

// Header stripping of these bytes, or another compression algorithm.
inline Bytes ContentCompression(unsigned long long algorithm, const Bytes& settings = {}) {
    Bytes compression = Uint(0x4254, algorithm);
    if (!settings.empty()) compression = compression + Element(0x4255, settings);
    return Master(0x6D80, {Master(0x6240, {Element(0x5034, compression)})});
}

// A CuePoint with one CueTrackPositions per (track, cluster position), positions in 8 bytes so a
// cue list's size does not depend on them.
inline Bytes CuePoint(unsigned long long time,
                      std::vector<std::pair<unsigned long long, unsigned long long>> tracks) {
    Bytes out = Uint(0xB3, time);
    for (auto [track, position] : tracks)
        out = out + Element(0xB7, Uint(0xF7, track) + Element(0xF1, BigEndian(position, 8)));
    return Element(0xBB, out);
}

// The Segment's payload built element by element, each one's position in the segment known.
class SegmentBuilder {
public:
    unsigned long long Add(const Bytes& element) {
        unsigned long long at = m_payload.size();
        m_payload = m_payload + element;
        return at;
    }
    unsigned long long Size() const { return m_payload.size(); }
    // The whole file: EBML header, then the Segment (its payload starts at SegmentPayloadStart()).
    Bytes File() const {
        return Concat({EbmlHeader(), Id(kSegmentId), Vint(m_payload.size(), 8), m_payload});
    }

private:
    Bytes m_payload;
};

// A seek head listing elements by (ID, position in the segment), positions in 8 bytes.
inline Bytes SeekHead(std::vector<std::pair<unsigned long long, unsigned long long>> entries) {
    Bytes out;
    for (auto [id, position] : entries)
        out = out + Element(kSeekId, Element(0x53AB, Id(id)) + Element(0x53AC, BigEndian(position, 8)));
    return Element(kSeekHeadId, out);
}

// One frame as the pull delivered it.
struct Frame {
    unsigned long long time = 0;
    unsigned long long duration = 0;
    bool key = false;
    Bytes bytes;
    unsigned long long cluster = 0;
    unsigned char source = 0;  // the pull's read source
};

// A reader, a parser and the pulls over one file, the stream of the given kind.
class Puller {
public:
    explicit Puller(const Bytes& file, StreamKind kind = StreamKind::kMemory, bool seekToStart = true) {
        // A scratch folder only for the streams over a file.
        if (kind != StreamKind::kMemory) m_folder = std::make_unique<kyvtest::TempFolder>();
        KYV::IByteStream* stream = kind == StreamKind::kMemory ? new KYV::MemoryByteStream(file)
                                                               : MakeStream(kind, *m_folder, file, true);
        stream->SetPartialReadPolicy(true);
        m_reader.Open(stream);
        m_parser = std::make_unique<MKV::ContainerParser>(&m_reader);
        m_parser->Parse();
        if (seekToStart)
            for (unsigned long long i = 0; i < Tracks()->TrackEntryCount(); ++i)
                Seek(Tracks()->TrackNumber(i), 0);
    }

    MKV::ContainerParser* operator->() { return m_parser.get(); }
    MKV::ContainerParser* get() { return m_parser.get(); }
    MKV::ContainerReader& Reader() { return m_reader; }
    MKV::MkvTracks* Tracks() { return m_parser->Segment()->Tracks(); }
    MKV::MkvCues* Cues() { return m_parser->Segment()->Cues(); }
    MKV::MkvTrackEntry* Entry(unsigned long long number) { return Tracks()->GetTrackByTrackNumber(number); }

    // Seeks one track; returns the adjusted time and the chosen cluster's position in the segment.
    std::pair<unsigned long long, unsigned long long> Seek(unsigned long long number,
                                                           unsigned long long time) {
        unsigned long long cluster = 0;
        Cues()->Seek(m_parser.get(), Tracks()->TrackIndex(number), time, cluster);
        return {time, cluster};
    }

    std::optional<Frame> Pull(unsigned long long number) {
        MKV::MkvTrackEntry* entry = Entry(number);
        MKV::MkvBlockDataVector* data = nullptr;
        Frame frame;
        if (entry->GetNextSample(m_parser.get(), &data, frame.time, frame.duration, frame.key, frame.cluster))
            return std::nullopt;
        frame.bytes.assign(data->data(), data->data() + data->size());
        frame.source = entry->Sample_ReadSource();
        data->clear();
        delete data;
        return frame;
    }

    std::vector<Frame> PullAll(unsigned long long number, size_t limit = 100000) {
        std::vector<Frame> frames;
        while (frames.size() < limit) {
            std::optional<Frame> frame = Pull(number);
            if (!frame) break;
            frames.push_back(std::move(*frame));
        }
        return frames;
    }

private:
    std::unique_ptr<kyvtest::TempFolder> m_folder;  // outlives the reader's stream
    MKV::ContainerReader m_reader;
    std::unique_ptr<MKV::ContainerParser> m_parser;
};

inline std::vector<unsigned long long> Times(const std::vector<Frame>& frames) {
    std::vector<unsigned long long> out;
    for (const Frame& f : frames) out.push_back(f.time);
    return out;
}

inline std::vector<Bytes> Contents(const std::vector<Frame>& frames) {
    std::vector<Bytes> out;
    for (const Frame& f : frames) out.push_back(f.bytes);
    return out;
}

}  // namespace mkvtest
