// No frame lost or mistimed without a word: a lace of more frames than a buffer holds enters
// whole, a cluster without a time code follows the greatest time read (also after a seek), a seek
// of all tracks lets a track whose own cue lies later wait for its key frame, and the codec private
// data is put back together from its stripped header (or its track refused).

#include <gtest/gtest.h>

#include <memory>

#include "mkv/ZUNK_VELOMA_KYV_MKV_Container.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"
#include "support/mkv_pull_support.h"

using namespace mkvtest;

namespace {

using Demuxer = MKV::ZUNK_VELOMA_KYV_MKV_Container;

// A lace of count one-byte frames (0, 1, ...) met by its track's first pull.
TEST(FrameOrder, ALaceOfMoreFramesThanABufferHoldsEntersWhole) {
    for (int count : {200, 201, 256}) {
        SCOPED_TRACE(count);
        Bytes frames;
        for (int i = 0; i < count; ++i) frames.push_back(static_cast<unsigned char>(i));
        Puller puller(
            File({Master(kTracksId, {Track(1, 2, 1000000)}),
                  Cluster(0, {FixedLace(1, 0, count, frames), SimpleBlock(1, 400, true, Bytes{0xEE})})}));
        std::vector<Frame> got = puller.PullAll(1);
        ASSERT_EQ(got.size(), static_cast<size_t>(count) + 1);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(got[i].bytes, Bytes{static_cast<unsigned char>(i)}) << i;
            EXPECT_EQ(got[i].time, static_cast<unsigned long long>(i)) << i;
        }
        EXPECT_EQ(got.back().time, 400u);
        EXPECT_TRUE(puller.Entry(1)->TrackIsUsed());
    }
}

// A fractal video track: a bitmap header with the compression code "KYV2" and a version word.
Bytes FractalTrack(unsigned long long number) {
    return Element(kTrackEntryId, Uint(0xD7, number) + Uint(0x83, 1) + Text(0x86, "V_MS/VFW/FOURCC") +
                                      Element(0x63A2, FractalBitmapHeader()) + Uint(0x23E383, 40000000));
}

Bytes ClusterWithoutTimecode(std::initializer_list<Bytes> blocks) {
    return Element(kClusterId, Concat(blocks));
}

// Ten fractal frames 40 ms apart, the audio between them and after the last of them; the second
// cluster has no time code.
TEST(FrameOrder, AClusterWithoutATimeCodeFollowsTheGreatestTimeRead) {
    auto tenFrames = [](unsigned char tag) {
        Bytes blocks;
        for (short i = 0; i < 10; ++i) {
            blocks = blocks + SimpleBlock(1, static_cast<short>(40 * i), true,
                                          Bytes{tag, static_cast<unsigned char>(i)});
            if (i < 3) blocks = blocks + SimpleBlock(2, static_cast<short>(20 * i), true, Bytes{tag, 0xA0});
        }
        return blocks + SimpleBlock(2, 50, true, Bytes{tag, 0xA1});
    };
    Puller puller(
        File({Master(kTracksId, {FractalTrack(1), Track(2, 2)}),
              Element(kClusterId, Uint(0xE7, 0) + tenFrames(1)), ClusterWithoutTimecode({tenFrames(2)})}));
    ASSERT_TRUE(puller.Entry(1)->IsFractalTrack());
    std::vector<Frame> video = puller.PullAll(1);
    ASSERT_EQ(video.size(), 20u);
    // The cluster counts from just after the greatest time before it (the last video frame, 360).
    for (size_t i = 10; i < 20; ++i) EXPECT_EQ(video[i].time, 361 + 40 * (i - 10)) << i;
}

// Clusters without time codes at the start and further on: the times a track reads after a seek
// to the start are those of the first reading.
TEST(FrameOrder, ASeekToTheStartGivesTheTimesOfTheFirstReading) {
    const Bytes file =
        File({Master(kTracksId, {Track(1, 1), Track(2, 2)}),
              ClusterWithoutTimecode({SimpleBlock(2, 0, true, Bytes{1}), SimpleBlock(2, 1, true, Bytes{2})}),
              Cluster(1000, {SimpleBlock(2, 0, true, Bytes{3}), SimpleBlock(1, 1, true, Bytes{4})}),
              ClusterWithoutTimecode({SimpleBlock(2, 0, true, Bytes{5})})});
    Puller puller(file);
    const std::vector<unsigned long long> first = Times(puller.PullAll(2));
    EXPECT_EQ(first, (std::vector<unsigned long long>{0, 1, 1000, 1002}));
    for (unsigned long long track : {2ULL, 1ULL}) {
        puller.Seek(track, 0);
        EXPECT_EQ(Times(puller.PullAll(2)), first) << track;
    }
}

