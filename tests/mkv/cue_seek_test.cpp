// The cluster's steps in the pre-parse (on to the listed Cues, or the end of the pass), the flat
// cue list, the seek by time at, between and beyond cue times, cue targets that name no cluster,
// files that name no cluster at all, and Cues met while frames are read.

#include <gtest/gtest.h>

#include "support/mkv_pull_support.h"

using namespace mkvtest;
using MKV::UNKNOWN_VALUE;

namespace {

using Positions = std::vector<std::pair<unsigned long long, unsigned long long>>;

// One video track (40 ms) and clusters at the given times, one key frame each at the cluster
// time and one more 40 ms later; the frame bytes tell the cluster.
struct Clusters {
    SegmentBuilder segment;
    std::vector<unsigned long long> positions;  // in the segment
};

Clusters WithClusters(const std::vector<unsigned long long>& times, const Bytes& beforeClusters = {}) {
    Clusters c;
    c.segment.Add(Master(kTracksId, {Track(1, 1, 40000000), Track(2, 2, 40000000)}));
    if (!beforeClusters.empty()) c.segment.Add(beforeClusters);
    for (unsigned long long t : times) {
        unsigned char tag = static_cast<unsigned char>(t / 10);
        c.positions.push_back(c.segment.Add(
            Cluster(t, {SimpleBlock(1, 0, true, Bytes{tag, 1}), SimpleBlock(2, 0, true, Bytes{tag, 2}),
                        SimpleBlock(1, 40, false, Bytes{tag, 3})})));
    }
    return c;
}

Bytes Cues(std::initializer_list<Bytes> points) { return Element(kCuesId, Concat(points)); }

// A file whose clusters stand behind the tracks and a seek head that lists the Cues made of the
// clusters' positions, which come behind the clusters.
struct Indexed {
    Bytes file;
    std::vector<unsigned long long> clusters;
    unsigned long long cues = 0;  // position in the segment
};

template <typename MakeCues>
Indexed IndexedClusters(const std::vector<unsigned long long>& times, MakeCues makeCues) {
    // The seek head's positions take 8 bytes whatever their value: one pass to learn where the
    // Cues will stand.
    Clusters probe = WithClusters(times, SeekHead({{kCuesId, 0}}));
    Clusters c = WithClusters(times, SeekHead({{kCuesId, probe.segment.Size()}}));
    unsigned long long cues = c.segment.Add(makeCues(c.positions));
    return {c.segment.File(), c.positions, cues};
}

Indexed ThreeIndexedClusters() {
    return IndexedClusters({0, 1000, 2000}, [](const std::vector<unsigned long long>& p) {
        return Cues({CuePoint(0, {{1, p[0]}}), CuePoint(1000, {{1, p[1]}}), CuePoint(2000, {{1, p[2]}})});
    });
}

// The pre-parse ----------------------------------------------------------------------------

TEST(PreParse, AtTheFirstClusterItGoesOnAtTheListedCuesAndTheNextClusterEndsIt) {
    Indexed f = ThreeIndexedClusters();
    Puller puller(f.file, StreamKind::kMemory, false);
    EXPECT_EQ(puller.Cues()->CueDataCount(), 3u);
    MKV::MkvSeekHeader* seekHead = puller->Segment()->SeekHeader();
    EXPECT_EQ(seekHead->ClustersStartLocationsContainer()->FirstLocation(), f.clusters[0]);
    EXPECT_EQ(seekHead->ProcessNextCuesSection(), UNKNOWN_VALUE);  // visited
    EXPECT_EQ(puller->SegmentStartPosition(), SegmentPayloadStart());
    // The last cue point was handed to the list when the pass ended.
    EXPECT_EQ(puller.Cues()->CueData(2).cueTime, 2000u);
    EXPECT_EQ(puller.Cues()->ActiveCueTime(), UNKNOWN_VALUE);
}

// Cluster 0, Cues A, cluster 1, Cues B, cluster 2; the seek head lists A and B.
Bytes InterleavedCues(unsigned long long cuesA, unsigned long long cuesB, unsigned long long* positions,
                      unsigned long long* cues) {
    SegmentBuilder segment;
    segment.Add(Master(kTracksId, {Track(1, 1, 40000000)}));
    segment.Add(SeekHead({{kCuesId, cuesA}, {kCuesId, cuesB}}));
    positions[0] = segment.Add(Cluster(0, {SimpleBlock(1, 0, true, Bytes{0})}));
    cues[0] = segment.Add(Cues({CuePoint(0, {{1, positions[0]}})}));
    positions[1] = segment.Add(Cluster(1000, {SimpleBlock(1, 0, true, Bytes{1})}));
    cues[1] = segment.Add(Cues({CuePoint(1000, {{1, positions[1]}})}));
    positions[2] = segment.Add(Cluster(2000, {SimpleBlock(1, 0, true, Bytes{2})}));
    return segment.File();
}

TEST(PreParse, TwoListedCuesSectionsAreVisitedOneAtEachCluster) {
    unsigned long long positions[3];
    unsigned long long cues[2];
    InterleavedCues(0, 0, positions, cues);
    Bytes file = InterleavedCues(cues[0], cues[1], positions, cues);
    Puller puller(file, StreamKind::kMemory, false);
    ASSERT_EQ(puller.Cues()->CueDataCount(), 2u);
    EXPECT_EQ(puller.Cues()->CueData(1).cueClusterPosition, positions[1]);
    // Reading from the start then passes the Cues by their size.
    puller.Seek(1, 0);
    EXPECT_EQ(Times(puller.PullAll(1)), (std::vector<unsigned long long>{0, 1000, 2000}));
}

TEST(PreParse, CuesBeforeTheClustersAreReadTwiceAndSeekAsOnce) {
    SegmentBuilder segment;
    segment.Add(Master(kTracksId, {Track(1, 1, 40000000)}));
    unsigned long long cues = segment.Size() + SeekHead({{kCuesId, 0}}).size();
    unsigned long long first = cues + Cues({CuePoint(0, {{1, 0}}), CuePoint(1000, {{1, 0}})}).size();
    Bytes cluster0 = Cluster(0, {SimpleBlock(1, 0, true, Bytes{0})});
    unsigned long long second = first + cluster0.size();
    segment.Add(SeekHead({{kCuesId, cues}}));
    segment.Add(Cues({CuePoint(0, {{1, first}}), CuePoint(1000, {{1, second}})}));
    segment.Add(cluster0);
    segment.Add(Cluster(1000, {SimpleBlock(1, 0, true, Bytes{100})}));
    Puller puller(segment.File());
    EXPECT_EQ(puller.Cues()->CueDataCount(), 4u);  // read where they stand, then once more
    EXPECT_EQ(puller.Seek(1, 1000), (std::pair<unsigned long long, unsigned long long>{1000, second}));
    EXPECT_EQ(puller.Pull(1)->bytes, Bytes{100});
    EXPECT_EQ(puller.Seek(1, 500), (std::pair<unsigned long long, unsigned long long>{500, first}));
    EXPECT_EQ(puller.Seek(1, 2500), (std::pair<unsigned long long, unsigned long long>{1000, second}));
}

TEST(PreParse, AProbingClusterReadNeitherVisitsTheCuesNorEndsThePass) {
    Indexed f = ThreeIndexedClusters();
    ParserOver parser(f.file);
    parser.At(SegmentPayloadStart() + f.clusters[0]);
    parser->Segment()->SeekHeader()->AddLocation(kCuesId, 5);
    parser->ReadElementPayload(kClusterId, MKV::kElementStateProbe);
    EXPECT_FALSE(parser.Reader().HasParsingStopped());
    EXPECT_EQ(parser->Segment()->SeekHeader()->ProcessNextCuesSection(), 5u);  // still unvisited
    EXPECT_EQ(parser->Segment()->Clusters()->ClusterContainer().size(), 0u);
}

TEST(PreParse, ASeekHeadThatListsItselfAsTheCuesSendsThePassThereOnce) {
    // Each read of a seek head is a seek head of its own with its own visited marks; a damaged
    // one that lists a place at or before itself must not send the pass back there for ever.
    SegmentBuilder segment;
    segment.Add(SeekHead({{kCuesId, 0}}));
    segment.Add(Master(kTracksId, {Track(1, 1, 40000000)}));
    segment.Add(Cluster(0, {SimpleBlock(1, 0, true, Bytes{7})}));
    Puller puller(segment.File());
    EXPECT_EQ(puller->Segment()->SeekHeaderCount(), 2u);  // read where it stands and once more
    EXPECT_EQ(Contents(puller.PullAll(1)), std::vector<Bytes>{Bytes{7}});
}

// The flat cue list -------------------------------------------------------------------------

TEST(CueList, OneRecordPerTrackPositionAndIncompletePointsGiveNone) {
    // No seek head lists these Cues and no cluster follows: the pass reads them where they stand.
    SegmentBuilder segment;
    segment.Add(Master(kTracksId, {Track(1, 1), Track(2, 2)}));
    segment.Add(
        Cues({CuePoint(0, {{1, 10}, {2, 20}}),
              Element(0xBB, Uint(0xB3, 500) + Element(0xB7, Uint(0xF7, 1))),                   // no position
              Element(0xBB, Uint(0xB3, 600) + Element(0xB7, Uint(0xF7, 0) + Uint(0xF1, 30))),  // track 0
              Element(0xBB, Element(0xB7, Uint(0xF7, 1) + Uint(0xF1, 30))),                    // no time
              CuePoint(700, {{2, 40}})}));
    Puller puller(segment.File(), StreamKind::kMemory, false);
    MKV::MkvCues* cues = puller.Cues();
    ASSERT_EQ(cues->CueDataCount(), 3u);
    EXPECT_EQ(cues->CueData(0).cueTrack, 1u);
    EXPECT_EQ(cues->CueData(0).cueClusterPosition, 10u);
    // The second track position of the same point keeps its time.
    EXPECT_EQ(cues->CueData(1).cueTime, 0u);
    EXPECT_EQ(cues->CueData(1).cueTrack, 2u);
    EXPECT_EQ(cues->CueData(1).cueClusterPosition, 20u);
    EXPECT_EQ(cues->CueData(2).cueTime, 700u);
    EXPECT_EQ(cues->CuePointCount(), 0u);  // no tree of cue points
}

// The seek ---------------------------------------------------------------------------------

struct SeekCase {
    unsigned long long asked;
    unsigned long long time;  // as the seek adjusted it
    int cluster;              // index of the chosen cluster
};

class SeekRule : public ::testing::TestWithParam<SeekCase> {};

TEST_P(SeekRule, ChoosesTheCueAndTheNextPullGivesTheFirstFrameOfItsCluster) {
    Indexed f = ThreeIndexedClusters();
    for (StreamKind kind : {StreamKind::kMemory, StreamKind::kBuffered}) {
        Puller puller(f.file, kind);
        puller.PullAll(1);  // anywhere: the seek goes back
        auto [time, cluster] = puller.Seek(1, GetParam().asked);
        EXPECT_EQ(time, GetParam().time) << KindName(kind);
        EXPECT_EQ(cluster, f.clusters[static_cast<size_t>(GetParam().cluster)]) << KindName(kind);
        std::optional<Frame> frame = puller.Pull(1);
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(frame->time, 1000ULL * static_cast<unsigned long long>(GetParam().cluster));
        EXPECT_EQ(frame->cluster, cluster);
    }
}

INSTANTIATE_TEST_SUITE_P(Times, SeekRule,
                         ::testing::Values(SeekCase{0, 0, 0}, SeekCase{1000, 1000, 1},
                                           SeekCase{1500, 1500, 1}, SeekCase{2000, 2000, 2},
                                           SeekCase{2600, 2000, 2}, SeekCase{999, 999, 0}),
                         [](const ::testing::TestParamInfo<SeekCase>& info) {
                             return "At" + std::to_string(info.param.asked);
                         });

TEST(Seek, BeforeTheFirstCueItIsTheFirstCueAndTimeZero) {
    Indexed f = IndexedClusters({40, 1040}, [](const std::vector<unsigned long long>& p) {
        return Cues({CuePoint(40, {{1, p[0]}}), CuePoint(1040, {{1, p[1]}})});
    });
    Puller puller(f.file);
    ASSERT_EQ(puller.Cues()->CueDataCount(), 2u);
    EXPECT_EQ(puller.Seek(1, 10), (std::pair<unsigned long long, unsigned long long>{0, f.clusters[0]}));
    // With exactly one cue, seeks at or after it give its cluster.
    Indexed one = IndexedClusters({0, 1000}, [](const std::vector<unsigned long long>& p) {
        return Cues({CuePoint(1000, {{1, p[1]}})});
    });
    Puller single(one.file);
    EXPECT_EQ(single.Seek(1, 1000).second, one.clusters[1]);
    EXPECT_EQ(single.Seek(1, 5000),
              (std::pair<unsigned long long, unsigned long long>{1000, one.clusters[1]}));
}

TEST(Seek, CuesOfOneTimeForSeveralTracksGiveEachTrackItsOwn) {
    // The first record of time 1000 is for track 2 at the first cluster, the second for track 1
    // at the second; track 1 stands first in the track list.
    Indexed f = IndexedClusters({0, 1000}, [](const std::vector<unsigned long long>& p) {
        return Cues({CuePoint(1000, {{2, p[0]}}), CuePoint(1000, {{1, p[1]}})});
    });
    Puller puller(f.file);
    EXPECT_EQ(puller.Seek(1, 1000).second, f.clusters[1]);
    EXPECT_EQ(puller.Seek(2, 1000).second, f.clusters[0]);
}

TEST(Seek, WithoutCuesEverySeekIsTheFirstClusterAtZero) {
    Clusters c = WithClusters({0, 1000});
    Puller puller(c.segment.File());
    EXPECT_EQ(puller.Seek(1, 1500), (std::pair<unsigned long long, unsigned long long>{0, c.positions[0]}));
    EXPECT_EQ(puller.PullAll(1).size(), 4u);
}

TEST(Seek, ACueThatNamesNoClusterGivesWayToTheCueBefore) {
    Indexed f = IndexedClusters({0, 1000, 2000}, [](const std::vector<unsigned long long>& p) {
        // 2000 points into the middle of a cluster, 3000 far past the file; 1000 is sound.
        return Cues({CuePoint(1000, {{1, p[1]}}), CuePoint(2000, {{1, p[2] + 3}}),
                     CuePoint(3000, {{1, 1ULL << 40}})});
    });
    Puller puller(f.file);
    EXPECT_EQ(puller.Seek(1, 2500), (std::pair<unsigned long long, unsigned long long>{1000, f.clusters[1]}));
    EXPECT_EQ(puller.Pull(1)->time, 1000u);
    EXPECT_EQ(puller.Seek(1, 4000), (std::pair<unsigned long long, unsigned long long>{1000, f.clusters[1]}));
    // Every cue bad: the first cluster at 0.
    Indexed bad = IndexedClusters({0, 1000}, [](const std::vector<unsigned long long>& p) {
        return Cues({CuePoint(500, {{1, p[1] + 1}}), CuePoint(1000, {{1, 0}})});
    });
    Puller none(bad.file);
    EXPECT_EQ(none.Seek(1, 1200), (std::pair<unsigned long long, unsigned long long>{0, bad.clusters[0]}));
    EXPECT_EQ(none.Pull(1)->time, 0u);
}

TEST(Seek, AFileThatNamesNoClusterEndsEveryTrack) {
    // Cut after the tracks: no cluster met, none listed.
    Puller puller(File({Master(kTracksId, {Track(1, 1)})}));
    auto [time, cluster] = puller.Seek(1, 500);
    EXPECT_EQ(time, 0u);
    EXPECT_EQ(cluster, UNKNOWN_VALUE);
    EXPECT_FALSE(puller.Pull(1).has_value());
}

TEST(Seek, AClusterListedByAnEarlierSeekHeadIsFoundWhenTheLastListsNone) {
    // The first seek head lists the cluster, the second only the tracks; a Tag whose size field
    // is damaged ends the pre-parse (no element is likely to follow it) before any cluster.
    Bytes damagedTags = Element(kTagsId, Concat({Id(0x7373), Bytes{0x00, 0x00}}));
    SegmentBuilder probe;
    probe.Add(SeekHead({{kClusterId, 0}}));
    probe.Add(SeekHead({{kTracksId, 0}}));
    probe.Add(Master(kTracksId, {Track(1, 1)}));
    probe.Add(damagedTags);
    SegmentBuilder segment;
    segment.Add(SeekHead({{kClusterId, probe.Size()}}));
    segment.Add(SeekHead({{kTracksId, 0}}));
    segment.Add(Master(kTracksId, {Track(1, 1)}));
    segment.Add(damagedTags);
    segment.Add(Cluster(0, {SimpleBlock(1, 0, true, Bytes{5})}));
    Puller puller(segment.File());
    ASSERT_EQ(puller->Segment()->SeekHeaderCount(), 2u);
    EXPECT_EQ(puller->Segment()->SeekHeader()->ClustersStartLocationsContainer()->Size(), 0u);
    EXPECT_EQ(puller.Seek(1, 0).second, probe.Size());
    EXPECT_EQ(puller.Pull(1)->bytes, Bytes{5});
}

// Cues met while frames are read -----------------------------------------------------------

TEST(CuesWhileReading, AreSkippedByTheirSizeAndTheClustersBehindThemAreRead) {
    Bytes behind = Cluster(1000, {SimpleBlock(1, 0, true, Bytes{100, 1})});
    Indexed f = IndexedClusters({0}, [&](const std::vector<unsigned long long>& p) {
        return Cues({CuePoint(0, {{1, p[0]}})}) + behind;
    });
    Puller puller(f.file);
    EXPECT_EQ(puller.Cues()->CueDataCount(), 1u);
    std::vector<Frame> frames = puller.PullAll(1);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2].time, 1000u);
    EXPECT_EQ(frames[2].cluster, f.cues + Cues({CuePoint(0, {{1, 0}})}).size());
    EXPECT_EQ(puller.Cues()->CueDataCount(), 1u);  // nothing gathered a second time
}

