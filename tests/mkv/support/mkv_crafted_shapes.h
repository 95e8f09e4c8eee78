#pragma once
// Crafted Matroska files of many small elements, one shape each, grown by a count: the tests read
// them at two counts (the reader's work and what it holds must follow the file), the fuzz targets
// start from small ones, and the tool mkv_shapes writes large ones for the heap checks through
// mkvdump. Every shape is a well-formed file but for its numbers: what a reader must take in
// proportion, or refuse.

#include <algorithm>
#include <string>
#include <vector>

#include "support/mkv_pull_support.h"

namespace mkvtest {
namespace shapes {

inline void Append(Bytes& out, const Bytes& part) { out.insert(out.end(), part.begin(), part.end()); }

// count copies of part.
inline Bytes Repeated(const Bytes& part, unsigned long long count) {
    Bytes out;
    out.reserve(part.size() * count);
    for (unsigned long long i = 0; i < count; ++i) Append(out, part);
    return out;
}

// A Segment of unknown size over its payload, behind the EBML header.
inline Bytes OpenSegment(const Bytes& payload) {
    Bytes out = Concat({EbmlHeader(), Id(kSegmentId), Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}});
    Append(out, payload);
    return out;
}

// An audio track entry numbered number (one byte of track number up to 126): 8-bit samples, one
// channel, 8 kHz, as the peers read it too.
inline Bytes AudioTrack(unsigned long long number, const Bytes& more = {}) {
    return Element(kTrackEntryId,
                   Uint(0xD7, number) + Uint(0x73C5, number) + Uint(0x83, 2) + Text(0x86, "A_PCM/INT/LIT") +
                       Element(0xE1, Float(0xB5, 8000.0, 4) + Uint(0x9F, 1) + Uint(0x6264, 8)) + more);
}

// The cluster that ends every shape: one frame of track 1.
inline Bytes ClosingCluster(unsigned long long timecode) {
    return Cluster(timecode, {SimpleBlock(1, 0, true, Bytes{0x5A})});
}

// count tracks whose frames lose a header of prefixBytes bytes, each with frames one-byte frames
// placed before the one frame of track count + 1, which is pulled first: the stripped bytes go
// in front of every frame handed out, and the frames waiting in the other tracks' buffers must not
// hold them each.
inline Bytes StrippedTracks(unsigned long long count, unsigned long long prefixBytes = 65536,
                            unsigned long long frames = 200) {
    Bytes entries;
    const Bytes prefix(prefixBytes, 0x47);
    for (unsigned long long t = 1; t <= count; ++t)
        Append(entries, AudioTrack(t, ContentCompression(3, prefix)));
    Append(entries, AudioTrack(count + 1));
    Bytes blocks = Uint(0xE7, 0);
    for (unsigned long long t = 1; t <= count; ++t)
        for (unsigned long long f = 0; f < frames; ++f)
            Append(blocks, SimpleBlock(t, static_cast<short>(f), true, Bytes{static_cast<unsigned char>(f)}));
    Append(blocks, SimpleBlock(count + 1, 0, true, Bytes{0x77}));
    return OpenSegment(Element(kTracksId, entries) + Element(kClusterId, blocks));
}

// count tracks, each with one fixed-size lace of frames one-byte frames in one cluster: read in
// turn, every track holds its lace at once.
inline Bytes LacedTracks(unsigned long long count, int frames = 200) {
    Bytes entries;
    Bytes blocks = Uint(0xE7, 0);
    for (unsigned long long t = 1; t <= count; ++t) {
        Append(entries, AudioTrack(t));
        Append(blocks,
               FixedLace(t, 0, frames, Bytes(static_cast<size_t>(frames), static_cast<unsigned char>(t))));
    }
    return OpenSegment(Element(kTracksId, entries) + Element(kClusterId, blocks));
}

// count clusters of one one-byte frame each: a long recording, which must play to its end.
inline Bytes OneFrameClusters(unsigned long long count) {
    Bytes out = Element(kTracksId, AudioTrack(1));
    out.reserve(out.size() + 20 * count);
    for (unsigned long long c = 0; c < count; ++c)
        Append(out, Cluster(c * 10, {SimpleBlock(1, 0, true, Bytes{static_cast<unsigned char>(c)})}));
    return OpenSegment(out);
}

// count Cues elements in front of the clusters, each holding an empty cue point: each is a place
// the pre-parse visits.
inline Bytes EmptyCues(unsigned long long count) {
    return OpenSegment(Element(kTracksId, AudioTrack(1)) +
                       Repeated(Element(kCuesId, Bytes{0xBB, 0x80}), count) + ClosingCluster(0));
}

// count empty clusters, then one with a frame.
inline Bytes TinyClusters(unsigned long long count) {
    return OpenSegment(Element(kTracksId, AudioTrack(1)) + Repeated(Element(kClusterId, {}), count) +
                       ClosingCluster(1000));
}

// count numbered track entries and one frame of track 1: every track is sought and pulled.
inline Bytes ManyTracks(unsigned long long count) {
    Bytes entries;
    for (unsigned long long t = 1; t <= count; ++t) Append(entries, AudioTrack(t));
    return OpenSegment(Element(kTracksId, entries) + ClosingCluster(0));
}

// One track with count empty content encodings (each one a zlib compression of the frames, by
// the elements' defaults: the track is refused, once they are settled).
inline Bytes ManyEncodings(unsigned long long count) {
    const Bytes encodings = Element(0x6D80, Repeated(Element(0x6240, {}), count));
    return OpenSegment(Element(kTracksId, AudioTrack(1, encodings)) + ClosingCluster(0));
}

// count chains of masters of unknown size, each as deep as the element table goes (a cluster, its
// block group, the group's additions, one addition), every chain ended by the next cluster.
inline Bytes DeepUnknownSizes(unsigned long long count) {
    auto open = [](unsigned long long id) {
        return Id(id) + Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    };
    Bytes chain = open(kClusterId) + Uint(0xE7, 0) + open(kBlockGroupId) +
                  Element(kBlockId, BlockPayload(1, 0, 0, Bytes{0x33})) + open(0x75A1) + open(0xA6) +
                  Uint(0xEE, 2) + Element(0xA5, Bytes{1, 2});
    Bytes head = open(kTracksId) + open(kTrackEntryId) + Uint(0xD7, 1) + Uint(0x83, 2) + open(0x6D80) +
                 open(0x6240) + open(0x5034) + Uint(0x4254, 3);
    return OpenSegment(head + Repeated(chain, count) + ClosingCluster(0));
}

// A seek head of count entries that list place(i) as Cues (positions in 4 bytes, so the head's
// size follows the count alone), then the track list, then after(i) for each i, then the closing
// cluster; place(i) is the position of after(i) in the segment.
template <typename After>
inline Bytes ListedPlaces(unsigned long long count, unsigned long long listedId, After after) {
    const Bytes tracks = Element(kTracksId, AudioTrack(1));
    const unsigned long long entry = 17;  // Seek(2 + 1) + SeekID(2 + 1 + 4) + SeekPosition(2 + 1 + 4)
    unsigned long long at = 12 + entry * count + tracks.size();
    Bytes entries;
    Bytes places;
    entries.reserve(static_cast<size_t>(entry * count));
    for (unsigned long long i = 0; i < count; ++i) {
        const Bytes place = after(i);
        Append(entries, Element(kSeekId, Element(0x53AB, BigEndian(listedId, 4)) +
                                             Element(0x53AC, BigEndian(at + places.size(), 4))));
        Append(places, place);
    }
    Bytes out = Id(kSeekHeadId) + Vint(entries.size(), 8);
    Append(out, entries);
    Append(out, tracks);
    Append(out, places);
    Append(out, ClosingCluster(0));
    return OpenSegment(out);
}

// count seek entries that list Cues where Voids stand, in front of the clusters: none of them
// holds what the entry claims.
inline Bytes CuesListedAtVoids(unsigned long long count) {
    return ListedPlaces(count, kCuesId, [](unsigned long long) { return Bytes{0xEC, 0x80}; });
}

// The same over empty Tags: each is a level-1 master the pre-parse would read again.
inline Bytes CuesListedAtTags(unsigned long long count) {
    return ListedPlaces(count, kCuesId, [](unsigned long long) { return Element(kTagsId, {}); });
}

// count empty Cues behind the first cluster, which the seek head lists last to first: each Cues
// section is read once, though the walk from each one meets the ones behind it.
inline Bytes CuesListedBackwards(unsigned long long count) {
    const Bytes tracks = Element(kTracksId, AudioTrack(1));
    const Bytes first = ClosingCluster(0);
    const unsigned long long entry = 17;
    const unsigned long long cuesStart = 12 + entry * count + tracks.size() + first.size();
    Bytes entries;
    for (unsigned long long i = count; i-- > 0;)
        Append(entries, Element(kSeekId, Element(0x53AB, BigEndian(kCuesId, 4)) +
                                             Element(0x53AC, BigEndian(cuesStart + 5 * i, 4))));
    Bytes out = Id(kSeekHeadId) + Vint(entries.size(), 8);
    Append(out, entries);
    Append(out, tracks);
    Append(out, first);
    Append(out, Repeated(Element(kCuesId, {}), count));
    Append(out, ClosingCluster(10));
    return OpenSegment(out);
}

// count numbered track entries, then a cluster of 7 * count blocks of the last track, which the
// seek head lists as Cues at its first block; the closing cluster's frame is track 1's. Read from
// there, each block would look for its track among all the entries before they are indexed.
inline Bytes CuesListedInsideCluster(unsigned long long count) {
    Bytes entries;
    for (unsigned long long t = 1; t <= count; ++t) Append(entries, AudioTrack(t));
    const Bytes tracks = Element(kTracksId, entries);
    const Bytes block = SimpleBlock(count, 0, true, Bytes{0x5A});
    Bytes blocks = Uint(0xE7, 0);
    const unsigned long long firstBlock = blocks.size();
    Append(blocks, Repeated(block, 7 * count));
    const Bytes clusterHead = Id(kClusterId) + Vint(blocks.size(), 8);
    const unsigned long long at = 12 + 17 + tracks.size() + clusterHead.size() + firstBlock;
    Bytes out = Id(kSeekHeadId) + Vint(17, 8) +
                Element(kSeekId, Element(0x53AB, BigEndian(kCuesId, 4)) + Element(0x53AC, BigEndian(at, 4)));
    Append(out, tracks);
    Append(out, clusterHead);
    Append(out, blocks);
    Append(out, ClosingCluster(10));
    return OpenSegment(out);
}

// count clusters of a time code and one frame, each followed by what may not stand in a cluster:
// an empty track entry, passed over by its size (misplaced), or a track entry whose size runs past
// its cluster, damage that the recovery passes (damaged).
inline Bytes StraysInClusters(unsigned long long count, const Bytes& stray) {
    Bytes out = Element(kTracksId, AudioTrack(1));
    for (unsigned long long c = 0; c < count; ++c)
        Append(out, Element(kClusterId, Uint(0xE7, c * 10) +
                                            SimpleBlock(1, 0, true, Bytes{static_cast<unsigned char>(c)}) +
                                            stray));
    return OpenSegment(out);
}

// count clusters of a time code and two frames, the first one's header zeroed (its ID and size
// whole): each is passed over by its size.
inline Bytes SpoiledBlocks(unsigned long long count) {
    Bytes out = Element(kTracksId, AudioTrack(1));
    for (unsigned long long c = 0; c < count; ++c)
        Append(out, Element(kClusterId, Uint(0xE7, c * 10) + Bytes{0xA3, 0x86, 0, 0, 0, 0, 1, 2} +
                                            SimpleBlock(1, 5, true, Bytes{static_cast<unsigned char>(c)})));
    return OpenSegment(out);
}

// Data the player never uses, in numbers: count simple tags of a name each, count chapter atoms of
// a UID each, or count seek heads of one entry each.
inline Bytes NamedTags(unsigned long long count) {
    return OpenSegment(
        Element(kTracksId, AudioTrack(1)) +
        Element(kTagsId, Element(0x7373, Repeated(Element(0x67C8, Text(0x45A3, "T")), count))) +
        ClosingCluster(0));
}

inline Bytes NumberedChapters(unsigned long long count) {
    Bytes atoms;
    for (unsigned long long i = 0; i < count; ++i) Append(atoms, Element(0xB6, Uint(0x73C4, i + 1)));
    return OpenSegment(Element(kTracksId, AudioTrack(1)) + Element(kChaptersId, Element(0x45B9, atoms)) +
                       ClosingCluster(0));
}

inline Bytes RepeatedSeekHeads(unsigned long long count) {
    const Bytes head =
        Element(kSeekHeadId, Element(kSeekId, Element(0x53AB, BigEndian(kInfoId, 4)) + Uint(0x53AC, 5)));
    return OpenSegment(Repeated(head, count) + Element(kTracksId, AudioTrack(1)) + ClosingCluster(0));
}

// One cluster whose second block's size runs past the file, then count blocks of track 1, one in
// each 4 kB piece the recovery scans, each sized to end 300 kB behind its start (beyond the
// reader's window), where an empty track entry stands, which a cluster may not hold: each block is
// a place the recovery verifies, and what ends it is looked at far away. The frames: the cluster's
// first block and the closing cluster's.
inline Bytes FarRecoveryCandidates(unsigned long long count) {
    constexpr unsigned long long kSpacing = 4096;
    constexpr unsigned long long kFar = 300000;
    const Bytes first = Uint(0xE7, 0) + SimpleBlock(1, 0, true, Bytes{0x11});
    const unsigned long long candidates = first.size() + 5;  // behind the block that runs past
    const unsigned long long targets = candidates + kFar;
    const unsigned long long end =
        std::max(candidates + kSpacing * count, targets + kSpacing * (count - 1) + 2);
    Bytes payload = first;
    // The damaged block: its size reaches past the end of the file.
    Append(payload, Bytes{0xA3});
    Append(payload, Vint((1ULL << 28) - 2, 4));
    payload.resize(static_cast<size_t>(end), 0);
    const Bytes block = Bytes{0xA3} + Vint(kFar - 5, 4) + Bytes{0x81, 0x00, 0x00, 0x80};
    const Bytes entry = Element(kTrackEntryId, {});
    for (unsigned long long i = 0; i < count; ++i) {
        std::copy(block.begin(), block.end(),
                  payload.begin() + static_cast<long long>(candidates + kSpacing * i));
        std::copy(entry.begin(), entry.end(),
                  payload.begin() + static_cast<long long>(targets + kSpacing * i));
    }
    return OpenSegment(Element(kTracksId, AudioTrack(1)) + Element(kClusterId, payload) + ClosingCluster(10));
}

// One cluster whose second block's size runs past the file, then count blocks of track 1 packed
// nine bytes apart, each sized to end 300 kB behind its start (beyond the reader's window wherever
// the scan stands), in a run of bytes that read as track entries, which a cluster may not hold:
// every block is a place the recovery verifies, and each verification looks far away, a place of
// its own. The frames: the cluster's first block and the closing cluster's.
inline Bytes DenseFarRecoveryCandidates(unsigned long long count) {
    constexpr unsigned long long kFar = 300000;  // coded 10 04 93 E0: no byte starts an ID a cluster holds
    const Bytes first = Uint(0xE7, 0) + SimpleBlock(1, 0, true, Bytes{0x11});
    const Bytes block = Bytes{0xA3} + Vint(kFar, 4) + Bytes{0x81, 0x00, 0x00, 0x80};
    Bytes payload = first;
    // The damaged block: its size reaches past the end of the file.
    Append(payload, Bytes{0xA3});
    Append(payload, Vint((1ULL << 28) - 2, 4));
    payload.reserve(static_cast<size_t>(payload.size() + block.size() * count + kFar + 16));
    for (unsigned long long i = 0; i < count; ++i) Append(payload, block);
    // Where the last block ends, and a little more: a track entry at every byte.
    payload.resize(payload.size() + kFar + 16, static_cast<unsigned char>(kTrackEntryId));
    return OpenSegment(Element(kTracksId, AudioTrack(1)) + Element(kClusterId, payload) + ClosingCluster(10));
}

// count seek heads of one entry each, every one filing a cluster location: the place of the next
// seek head (the last one's: the closing cluster).
inline Bytes ClusterSeekHeads(unsigned long long count) {
    const Bytes tracks = Element(kTracksId, AudioTrack(1));
    // SeekHead(4 + 1) + Seek(2 + 1) + SeekID(2 + 1 + 4) + SeekPosition(2 + 1 + 4)
    constexpr unsigned long long kHead = 22;
    const unsigned long long first = tracks.size();  // positions count from the segment's payload
    Bytes heads;
    heads.reserve(static_cast<size_t>(kHead * count));
    for (unsigned long long i = 0; i < count; ++i)
        Append(heads, Element(kSeekHeadId,
                              Element(kSeekId, Element(0x53AB, BigEndian(kClusterId, 4)) +
                                                   Element(0x53AC, BigEndian(first + kHead * (i + 1), 4)))));
    return OpenSegment(tracks + heads + ClosingCluster(0));
}

// count empty masters of one kind where the table places it (inside before, closed by after),
// then the closing cluster.
struct EmptyMastersKind {
    const char* name;
    unsigned long long id;
    std::vector<unsigned long long> parents;  // from the level-1 master down
};

inline std::vector<EmptyMastersKind> EmptyMastersKinds() {
    return {
        {"seek_heads", kSeekHeadId, {}},
        {"seeks", kSeekId, {kSeekHeadId}},
        {"infos", kInfoId, {}},
        {"chapter_translates", 0x6924, {kInfoId}},
        {"tracks", kTracksId, {}},
        {"track_entries", kTrackEntryId, {kTracksId}},
        {"track_translates", 0x6624, {kTracksId, kTrackEntryId}},
        {"track_planes", 0xE4, {kTracksId, kTrackEntryId, 0xE2, 0xE3}},
        {"cue_points", 0xBB, {kCuesId}},
        {"cue_track_positions", 0xB7, {kCuesId, 0xBB}},
        {"cue_references", 0xDB, {kCuesId, 0xBB, 0xB7}},
        {"attached_files", 0x61A7, {kAttachmentsId}},
        {"editions", 0x45B9, {kChaptersId}},
        {"chapter_atoms", 0xB6, {kChaptersId, 0x45B9}},
        {"chapter_displays", 0x80, {kChaptersId, 0x45B9, 0xB6}},
        {"chapter_processes", 0x6944, {kChaptersId, 0x45B9, 0xB6}},
        {"tags", 0x7373, {kTagsId}},
        {"simple_tags", 0x67C8, {kTagsId, 0x7373}},
        {"clusters", kClusterId, {}},
        {"block_groups", kBlockGroupId, {kClusterId}},
        {"block_mores", 0xA6, {kClusterId, kBlockGroupId, 0x75A1}},
        {"time_slices", 0xE8, {kClusterId, kBlockGroupId, 0x8E}},
        {"reference_frames", 0xC8, {kClusterId, kBlockGroupId}},
    };
}

inline Bytes EmptyMasters(const EmptyMastersKind& kind, unsigned long long count) {
    Bytes inner = Repeated(Element(kind.id, {}), count);
    for (auto parent = kind.parents.rbegin(); parent != kind.parents.rend(); ++parent) {
        // A block group's children follow its block, as a group's read expects; a cluster starts
        // with its time code.
        if (*parent == kBlockGroupId) inner = Element(kBlockId, BlockPayload(1, 0, 0, Bytes{0x33})) + inner;
        if (*parent == kClusterId) inner = Uint(0xE7, 0) + inner;
        if (*parent == kTracksId) inner = AudioTrack(1) + inner;
        inner = Element(*parent, inner);
    }
    // Track 1 stands in the file's last track list, in front of the clusters.
    const bool ownTracks = !kind.parents.empty() && kind.parents.front() == kTracksId;
    const Bytes tracks = ownTracks ? Bytes{} : Element(kTracksId, AudioTrack(1));
    return OpenSegment((kind.id == kTracksId ? inner + tracks : tracks + inner) + ClosingCluster(0));
}

// Every shape by name, at a count, with how it is read: interleaved (the tracks in turn, as a
// player reads them) or each track sought to its start and pulled in its turn.
struct Shape {
    std::string name;
    Bytes (*build)(unsigned long long count, const EmptyMastersKind* kind);
    bool interleaved;
    const EmptyMastersKind* kind = nullptr;
};

inline const std::vector<Shape>& Shapes() {
    static const std::vector<EmptyMastersKind> kinds = EmptyMastersKinds();
    static const std::vector<Shape> shapes = [] {
        std::vector<Shape> out = {
            {"stripped_tracks",
             [](unsigned long long n, const EmptyMastersKind*) { return StrippedTracks(n); }, true},
            {"laced_tracks", [](unsigned long long n, const EmptyMastersKind*) { return LacedTracks(n); },
             true},
            {"one_frame_clusters",
             [](unsigned long long n, const EmptyMastersKind*) { return OneFrameClusters(n); }, false},
            {"empty_cues", [](unsigned long long n, const EmptyMastersKind*) { return EmptyCues(n); }, false},
            {"tiny_clusters", [](unsigned long long n, const EmptyMastersKind*) { return TinyClusters(n); },
             false},
            {"many_tracks", [](unsigned long long n, const EmptyMastersKind*) { return ManyTracks(n); },
             false},
            {"many_encodings", [](unsigned long long n, const EmptyMastersKind*) { return ManyEncodings(n); },
             false},
            {"deep_unknown_sizes",
             [](unsigned long long n, const EmptyMastersKind*) { return DeepUnknownSizes(n); }, false},
            {"cues_at_voids",
             [](unsigned long long n, const EmptyMastersKind*) { return CuesListedAtVoids(n); }, false},
            {"cues_at_tags",
             [](unsigned long long n, const EmptyMastersKind*) { return CuesListedAtTags(n); }, false},
            {"cues_backwards",
             [](unsigned long long n, const EmptyMastersKind*) { return CuesListedBackwards(n); }, false},
            {"cues_inside_cluster",
             [](unsigned long long n, const EmptyMastersKind*) { return CuesListedInsideCluster(n); }, true},
            {"misplaced_in_clusters",
             [](unsigned long long n, const EmptyMastersKind*) {
                 return StraysInClusters(n, Bytes{0xAE, 0x80});
             },
             false},
            {"damaged_in_clusters",
             [](unsigned long long n, const EmptyMastersKind*) {
                 return StraysInClusters(n, Bytes{0xAE, 0x9F});
             },
             false},
            {"spoiled_blocks", [](unsigned long long n, const EmptyMastersKind*) { return SpoiledBlocks(n); },
             false},
            {"named_tags", [](unsigned long long n, const EmptyMastersKind*) { return NamedTags(n); }, false},
            {"numbered_chapters",
             [](unsigned long long n, const EmptyMastersKind*) { return NumberedChapters(n); }, false},
            {"repeated_seek_heads",
             [](unsigned long long n, const EmptyMastersKind*) { return RepeatedSeekHeads(n); }, false},
            {"far_recovery_candidates",
             [](unsigned long long n, const EmptyMastersKind*) { return FarRecoveryCandidates(n); }, false},
            {"dense_far_recovery_candidates",
             [](unsigned long long n, const EmptyMastersKind*) { return DenseFarRecoveryCandidates(n); },
             false},
            {"cluster_seek_heads",
             [](unsigned long long n, const EmptyMastersKind*) { return ClusterSeekHeads(n); }, false},
        };
        for (const EmptyMastersKind& kind : kinds)
            out.push_back(
                {std::string("empty_") + kind.name,
                 [](unsigned long long n, const EmptyMastersKind* k) { return EmptyMasters(*k, n); }, false,
                 &kind});
        return out;
    }();
    return shapes;
}

inline const Shape* FindShape(const std::string& name) {
    for (const Shape& shape : Shapes())
        if (shape.name == name) return &shape;
    return nullptr;
}

inline Bytes Build(const Shape& shape, unsigned long long count) { return shape.build(count, shape.kind); }

// Every shape small enough to start a fuzz target from (a few kB to a few hundred).
inline std::vector<Bytes> SmallShapes() {
    std::vector<Bytes> out;
    for (const Shape& shape : Shapes()) {
        const unsigned long long count = shape.name == "stripped_tracks"           ? 2
                                         : shape.name == "far_recovery_candidates" ? 4
                                         : shape.name == "dense_far_recovery_candidates" ? 4
                                         : shape.name == "laced_tracks"            ? 40
                                         : shape.name == "many_tracks"             ? 60
                                                                                   : 300;
        out.push_back(Build(shape, count));
    }
    return out;
}

}  // namespace shapes
}  // namespace mkvtest
