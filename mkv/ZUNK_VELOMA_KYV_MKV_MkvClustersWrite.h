#pragma once
// The split rule of the cluster writer: where the next Cluster starts and which queued blocks
// wait for it. A cluster ends so that the next one begins at the last queued key frame of the
// primary track; a block that ends after that start waits too.

#include <vector>

#include "mkv/ZUNK_VELOMA_KYV_MKV_RuntimeTypes.h"

namespace MKV {

// Durations above this many milliseconds are refused; relative time codes are signed 16-bit.
constexpr unsigned long long kMaxBlockDuration = 32767;
// A frame this many milliseconds after the cluster start (or any before it) closes the cluster.
constexpr unsigned long long kClusterSpan = 10000;

// Walks from the last block to the first and takes the first that belongs to the track (when
// matchTrack) and is a key frame (when keyFramesOnly); when that is the first block of the queue,
// the block at index n / 2 instead. Its time code, or UNKNOWN_VALUE when no block qualifies.
unsigned long long FindNextClusterStartTime(std::vector<OutputBlock>& queue, unsigned long long trackNumber,
                                            bool matchTrack, bool keyFramesOnly);
// Key frames of the track first, else any block of the track.
unsigned long long FindNextClusterStartTime(std::vector<OutputBlock>& queue, unsigned long long trackNumber);
// Stores the split time in nextStart and holds back every block that ends after it (none when it
// is UNKNOWN_VALUE), and every block queued after a held-back block of its own track; returns how
// many blocks are left to write now. Clears no flag.
unsigned long long HasBlocksForWriting(std::vector<OutputBlock>& queue, unsigned long long primaryTrack,
                                       unsigned long long& nextStart);

}  // namespace MKV
