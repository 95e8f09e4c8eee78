// Where clusters end: the 10-second and 15 MiB limits, the split at the primary track's last key
// frame with its fall-backs, one cue per cluster, the duration limit, the final flush, and the
// mended cases (no block of the primary track queued; a queue spanning more than a 16-bit relative
// time code; a track whose blocks would leave their order). One table, run through the
// multiplexer, read back from the bytes.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerMultiplexer.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_MkvClustersWrite.h"
#include "support/mkv_written_file.h"

using namespace mkvtest;

namespace {

constexpr unsigned long long kVideo = 1;
constexpr unsigned long long kAudio = 2;
constexpr size_t k15MiB = 0xF00000;

struct In {
    unsigned long long track, time, duration;
    bool key;
    size_t size = 3;
    bool refused = false;
};

// A cluster as read back: its first and last block (in file order) and how many it holds.
struct Span {
    unsigned long long first, last, count;
    bool operator==(const Span&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Span& s) {
    return out << "{" << s.first << ".." << s.last << " #" << s.count << "}";
}

// Frames of one track from `from` to `to` (both included); keyEvery 1: all key frames, 0: none.
std::vector<In> Run(unsigned long long track, unsigned long long from, unsigned long long to,
                    unsigned long long step, unsigned long long duration, unsigned long long keyEvery,
                    size_t size = 3) {
    std::vector<In> frames;
    for (unsigned long long t = from, i = 0; t <= to; t += step, ++i)
        frames.push_back({track, t, duration, keyEvery != 0 && i % keyEvery == 0, size});
    return frames;
}

std::vector<In> operator+(std::vector<In> a, const std::vector<In>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Video frames every 40 ms (a key frame every 400 ms) with audio every 20 ms, video first.
std::vector<In> Interleaved(unsigned long long to) {
    std::vector<In> frames;
    for (unsigned long long t = 0; t <= to; t += 20) {
        if (t % 40 == 0) frames.push_back({kVideo, t, 40, t % 400 == 0});
        frames.push_back({kAudio, t, 20, true});
    }
    return frames;
}

struct SplitCase {
    const char* name;
    std::vector<std::pair<unsigned long long, unsigned long long>> tracks;  // number, type
    std::vector<In> frames;
    // Before the close:
    size_t clustersWritten;
    size_t queued;
    unsigned long long clusterStart;
    // After the close:
    std::vector<Span> clusters;
    std::vector<std::pair<unsigned long long, unsigned long long>> cues;  // time, track
};

const std::vector<SplitCase>& Cases() {
    static const std::vector<SplitCase> cases = {
        {"a frame more than 10 s after the cluster start ends the cluster at the last key frame",
         {{1, 1}},
         Run(1, 0, 20080, 40, 40, 1),
         2,
         1,
         20080,
         {{0, 10000, 251}, {10040, 20040, 251}, {20080, 20080, 1}},
         {{0, 1}, {10040, 1}, {20080, 1}}},
        {"the only key frame is the first block: the split falls at index n / 2",
         {{1, 1}},
         Run(1, 0, 0, 40, 40, 1) + Run(1, 40, 10040, 40, 40, 0),
         1,
         126,
         5040,
         {{0, 5000, 126}, {5040, 10040, 126}},
         {{0, 1}}},
        {"no key frame of the primary track: the split falls at its last block",
         {{1, 1}},
         Run(1, 0, 10040, 40, 40, 0),
         1,
         1,
         10040,
         {{0, 10000, 251}, {10040, 10040, 1}},
         {}},
        {"the primary track's only block is the first: the split falls at index n / 2",
         {{1, 1}, {2, 2}},
         Run(1, 0, 0, 40, 40, 0) + Run(2, 0, 10020, 20, 20, 1),
         1,
         252,
         5000,
         {{0, 4980, 251}, {5000, 10020, 252}},
         {}},
        {"one cue per cluster, at its first key frame of the primary track; a block of duration 0 at the "
         "split time stays",
         {{2, 2}, {1, 1}, {3, 2}},
         Interleaved(10000) + std::vector<In>{{3, 10000, 0, true}, {kAudio, 10020, 20, true}},
         1,
         3,
         10000,
         {{0, 10000, 751}, {10000, 10020, 3}},
         {{0, 1}, {10000, 1}}},
        {"32767 ms are accepted, 32768 ms refused with the queue unchanged",
         {{1, 1}},
         {{1, 0, 32767, true, 5}, {1, 40, 32768, true, 7, true}, {1, 80, 40, true, 3}},
         0,
         2,
         0,
         {{0, 80, 2}},
         {{0, 1}}},
        {"exactly 15 MiB queued write nothing",
         {{1, 1}},
         {{1, 0, 40, true, k15MiB - 1}, {1, 40, 40, true, 1}},
         0,
         2,
         0,
         {{0, 40, 2}},
         {{0, 1}}},
        {"one byte more than 15 MiB ends the cluster",
         {{1, 1}},
         {{1, 0, 40, true, k15MiB - 1}, {1, 40, 40, true, 1}, {1, 80, 40, true, 1}},
         1,
         1,
         80,
         {{0, 40, 2}, {80, 80, 1}},
         {{0, 1}, {80, 1}}},
        {"a frame before the cluster start tries a cluster",
         {{1, 1}, {2, 2}},
         Run(1, 0, 10080, 40, 40, 1) + std::vector<In>{{kAudio, 5000, 0, true}},
         2,
         1,
         10080,
         {{0, 10000, 251}, {10040, 5000, 2}, {10080, 10080, 1}},
         {{0, 1}, {10040, 1}, {10080, 1}}},
        // Mended: without a split time the next cluster starts at the next frame, not one cluster per
        // frame from then on.
        {"no block of the primary track queued: the next cluster again spans 10 s",
         {{1, 1}, {2, 2}},
         Run(1, 0, 0, 40, 40, 1) + Run(2, 0, 25000, 20, 20, 1),
         2,
         499,
         15040,
         {{0, 4980, 251}, {5000, 15020, 502}, {15040, 25000, 499}},
         {{0, 1}}},
        // Mended: the queue goes out before a block would lie more than 32767 ms after its time code.
        {"a queue spanning more than 32767 ms is written before the frame that would pass it",
         {{1, 1}},
         Run(1, 0, 40000, 1000, 32767, 1),
         1,
         8,
         33000,
         {{0, 32000, 33}, {33000, 40000, 8}},
         {{0, 1}, {33000, 1}}},
        // Mended: a long first frame holds back the frames of its track that follow it.
        {"a track's blocks keep their order when an earlier one waits",
         {{1, 1}},
         Run(1, 0, 0, 40, 20000, 1) + Run(1, 40, 10040, 40, 40, 1),
         0,
         252,
         0,
         {{0, 10040, 252}},
         {{0, 1}}},
    };
    return cases;
}

TEST(ClusterSplit, EveryCaseOfTheTable) {
    for (const SplitCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> file;
        MKV::MKV_ContainerMultiplexer mux;
        auto* stream = new SinkStream(file);
        mux.OpenContainer(*stream, MKV::_EbmlHeader(), MKV::_SegmentInfo());
        for (auto [number, type] : c.tracks) {
            MKV::_TrackData track;
            track.trackNumber = number;
            track.trackType = type;
            mux.RegisterTrack(track);
        }
        MKV::MkvClusters* clusters = mux.Segment()->Clusters();
        std::map<unsigned long long, std::vector<unsigned long long>> arrival;  // per track, accepted times
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const In& in = c.frames[i];
            std::vector<unsigned char> bytes(in.size, static_cast<unsigned char>(i));
            if (in.refused) {
                size_t queued = clusters->QueuedBlocks().size();
                unsigned long long memory = mux.Segment()->MemoryInUseWrite();
                EXPECT_THROW(mux.WriteFrame(in.track, in.time, in.duration, in.key, bytes),
                             KYV::matroska_invalid_data_exception);
                EXPECT_EQ(clusters->QueuedBlocks().size(), queued);
                EXPECT_EQ(mux.Segment()->MemoryInUseWrite(), memory);
                continue;
            }
            mux.WriteFrame(in.track, in.time, in.duration, in.key, bytes);
            arrival[in.track].push_back(in.time);
        }
        EXPECT_EQ(WrittenFile(stream->data()).clusters.size(), c.clustersWritten);
        EXPECT_EQ(clusters->QueuedBlocks().size(), c.queued);
        EXPECT_EQ(clusters->ClusterStartTimeCode(), c.clusterStart);
        unsigned long long queuedBytes = 0;
        for (const MKV::OutputBlock& block : clusters->QueuedBlocks())
            queuedBytes += const_cast<MKV::OutputBlock&>(block).BlockData().size();
        EXPECT_EQ(mux.Segment()->MemoryInUseWrite(), queuedBytes);

        mux.CloseContainer();
        EXPECT_TRUE(clusters->QueuedBlocks().empty());
        EXPECT_EQ(mux.Segment()->MemoryInUseWrite(), 0u);
        EXPECT_EQ(clusters->ClusterStartTimeCode(), MKV::UNKNOWN_VALUE);
        WrittenFile written(file);
        std::vector<Span> spans;
        std::map<unsigned long long, std::vector<unsigned long long>> fileOrder;
        for (const WrittenCluster& cluster : written.clusters) {
            spans.push_back({cluster.blocks.front().time, cluster.blocks.back().time, cluster.blocks.size()});
            for (const WrittenBlock& block : cluster.blocks) {
                EXPECT_GE(block.relative, 0);
                fileOrder[block.track].push_back(block.time);
            }
        }
        EXPECT_EQ(spans, c.clusters);
        EXPECT_EQ(fileOrder, arrival);  // no track's frames change places
        std::vector<std::pair<unsigned long long, unsigned long long>> cues;
        for (const WrittenCue& cue : written.cues) {
            cues.push_back({cue.time, cue.track});
            bool pointsAtACluster = false;
            for (const WrittenCluster& cluster : written.clusters)
                pointsAtACluster =
                    pointsAtACluster || cluster.position == cue.position + written.segmentStart;
            EXPECT_TRUE(pointsAtACluster) << cue.position;
        }
        EXPECT_EQ(cues, c.cues);
    }
}

// The split rule on queues built by hand.
std::vector<MKV::OutputBlock> Queue(const std::vector<In>& frames) {
    std::vector<MKV::OutputBlock> queue;
    for (const In& in : frames) {
        MKV::OutputBlock& block = queue.emplace_back();
        block.TrackNumber() = in.track;
        block.TimeCodeMilliSeconds() = in.time;
        block.BlockDurationMilliSeconds() = in.duration;
        block.BlockContainsKeyFrame() = in.key ? 0x80 : 0;
    }
    return queue;
}

TEST(ClusterSplit, TheSplitTimeAndItsFallBacks) {
    auto queue = Queue(
        {{2, 0, 20, true}, {1, 10, 40, false}, {1, 50, 40, true}, {2, 60, 20, true}, {1, 90, 40, false}});
    EXPECT_EQ(MKV::FindNextClusterStartTime(queue, 1), 50u);                 // the last key frame
    EXPECT_EQ(MKV::FindNextClusterStartTime(queue, 1, true, false), 90u);    // any block of the track
    EXPECT_EQ(MKV::FindNextClusterStartTime(queue, 3), MKV::UNKNOWN_VALUE);  // no block of the track
    EXPECT_EQ(MKV::FindNextClusterStartTime(queue, 2, true, true), 60u);
    EXPECT_EQ(MKV::FindNextClusterStartTime(queue, 0, false, false), 90u);  // any block at all
    auto first = Queue({{1, 0, 40, true}, {2, 5, 1, true}, {2, 7, 1, true}, {2, 9, 1, true}});
    EXPECT_EQ(MKV::FindNextClusterStartTime(first, 1), 7u);  // index 4 / 2
    auto one = Queue({{1, 30, 40, true}});
    EXPECT_EQ(MKV::FindNextClusterStartTime(one, 1), 30u);
}

TEST(ClusterSplit, HeldBackBlocksAndTheCount) {
    auto queue =
        Queue({{2, 0, 20, true}, {1, 10, 40, false}, {1, 50, 0, true}, {2, 40, 20, true}, {3, 50, 0, true}});
    unsigned long long next = 0;
    // T = 50: the audio block at 40 ends after it; the key frame of duration 0 at 50 stays.
    EXPECT_EQ(MKV::HasBlocksForWriting(queue, 1, next), 4u);
    EXPECT_EQ(next, 50u);
    EXPECT_TRUE(queue[3].BelongsToNextTrack());
    EXPECT_FALSE(queue[2].BelongsToNextTrack());
    EXPECT_FALSE(queue[4].BelongsToNextTrack());
    // Without a block of the primary track nothing waits.
    auto none = Queue({{2, 0, 20, true}, {2, 20, 20, true}});
    EXPECT_EQ(MKV::HasBlocksForWriting(none, 1, next), 2u);
    EXPECT_EQ(next, MKV::UNKNOWN_VALUE);
    // An end past 2^64 is after every split time.
    auto huge = Queue({{1, ~0ULL - 5, 32767, true}, {1, ~0ULL - 4, 0, true}});
    EXPECT_EQ(MKV::HasBlocksForWriting(huge, 1, next), 0u);
}

}  // namespace
