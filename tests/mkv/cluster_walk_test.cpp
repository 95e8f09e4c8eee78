// Seeks in files without cues: the walk over the clusters' headers lands a track on its last key
// frame at or before the time (not on the file's first frame), whatever the clusters' sizes and
// with damage on the way; what it read stays for the next seek; its work is the reader's and a
// budget told to stop ends it.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "common/kyv_reader_budget.h"
#include "support/mkv_pull_support.h"

using namespace mkvtest;

namespace {

// Clusters of 400 ms, each holding two groups of five 40 ms frames of track 1 (key frames at 0
// and 200 ms into the cluster) and, between them, key frames of track 2 10 ms after each frame of
// track 1. A frame's bytes tell its track, cluster and place.
constexpr unsigned long long kClusterSpan = 400;

enum class Shape { kSized, kUnknownSize, kDamaged };

Bytes ClusterBody(unsigned long long c) {
    Bytes body = Uint(0xE7, c * kClusterSpan);
    for (unsigned char i = 0; i < 10; ++i) {
        const short at = static_cast<short>(i * 40);
        const unsigned char tag = static_cast<unsigned char>(c);
        body = body + SimpleBlock(1, at, i % 5 == 0, Bytes{1, tag, i});
        body = body + SimpleBlock(2, static_cast<short>(at + 10), true, Bytes{2, tag, i});
    }
    return body;
}

Bytes Walked(unsigned long long clusters, Shape shape) {
    SegmentBuilder segment;
    segment.Add(Master(kTracksId, {Track(1, 1, 40000000), Track(2, 2, 40000000)}));
    for (unsigned long long c = 0; c < clusters; ++c) {
        if (shape == Shape::kUnknownSize) {
            segment.Add(Concat(
                {Id(kClusterId), Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, ClusterBody(c)}));
            continue;
        }
        Bytes cluster = Element(kClusterId, ClusterBody(c));
        // Damage between two clusters, and a cluster whose ID is spoilt.
        if (shape == Shape::kDamaged && c == 5) segment.Add(Bytes{0x00, 0x13, 0x37, 0xFF, 0x42, 0x00, 0x81});
        if (shape == Shape::kDamaged && c == 12) cluster[3] = 0x00;
        segment.Add(cluster);
    }
    return segment.File();
}

// The time of track 1's last key frame at or before time.
unsigned long long LastKeyAtOrBefore(unsigned long long time) { return time / 200 * 200; }

struct WalkCase {
    Shape shape;
    const char* name;
};

class ClusterWalkSeek : public testing::TestWithParam<WalkCase> {};

}  // namespace

