// The walk over the clusters' headers for seeks without cues (see the header).

#include "mkv/ZUNK_VELOMA_KYV_MKV_ClusterWalk.h"

#include <algorithm>

#include "common/kyv_reader_budget.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"
#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"

namespace MKV {

namespace {

// How many children of a cluster in front of its time code are looked at for it.
constexpr int kChildrenBeforeTimecode = 8;
// What the look for the next cluster reads at a time.
constexpr unsigned long long kSearchChunk = 4096;
constexpr unsigned char kClusterBytes[4] = {0x1F, 0x43, 0xB6, 0x75};

// An element's header as it stands in the file.
struct Header {
    unsigned long long id = 0;
    unsigned long long size = UNKNOWN_VALUE;  // UNKNOWN_VALUE: unknown
    unsigned long long payload = 0;           // file position
    bool valid = false;
};

// The bytes at position, as many as the file holds up to count; the reader's window stays (the
// walk keeps it, so a far place costs one small read).
unsigned long long ReadAt(IContainerReader* reader, unsigned long long position, unsigned long long count,
                          unsigned char* bytes) {
    const unsigned long long eof = reader->GetEOFPosition();
    if (eof != UNKNOWN_VALUE) {
        if (position >= eof) return 0;
        count = std::min(count, eof - position);
    }
    reader->SetCurrentPosition(position, false);
    return reader->Read(count, bytes);
}

// A coded number of up to max bytes at bytes[at], its length in length; false when it does not
// read (a first byte of 0, or longer than max, or past what was read).
bool CodedNumber(const unsigned char* bytes, unsigned long long have, unsigned long long at, int max,
                 bool keepMarker, unsigned long long& value, int& length) {
    if (at >= have || bytes[at] == 0) return false;
    length = 1;
    while ((bytes[at] & (0x80 >> (length - 1))) == 0) ++length;
    if (length > max || at + static_cast<unsigned long long>(length) > have) return false;
    value = keepMarker ? bytes[at] : (bytes[at] & (0xFFu >> length));
    bool allOnes = value == (0xFFu >> length);
    for (int i = 1; i < length; ++i) {
        value = (value << 8) | bytes[at + static_cast<unsigned long long>(i)];
        allOnes = allOnes && bytes[at + static_cast<unsigned long long>(i)] == 0xFF;
    }
    if (!keepMarker && allOnes) value = UNKNOWN_VALUE;
    return true;
}

Header ReadHeader(IContainerReader* reader, unsigned long long position) {
    unsigned char bytes[12];
    const unsigned long long have = ReadAt(reader, position, sizeof bytes, bytes);
    Header header;
    int idLength = 0;
    int sizeLength = 0;
    if (!CodedNumber(bytes, have, 0, 4, true, header.id, idLength)) return header;
    if (!CodedNumber(bytes, have, static_cast<unsigned long long>(idLength), 8, false, header.size,
                     sizeLength))
        return header;
    header.payload = position + static_cast<unsigned long long>(idLength + sizeLength);
    header.valid = true;
    return header;
}

bool IsLevelOne(unsigned long long id) {
    return id == MkvCluster::m_id || id == MkvCues::m_id || id == MkvSeekHeader::m_id ||
           id == MkvInfo::m_id || id == MkvTracks::m_id || id == MkvAttachments::m_id ||
           id == MkvChapters::m_id || id == MkvTags::m_id;
}

// Whether an element may stand in a cluster; any other ends the walk of its children.
bool ClusterChild(unsigned long long id) {
    return id == MkvClusterTimecode::m_id || id == MkvSimpleBlock::m_id || id == MkvBlockGroup::m_id ||
           id == MkvEncryptedBlock::m_id || id == MkvClusterSilentTracks::m_id ||
           id == MkvClusterPosition::m_id || id == MkvClusterPrevSize::m_id || id == kVoidId ||
           id == kCrc32Id;
}

// Whether an element may stand between clusters (passed over by its size).
bool PassedOverBetweenClusters(unsigned long long id) {
    return (IsLevelOne(id) && id != MkvCluster::m_id) || id == kVoidId || id == kCrc32Id;
}

// Whether the end of an element lies inside the file.
bool Fits(const Header& header, unsigned long long eof) {
    return header.size != UNKNOWN_VALUE &&
           (eof == UNKNOWN_VALUE || (header.payload <= eof && header.size <= eof - header.payload));
}

// A block's track number and relative time, read from its payload.
bool BlockFields(IContainerReader* reader, unsigned long long payload, unsigned long long& track,
                 short& relative, unsigned char& flags) {
    unsigned char bytes[12];
    const unsigned long long have = ReadAt(reader, payload, sizeof bytes, bytes);
    int length = 0;
    if (!CodedNumber(bytes, have, 0, 8, false, track, length)) return false;
    const unsigned long long at = static_cast<unsigned long long>(length);
    if (at + 3 > have) return false;
    relative = static_cast<short>((bytes[at] << 8) | bytes[at + 1]);
    flags = bytes[at + 2];
    return true;
}

// The cluster's time code plus a block's relative time, as the block reader counts it (never
// below 0).
unsigned long long KeyTime(unsigned long long clusterTime, short relative) {
    if (relative < 0) {
        const unsigned long long back = static_cast<unsigned long long>(-static_cast<long long>(relative));
        return clusterTime >= back ? clusterTime - back : 0;
    }
    return clusterTime + static_cast<unsigned long long>(relative);
}

// The reader as the walk uses it: its window kept (far places through the side window) and no
// payload limit; both as they were afterwards, and where reading stood too, since a seek moves
// it on anyway only when it lands.
class WalkReading {
public:
    explicit WalkReading(IContainerReader* reader)
        : m_reader(reader), m_position(reader->GetCurrentPosition()), m_limit(reader->GetPayloadLimit()) {
        m_reader->KeepWindow(true);
        m_reader->SetPayloadLimit(UNKNOWN_VALUE);
    }
    ~WalkReading() {
        m_reader->SetPayloadLimit(m_limit);
        m_reader->SetCurrentPosition(m_position, false);
        m_reader->KeepWindow(false);
    }
    WalkReading(const WalkReading&) = delete;
    WalkReading& operator=(const WalkReading&) = delete;

private:
    IContainerReader* m_reader;
    unsigned long long m_position;
    unsigned long long m_limit;
};

}  // namespace

namespace {

// Runs step; a failure of the stream or of a read (not the work budget's refusal or stop, which
// end the seek) ends it with what was found, and returns false.
template <typename Step>
bool Guarded(Step step) {
    try {
        step();
        return true;
    } catch (const KYV::reader_work_exceeded&) {
        throw;
    } catch (const KYV::reader_work_stopped&) {
        throw;
    } catch (const KYV::exception&) {
        return false;
    }
}

}  // namespace

bool ClusterWalk::KeyFrameAtOrBefore(ContainerParser* parser, unsigned long long track,
                                     unsigned long long time, Landing& landing) {
    ReaderMemory::Scope scope(&parser->Memory());
    WalkReading reading(parser->Reader());
    // A stream that fails ahead ends the walk where it stands, with what it knows.
    if (!Guarded([&] { Extend(parser, time); })) m_next = UNKNOWN_VALUE;
    // The last cluster that starts at or before time; back from it, the first whose block headers
    // hold a key frame of the track at or before time.
    size_t place = m_places.size();
    while (place > 0 && (m_places[place - 1].time == UNKNOWN_VALUE || m_places[place - 1].time > time))
        --place;
    for (; place > 0; --place) {
        parser->CountOperations(1);
        const Place at = m_places[place - 1];
        if (at.time == UNKNOWN_VALUE) continue;
        if (!LastKey(parser, at, track, time, landing.keyTime)) continue;
        landing.cluster = at.position - parser->SegmentStartPosition();
        landing.clusterTime = at.time;
        return true;
    }
    return false;
}

bool ClusterWalk::KeyFrameInCluster(ContainerParser* parser, unsigned long long cluster,
                                    unsigned long long track, unsigned long long time,
                                    unsigned long long& keyTime) {
    ReaderMemory::Scope scope(&parser->Memory());
    WalkReading reading(parser->Reader());
    const unsigned long long start = parser->SegmentStartPosition();
    if (cluster > UNKNOWN_VALUE - start) return false;
    Place place{};
    bool read = false;
    if (!Guarded([&] { read = ReadPlace(parser, cluster + start, place); }) || !read) return false;
    if (place.time == UNKNOWN_VALUE) return false;
    return LastKey(parser, place, track, time, keyTime);
}

bool ClusterWalk::LastKey(ContainerParser* parser, const Place& place, unsigned long long track,
                          unsigned long long time, unsigned long long& keyTime) {
    // What the cluster held up to a failure stands.
    if (m_keys.count(place.position) == 0) Guarded([&] { Scan(parser, place); });
    auto keys = m_keys.find(place.position);
    if (keys == m_keys.end()) return false;
    bool found = false;
    for (const Key& key : keys->second) {
        if (key.track != track || key.time > time) continue;
        if (!found || key.time >= keyTime) keyTime = key.time;
        found = true;
    }
    parser->CountOperations(keys->second.size());
    return found;
}

void ClusterWalk::Extend(ContainerParser* parser, unsigned long long time) {
    Start(parser);
    // A cluster that starts after the time ends the walk for this seek: no frame at or before the
    // time stands behind it.
    while (m_next != UNKNOWN_VALUE &&
           (m_places.empty() || m_places.back().time == UNKNOWN_VALUE || m_places.back().time <= time))
        Step(parser);
}

void ClusterWalk::Start(ContainerParser* parser) {
    if (m_started) return;
    m_started = true;
    const unsigned long long first = parser->Segment()->Cues()->FirstCluster(parser);
    m_next = first == UNKNOWN_VALUE ? UNKNOWN_VALUE : first + parser->SegmentStartPosition();
}

bool ClusterWalk::ReadPlace(ContainerParser* parser, unsigned long long position, Place& place) {
    IContainerReader* reader = parser->Reader();
    const unsigned long long eof = reader->GetEOFPosition();
    const Header header = ReadHeader(reader, position);
    if (!header.valid || header.id != MkvCluster::m_id) return false;
    ++m_headersRead;
    // A cluster's ID whose first child is none that a cluster holds is damage that reads as one.
    const Header first = ReadHeader(reader, header.payload);
    if (!first.valid || !ClusterChild(first.id)) return false;
    place = Place{position, header.payload, UNKNOWN_VALUE, UNKNOWN_VALUE};
    // The time code stands in front of the blocks, perhaps behind a CRC-32, a Void, the cluster's
    // position or the size of the one before.
    Header child = first;
    for (int looked = 0; looked < kChildrenBeforeTimecode; ++looked) {
        if (child.id == MkvClusterTimecode::m_id) {
            if (child.size == UNKNOWN_VALUE || child.size > 8) break;
            unsigned char bytes[8];
            const unsigned long long have = ReadAt(reader, child.payload, child.size, bytes);
            if (have != child.size) break;
            place.time = 0;
            for (unsigned long long i = 0; i < have; ++i) place.time = (place.time << 8) | bytes[i];
            break;
        }
        if (child.id == MkvSimpleBlock::m_id || child.id == MkvBlockGroup::m_id ||
            child.id == MkvEncryptedBlock::m_id || child.size == UNKNOWN_VALUE ||
            child.size > UNKNOWN_VALUE - child.payload)
            break;
        child = ReadHeader(reader, child.payload + child.size);
        if (!child.valid || !ClusterChild(child.id)) break;
    }
    // A size that ends at the file's end or at an element that may follow a cluster is the
    // cluster's end; any other (unknown, cut short by the file's end, damaged) is found by its
    // blocks.
    if (header.size != UNKNOWN_VALUE && (eof == UNKNOWN_VALUE || header.size <= eof - header.payload)) {
        const unsigned long long end = header.payload + header.size;
        const Header behind = ReadHeader(reader, end);
        if ((eof != UNKNOWN_VALUE && end == eof) ||
            (behind.valid && (IsLevelOne(behind.id) || behind.id == kVoidId || behind.id == kCrc32Id)))
            place.end = end;
    }
    return true;
}

void ClusterWalk::Step(ContainerParser* parser) {
    IContainerReader* reader = parser->Reader();
    const unsigned long long eof = reader->GetEOFPosition();
    parser->CountOperations(1);
    if (eof != UNKNOWN_VALUE && m_next >= eof) {
        m_next = UNKNOWN_VALUE;
        return;
    }
    const Header header = ReadHeader(reader, m_next);
    if (!header.valid) return Resync(parser, m_next + 1);
    if (header.id != MkvCluster::m_id) {
        // Cues, tags and the like between the clusters (or behind them) are passed over.
        if (PassedOverBetweenClusters(header.id) && Fits(header, eof)) {
            m_next = header.payload + header.size;
            return;
        }
        return Resync(parser, m_next + 1);
    }
    Place place{};
    if (!ReadPlace(parser, m_next, place)) return Resync(parser, m_next + 1);
    if (place.end != UNKNOWN_VALUE) {
        m_places.push_back(place);
        m_next = place.end;
        return;
    }
    place.end = Scan(parser, place);
    m_places.push_back(place);
    // Behind the last whole child: the next cluster, an element passed over, or damage to pass.
    m_next = place.end > m_next ? place.end : m_next + 1;
}

void ClusterWalk::Resync(ContainerParser* parser, unsigned long long from) {
    IContainerReader* reader = parser->Reader();
    const unsigned long long eof = reader->GetEOFPosition();
    unsigned char bytes[kSearchChunk];
    const unsigned char* const pattern = kClusterBytes;
    const unsigned char* const patternEnd = kClusterBytes + sizeof kClusterBytes;
    // Each byte is looked at once: every candidate of a chunk is tried before the next chunk is
    // read, and the chunks overlap by the pattern's length less one (where no whole match starts).
    for (unsigned long long at = from;;) {
        const unsigned long long have = ReadAt(reader, at, sizeof bytes, bytes);
        if (have < sizeof kClusterBytes) break;
        const unsigned char* const end = bytes + have;
        const unsigned char* looked = bytes;
        for (const unsigned char* found =
                 std::search(static_cast<const unsigned char*>(bytes), end, pattern, patternEnd);
             found != end; found = std::search(found + 1, end, pattern, patternEnd)) {
            parser->CountOperations(static_cast<unsigned long long>(found + 1 - looked) + 1);
            looked = found + 1;
            const unsigned long long position = at + static_cast<unsigned long long>(found - bytes);
            const Header header = ReadHeader(reader, position);
            const Header first = header.valid ? ReadHeader(reader, header.payload) : Header();
            // A cluster header whose first child reads as one a cluster holds.
            if (first.valid && ClusterChild(first.id)) {
                m_next = position;
                return;
            }
        }
        parser->CountOperations(static_cast<unsigned long long>(end - looked));
        if (have < sizeof bytes || (eof != UNKNOWN_VALUE && at + have >= eof)) break;
        at += have - (sizeof kClusterBytes - 1);
    }
    m_next = UNKNOWN_VALUE;
}

unsigned long long ClusterWalk::Scan(ContainerParser* parser, const Place& place) {
    ReaderVector<Key>& keys = m_keys[place.position];
    return Blocks(parser, place, [&](unsigned long long track, unsigned long long time, bool key) {
        if (key) keys.push_back({track, time});
    });
}

template <typename Visit>
unsigned long long ClusterWalk::Blocks(ContainerParser* parser, const Place& place, Visit visit) {
    IContainerReader* reader = parser->Reader();
    const unsigned long long eof = reader->GetEOFPosition();
    const unsigned long long bound = place.end != UNKNOWN_VALUE ? place.end : eof;
    unsigned long long at = place.payload;
    while (bound == UNKNOWN_VALUE || at < bound) {
        parser->CountOperations(1);
        const Header child = ReadHeader(reader, at);
        if (!child.valid || !ClusterChild(child.id) || child.size == UNKNOWN_VALUE) break;
        const unsigned long long end = child.payload + child.size;
        if (child.size > UNKNOWN_VALUE - child.payload || (bound != UNKNOWN_VALUE && end > bound)) break;
        unsigned long long track = 0;
        short relative = 0;
        unsigned char flags = 0;
        bool block = false;
        bool key = false;
        if (child.id == MkvSimpleBlock::m_id) {
            ++m_blocksRead;
            block = BlockFields(reader, child.payload, track, relative, flags);
            key = block && (flags & 0x80) != 0;
        } else if (child.id == MkvBlockGroup::m_id) {
            // A Block is a key frame unless its group names a reference.
            bool referenced = false;
            for (unsigned long long inner = child.payload; inner < end;) {
                parser->CountOperations(1);
                const Header part = ReadHeader(reader, inner);
                if (!part.valid || part.size == UNKNOWN_VALUE || part.size > end - part.payload) break;
                if (part.id == MkvBlock::m_id) {
                    ++m_blocksRead;
                    block = BlockFields(reader, part.payload, track, relative, flags);
                }
                if (part.id == MkvReferenceBlock::m_id) referenced = true;
                inner = part.payload + part.size;
            }
            key = block && !referenced;
        }
        if (block && place.time != UNKNOWN_VALUE) visit(track, KeyTime(place.time, relative), key);
        at = end;
    }
    return at;
}

bool ClusterWalk::LastBlockTime(ContainerParser* parser, unsigned long long track, unsigned long long from,
                                unsigned long long& time) {
    ReaderMemory::Scope scope(&parser->Memory());
    WalkReading reading(parser->Reader());
    if (!m_started && from != UNKNOWN_VALUE) {
        m_started = true;
        m_next = from;
    }
    // To the last cluster: a stream that fails ahead ends the walk there, with what it knows.
    if (!Guarded([&] {
            Start(parser);
            while (m_next != UNKNOWN_VALUE) Step(parser);
        }))
        m_next = UNKNOWN_VALUE;
    for (size_t place = m_places.size(); place > 0; --place) {
        parser->CountOperations(1);
        const Place at = m_places[place - 1];
        if (at.time == UNKNOWN_VALUE) continue;
        bool found = false;
        // What the cluster held up to a failure stands.
        Guarded([&] {
            Blocks(parser, at, [&](unsigned long long blockTrack, unsigned long long blockTime, bool) {
                if (blockTrack != track || (found && blockTime <= time)) return;
                time = blockTime;
                found = true;
            });
        });
        if (found) return true;
    }
    return false;
}

}  // namespace MKV
