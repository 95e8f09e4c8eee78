// The per-track frame pull over the plain, the file and the read-ahead stream: interleaved
// tracks, frames deferred above the memory limit and re-read at their position, the buffers'
// limits, the memory account, the end of reading, and the track records and lookups.

#include <gtest/gtest.h>

#include <map>
#include <algorithm>

#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"
#include "support/mkv_pull_support.h"

using namespace mkvtest;
using MKV::UNKNOWN_VALUE;

namespace {

// What a frame of the interleaved file holds: its track, cluster and index in the cluster.
Bytes Content(unsigned long long track, int cluster, int index, size_t size) {
    Bytes out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<unsigned char>(track * 31 + cluster * 7 + index * 3 + i);
    return out;
}

struct Expected {
    unsigned long long time;
    Bytes bytes;
    unsigned long long cluster;  // position in the segment
    bool key;
};

// Two tracks, video (1, 40 ms) with bytes of videoSize and audio (2, 20 ms) of 16 bytes, blocks
// interleaved in clusters of one second (or longer, as their frames need); every fourth video
// frame is a key frame.
struct Interleaved {
    Bytes file;
    std::map<unsigned long long, std::vector<Expected>> frames;
    std::vector<unsigned long long> clusterPositions;
};

Interleaved MakeInterleaved(int clusters, int videoPerCluster, size_t videoSize) {
    Interleaved out;
    SegmentBuilder segment;
    segment.Add(Master(kTracksId, {Track(1, 1, 40000000), Track(2, 2, 20000000)}));
    for (int c = 0; c < clusters; ++c) {
        const unsigned long long base = std::max(1000ULL, 40ULL * videoPerCluster) * c;
        Bytes blocks;
        std::vector<std::pair<unsigned long long, Expected>> pending;
        for (int i = 0; i < videoPerCluster; ++i) {
            const bool key = i % 4 == 0;
            Bytes video = Content(1, c, i, videoSize);
            blocks = blocks + SimpleBlock(1, static_cast<short>(40 * i), key, video);
            pending.push_back({1, Expected{base + 40ULL * i, video, 0, key}});
            Bytes audio = Content(2, c, i, 16);
            blocks = blocks + SimpleBlock(2, static_cast<short>(40 * i + 5), true, audio);
            pending.push_back({2, Expected{base + 40ULL * i + 5, audio, 0, true}});
        }
        unsigned long long position = segment.Add(Element(kClusterId, Uint(0xE7, base) + blocks));
        out.clusterPositions.push_back(position);
        for (auto& [track, e] : pending) {
            e.cluster = position;
            out.frames[track].push_back(e);
        }
    }
    out.file = segment.File();
    return out;
}

void ExpectFrames(const std::vector<Frame>& got, const std::vector<Expected>& expected, const char* what) {
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].time, expected[i].time) << what << " frame " << i;
        EXPECT_EQ(got[i].bytes, expected[i].bytes) << what << " frame " << i;
        EXPECT_EQ(got[i].cluster, expected[i].cluster) << what << " frame " << i;
        EXPECT_EQ(got[i].key, expected[i].key) << what << " frame " << i;
        if (got[i].time != expected[i].time || got[i].bytes != expected[i].bytes) return;
    }
}

// The memory account holds what the buffers hold, plus an offset the test put there.
void ExpectAccount(Puller& puller, unsigned long long offset) {
    unsigned long long held = 0;
    for (unsigned long long i = 0; i < puller.Tracks()->TrackEntryCount(); ++i)
        held += puller.Tracks()->TrackEntry(i)->FrameBuffer().DataBytes();
    EXPECT_EQ(puller->ReaderMemoryUse(), offset + held);
}

class OverStreams : public ::testing::TestWithParam<StreamKind> {};