TEST_P(ClusterWalkSeek, ATrackStartsAtItsLastKeyFrameAtOrBeforeTheTime) {
    // 20 clusters, 8 s: moves to about 10 %, 50 % and 90 %, onto a group's first frame, into a
    // cluster's second group and just before a cluster's second key frame.
    const Bytes file = Walked(20, GetParam().shape);
    for (const unsigned long long time : {830ULL, 4270ULL, 7390ULL, 4200ULL, 7960ULL}) {
        SCOPED_TRACE(time);
        Puller puller(file);
        puller.Seek(1, time);
        const std::vector<Frame> frames = puller.PullAll(1, 8);
        ASSERT_FALSE(frames.empty());
        const unsigned long long key = LastKeyAtOrBefore(time);
        EXPECT_EQ(frames.front().time, key);
        EXPECT_TRUE(frames.front().key);
        const unsigned char cluster = static_cast<unsigned char>(key / kClusterSpan);
        const unsigned char place = static_cast<unsigned char>(key % kClusterSpan / 40);
        EXPECT_EQ(frames.front().bytes, (Bytes{1, cluster, place}));
        // The frames after it follow in order, none passed over.
        for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i].time, key + 40 * i);
        // Track 2 (audio, every frame a key frame) reads the cluster of its own last frame at or
        // before the time from the cluster's start.
        puller.Seek(2, time);
        const std::optional<Frame> other = puller.Pull(2);
        ASSERT_TRUE(other.has_value());
        EXPECT_EQ(other->time, ((time - 10) / 40 * 40 + 10) / kClusterSpan * kClusterSpan + 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ClusterWalkSeek,
                         testing::Values(WalkCase{Shape::kSized, "Sized"},
                                         WalkCase{Shape::kUnknownSize, "UnknownSize"},
                                         WalkCase{Shape::kDamaged, "Damaged"}),
                         [](const testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

TEST(ClusterWalk, ASeekNearAnEarlierOneReadsNoClusterHeaderAgain) {
    for (Shape shape : {Shape::kSized, Shape::kUnknownSize}) {
        Puller puller(Walked(20, shape));
        const MKV::ClusterWalk& walk = puller->Walk();
        // Up to the first cluster that starts after the time: clusters 0 to 11.
        puller.Seek(1, 4270);
        EXPECT_EQ(walk.ClusterHeadersRead(), 12u);
        const unsigned long long blocks = walk.BlockHeadersRead();
        // Nearby, before and after: the clusters known are used as they are.
        puller.Seek(1, 4100);
        puller.Seek(1, 4390);
        EXPECT_EQ(walk.ClusterHeadersRead(), 12u);
        EXPECT_EQ(puller.Pull(1)->time, 4200u);
        // The block headers of a cluster are read once.
        EXPECT_EQ(walk.BlockHeadersRead(), blocks);
        // Further on, only the clusters after the known ones: each header is read once.
        puller.Seek(1, 7390);
        EXPECT_EQ(walk.ClusterHeadersRead(), 20u);
        EXPECT_EQ(walk.ClustersKnown(), 20u);
        EXPECT_EQ(puller.Pull(1)->time, 7200u);
        puller.Seek(1, 900);
        EXPECT_EQ(walk.ClusterHeadersRead(), 20u);
        EXPECT_EQ(puller.Pull(1)->time, 800u);
    }
}

TEST(ClusterWalk, ClusterBodiesOfAKnownSizeArePassedOverUnread) {
    Puller puller(Walked(20, Shape::kSized));
    puller.Seek(1, 7390);
    // The landing's cluster alone is read block by block (twenty blocks of two tracks).
    EXPECT_EQ(puller->Walk().BlockHeadersRead(), 20u);
}

TEST(ClusterWalk, TheWalkIsTheReadersWorkAndAStoppedBudgetEndsIt) {
    const Bytes file = Walked(3000, Shape::kUnknownSize);
    {
        Puller puller(file);
        const unsigned long long before = puller->Work();
        puller.Seek(1, 2999 * kClusterSpan);
        // At least a unit for each cluster and each block header looked at.
        EXPECT_GE(puller->Work() - before, 3000u * 21u);
        EXPECT_EQ(puller.Pull(1)->time, 2999 * kClusterSpan);
    }
    MKV::ReaderMemory::SetWorkWatch([](unsigned long long done) { KYV::ChargeReaderWork(done); });
    std::atomic<bool> stop{true};
    {
        Puller puller(file);
        KYV::ReaderWorkBudget budget(KYV::string(L"walked.mkv"));
        budget.StopWhen(stop);
        EXPECT_THROW(puller.Seek(1, 2999 * kClusterSpan), KYV::reader_work_stopped);
    }
    MKV::ReaderMemory::SetWorkWatch(nullptr);
}

TEST(ClusterWalk, AFileCutInsideAClusterLandsOnWhatItHolds) {
    // Cut inside the last cluster's third frame of track 1: the walk keeps the frames before it.
    const Bytes whole = Walked(6, Shape::kSized);
    const Bytes cut(whole.begin(), whole.end() - static_cast<long long>(ClusterBody(5).size()) / 2);
    Puller puller(cut);
    puller.Seek(1, 5 * kClusterSpan + 390);
    const std::optional<Frame> frame = puller.Pull(1);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->time, 5 * kClusterSpan);
    // Past every cluster: the last key frame before the cut.
    puller.Seek(1, 100000);
    EXPECT_EQ(puller.Pull(1)->time, 5 * kClusterSpan);
}

TEST(ClusterWalk, DamageThatLooksLikeClustersEndsTheWalkWithoutALoop) {
    // Behind two clusters, bytes full of cluster IDs that lead nowhere, then the file's end.
    SegmentBuilder segment;
    segment.Add(Master(kTracksId, {Track(1, 1, 40000000)}));
    segment.Add(Element(kClusterId, ClusterBody(0)));
    segment.Add(Element(kClusterId, ClusterBody(1)));
    Bytes junk;
    for (int i = 0; i < 300; ++i) junk = junk + Bytes{0x1F, 0x43, 0xB6, 0x75, 0x1F};
    segment.Add(junk);
    const Bytes file = segment.File();
    Puller puller(file);
    const unsigned long long before = puller->Work();
    puller.Seek(1, 5000);
    EXPECT_EQ(puller->Walk().ClustersKnown(), 2u);
    // Each byte of the damage is looked at once, whatever the false starts in it.
    EXPECT_LT(puller->Work() - before, 8 * file.size());
    EXPECT_EQ(puller.Pull(1)->time, kClusterSpan + 200);
}

TEST(ClusterWalk, TheLastBlockOfATrackIsFoundFromTheHeadersAndTheWalkStays) {
    for (Shape shape : {Shape::kSized, Shape::kUnknownSize, Shape::kDamaged}) {
        SCOPED_TRACE(static_cast<int>(shape));
        Puller puller(Walked(20, shape));
        MKV::ClusterWalk& walk = puller->Walk();
        unsigned long long time = 0;
        ASSERT_TRUE(walk.LastBlockTime(puller.get(), 1, MKV::UNKNOWN_VALUE, time));
        EXPECT_EQ(time, 19 * kClusterSpan + 360);
        ASSERT_TRUE(walk.LastBlockTime(puller.get(), 2, MKV::UNKNOWN_VALUE, time));
        EXPECT_EQ(time, 19 * kClusterSpan + 370);
        EXPECT_FALSE(walk.LastBlockTime(puller.get(), 3, MKV::UNKNOWN_VALUE, time));
        // The walk knows every cluster now: a seek near the end reads no header again.
        const unsigned long long headers = walk.ClusterHeadersRead();
        puller.Seek(1, 7390);
        EXPECT_EQ(walk.ClusterHeadersRead(), headers);
        EXPECT_EQ(puller.Pull(1)->time, 7200u);
    }
}

TEST(ClusterWalk, TheLastBlockFromAPlaceReadsOnlyTheClustersBehindIt) {
    const Bytes file = Walked(20, Shape::kSized);
    // The file position of the eighteenth cluster (its ID stands nowhere else).
    const Bytes id = Id(kClusterId);
    std::vector<unsigned long long> clusters;
    for (auto at = std::search(file.begin(), file.end(), id.begin(), id.end()); at != file.end();
         at = std::search(at + 1, file.end(), id.begin(), id.end()))
        clusters.push_back(static_cast<unsigned long long>(at - file.begin()));
    ASSERT_EQ(clusters.size(), 20u);
    Puller puller(file);
    MKV::ClusterWalk tail;
    unsigned long long time = 0;
    ASSERT_TRUE(tail.LastBlockTime(puller.get(), 1, clusters[17], time));
    EXPECT_EQ(time, 19 * kClusterSpan + 360);
    EXPECT_EQ(tail.ClusterHeadersRead(), 3u);
    EXPECT_EQ(tail.ClustersKnown(), 3u);
    // The block headers of the last cluster alone.
    EXPECT_EQ(tail.BlockHeadersRead(), 20u);
}

TEST(ClusterWalk, TheLastBlockOfAFileCutInsideAClusterIsItsLastWholeOne) {
    const Bytes whole = Walked(6, Shape::kSized);
    // Cut inside the last cluster's blocks: its size runs past the file's end.
    const Bytes cut(whole.begin(), whole.end() - static_cast<long long>(ClusterBody(5).size()) / 2);
    Puller puller(cut);
    unsigned long long time = 0;
    ASSERT_TRUE(puller->Walk().LastBlockTime(puller.get(), 1, MKV::UNKNOWN_VALUE, time));
    EXPECT_LT(time, 5 * kClusterSpan + 360);
    EXPECT_GE(time, 5 * kClusterSpan);
    // The frames read from that cluster up to the cut (where the read fails) end there too.
    puller.Seek(1, 5 * kClusterSpan);
    unsigned long long last = 0;
    try {
        while (const std::optional<Frame> frame = puller.Pull(1)) last = frame->time;
    } catch (const KYV::exception&) {
    }
    EXPECT_EQ(time, last);
}