// Two tracks: the audio's cue lies in the first cluster, the video's in the second, where its key
// frame is; the video's frames in the first cluster depend on frames before the file's start.
TEST(FrameOrder, ASeekOfAllTracksLetsATrackWaitForItsKeyFrameUpToItsOwnCuesCluster) {
    SegmentBuilder probe;
    auto build = [](unsigned long long cuesAt, std::vector<unsigned long long>* clusters) {
        SegmentBuilder segment;
        segment.Add(SeekHead({{kCuesId, cuesAt}}));
        segment.Add(Master(kTracksId, {Track(1, 1, 40000000), Track(2, 2, 20000000)}));
        std::vector<unsigned long long> at;
        at.push_back(segment.Add(
            Cluster(500, {SimpleBlock(2, 0, true, Bytes{0xA0}), SimpleBlock(1, 0, false, Bytes{0x10}),
                          SimpleBlock(1, 40, false, Bytes{0x11}), SimpleBlock(2, 40, true, Bytes{0xA1})})));
        at.push_back(segment.Add(
            Cluster(1000, {SimpleBlock(1, 0, true, Bytes{0x20}), SimpleBlock(2, 0, true, Bytes{0xA2}),
                           SimpleBlock(1, 40, false, Bytes{0x21})})));
        const unsigned long long cues = segment.Size();
        segment.Add(Element(kCuesId, CuePoint(500, {{2, at[0]}}) + CuePoint(1000, {{1, at[1]}})));
        if (clusters != nullptr) *clusters = at;
        return std::make_pair(segment.File(), cues);
    };
    const unsigned long long cuesAt = build(0, nullptr).second;
    std::vector<unsigned long long> clusters;
    const Bytes file = build(cuesAt, &clusters).first;

    Demuxer demuxer(new KYV::MemoryByteStream(file));
    demuxer.Seek(1000);
    // Reading starts at the audio's cluster, which the video's frames of must not start it.
    EXPECT_EQ(demuxer.PlayPositions().at(0).clusterKey, clusters[0]);
    auto pull = [&](unsigned long long track) {
        MKV::MkvBlockDataVector* data = nullptr;
        unsigned long long time = 0, duration = 0;
        bool key = false;
        EXPECT_FALSE(demuxer.GetNextSample(track, &data, time, duration, key));
        std::unique_ptr<MKV::MkvBlockDataVector> frame(data);
        Bytes bytes(frame->data(), frame->data() + frame->size());
        frame->clear();
        return std::make_tuple(time, key, bytes);
    };
    EXPECT_EQ(pull(1), std::make_tuple(1000ULL, true, Bytes{0x20}));
    EXPECT_EQ(pull(1), std::make_tuple(1040ULL, false, Bytes{0x21}));
    EXPECT_EQ(demuxer.Parser()->Segment()->Tracks()->TrackEntry(0)->FramesPassedOver(), 2u);
    EXPECT_EQ(pull(2), std::make_tuple(500ULL, true, Bytes{0xA0}));
}

// The codec private data of a track whose header stripping covers it (scope 2), or that is
// compressed otherwise.
TEST(CodecPrivate, ItsStrippedHeaderIsPutBackAndAnotherCompressionRefusesTheTrack) {
    auto encoding = [](unsigned long long scope, unsigned long long algorithm) {
        return Master(
            0x6D80,
            {Master(0x6240, {Uint(0x5032, scope), Element(0x5034, Uint(0x4254, algorithm) +
                                                                      Element(0x4255, Bytes{0xAA, 0xBB}))})});
    };
    const Bytes stored{1, 2, 3};
    const Bytes file =
        File({Master(kTracksId, {Element(kTrackEntryId, Uint(0xD7, 1) + Uint(0x83, 2) + Text(0x86, "A_X") +
                                                            Element(0x63A2, stored) + encoding(2, 3)),
                                 Element(kTrackEntryId, Uint(0xD7, 2) + Uint(0x83, 2) + Text(0x86, "A_X") +
                                                            Element(0x63A2, stored) + encoding(2, 0))}),
              Cluster(0, {SimpleBlock(1, 0, true, Bytes{7}), SimpleBlock(2, 0, true, Bytes{8})})});
    Demuxer demuxer(new KYV::MemoryByteStream(file));
    EXPECT_EQ(demuxer.GetTrackDescription(0).codecPrivate, (Bytes{0xAA, 0xBB, 1, 2, 3}));
    // The frames are not stripped: the encoding covers the codec private data only.
    MKV::MkvBlockDataVector* data = nullptr;
    unsigned long long time = 0, duration = 0;
    bool key = false;
    ASSERT_FALSE(demuxer.GetNextSample(1, &data, time, duration, key));
    EXPECT_EQ(Bytes(data->data(), data->data() + data->size()), Bytes{7});
    data->clear();
    delete data;
    // The other track's codec private data cannot be put back: the track is refused with its error.
    EXPECT_EQ(demuxer.Parser()->Segment()->Tracks()->TrackEntry(1)->UnsupportedContentEncoding(),
              "zlib-compressed codec private data");
    try {
        demuxer.GetNextSample(2, &data, time, duration, key);
        ADD_FAILURE() << "not refused";
    } catch (const KYV::matroska_invalid_data_exception& e) {
        EXPECT_NE(e.describe().find(L"Track 2 holds zlib-compressed codec private data"), std::wstring::npos);
    }
}

}  // namespace
