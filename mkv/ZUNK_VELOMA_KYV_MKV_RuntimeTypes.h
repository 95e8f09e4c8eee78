#pragma once
// The run-time types that element classes hold by value: the seek head's location index, the
// writer's queued output blocks, the flat cue record and the segment's cluster list (the per-track
// frame buffer with its input blocks has headers of its own). Here they are declared with their
// data and what owning that data takes; their reading and writing operations belong to the
// parser, the block reader and the multiplexer.

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "mkv/ZUNK_VELOMA_KYV_MKV_BlockDataVector.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ElementBase.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_InputBlock.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_InputFrameBuffer.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ReaderMemory.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Types.h"
#include "statistics/core/CoreStatistics.h"

namespace MKV {

class ContainerParser;
class ElementWriteContext;
class MKV_ContainerMultiplexer;
class MkvCluster;
class MkvSegment;

// The locations (relative to the segment start) of one kind of level-1 element, in the order
// they were added, each with a flag that tells whether it has been visited. No location is held
// twice; nothing is removed and a flag once set stays set.
class MkvElementIndex {
public:
    MkvElementIndex() = default;
    virtual ~MkvElementIndex() = default;
    // Made while a file is read: charged to its account like the elements.
    static void* operator new(size_t size) { return ReaderMemory::Allocate(size); }
    static void operator delete(void* memory) noexcept { ReaderMemory::Free(memory); }

    // Appends the location, not visited, unless the index holds it already; whether it did.
    bool AddLocation(unsigned long long location);
    // The first location not yet visited, in the order of adding, now marked visited;
    // UNKNOWN_VALUE when every location is visited or the index is empty. Each location the
    // walk passes is the reader's work.
    unsigned long long ProcessNextLocation();
    // The first location added, visited or not; UNKNOWN_VALUE for an empty index.
    unsigned long long FirstLocation() const;
    unsigned long long Size() const { return m_locations.size(); }
    // The location at index, in the order of adding (index below Size()).
    unsigned long long Location(unsigned long long index) const { return m_locations.at(index); }

private:
    ReaderVector<unsigned long long> m_locations;
    ReaderVector<bool> m_processed;
    // The same locations, sorted, so a duplicate is found in logarithmic time.
    ReaderSet<unsigned long long> m_known;
    // Every location before this index is visited: the walk to the next one starts here.
    unsigned long long m_firstUnvisited = 0;
};

// One frame queued by the multiplexer for the cluster being written.
class OutputBlock {
public:
    unsigned char& BlockContainsKeyFrame() { return m_keyFrameFlags; }
    unsigned long long& TimeCodeMilliSeconds() { return m_timeCode; }
    bool& BelongsToNextTrack() { return m_heldBack; }
    std::vector<unsigned char>& BlockData() { return m_data; }
    unsigned long long& TrackNumber() { return m_trackNumber; }
    unsigned long long& BlockDurationMilliSeconds() { return m_duration; }

private:
    unsigned char m_keyFrameFlags = 0;  // 0x80 for a key frame
    unsigned long long m_timeCode = 0;
    bool m_heldBack = false;  // the block belongs to the next cluster
    std::vector<unsigned char> m_data;
    unsigned long long m_trackNumber = 0;
    unsigned long long m_duration = 0;
};

// One cue of the flat cue list.
struct _MkvCueData {
    _MkvCueData(unsigned long long time, unsigned long long track, unsigned long long clusterPosition)
        : cueTime(time), cueTrack(track), cueClusterPosition(clusterPosition) {}
    unsigned long long cueTime;
    unsigned long long cueTrack;
    unsigned long long cueClusterPosition;  // relative to the segment's payload
};

// The segment's clusters, keyed by their position in the segment (the one being read: those
// behind it are let go), and the writer's queue of frames. Registers the "Matroska memory
// buffer" statistic for its whole life.
class MkvClusters : public ElementBase {
public:
    MkvClusters();
    virtual ~MkvClusters();
    MkvClusters(const MkvClusters&) = delete;
    MkvClusters& operator=(const MkvClusters&) = delete;

