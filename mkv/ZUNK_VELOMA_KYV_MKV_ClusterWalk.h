#pragma once
// The clusters of a file read without their frames, for the seeks that the cue list cannot place
// (a recording cut before its Cues, a file written without them). From the first cluster on, the
// walk reads each cluster's header and time code and passes over its body by its size; a cluster
// without a size that fits is walked block header by block header to its end. What it read stays:
// the next seek goes on from the furthest cluster known, never from the start again. For the
// cluster a seek lands in (and the ones before it, while they hold no key frame early enough) the
// block headers are read, without the frames, and their key frames kept.
//
// Damage on the way (a header that does not read, a size that runs past the file or leads to no
// element) is passed by looking ahead for the next cluster header, each byte once; the frames of a
// damaged cluster are then the element loop's and its recovery's, as in any read. Every step is
// the reader's work (ContainerParser::CountOperations), so the work budget armed on the thread
// bounds a walk and stops it when asked.

#include "mkv/ZUNK_VELOMA_KYV_MKV_ReaderMemory.h"

namespace MKV {

class ContainerParser;

class ClusterWalk {
public:
    // Where a seek of track to time lands: the cluster (its position in the segment) that holds
    // the track's last key frame at or before time, its time code and that key frame's time.
    // False when the walk finds none (no cluster, no time codes, no key frame early enough).
    struct Landing {
        unsigned long long cluster = 0;
        unsigned long long clusterTime = 0;
        unsigned long long keyTime = 0;
    };
    bool KeyFrameAtOrBefore(ContainerParser* parser, unsigned long long track, unsigned long long time,
                            Landing& landing);
    // The time of the track's last key frame at or before time in the cluster at cluster (its
    // position in the segment; a cue's), read from its block headers once; false when it holds
    // none or no cluster with a time code starts there.
    bool KeyFrameInCluster(ContainerParser* parser, unsigned long long cluster, unsigned long long track,
                           unsigned long long time, unsigned long long& keyTime);

    // The greatest time of a block of the track in the file (its end, for a file that does not
    // say how long it is): the walk goes on to the last cluster, then reads the block headers of
    // the last clusters, back from the last, until one holds a block of the track. A walk not yet
    // started starts at from (a file position: a cue's cluster), when given, rather than at the
    // first cluster; a walk started there knows nothing in front of it, so it serves no seek.
    // False when no cluster with a time code holds a block of the track.
    bool LastBlockTime(ContainerParser* parser, unsigned long long track, unsigned long long from,
                       unsigned long long& time);

    // For the tests: the cluster headers the walk has read, the clusters it knows, and the block
    // headers it has read.
    unsigned long long ClusterHeadersRead() const { return m_headersRead; }
    unsigned long long ClustersKnown() const { return m_places.size(); }
    unsigned long long BlockHeadersRead() const { return m_blocksRead; }

private:
    struct Place {
        unsigned long long position;  // in the file
        unsigned long long payload;   // in the file
        unsigned long long end;       // in the file: where the next element may start
        unsigned long long time;      // the cluster's time code, UNKNOWN_VALUE without one
    };
    struct Key {
        unsigned long long track;
        unsigned long long time;
    };

    // The cluster header at position (with its time code, and its end when its size leads to
    // an element that may follow it); false when none reads there.
    bool ReadPlace(ContainerParser* parser, unsigned long long position, Place& place);
    // The track's last key frame at or before time in place, its blocks scanned first if need be.
    bool LastKey(ContainerParser* parser, const Place& place, unsigned long long track,
                 unsigned long long time, unsigned long long& keyTime);
    // Sets m_next to the file's first cluster, once.
    void Start(ContainerParser* parser);
    // Reads clusters ahead until one starts after time or the walk ends.
    void Extend(ContainerParser* parser, unsigned long long time);
    // One step at m_next: a cluster, a level-1 element passed over by its size, or damage.
    void Step(ContainerParser* parser);
    // Looks for the next cluster header that reads from from on; the walk ends when there is none.
    void Resync(ContainerParser* parser, unsigned long long from);
    // Reads the block headers of place (to its end, or, for one without a known end, up to the
    // next element that cannot stand in a cluster) and keeps its key frames; returns where its
    // children end.
    unsigned long long Scan(ContainerParser* parser, const Place& place);
    // Reads the block headers of place as Scan does, telling visit(track, time, key) of each block
    // of a cluster with a time code; returns where its children end.
    template <typename Visit>
    unsigned long long Blocks(ContainerParser* parser, const Place& place, Visit visit);

    ReaderVector<Place> m_places;                             // in file order
    ReaderMap<unsigned long long, ReaderVector<Key>> m_keys;  // by cluster position in the file
    bool m_started = false;
    unsigned long long m_next = 0;  // file position; UNKNOWN_VALUE: ended
    unsigned long long m_headersRead = 0;
    unsigned long long m_blocksRead = 0;
};

}  // namespace MKV