TEST_P(OverStreams, EachTrackPulledAloneAndBothInTurnGiveTheirFramesInOrder) {
    Interleaved f = MakeInterleaved(3, 10, 300);
    Puller alone(f.file, GetParam());
    ExpectFrames(alone.PullAll(1), f.frames[1], "video alone");
    alone.Seek(2, 0);
    ExpectFrames(alone.PullAll(2), f.frames[2], "audio after the video, sought to 0");
    ExpectAccount(alone, 0);

    Puller turns(f.file, GetParam());
    std::vector<Frame> video;
    std::vector<Frame> audio;
    for (;;) {
        std::optional<Frame> v = turns.Pull(1);
        std::optional<Frame> a = turns.Pull(2);
        if (v) video.push_back(*v);
        if (a) audio.push_back(*a);
        if (!v && !a) break;
    }
    ExpectFrames(video, f.frames[1], "video in turns");
    ExpectFrames(audio, f.frames[2], "audio in turns");
    EXPECT_EQ(turns->ReaderMemoryUse(), 0u);
}

// Above the memory limit the large video blocks are kept as positions while the audio is
// pulled; the video pull then re-reads them where they stand, through the direct reads, and
// the audio goes on exactly where reading stood.
TEST_P(OverStreams, DeferredFramesAreReReadWithTheirOwnTimesAndReadingGoesOn) {
    Interleaved f = MakeInterleaved(4, 10, 2000);
    Puller puller(f.file, GetParam());
    const long long offset = static_cast<long long>(puller->ReaderMemoryLimit()) + 1;
    puller->AdjustReaderMemoryUsed(offset);
    // Half the audio: the video buffer fills as reading runs ahead across two clusters.
    std::vector<Frame> audio;
    for (int i = 0; i < 20; ++i) audio.push_back(*puller.Pull(2));
    MKV::MkvTrackEntry* video = puller.Entry(1);
    ASSERT_EQ(video->FrameCount(), 20u);
    EXPECT_EQ(video->FrameBuffer().DataBytes(), 2u * 2000);  // the first two only
    ExpectAccount(puller, static_cast<unsigned long long>(offset));

    std::vector<Frame> videoFrames;
    for (int i = 0; i < 20; ++i) videoFrames.push_back(*puller.Pull(1));
    EXPECT_EQ(videoFrames[0].source, 1);
    EXPECT_EQ(videoFrames[5].source, 3);
    // A deferred frame from the first cluster, re-read while reading stands in the second.
    std::vector<Expected> firstVideo(f.frames[1].begin(), f.frames[1].begin() + 20);
    ExpectFrames(videoFrames, firstVideo, "re-read video");
    ExpectAccount(puller, static_cast<unsigned long long>(offset));

    while (std::optional<Frame> a = puller.Pull(2)) audio.push_back(*a);
    ExpectFrames(audio, f.frames[2], "audio around the re-reads");
    std::vector<Frame> rest = puller.PullAll(1);
    std::vector<Expected> restVideo(f.frames[1].begin() + 20, f.frames[1].end());
    ExpectFrames(rest, restVideo, "video after the audio");
    ExpectAccount(puller, static_cast<unsigned long long>(offset));
}

