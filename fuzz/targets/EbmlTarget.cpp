// Target "ebml": the primitive reader walking a file's IDs and sizes, reading every known leaf
// with the typed element reads of its type and every block's header fields and frame. Its seeds
// include the start of a small file of every crafted shape; its memory cap follows each input's
// size.

#include <memory>

#include "common/kyv_memory_bytestream.h"
#include "common/kyv_reader_work.h"
#include "common/kyv_trace.h"
#include "fuzz/driver/FuzzTarget.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerWriter.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_MkvUtil.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_RecoveryTables.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_WriteContext.h"
#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"
#include "support/mkv_crafted_shapes.h"

namespace {

using KYV::fuzz::Bytes;

struct Frame {
    unsigned long long position = 0, data = 0, length = 0;
};

// A block's header fields and frame: track number, relative time code, flags, lace count, data.
void ReadBlock(MKV::IContainerReader& reader, unsigned long long end) {
    Frame f;
    unsigned long long track = 0;
    MKV::ReadVariable(&reader, track, MKV::kLevel4, L"FrameTrackNumber", f.position, f.data, f.length, false);
    short timeCode = 0;
    MKV::Read(&reader, timeCode, MKV::kLevel4, L"FrameTimeCode", f.position, f.data, f.length, false);
    unsigned char flags = 0;
    MKV::Read(&reader, flags, MKV::kLevel4, L"FrameFlag", f.position, f.data, f.length, false);
    if (flags & 0x06) {
        unsigned char laced = 0;
        MKV::Read(&reader, laced, MKV::kLevel4, L"ElementNumberOfFamesInTheLace", f.position, f.data,
                  f.length, false);
    }
    unsigned long long at = reader.GetCurrentPosition();
    if (at >= end) return;
    MKV::MkvBlockDataVector* frame = nullptr;
    reader.ReadBinary(frame, Bytes{0x11, 0x22}, end - at);
    frame->clear();
    delete frame;
}

// Reads one leaf of a known type at the reader's position (just behind its ID).
void ReadLeaf(MKV::IContainerReader& reader, const MKV::ElementInfo& info) {
    Frame f;
    const wchar_t* name = *info.name;
    switch (info.type) {
        case MKV::ElementType::UInt: {
            unsigned long long v = 0;
            MKV::Read(&reader, v, info.level, name, f.position, f.data, f.length, false);
            break;
        }
        case MKV::ElementType::Int:
        case MKV::ElementType::Date: {
            long long v = 0;
            MKV::Read(&reader, v, info.level, name, f.position, f.data, f.length, false);
            break;
        }
        case MKV::ElementType::Float: {
            double v = 0;
            MKV::Read(&reader, v, info.level, name, f.position, f.data, f.length, false);
            break;
        }
        case MKV::ElementType::Text: {
            std::string v;
            MKV::Read(&reader, v, info.level, name, f.position, f.data, f.length, false);
            break;
        }
        case MKV::ElementType::Block: {
            unsigned long long size = 0;
            unsigned long long payload = reader.ReadContainer(size);
            unsigned long long eof = reader.GetEOFPosition();
            if (size == MKV::UNKNOWN_VALUE || payload > eof || size > eof - payload) return;
            ReadBlock(reader, payload + size);
            reader.SetCurrentPosition(payload + size, false);
            break;
        }
        default: {
            std::vector<unsigned char> v;
            MKV::Read(&reader, v, info.level, name, f.position, f.data, f.length, false);
            break;
        }
    }
}

// Walks the elements in file order: into known masters, over unknown IDs by their size, through
// the leaves by their typed reads. A failed element moves the walk one byte on.
void Walk(MKV::IContainerReader& reader) {
    reader.SeekEOF();
    unsigned long long eof = reader.GetEOFPosition();
    if (eof == MKV::UNKNOWN_VALUE) return;
    try {
        reader.FindElement(0x1A45DFA3, true, 1024);  // the search the parser starts with
    } catch (const KYV::exception&) {
    }
    reader.SetCurrentPosition(0, true);
    for (int budget = 20000; budget > 0 && !reader.IsEndOfFile(); --budget) {
        unsigned long long start = reader.GetCurrentPosition();
        try {
            reader.SetCurrentElementPosition(0);
            unsigned long long id = 0;
            reader.ReadID(id);
            const MKV::ElementInfo* info = MKV::FindElementInfo(id);
            if (info != nullptr && info->type != MKV::ElementType::Master) {
                ReadLeaf(reader, *info);
            } else {
                Frame f;
                unsigned long long payload =
                    MKV::Read(&reader, info != nullptr ? info->level : MKV::kLevelUnknown, L"master",
                              f.position, f.data, f.length, false);
                // A master is entered; anything else is skipped by its size.
                if (info == nullptr && f.length != MKV::UNKNOWN_VALUE) {
                    if (f.length > eof - payload)
                        throw KYV::matroska_invalid_data_exception(L"past the end", L"", 0, "");
                    reader.SetCurrentPosition(payload + f.length, false);
                }
            }
        } catch (const KYV::exception&) {
            reader.SetCurrentPosition(start + 1, false);
        }
        if (reader.GetCurrentPosition() <= start) reader.SetCurrentPosition(start + 1, false);
        // The primitive reader reads from the bytes a memory stream lends it, past the stream's
        // count: the walk counts the bytes it passed.
        KYV::CountReaderWork(reader.GetCurrentPosition() - start);
    }
}

void Run(const uint8_t* data, size_t size) {
    MKV::ContainerReader reader;
    auto* stream = new KYV::MemoryByteStream(Bytes(data, data + size));
    stream->SetPartialReadPolicy(true);
    reader.Open(stream);
    KYV::TraceVisibilityChange quiet(false);
    Walk(reader);
}

class SeedWriter : public MKV::ElementWriteContext {
public:
    SeedWriter() : m_stream(new KYV::MemoryByteStream()) { m_writer.Open(*m_stream); }
    MKV::ContainerWriter* Writer() override { return &m_writer; }
    unsigned long long& SegmentStartPosition() override { return m_segmentStart; }
    Bytes Bytes_() const { return m_stream->data(); }

private:
    KYV::MemoryByteStream* m_stream;  // owned by the writer
    MKV::ContainerWriter m_writer;
    unsigned long long m_segmentStart = 0;
};

void SimpleBlock(SeedWriter& w, unsigned long long track, short time, unsigned char flags,
                 const Bytes& frame) {
    MKV::ContainerWriter* writer = w.Writer();
    std::vector<unsigned char> vint = writer->ToVInt(track);
    writer->WriteID(0xA3);
    writer->WriteVInt(vint.size() + 3 + frame.size());
    writer->WriteVInt(track);
    writer->SerializeInt(static_cast<long long>(time), 2);
    writer->SerializeInt(static_cast<unsigned long long>(flags), 1);
    writer->WriteEbmlBinary(frame);
}

// A small Matroska file written through the element model: header, segment, seek head, info,
// tracks, a cluster of blocks (one laced) and cues.
Bytes MatroskaSeed(bool withLace) {
    SeedWriter w;
    MKV::MkvEBML ebml;
    ebml.ElementWrite(&w);
    unsigned long long segment = 0, segmentData = 0;
    MKV::Write(&w, 0x18538067, MKV::UNKNOWN_VALUE, MKV::kLevel0, L"Segment", segment, segmentData, false, 8);
    w.SegmentStartPosition() = segmentData;
    auto segmentTree = std::make_unique<MKV::MkvSegment>();
    MKV::MkvInfo* info = segmentTree->Info();
    MKV::MkvTracks* tracks = segmentTree->Tracks();
    MKV::MkvCues* cues = segmentTree->Cues();
    unsigned long long seekHead = 0, seekData = 0;
    MKV::Write(&w, 0x114D9B74, 3 * 21, MKV::kLevel1, L"SeekHeader", seekHead, seekData, false, 0);
    info->WritePositionInSeekHead(&w, MKV::UNKNOWN_VALUE);
    tracks->WritePositionInSeekHead(&w, MKV::UNKNOWN_VALUE);
    cues->WritePositionInSeekHead(&w, MKV::UNKNOWN_VALUE);
    info->Duration()->Value() = 80.0;
    info->Title()->Value() = "fuzz";
    info->ElementWrite(&w);
    MKV::MkvTrackEntry* video = tracks->AddTrackEntry();
    video->TrackNumber()->Value() = 1;
    video->TrackUID()->Value() = 11;
    video->TrackType()->Value() = 1;
    video->CodecID()->Value() = "V_MS/VFW/FOURCC";
    video->CodecPrivate()->Value() = Bytes(48, 0x2A);
    video->TrackVideo()->VideoPixelWidth()->Value() = 64;
    video->TrackVideo()->VideoPixelHeight()->Value() = 48;
    MKV::MkvTrackEntry* audio = tracks->AddTrackEntry();
    audio->TrackNumber()->Value() = 2;
    audio->TrackUID()->Value() = 22;
    audio->TrackType()->Value() = 2;
    audio->CodecID()->Value() = "A_PCM/INT/LIT";
    audio->TrackAudio()->AudioChannels()->Value() = 2;
    tracks->ElementWrite(&w);
    unsigned long long cluster = 0, clusterData = 0;
    unsigned long long clusterAt = w.Writer()->GetCurrentPosition();
    MKV::Write(&w, 0x1F43B675, MKV::UNKNOWN_VALUE, MKV::kLevel1, L"Cluster", cluster, clusterData, false, 8);
    w.Writer()->WriteElement(0xE7, 0ULL, 0);
    SimpleBlock(w, 1, 0, 0x80, Bytes(20, 0x01));
    SimpleBlock(w, 2, 0, withLace ? 0x84 : 0x80,
                withLace ? Bytes{3, 1, 2, 3, 4, 5, 6, 7, 8} : Bytes(8, 0x02));
    SimpleBlock(w, 1, 40, 0x00, Bytes(12, 0x03));
    unsigned long long clusterEnd = w.Writer()->GetCurrentPosition();
    MKV::Write(&w, 0x1F43B675, clusterEnd - clusterData, MKV::kLevel1, L"Cluster", cluster, clusterData,
               false, 8);
    w.Writer()->SeekEOF();
    MKV::MkvCuePoint* point = cues->AddCuePoint();
    point->CueTime()->Value() = 0;
    point->AddCueTrackPositions()->CueTrack()->Value() = 1;
    point->CueTrackPositions()->CueClusterPosition()->Value() = clusterAt - segmentData;
    cues->ElementWrite(&w);
    info->WritePositionInSeekHead(&w, MKV::DETERMINE_VALUE);
    tracks->WritePositionInSeekHead(&w, MKV::DETERMINE_VALUE);
    cues->WritePositionInSeekHead(&w, MKV::DETERMINE_VALUE);
    return w.Bytes_();
}

// The most of a crafted shape the target starts from (see Seeds).
constexpr size_t kShapeBytes = 8192;

std::vector<Bytes> Seeds() {
    std::vector<Bytes> seeds = {MatroskaSeed(false), MatroskaSeed(true)};
    // Elements of every value type, a Void and a CRC-32 one after another.
    Bytes mixed = {0x42, 0x86, 0x81, 0x01, 0x44, 0x89, 0x84, 0x3F, 0x80, 0, 0, 0x7B, 0xA9, 0x83, 'a', 'b',
                   'c',  0x73, 0xA4, 0x82, 1,    2,    0x44, 0x61, 0x88, 0, 0, 0,    0,    0,    0,   0,
                   1,    0xEC, 0x82, 0,    0,    0xBF, 0x84, 1,    2,    3, 4, 0xFB, 0x81, 0xFF};
    seeds.push_back(mixed);
    // Every shape, cut to its first kShapeBytes. The walk reads a file in order, a byte at a time
    // where an element fails, and looks no further ahead than the search it starts with: what the
    // recovery shapes hold past their start (300 kB of filler, there for the demuxer's scan far
    // ahead, which the mkv target keeps whole) only walks the same bytes again, and took nine
    // tenths of this target's time.
    for (Bytes& shape : mkvtest::shapes::SmallShapes()) {
        if (shape.size() > kShapeBytes) shape.resize(kShapeBytes);
        seeds.push_back(std::move(shape));
    }
    return seeds;
}

KYV_FUZZ_TARGET(ebml, "EBML primitive reader and typed element reads", Run, Seeds, 15000, true,
                ::KYV::fuzz::kMemoryFollowsInput);

}  // namespace
