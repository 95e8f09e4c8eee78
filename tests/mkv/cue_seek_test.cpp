// The cluster's steps in the pre-parse (on to the listed Cues, or the end of the pass), the flat
// cue list, the seek by time at, between and beyond cue times, cue targets that name no cluster,
// files that name no cluster at all, and Cues met while frames are read.

#include <gtest/gtest.h>

#include <tuple>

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

TEST(PreParse, CuesBeforeTheClustersAreRecordedOnce) {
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
    // Read where they stand; the seek head's listing of them does not send the pass back.
    EXPECT_EQ(puller.Cues()->CueDataCount(), 2u);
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

TEST(PreParse, ASeekHeadThatListsItselfAsTheCuesDoesNotSendThePassThere) {
    // A damaged seek head that lists its own place as the Cues: no Cues stand there, and what the
    // pass read is not read again, so the pass does not go back there.
    SegmentBuilder segment;
    segment.Add(SeekHead({{kCuesId, 0}}));
    segment.Add(Master(kTracksId, {Track(1, 1, 40000000)}));
    segment.Add(Cluster(0, {SimpleBlock(1, 0, true, Bytes{7})}));
    Puller puller(segment.File());
    EXPECT_EQ(puller->Segment()->SeekHeaderCount(), 1u);  // read where it stands only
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

TEST(CueList, ACueTimeBehindItsTrackPositionsKeepsThem) {
    SegmentBuilder segment;
    segment.Add(Master(kTracksId, {Track(1, 1), Track(2, 2)}));
    segment.Add(Cues({Element(0xBB, Element(0xB7, Uint(0xF7, 1) + Uint(0xF1, 10)) +
                                        Element(0xB7, Uint(0xF7, 2) + Uint(0xF1, 20)) + Uint(0xB3, 500)),
                      Element(0xBB, Element(0xB7, Uint(0xF7, 1) + Uint(0xF1, 30)) + Uint(0xB3, 900))}));
    Puller puller(segment.File(), StreamKind::kMemory, false);
    MKV::MkvCues* cues = puller.Cues();
    ASSERT_EQ(cues->CueDataCount(), 3u);
    const std::vector<std::tuple<unsigned long long, unsigned long long, unsigned long long>> expected{
        {500, 1, 10}, {500, 2, 20}, {900, 1, 30}};
    for (unsigned long long i = 0; i < 3; ++i) {
        const MKV::_MkvCueData& cue = cues->CueData(i);
        EXPECT_EQ(std::make_tuple(cue.cueTime, cue.cueTrack, cue.cueClusterPosition), expected[i]) << i;
    }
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

TEST(Seek, WithoutCuesASeekStartsAtTheClusterOfTheLastKeyFrameAtOrBeforeItsTime) {
    // The clusters' headers place the time (tests/mkv/cluster_walk_test.cpp has the walk's cases).
    Clusters c = WithClusters({0, 1000});
    Puller puller(c.segment.File());
    EXPECT_EQ(puller.Seek(1, 1500), (std::pair<unsigned long long, unsigned long long>{1500, c.positions[1]}));
    EXPECT_EQ(puller.PullAll(1).size(), 2u);
    EXPECT_EQ(puller.Seek(1, 999), (std::pair<unsigned long long, unsigned long long>{999, c.positions[0]}));
    EXPECT_EQ(puller.PullAll(1).size(), 4u);
    EXPECT_EQ(puller.Seek(1, 0), (std::pair<unsigned long long, unsigned long long>{0, c.positions[0]}));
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
    // The first seek head lists the cluster, the second only the tracks; the cluster stands inside
    // a Void, which the pre-parse passes over, so it meets no cluster.
    const Bytes cluster = Cluster(0, {SimpleBlock(1, 0, true, Bytes{5})});
    auto build = [&](unsigned long long clusterAt) {
        SegmentBuilder segment;
        segment.Add(SeekHead({{kClusterId, clusterAt}}));
        segment.Add(SeekHead({{kTracksId, 0}}));
        segment.Add(Master(kTracksId, {Track(1, 1)}));
        const unsigned long long voidAt = segment.Add(Element(0xEC, cluster));
        return std::make_pair(segment, voidAt + 1 + Sized(cluster).size() - cluster.size());
    };
    const unsigned long long clusterAt = build(0).second;
    Puller puller(build(clusterAt).first.File());
    ASSERT_EQ(puller->Segment()->SeekHeaderCount(), 2u);
    EXPECT_EQ(puller->Segment()->SeekHeader()->ClustersStartLocationsContainer()->Size(), 0u);
    EXPECT_EQ(puller.Seek(1, 0).second, clusterAt);
    EXPECT_EQ(puller.Pull(1)->bytes, Bytes{5});
}

// Seeks by track: a video track (1) cued every two seconds, an audio track (2) every second --

// Clusters each second from 0 to 5000: the video's frames at 0 and 40 in each (a key frame at
// 0 in the even seconds, none in the odd ones), the audio's at 5 and 45. In the cluster at 4000
// the video's key frame comes second: a frame in front of it depends on the cluster before.
struct TwoTrackCues {
    Bytes file;
    std::vector<unsigned long long> clusters;
};

TwoTrackCues MakeTwoTrackCues() {
    auto build = [](unsigned long long cuesAt, std::vector<unsigned long long>& positions) {
        SegmentBuilder segment;
        segment.Add(SeekHead({{kCuesId, cuesAt}}));
        segment.Add(Master(kTracksId, {Track(1, 1, 40000000), Track(2, 2, 40000000)}));
        positions.clear();
        for (unsigned char second = 0; second < 6; ++second) {
            const bool even = second % 2 == 0;
            const unsigned char tag = static_cast<unsigned char>(second * 10);
            positions.push_back(
                segment.Add(Cluster(1000ULL * second, {SimpleBlock(1, 0, even && second != 4, Bytes{tag, 1}),
                                                       SimpleBlock(2, 5, true, Bytes{tag, 2}),
                                                       SimpleBlock(1, 40, second == 4, Bytes{tag, 3}),
                                                       SimpleBlock(2, 45, true, Bytes{tag, 4})})));
        }
        return segment;
    };
    std::vector<unsigned long long> positions;
    SegmentBuilder probe = build(0, positions);
    unsigned long long cuesAt = probe.Size();
    SegmentBuilder segment = build(cuesAt, positions);
    Bytes points;
    for (unsigned long long second = 0; second < 6; ++second) {
        std::vector<std::pair<unsigned long long, unsigned long long>> tracks;
        if (second % 2 == 0) tracks.push_back({1, positions[second]});
        tracks.push_back({2, positions[second]});
        const unsigned long long time = 1000 * second + (second == 4 ? 40 : 0);
        points = points + CuePoint(time, tracks);
    }
    segment.Add(Element(kCuesId, points));
    return {segment.File(), positions};
}

struct TrackSeekCase {
    const char* name;
    unsigned long long track;
    unsigned long long asked;
    unsigned long long time;  // as the seek adjusted it
    int cluster;              // index of the chosen cluster
    Bytes first;              // the track's first frame
};

class TrackSeek : public ::testing::TestWithParam<TrackSeekCase> {};

TEST_P(TrackSeek, LandsOnTheTracksOwnCueAtOrBeforeTheTimeWithItsKeyFrameFirst) {
    const TrackSeekCase& c = GetParam();
    TwoTrackCues f = MakeTwoTrackCues();
    Puller puller(f.file);
    puller.Pull(1);
    auto [time, cluster] = puller.Seek(c.track, c.asked);
    EXPECT_EQ(time, c.time);
    EXPECT_EQ(cluster, f.clusters[static_cast<size_t>(c.cluster)]);
    std::optional<Frame> frame = puller.Pull(c.track);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->bytes, c.first);
    EXPECT_TRUE(frame->key);
}

INSTANTIATE_TEST_SUITE_P(
    Tracks, TrackSeek,
    ::testing::Values(TrackSeekCase{"VideoAtAnAudioCuesTime", 1, 3000, 3000, 2, Bytes{20, 1}},
                      TrackSeekCase{"VideoBetweenItsCues", 1, 1500, 1500, 0, Bytes{0, 1}},
                      // Past the track's last cue the time is the cue's.
                      TrackSeekCase{"VideoInItsKeyFramesCluster", 1, 4500, 4040, 4, Bytes{40, 3}},
                      TrackSeekCase{"AudioOnItsOwnCue", 2, 3000, 3000, 3, Bytes{30, 2}},
                      TrackSeekCase{"AudioBetweenItsCues", 2, 1500, 1500, 1, Bytes{10, 2}},
                      TrackSeekCase{"VideoPastItsLastCue", 1, 9000, 4040, 4, Bytes{40, 3}}),
    [](const ::testing::TestParamInfo<TrackSeekCase>& info) { return std::string(info.param.name); });

TEST(TrackSeek, BeforeTheTracksFirstCueItIsTheFirstClusterAtZero) {
    // Only the audio is cued at 500; the video has no cue at or before 700.
    Indexed f = IndexedClusters({0, 500, 1000}, [](const std::vector<unsigned long long>& p) {
        return Cues({CuePoint(500, {{2, p[1]}}), CuePoint(1000, {{1, p[2]}})});
    });
    Puller puller(f.file);
    EXPECT_EQ(puller.Seek(1, 700), (std::pair<unsigned long long, unsigned long long>{0, f.clusters[0]}));
    EXPECT_EQ(puller.Pull(1)->time, 0u);
    EXPECT_EQ(puller.Seek(2, 700), (std::pair<unsigned long long, unsigned long long>{500, f.clusters[1]}));
    EXPECT_EQ(puller.Pull(2)->time, 500u);
}

// After a seek of one track every track reads from the new place, whichever is pulled first.
TEST(TrackSeek, EveryTrackStartsAgainFromTheNewPlace) {
    TwoTrackCues f = MakeTwoTrackCues();
    for (bool videoFirst : {true, false}) {
        Puller puller(f.file);
        for (int i = 0; i < 3; ++i) {
            puller.Pull(1);
            puller.Pull(2);
        }
        // Ahead (4040, the key frame second in its cluster), then back to 2000.
        for (auto [asked, second] : {std::pair<unsigned long long, unsigned char>{4500, 4}, {2000, 2}}) {
            puller.Seek(1, asked);
            const unsigned char tag = static_cast<unsigned char>(second * 10);
            std::vector<Frame> video, audio;
            for (int i = 0; i < 2; ++i) {
                if (videoFirst) video.push_back(*puller.Pull(1));
                audio.push_back(*puller.Pull(2));
                if (!videoFirst) video.push_back(*puller.Pull(1));
            }
            const std::string what =
                std::string(videoFirst ? "video" : "audio") + " first, at " + std::to_string(asked);
            // The video from its key frame, the audio from the cluster's start.
            const Bytes videoFirstFrame = second == 4 ? Bytes{tag, 3} : Bytes{tag, 1};
            const Bytes videoSecondFrame =
                second == 4 ? Bytes{static_cast<unsigned char>(tag + 10), 1} : Bytes{tag, 3};
            EXPECT_EQ(Contents(video), (std::vector<Bytes>{videoFirstFrame, videoSecondFrame})) << what;
            EXPECT_EQ(Contents(audio), (std::vector<Bytes>{{tag, 2}, {tag, 4}})) << what;
        }
    }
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