TEST(HeadWhileReading, ASeekHeadOrTracksAmongTheClustersIsPassedOverAndTheTracksStay) {
    // Read, a stray Tracks would become the track list under the pulls: the frames of the
    // blocks behind it would go to entries nobody pulls, and a track's index would no longer
    // name the same track.
    SegmentBuilder segment;
    segment.Add(Master(kTracksId, {Track(1, 1, 40000000), Track(2, 2, 40000000)}));
    segment.Add(Cluster(0, {SimpleBlock(1, 0, true, Bytes{1}), SimpleBlock(2, 0, true, Bytes{21})}));
    segment.Add(SeekHead({{kCuesId, 0}}));
    segment.Add(Master(kTracksId, {Track(3, 1, 40000000)}));
    segment.Add(Cluster(1000, {SimpleBlock(1, 0, true, Bytes{2}), SimpleBlock(2, 0, true, Bytes{22})}));
    Puller puller(segment.File());
    MKV::MkvTracks* tracks = puller.Tracks();
    const unsigned long long seekHeads = puller->Segment()->SeekHeaderCount();
    EXPECT_EQ(Contents(puller.PullAll(1)), (std::vector<Bytes>{Bytes{1}, Bytes{2}}));
    EXPECT_EQ(puller->Segment()->TracksCount(), 1u);
    EXPECT_EQ(puller->Segment()->SeekHeaderCount(), seekHeads);
    EXPECT_EQ(puller.Tracks(), tracks);
    EXPECT_EQ(tracks->TrackEntryCount(), 2u);
    EXPECT_EQ(Contents(puller.PullAll(2)), (std::vector<Bytes>{Bytes{21}, Bytes{22}}));
}

TEST(CuesWhileReading, AClusterChildWithoutAClusterIsAReadError) {
    Clusters c = WithClusters({0, 1000});
    Bytes file = c.segment.File();
    Puller puller(file);
    // After a seek the cluster list is empty; a block read before the next Cluster element is
    // refused, never read into a cluster that is not there.
    puller.Seek(1, 0);
    puller.Reader().SetCurrentPosition(Find(file, SimpleBlock(1, 0, true, Bytes{0, 1})), true);
    std::vector<Frame> frames = puller.PullAll(1);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().time, 1000u);
}

}  // namespace