    // Reading (mkv/ZUNK_VELOMA_KYV_MKV_Clusters_Reader.cpp). The cluster that starts at the
    // parser's current element becomes the active one, made on first sight.
    MkvCluster* AddCluster(ContainerParser* parser);
    // Reads elements until a block element of any track has been read, a Block's group to its
    // end; true when reading has ended (stopped or the end of the file). Sets the memory
    // statistic. The cluster position is not used.
    bool GetNextSample(ContainerParser* parser, unsigned long long& clusterPosition);
    using ClusterMap = ReaderMap<unsigned long long, MkvCluster*>;
    ClusterMap::iterator ClusterFind(unsigned long long key) { return m_clusters.find(key); }
    bool ClusterExists(unsigned long long key) const { return m_clusters.count(key) != 0; }
    void ActivateCluster(unsigned long long key) { m_activeClusterKey = key; }
    unsigned long long ActiveClusterKey() const { return m_activeClusterKey; }
    // The cluster under the active key, or under key; null when there is none (nothing is added).
    MkvCluster* ActiveCluster() { return Cluster(m_activeClusterKey); }
    MkvCluster* Cluster(unsigned long long key);
    // The active cluster for an element read inside it: a read error (matroska_invalid_data_exception)
    // when there is none, as after a seek until the next Cluster element is read.
    MkvCluster* ActiveClusterForRead();
    ClusterMap& ClusterContainer() { return m_clusters; }
    // The time code the active cluster's blocks count from: its ClusterTimecode, or, for a
    // cluster without one, the time just after the greatest frame time noted before it (0 when
    // none was), the same for all its blocks. Needs an active cluster (ActiveClusterForRead).
    unsigned long long ActiveClusterBaseTime();
    // A frame time the block reader computed: a cluster without a time code starts behind the
    // greatest, of whichever track (the tracks' frames interleave, and a fractal track's must
    // rise).
    void NoteFrameTime(unsigned long long time);
    // Reading starts again elsewhere (a seek): the clusters go, and the frames before the new
    // place are taken to end at timeBefore (UNKNOWN_VALUE: none, so a cluster without a time
    // code there starts at 0), as a read from the start of the file would have found them.
    void StartAgain(unsigned long long timeBefore);

    // Writing (mkv/ZUNK_VELOMA_KYV_MKV_MkvClustersWrite.cpp), into the write context for the
    // segment that holds this list (its tracks, cues and write-memory count). Queues one frame (a
    // copy of its bytes) and writes a Cluster when more than MaxClusterSizeWrite bytes are queued
    // or the frame lies more than 10 s after the cluster start. A duration above 32767 ms is
    // refused.
    void AddFrame(ElementWriteContext* mux, MkvSegment* segment, unsigned long long trackNumber,
                  unsigned long long timeCode, unsigned long long duration, bool keyFrame,
                  const std::vector<unsigned char>& bytes);
    // One Cluster from the queue: every block when final, else those that end by the start of the
    // next cluster (the last queued key frame of the primary track).
    void WriteElementCluster(ElementWriteContext* mux, MkvSegment* segment, bool final);
    // The last Cluster, with every block still queued.
    void Flush(ElementWriteContext* mux, MkvSegment* segment);
    // The Seek entry of the first Cluster: UNKNOWN_VALUE writes it with a placeholder,
    // DETERMINE_VALUE patches it (a Void when no Cluster was written), any other value patches it
    // with that value.
    void WritePositionInSeekHead(ElementWriteContext* mux, unsigned long long position);
    unsigned long long ElementSeekSize(ElementWriteContext* mux);
    const std::vector<OutputBlock>& QueuedBlocks() const { return m_queuedBlocks; }
    unsigned long long ClusterStartTimeCode() const { return m_clusterStartTimeCode; }
    unsigned long long FirstClusterPosition() const { return m_firstClusterPosition; }

private:
    // Writes the blocks not held back as one Cluster with that ClusterTimecode, adds its cue point,
    // takes them out of the queue and lets the next cluster start at nextStart.
    void WriteCluster(ElementWriteContext* mux, MkvSegment* segment, unsigned long long clusterTimeCode,
                      unsigned long long nextStart);

    unsigned long long m_seekEntryPosition = UNKNOWN_VALUE;  // the Cluster Seek entry's SeekPosition
    ClusterMap m_clusters;  // owned; the active cluster only, once reading has moved on
    unsigned long long m_activeClusterKey = UNKNOWN_VALUE;
    unsigned long long m_greatestFrameTime = UNKNOWN_VALUE;  // none yet
    // The cluster without a time code met last, and the time its blocks count from.
    unsigned long long m_standInKey = UNKNOWN_VALUE;
    unsigned long long m_standInTime = 0;
    std::vector<OutputBlock> m_queuedBlocks;
    unsigned long long m_clusterStartTimeCode = 0;              // milliseconds
    unsigned long long m_firstClusterPosition = UNKNOWN_VALUE;  // file position
    // Set by a cluster written without a split time: the next frame queued starts the next cluster.
    bool m_startAtNextFrame = false;
    KYV::StatDefinition m_memoryStatistic;
};

}  // namespace MKV
