// Target "mkv": the demuxer opening a file held in memory (the pre-parse, every track to its
// start, the corrections of early fractal tracks), a walk over the tree it read, then every track
// pulled to its end (a track whose pull fails stops there), the tracks pulled in turn with the
// memory account over its limit (deferred frames read again), and seeks to cue times. Damage of
// any kind must end in the reader's own errors, in frames or in the end of a track. Seeds with
// many empty masters of each kind keep the element counts in view, and a small file of every
// crafted shape (tests/mkv/support/mkv_crafted_shapes.h) what the reader holds and does: the
// target's memory cap and work cap follow each input's size.

#include <algorithm>
#include <memory>

#include "common/kyv_trace.h"
#include "fuzz/driver/FuzzTarget.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Container.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ElementRead.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ElementWalk.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ReaderMemory.h"
#include "support/mkv_crafted_shapes.h"
#include "support/mkv_pull_support.h"

namespace {

using namespace mkvtest;

// Touches every element read, as a dump of the tree would, and reads the values held as their
// place in the file.
class Toucher : public MKV::ElementVisitor {
public:
    explicit Toucher(MKV::IContainerReader* reader) : m_reader(reader) {}
    unsigned long long sum = 0;
    void Enter(unsigned long long id, const wchar_t*, MKV::_MkvEbmlElementLevel,
               MKV::ElementBase& f) override {
        sum += id + f.ElementLength();
    }
    void Leave(unsigned long long, const wchar_t*, MKV::_MkvEbmlElementLevel, MKV::ElementBase&) override {}
    void Value(unsigned long long, const wchar_t*, MKV::_MkvEbmlElementLevel, MKV::ElementBase&,
               unsigned long long v) override {
        sum += v;
    }
    void Value(unsigned long long, const wchar_t*, MKV::_MkvEbmlElementLevel, MKV::ElementBase&,
               long long v) override {
        sum += static_cast<unsigned long long>(v);
    }
    void Value(unsigned long long, const wchar_t*, MKV::_MkvEbmlElementLevel, MKV::ElementBase&,
               double v) override {
        sum += v > 0 && v < 1e18 ? static_cast<unsigned long long>(v) : 0;
    }
    void Value(unsigned long long, const wchar_t*, MKV::_MkvEbmlElementLevel, MKV::ElementBase&,
               const std::string& v) override {
        sum += v.size();
    }
    void Value(unsigned long long, const wchar_t*, MKV::_MkvEbmlElementLevel, MKV::ElementBase&,
               const std::vector<unsigned char>& v) override {
        sum += v.size();
    }
    void Held(unsigned long long, const wchar_t*, MKV::_MkvEbmlElementLevel, MKV::ElementBase& f) override {
        try {
            sum += MKV::ReadHeldBytes(m_reader, f).size();
        } catch (const KYV::exception&) {
        }
    }

private:
    MKV::IContainerReader* m_reader;
};

// Bounds on one input's work: every pull reads the file again, so tracks and frames are capped.
constexpr unsigned long long kTracksPulled = 6;
constexpr size_t kFramesPerTrack = 20000;
constexpr unsigned long long kCueSeeks = 12;

using Demuxer = MKV::ZUNK_VELOMA_KYV_MKV_Container;

// One frame of the track into sum; false at the track's end.
bool PullOne(Demuxer& demuxer, unsigned long long number, unsigned long long& sum) {
    MKV::MkvBlockDataVector* data = nullptr;
    unsigned long long time = 0, duration = 0;
    bool key = false;
    if (demuxer.GetNextSample(number, &data, time, duration, key)) return false;
    std::unique_ptr<MKV::MkvBlockDataVector> frame(data);
    sum += time + duration + frame->size() + (key ? 1 : 0) + (frame->size() != 0 ? frame->data()[0] : 0);
    frame->clear();
    return true;
}

// Pulls a track until its end or its error; the number of frames delivered.
size_t PullToEnd(Demuxer& demuxer, unsigned long long number, unsigned long long& sum) {
    size_t frames = 0;
    try {
        while (frames < kFramesPerTrack && PullOne(demuxer, number, sum)) ++frames;
    } catch (const KYV::exception&) {
        // A recovery that found nothing to resume at, or a track whose frames cannot be read.
    }
    return frames;
}

void Pulls(Demuxer& demuxer, unsigned long long& sum) {
    unsigned long long count = 0;
    demuxer.GetNumberOfTracks(count);
    count = std::min(count, kTracksPulled);
    std::vector<unsigned long long> numbers;
    for (unsigned long long i = 0; i < count; ++i)
        numbers.push_back(demuxer.GetTrackDescription(i).trackNumber);
    for (unsigned long long number : numbers) {
        demuxer.Seek(0, number);
        PullToEnd(demuxer, number, sum);
    }
    // In turn from the start: the other tracks' buffers, deferral and re-reads.
    demuxer.Seek();
    MKV::ContainerParser* parser = demuxer.Parser();
    parser->AdjustReaderMemoryUsed(static_cast<long long>(parser->ReaderMemoryLimit()));
    for (size_t round = 0; round < kFramesPerTrack; ++round) {
        bool any = false;
        for (unsigned long long number : numbers) {
            try {
                any = PullOne(demuxer, number, sum) || any;
            } catch (const KYV::exception&) {
            }
        }
        if (!any) break;
    }
    MKV::MkvCues* cues = parser->Segment()->Cues();
    MKV::MkvTracks* tracks = parser->Segment()->Tracks();
    for (unsigned long long i = 0; i < std::min(cues->CueDataCount(), kCueSeeks); ++i) {
        unsigned long long number = cues->CueData(i).cueTrack;
        if (tracks->TrackIndex(number) >= tracks->TrackEntryCount()) continue;
        try {
            demuxer.Seek(cues->CueData(i).cueTime + i % 2, number);
            PullOne(demuxer, number, sum);
        } catch (const KYV::exception&) {
        }
    }
    // Seeks that no cue places: the walk over the clusters' headers, which later seeks go on from.
    for (unsigned long long number : numbers) {
        for (unsigned long long time : {1ULL, 1000ULL, 1ULL << 40}) {
            try {
                demuxer.Seek(time, number);
                PullOne(demuxer, number, sum);
            } catch (const KYV::exception&) {
            }
        }
    }
}

void Run(const uint8_t* data, size_t size) {
    KYV::TraceVisibilityChange quiet(false);
    std::unique_ptr<Demuxer> demuxer;
    try {
        demuxer = std::make_unique<Demuxer>(new KYV::MemoryByteStream(Bytes(data, data + size)));
    } catch (const KYV::exception&) {
        return;  // not a Matroska file ("EBML tag not found" and the like), or bad codec data
    }
    MKV::ContainerParser* parser = demuxer->Parser();
    Toucher toucher(parser->Reader());
    MKV::WalkElements(parser->EBML(), parser->Segment(), toucher);
    for (unsigned long long i = 0; i < parser->Segment()->TracksCount(); ++i)
        for (unsigned long long k = 0; k < parser->Segment()->Tracks(i)->TrackEntryCount(); ++k)
            toucher.sum += parser->Segment()->Tracks(i)->TrackEntry(k)->HeaderStrippingData().size();
    unsigned long long duration = 0;
    toucher.sum += demuxer->GetSegmentDuration(duration);
    Pulls(*demuxer, toucher.sum);
}

Bytes SeekEntry(unsigned long long id, unsigned long long position) {
    return Master(kSeekId, {Element(0x53AB, Id(id)), Uint(0x53AC, position)});
}

// A file with every kind of level-1 element; crc adds a CRC-32 at the front of each and elements
// that the table does not know.
Bytes Seed(bool crc) {
    Bytes c = crc ? Bytes{0xBF, 0x84, 1, 2, 3, 4} : Bytes{};
    Bytes unknown = crc ? Uint(0x56AA, 6500) : Bytes{};
    Bytes video = Master(
        kTrackEntryId,
        {c, Uint(0xD7, 1), Uint(0x73C5, 11), Uint(0x83, 1), Text(0x86, "V_MS/VFW/FOURCC"),
         Element(0x63A2, Bytes(48, 0x2A)), Uint(0x23E383, 40000000), unknown,
         Master(0xE0, {Uint(0xB0, 64), Uint(0xBA, 48), Uint(0x54B2, 0)}),
         Master(0x6D80, {Master(0x6240, {Master(0x5034, {Uint(0x4254, 3), Element(0x4255, {0, 0, 1})})})})});
    Bytes audio =
        Master(kTrackEntryId, {Uint(0xD7, 2), Uint(0x73C5, 22), Uint(0x83, 2), Text(0x86, "A_PCM/INT/LIT"),
                               Text(0x22B59C, "ger"),
                               Master(0xE1, {Float(0xB5, 48000.0), Uint(0x9F, 2), Uint(0x6264, 16)})});
    return File(
        {Master(kSeekHeadId, {c, SeekEntry(kInfoId, 120), SeekEntry(kTracksId, 200), SeekEntry(kCuesId, 900),
                              SeekEntry(kClusterId, 700)}),
         Bytes{0xEC, 0x84, 0, 0, 0, 0},
         Master(kInfoId, {c, Uint(0x2AD7B1, 1000000), Float(0x4489, 80.0), Text(0x7BA9, "fuzz"),
                          Element(0x4461, BigEndian(1, 8)), unknown}),
         Master(kTracksId, {c, video, audio}),
         Master(kChaptersId, {c, Master(0x45B9, {Master(0xB6, {Uint(0x73C4, 5), Uint(0x91, 0),
                                                               Master(0x80, {Text(0x85, "One")})})})}),
         Master(kTagsId, {c, Master(0x7373, {Master(0x63C0, {Uint(0x63C5, 11)}),
                                             Master(0x67C8, {Text(0x45A3, "T"), Text(0x4487, "v")})})}),
         Master(kAttachmentsId, {c, Master(0x61A7, {Text(0x466E, "a"), Element(0x465C, Bytes(20, 7))})}),
         Master(kClusterId, {Uint(0xE7, 0), Element(0xA3, {0x81, 0, 0, 0x80, 1, 2, 3})}),
         Master(kCuesId, {Master(0xBB, {Uint(0xB3, 0), Master(0xB7, {Uint(0xF7, 1), Uint(0xF1, 700)})})})});
}

// Two tracks (one with header stripping) in clusters of SimpleBlocks, fixed, Xiph and EBML laces
// and block groups with and without references, indexed by Cues that the seek head lists.
Bytes FrameSeed() {
    auto clusters = [](std::vector<unsigned long long>* positions, SegmentBuilder& segment) {
        for (unsigned long long c = 0; c < 3; ++c) {
            const unsigned char tag = static_cast<unsigned char>(c);
            unsigned long long at = segment.Add(
                Cluster(1000 * c,
                        {SimpleBlock(1, 0, true, Bytes{tag, 1, 2, 3}), FixedLace(2, 0, 3, Bytes(12, tag)),
                         Group(1, 40, Bytes{tag, 4}, ReferenceBlock(-40)),
                         Element(kSimpleBlockId, BlockPayload(2, 60, kXiph, Bytes{2, tag, 5, 6, 7}, 2)),
                         Element(kSimpleBlockId, BlockPayload(2, 90, kEbmlLacing, Bytes{0x82, tag, 5, 6}, 2)),
                         Group(1, 80, Bytes(40, tag), Uint(0x9B, 40))}));
            if (positions != nullptr) positions->push_back(at);
        }
    };
    auto build = [&](unsigned long long cuesAt, std::vector<unsigned long long>* positions) {
        SegmentBuilder segment;
        segment.Add(SeekHead({{kCuesId, cuesAt}}));
        segment.Add(Master(kTracksId, {Track(1, 1, 40000000, ContentCompression(3, Bytes{0, 0, 1})),
                                       Track(2, 2, 20000000)}));
        clusters(positions, segment);
        return segment;
    };
    std::vector<unsigned long long> positions;
    SegmentBuilder segment = build(build(0, nullptr).Size(), &positions);
    segment.Add(
        Element(kCuesId, Concat({CuePoint(0, {{1, positions[0]}, {2, positions[0]}}),
                                 CuePoint(1000, {{1, positions[1]}}), CuePoint(2000, {{1, positions[2]}})})));
    return segment.File();
}

// A version-1 fractal video track of 544 lines (its geometry corrected at opening) and an audio
// track, in clusters of simple blocks, a fixed lace and block groups, indexed by Cues.
Bytes FractalSeed() {
    Bytes header(40, 0);
    header[0] = 40;
    header[16] = 'K', header[17] = 'Y', header[18] = 'V', header[19] = '2';
    Bytes codecPrivate = header + Bytes{1, 0, 0, 0} + Bytes(16, 9);
    Bytes video = Element(kTrackEntryId, Uint(0xD7, 1) + Uint(0x73C5, 1) + Uint(0x83, 1) +
                                             Text(0x86, "V_MS/VFW/FOURCC") + Element(0x63A2, codecPrivate) +
                                             Uint(0x23E383, 40000000) +
                                             Master(0xE0, {Uint(0xB0, 960), Uint(0xBA, 544)}));
    Bytes tracks = Element(kTracksId, video + Track(2, 2, 20000000));
    std::vector<Bytes> clusters = {
        Cluster(0, {SimpleBlock(1, 0, true, Bytes(30, 1)), SimpleBlock(2, 0, true, Bytes(8, 2)),
                    FixedLace(2, 20, 3, Bytes(12, 3)), SimpleBlock(1, 40, false, Bytes(20, 4))}),
        Cluster(1000, {Group(1, 0, Bytes(25, 5)), Group(1, 40, Bytes(10, 6), ReferenceBlock(-40)),
                       SimpleBlock(2, 0, true, Bytes(8, 7))})};
    auto layout = [&](unsigned long long cuesAt, std::vector<unsigned long long>& positions) {
        SegmentBuilder segment;
        segment.Add(SeekHead({{kCuesId, cuesAt}}));
        segment.Add(Master(kInfoId, {Uint(0x2AD7B1, 1000000), Float(0x4489, 1080.0)}));
        segment.Add(tracks);
        positions.clear();
        for (const Bytes& c : clusters) positions.push_back(segment.Add(c));
        unsigned long long end = segment.Size();
        segment.Add(Element(kCuesId, CuePoint(0, {{1, positions[0]}, {2, positions[0]}}) +
                                         CuePoint(1000, {{1, positions[1]}})));
        return std::make_pair(segment.File(), end);
    };
    std::vector<unsigned long long> positions;
    unsigned long long cuesAt = layout(0, positions).second;
    return layout(cuesAt, positions).first;
}

// count empty masters of id, one after another.
Bytes ManyEmpty(unsigned long long id, int count) {
    const Bytes one = Element(id, Bytes{});
    Bytes out;
    out.reserve(one.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out.insert(out.end(), one.begin(), one.end());
    return out;
}

// Element counts: many empty masters of each kind that a file's head can repeat, each inside
// its parents, so the reader's memory account and its lookups meet them in numbers.
Bytes ManyHeadMastersSeed() {
    constexpr int kMany = 1500;
    return File(
        {Element(kSeekHeadId, ManyEmpty(kSeekId, kMany)), ManyEmpty(kSeekHeadId, 300),
         Element(kInfoId, ManyEmpty(0x6924, kMany)), ManyEmpty(kInfoId, 300),
         Element(kTracksId,
                 Concat({ManyEmpty(kTrackEntryId, kMany),
                         Element(kTrackEntryId, Concat({Uint(0xD7, 1), ManyEmpty(0x6624, kMany),
                                                        Element(0xE2, Element(0xE3, ManyEmpty(0xE4, kMany))),
                                                        Element(0x6D80, ManyEmpty(0x6240, kMany))}))})),
         ManyEmpty(kTracksId, 300),
         Element(
             kChaptersId,
             Concat({ManyEmpty(0x45B9, kMany),
                     Element(0x45B9,
                             Concat({ManyEmpty(0xB6, kMany),
                                     Element(0xB6, Concat({ManyEmpty(0x80, kMany), ManyEmpty(0x6944, 50),
                                                           Element(0x6944, ManyEmpty(0x6911, kMany))}))}))})),
         Element(kTagsId, Concat({ManyEmpty(0x7373, kMany), Element(0x7373, ManyEmpty(0x67C8, kMany))})),
         ManyEmpty(kTagsId, 300), Element(kAttachmentsId, ManyEmpty(0x61A7, kMany)),
         Element(kCuesId, Concat({ManyEmpty(0xBB, kMany),
                                  Element(0xBB, Concat({ManyEmpty(0xB7, kMany),
                                                        Element(0xB7, ManyEmpty(0xDB, kMany))}))})),
         Cluster(0, {SimpleBlock(1, 0, true, Bytes{1})})});
}

// Element counts among the clusters: empty clusters, empty block groups, and groups with many
// references, block additions, time slices and reference frames.
Bytes ManyClusterMastersSeed() {
    constexpr int kMany = 1500;
    Bytes group = Element(kBlockId, BlockPayload(1, 0, 0, Bytes{2}));
    group = group + Concat({Element(0x75A1, ManyEmpty(0xA6, kMany)), Element(0x8E, ManyEmpty(0xE8, kMany)),
                            ManyEmpty(0xC8, kMany)});
    for (int i = 0; i < kMany; ++i) group = group + ReferenceBlock(-1);
    return File({Master(kTracksId, {Track(1, 1)}), ManyEmpty(kClusterId, 3000),
                 Element(kClusterId, Concat({Uint(0xE7, 10), ManyEmpty(kBlockGroupId, kMany),
                                             Element(kBlockGroupId, group), ManyEmpty(0x5854, 50)})),
                 Cluster(20, {SimpleBlock(1, 0, true, Bytes{3})})});
}

std::vector<Bytes> Seeds() {
    std::vector<Bytes> seeds = {
        Seed(false),
        Seed(true),
        FrameSeed(),
        FractalSeed(),
        ManyHeadMastersSeed(),
        ManyClusterMastersSeed(),
        Concat({EbmlHeader(), Id(kSegmentId), Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                UnknownSizeMaster(kTracksId, {Master(kTrackEntryId, {Uint(0xD7, 1), Uint(0x83, 17)})})})};
    for (Bytes& shape : mkvtest::shapes::SmallShapes()) seeds.push_back(std::move(shape));
    return seeds;
}

// The readers' rule of a million units and 64 a byte with every element read at its weight (each
// element read was one unit of that rule), and the frames handed out at theirs: every frame is a
// byte of the input at least, handed out by the pull of its track and again by the round over the
// tracks, and each seek hands out a frame more.
uint64_t WorkCap(const uint8_t*, size_t size) {
    using MKV::ReaderMemory;
    constexpr uint64_t kFrameUnits = ReaderMemory::kBlockFrameUnits + ReaderMemory::kLacedFrameUnits;
    constexpr uint64_t kSeeks = kCueSeeks + 3 * kTracksPulled;
    return ReaderMemory::kElementReadUnits * ::KYV::fuzz::InputWorkCap(size) +
           kFrameUnits * (2 * uint64_t{size} + kSeeks);
}

KYV_FUZZ_TARGET(mkv, "Matroska demuxer: open from memory, pull every track, seek to cues", Run, Seeds, 15000,
                true, ::KYV::fuzz::kMemoryFollowsInput, ::KYV::fuzz::kWorkFollowsInput, &WorkCap);

}  // namespace
