// Sizes and places that a file gives are checked where they are read: an element whose size runs
// past its parent or the file is damage at its place, which the recovery passes as any other; a
// seek head's Cluster entry is taken only where a cluster starts; and the tracks of every track
// list of a file are read, as other readers read them.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/kyv_trace.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Container.h"
#include "support/mkv_pull_support.h"

using namespace mkvtest;
using MKV::UNKNOWN_VALUE;

namespace {

using Demuxer = MKV::ZUNK_VELOMA_KYV_MKV_Container;

constexpr unsigned long long kPerCluster = 20;

// frames frames of each of tracks, 20 ms apart and twenty of each track to a cluster; after(c, i)
// goes behind the i-th block of cluster c.
template <typename After>
Bytes Clusters(const std::vector<unsigned long long>& tracks, unsigned long long frames, After after) {
    Bytes out;
    for (unsigned long long first = 0, c = 0; first < frames; first += kPerCluster, ++c) {
        Bytes body = Uint(0xE7, first * 20);
        for (unsigned long long i = first, n = 0; i < frames && i < first + kPerCluster; ++i) {
            for (unsigned long long track : tracks) {
                const Bytes data = {static_cast<unsigned char>(track), static_cast<unsigned char>(i),
                                    static_cast<unsigned char>(i >> 8)};
                body = body + SimpleBlock(track, static_cast<short>((i - first) * 20), true, data) +
                       after(c, n++);
            }
        }
        out = out + Element(kClusterId, body);
    }
    return out;
}

Bytes Clusters(const std::vector<unsigned long long>& tracks, unsigned long long frames) {
    return Clusters(tracks, frames, [](unsigned long long, unsigned long long) { return Bytes{}; });
}

// The frames each track gives, pulled one track after another from its start.
std::vector<size_t> FrameCounts(Demuxer& demuxer) {
    std::vector<size_t> counts;
    unsigned long long count = 0;
    demuxer.GetNumberOfTracks(count);
    for (unsigned long long i = 0; i < count; ++i) {
        const unsigned long long number = demuxer.GetTrackDescription(i).trackNumber;
        demuxer.Seek(0, number);
        size_t frames = 0;
        for (;;) {
            MKV::MkvBlockDataVector* data = nullptr;
            unsigned long long time = 0, duration = 0;
            bool key = false;
            try {
                if (demuxer.GetNextSample(number, &data, time, duration, key)) break;
            } catch (const KYV::exception&) {
                break;
            }
            // Each frame carries its track and index: its time follows from them.
            EXPECT_EQ(data->size(), 3u);
            EXPECT_EQ(data->data()[0], number);
            EXPECT_EQ(time, (data->data()[1] + 256ULL * data->data()[2]) * 20);
            data->clear();
            delete data;
            ++frames;
        }
        counts.push_back(frames);
    }
    return counts;
}

// A size field of 8 bytes that says size.
Bytes Sized8(unsigned long long id, unsigned long long size) { return Id(id) + Vint(size, 8); }

struct PastItsParent {
    const char* what;
    bool inCluster;  // else between the track list and the clusters
    unsigned long long id;
    unsigned long long size;
    size_t frames;  // of 200
};

// A Void, a CRC-32 and a repeated element that is passed over by its size (a cluster's second
// ClusterPosition), each with a size past the file or past its parent: damage at that place, never
// the end of the file. The recovery resumes at the next element behind the damaged bytes: no frame
// is lost.
TEST(SizesPastTheirParent, AreDamageAtTheirPlaceAndTheFramesAfterThemAreRead) {
    KYV::TraceVisibilityChange quiet(false);
    const PastItsParent cases[] = {
        {"a Void of 2^56 among the head", false, 0xEC, (1ULL << 56) - 2, 200},
        {"a CRC-32 of 2^56 among the head", false, 0xBF, (1ULL << 56) - 2, 200},
        {"a Void of 2^56 in a cluster", true, 0xEC, (1ULL << 56) - 2, 200},
        {"a Void past its cluster, inside the file", true, 0xEC, 600, 200},
        {"a repeated cluster position of 2^56", true, 0xA7, (1ULL << 56) - 2, 200},
    };
    for (const PastItsParent& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes damage = Sized8(c.id, c.size);
        Bytes clusters;
        if (c.inCluster) {
            // Behind the first block of the second cluster (the cluster position twice there).
            const Bytes position = Uint(0xA7, 1);
            clusters = Clusters({1}, 200, [&](unsigned long long cluster, unsigned long long block) {
                if (cluster != 1 || block != 0) return Bytes{};
                return c.id == 0xA7 ? position + damage : damage;
            });
        } else {
            clusters = Clusters({1}, 200);
        }
        const Bytes head = Element(kTracksId, Track(1, 2, 20000000)) + (c.inCluster ? Bytes{} : damage);
        Demuxer demuxer(new KYV::MemoryByteStream(
            Concat({EbmlHeader(), Id(kSegmentId), Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, head,
                    clusters})));
        const std::vector<size_t> counts = FrameCounts(demuxer);
        ASSERT_EQ(counts.size(), 1u);
        EXPECT_EQ(counts[0], c.frames);
    }
}

// A seek head's Cluster entry that names no cluster start is passed over: the file opens and reads
// from its first cluster.
TEST(SeekHeadClusterEntries, AreTakenOnlyWhereAClusterStarts) {
    KYV::TraceVisibilityChange quiet(false);
    const Bytes tracks = Element(kTracksId, Track(1, 2, 20000000));
    const Bytes clusters = Clusters({1}, 200);
    auto build = [&](unsigned long long listed, unsigned long long* tracksAt,
                     unsigned long long* clustersAt) {
        SegmentBuilder segment;
        segment.Add(SeekHead({{kClusterId, listed}}));
        const unsigned long long t = segment.Add(tracks);
        const unsigned long long c = segment.Add(clusters);
        if (tracksAt != nullptr) *tracksAt = t;
        if (clustersAt != nullptr) *clustersAt = c;
        return segment.File();
    };
    unsigned long long tracksAt = 0, clustersAt = 0;
    const Bytes plain = build(0, &tracksAt, &clustersAt);
    const struct {
        const char* what;
        unsigned long long listed;
    } cases[] = {
        {"2^56", 1ULL << 56},
        {"1 MiB past the end", plain.size() + (1 << 20)},
        {"the track list", tracksAt},
        {"inside the first cluster", clustersAt + 12},
        {"the second cluster", clustersAt + Find(clusters, Id(kClusterId), 1)},
        {"the first cluster", clustersAt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Demuxer> demuxer;
        ASSERT_NO_THROW(demuxer = std::make_unique<Demuxer>(
                            new KYV::MemoryByteStream(build(c.listed, nullptr, nullptr))));
        // Of the places where a cluster starts, the earliest: no frame is lost to an entry that
        // names a later one.
        EXPECT_EQ(demuxer->Parser()->Segment()->Cues()->FirstCluster(demuxer->Parser()), clustersAt);
        const std::vector<size_t> counts = FrameCounts(*demuxer);
        ASSERT_EQ(counts.size(), 1u);
        EXPECT_EQ(counts[0], 200u);
    }
}

// Two track lists, a track in each, in front of the clusters of both: both tracks, all their
// frames.
TEST(TrackLists, TheTracksOfEveryTrackListAreRead) {
    KYV::TraceVisibilityChange quiet(false);
    const Bytes file = File({Element(kTracksId, Track(1, 2, 20000000)),
                             Element(kTracksId, Track(2, 2, 20000000)), Clusters({1, 2}, 20)});
    Demuxer demuxer(new KYV::MemoryByteStream(file));
    unsigned long long count = 0;
    EXPECT_EQ(demuxer.GetNumberOfTracks(count), 2u);
    EXPECT_EQ(demuxer.GetTrackDescription(0).trackNumber, 1u);
    EXPECT_EQ(demuxer.GetTrackDescription(1).trackNumber, 2u);
    EXPECT_EQ(FrameCounts(demuxer), (std::vector<size_t>{20, 20}));
    // The tree keeps each list's own header.
    EXPECT_EQ(demuxer.Parser()->Segment()->TracksCount(), 2u);
    EXPECT_NE(demuxer.Parser()->Segment()->Tracks(1)->Position(), UNKNOWN_VALUE);
}

}  // namespace