INSTANTIATE_TEST_SUITE_P(Kinds, OverStreams,
                         ::testing::Values(StreamKind::kMemory, StreamKind::kFile, StreamKind::kBuffered),
                         [](const ::testing::TestParamInfo<StreamKind>& info) {
                             std::string name = KindName(info.param);
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

TEST(Pull, ReadSourcesTellWhereTheFrameCameFrom) {
    Interleaved f = MakeInterleaved(1, 3, 100);
    Puller puller(f.file);
    EXPECT_EQ(puller.Pull(2)->source, 2);  // read forward (past the first video block)
    EXPECT_EQ(puller.Pull(1)->source, 1);  // buffered with its data on the way
    EXPECT_EQ(puller.Entry(1)->Sample_ReadSource(), 1);
    EXPECT_EQ(puller.Entry(1)->Sample_TimeStamp(), 0u);
    EXPECT_EQ(puller.Entry(1)->Sample_Size(), 100u);
    EXPECT_EQ(puller.Entry(1)->Sample_Duration(), 40u);
}

TEST(Pull, AtTheEndItReportsTheEndAgainAndLeavesTheCallersPlaceAlone) {
    Interleaved f = MakeInterleaved(1, 2, 50);
    Puller puller(f.file);
    EXPECT_EQ(puller.PullAll(1).size(), 2u);
    MKV::MkvTrackEntry* entry = puller.Entry(1);
    for (int i = 0; i < 2; ++i) {
        MKV::MkvBlockDataVector* data = reinterpret_cast<MKV::MkvBlockDataVector*>(0x1234);
        unsigned long long time = 7;
        unsigned long long duration = 7;
        bool key = true;
        unsigned long long cluster = 99;
        EXPECT_TRUE(entry->GetNextSample(puller.get(), &data, time, duration, key, cluster));
        EXPECT_EQ(data, reinterpret_cast<MKV::MkvBlockDataVector*>(0x1234));
        EXPECT_EQ(time, 0u);
        EXPECT_EQ(duration, 0u);
        EXPECT_TRUE(key);
        EXPECT_EQ(cluster, 99u);
        EXPECT_EQ(entry->Sample_TimeStamp(), 0u);
        EXPECT_EQ(entry->Sample_Size(), 0u);
        EXPECT_EQ(entry->Sample_FetchTime(), 0.0);
    }
    // Frames other tracks buffered are still delivered, one per pull.
    EXPECT_EQ(puller.PullAll(2).size(), 2u);
}

TEST(Pull, ATrackNeverPulledIsDroppedAtItsTwoHundredAndFirstFrameUntilItIsPulled) {
    Interleaved f = MakeInterleaved(6, 50, 10);  // 300 frames per track
    Puller puller(f.file);
    ExpectFrames(puller.PullAll(1), f.frames[1], "video");
    MKV::MkvTrackEntry* audio = puller.Entry(2);
    EXPECT_FALSE(audio->TrackIsUsed());
    EXPECT_EQ(audio->FrameCount(), 0u);
    ExpectAccount(puller, 0);
    // Its next pull takes it in again.
    puller.Seek(2, 0);
    ExpectFrames(puller.PullAll(2), f.frames[2], "audio");
    EXPECT_TRUE(audio->TrackIsUsed());
}

TEST(Pull, APulledTrackThatFallsBehindKeepsItsNewestTwoHundredFrames) {
    Interleaved f = MakeInterleaved(6, 50, 10);
    Puller puller(f.file);
    puller.Pull(1);  // pulled once
    std::vector<Frame> audio = puller.PullAll(2);
    EXPECT_EQ(audio.size(), 300u);
    EXPECT_EQ(puller.Entry(1)->FrameCount(), 200u);
    ExpectAccount(puller, 0);
    std::vector<Frame> video = puller.PullAll(1);
    ASSERT_EQ(video.size(), 200u);
    EXPECT_EQ(video.front().time, f.frames[1][100].time);  // 99 frames were lost
    EXPECT_EQ(video.back().time, f.frames[1].back().time);
}

TEST(Pull, ASeekEmptiesEveryTracksBufferAndTheirBytesLeaveTheAccount) {
    Interleaved f = MakeInterleaved(2, 10, 100);
    Puller puller(f.file);
    for (int i = 0; i < 5; ++i) puller.Pull(1);
    ASSERT_GT(puller.Entry(2)->FrameBuffer().DataBytes(), 0u);
    puller->AdjustReaderMemoryUsed(1000);
    puller.Seek(1, 0);
    EXPECT_EQ(puller.Entry(1)->FrameCount(), 0u);
    EXPECT_EQ(puller.Entry(2)->FrameCount(), 0u);
    EXPECT_EQ(puller.Entry(1)->LastBlockAddedTimeCode(), 0u);
    EXPECT_EQ(puller->ReaderMemoryUse(), 1000u);
    // Both tracks read again from the new place.
    EXPECT_EQ(puller.Pull(2)->time, 5u);
    EXPECT_EQ(puller.Pull(1)->time, 0u);
    // The account never goes below 0.
    for (int i = 0; i < 5; ++i) puller.Pull(1);
    ASSERT_GT(puller.Entry(2)->FrameBuffer().DataBytes(), 10u);
    puller->SetReaderMemoryUsed(10);
    puller.Seek(2, 0);
    EXPECT_EQ(puller->ReaderMemoryUse(), 0u);
}

// Records and lookups ------------------------------------------------------------------------

TEST(TrackRecords, AreFilledFromTheElementsWithTheirDefaults) {
    Bytes video = Master(0xE0, {Uint(0xB0, 64), Uint(0xBA, 48), Uint(0x54AA, 4)});
    Bytes audio = Master(0xE1, {Float(0xB5, 44100.0), Uint(0x9F, 2)});
    Bytes file = File({Master(
        kTracksId, {Track(1, 1, 40000000, video + Text(0x3B4040, "http://a") + Text(0x3B4040, "http://b")),
                    Track(2, 2, 0, audio + Text(0x22B59C, "ger"))})});
    Puller puller(file);
    MKV::_TrackData first = puller.Entry(1)->GetTrackData();
    EXPECT_EQ(first.trackNumber, 1u);
    EXPECT_EQ(first.trackUID, 11u);
    EXPECT_EQ(first.trackType, 1u);
    EXPECT_EQ(first.codecID, "V_TEST");
    EXPECT_EQ(first.defaultDuration, 40000000u);
    EXPECT_EQ(first.language, "eng");
    EXPECT_EQ(first.codecInfoURLs, (std::vector<std::string>{"http://a", "http://b"}));
    EXPECT_EQ(first.video.pixelWidth, 64u);
    EXPECT_EQ(first.video.displayWidth, 64u);  // from the pixel width
    EXPECT_EQ(first.video.pixelCropBottom, 4u);
    EXPECT_EQ(first.video.frameRate, 0.0);  // the element's default, not the record's
    EXPECT_EQ(first.audio.samplingFreq, 8000.0);
    // Twice the same, URL lists included.
    MKV::_TrackData again = puller.Entry(1)->GetTrackData();
    EXPECT_EQ(again.codecInfoURLs, first.codecInfoURLs);
    MKV::_TrackData second = puller.Entry(2)->GetTrackData();
    EXPECT_EQ(second.defaultDuration, UNKNOWN_VALUE);
    EXPECT_EQ(second.language, "ger");
    EXPECT_EQ(second.audio.samplingFreq, 44100.0);
    EXPECT_EQ(second.audio.outputSamplingFreq, 44100.0);
    EXPECT_EQ(second.audio.channels, 2u);
    EXPECT_EQ(second.video.pixelWidth, UNKNOWN_VALUE);
}

TEST(TrackLookup, TheFirstEntryOfANumberWinsAndAMissingNumberIsOutOfRange) {
    Bytes file = File({Master(kTracksId, {Track(5, 1), Track(3, 2), Track(5, 17)})});
    Puller puller(file);
    MKV::MkvTracks* tracks = puller.Tracks();
    EXPECT_EQ(tracks->TrackNumber(1), 3u);
    EXPECT_EQ(tracks->TrackIndex(5), 0u);
    EXPECT_EQ(tracks->TrackIndex(4), 3u);
    EXPECT_EQ(tracks->GetTrackByTrackNumber(5), tracks->TrackEntry(0));
    EXPECT_THROW(tracks->GetTrackByTrackNumber(4), std::out_of_range);
    EXPECT_THROW(tracks->TrackNumber(3), std::out_of_range);
    EXPECT_EQ(tracks->GetTrackByIndex(2), tracks->TrackEntry(2));
    EXPECT_EQ(tracks->PrimaryTrack(), 0u);
}

}  // namespace
