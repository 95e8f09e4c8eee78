// The demuxer: opening (stream ownership, statistics, failures), the segment duration, the track
// count and records, seeks to the start and to cue times, the per-track pull with the statistics
// of video and audio tracks, unknown track numbers; and the corrections of version-1 fractal
// tracks that run when a file is opened.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "mkv/ZUNK_VELOMA_KYV_MKV_Container.h"
#include "support/mkv_pull_support.h"

using namespace mkvtest;
using MKV::UNKNOWN_VALUE;

namespace {

using Demuxer = MKV::ZUNK_VELOMA_KYV_MKV_Container;

std::string Ascii(const std::wstring& wide) { return std::string(wide.begin(), wide.end()); }

// A memory stream that reports its deletion.
class WatchedStream : public KYV::MemoryByteStream {
public:
    WatchedStream(const Bytes& bytes, bool* deleted) : KYV::MemoryByteStream(bytes), m_deleted(deleted) {}
    ~WatchedStream() override { *m_deleted = true; }

private:
    bool* m_deleted;
};

// The one registered statistic of a row (the demuxer under test is the only one alive).
KYV::StatDefinition* Statistic(KYV::StatName row) {
    KYV::StatDefinition* found = nullptr;
    int count = 0;
    for (const auto& [id, definition] : KYV::StatCollection::GetAllStats()) {
        if (definition->GetStatName() == row) {
            found = definition;
            ++count;
        }
    }
    EXPECT_EQ(count, 1) << "statistics of row " << row;
    return found;
}

// Info with a Duration (ticks) and a timecode scale, then the tracks and clusters; a seek head
// in front lists the Cues behind the clusters when cues is given.
struct Built {
    Bytes file;
    std::vector<unsigned long long> clusters;  // positions in the segment
};

Built Build(const Bytes& tracks, const std::vector<Bytes>& clusters, double duration = 5000.0,
            unsigned long long scale = 1000000,
            std::function<Bytes(const std::vector<unsigned long long>&)> cues = nullptr) {
    auto layout = [&](unsigned long long cuesAt) {
        Built b;
        SegmentBuilder segment;
        if (cues) segment.Add(SeekHead({{kCuesId, cuesAt}}));
        segment.Add(Master(kInfoId, {Uint(0x2AD7B1, scale), Float(0x4489, duration)}));
        segment.Add(Element(kTracksId, tracks));
        for (const Bytes& c : clusters) b.clusters.push_back(segment.Add(c));
        unsigned long long end = segment.Size();
        if (cues) segment.Add(cues(b.clusters));
        b.file = segment.File();
        return std::make_pair(b, end);
    };
    if (!cues) return layout(0).first;
    return layout(layout(0).second).first;
}

std::unique_ptr<Demuxer> Open(const Bytes& file, StreamKind kind = StreamKind::kMemory) {
    static kyvtest::TempFolder folder;
    return std::make_unique<Demuxer>(MakeStream(kind, folder, file, false));
}

struct Sample {
    unsigned long long time = 0;
    unsigned long long duration = 0;
    bool key = false;
    Bytes bytes;
};

std::vector<Sample> PullAll(Demuxer& demuxer, unsigned long long track) {
    std::vector<Sample> out;
    for (;;) {
        MKV::MkvBlockDataVector* data = nullptr;
        Sample s;
        if (demuxer.GetNextSample(track, &data, s.time, s.duration, s.key)) break;
        s.bytes.assign(data->data(), data->data() + data->size());
        data->clear();
        delete data;
        out.push_back(s);
        if (out.size() > 10000) break;
    }
    return out;
}

Bytes TwoClusterVideo() {
    return Build(Track(1, 1, 40000000),
                 {Cluster(0, {SimpleBlock(1, 0, true, {1}), SimpleBlock(1, 40, false, {2})}),
                  Cluster(2999, {SimpleBlock(1, 0, true, {3}), SimpleBlock(1, 1, false, {4})})})
        .file;
}

// Opening and its failures -------------------------------------------------------------------------

TEST(Demuxer, OneVideoTrackGivesItsRecordAndFramesInOrderThenTheEnd) {
    for (StreamKind kind : {StreamKind::kMemory, StreamKind::kFile, StreamKind::kBuffered}) {
        SCOPED_TRACE(KindName(kind));
        auto demuxer = Open(TwoClusterVideo(), kind);
        unsigned long long count = 99;
        EXPECT_EQ(demuxer->GetNumberOfTracks(count), 1u);
        EXPECT_EQ(count, 1u);
        MKV::_TrackData record = demuxer->GetTrackDescription(0);
        EXPECT_EQ(record.trackNumber, 1u);
        EXPECT_EQ(record.trackType, 1u);
        EXPECT_EQ(record.defaultDuration, 40000000u);
        std::vector<Sample> frames = PullAll(*demuxer, 1);
        ASSERT_EQ(frames.size(), 4u);
        EXPECT_EQ(frames[0].time, 0u);
        EXPECT_EQ(frames[1].time, 40u);
        EXPECT_EQ(frames[2].time, 2999u);
        EXPECT_EQ(frames[3].time, 3000u);
        EXPECT_TRUE(frames[0].key);
        EXPECT_FALSE(frames[1].key);
        EXPECT_EQ(frames[3].duration, 40u);
        EXPECT_EQ(frames[3].bytes, Bytes{4});
        // The end stays the end.
        MKV::MkvBlockDataVector* data = nullptr;
        unsigned long long t = 0, d = 0;
        bool key = false;
        EXPECT_TRUE(demuxer->GetNextSample(1, &data, t, d, key));
        EXPECT_EQ(data, nullptr);
    }
}

TEST(Demuxer, DeletingItDeletesTheStreamAndRemovesItsStatistics) {
    const size_t before = KYV::StatCollection::GetStatCount();
    bool deleted = false;
    auto demuxer = std::make_unique<Demuxer>(new WatchedStream(TwoClusterVideo(), &deleted));
    // Eight of its own, the pre-parse's and the cluster list's.
    EXPECT_EQ(KYV::StatCollection::GetStatCount(), before + 10);
    EXPECT_FALSE(deleted);
    demuxer.reset();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(KYV::StatCollection::GetStatCount(), before);
}

TEST(Demuxer, AFailedOpeningPassesTheParsersErrorOnAndLeavesNothingBehind) {
    struct Case {
        const char* name;
        Bytes bytes;
        const wchar_t* message;
    };
    Bytes noMatroska(2000, 0x55);
    const Case cases[] = {{"no EBML header", noMatroska, L"EBML tag not found"},
                          {"shorter than the search", Bytes(100, 0x55), L"end of file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = KYV::StatCollection::GetStatCount();
        bool deleted = false;
        try {
            Demuxer demuxer(new WatchedStream(c.bytes, &deleted));
            ADD_FAILURE() << "opened";
        } catch (const KYV::exception& e) {
            EXPECT_NE(e.describe().find(c.message), std::wstring::npos) << Ascii(e.describe());
        }
        EXPECT_TRUE(deleted);
        EXPECT_EQ(KYV::StatCollection::GetStatCount(), before);
    }
}

TEST(Demuxer, DamageInsideTheFileDoesNotFailTheOpening) {
    Bytes file = TwoClusterVideo();
    // The second cluster's ID is garbage: the first cluster's frames come, then the damage is
    // told where no cluster follows.
    unsigned long long second = Find(file, Id(kClusterId), Find(file, Id(kClusterId)) + 1);
    file[second] = 0x00;
    auto demuxer = Open(file);
    std::vector<Sample> frames;
    for (;;) {
        MKV::MkvBlockDataVector* data = nullptr;
        Sample s;
        try {
            if (demuxer->GetNextSample(1, &data, s.time, s.duration, s.key)) break;
        } catch (const KYV::exception&) {
            break;
        }
        data->clear();
        delete data;
        frames.push_back(s);
    }
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[1].time, 40u);
}

TEST(Demuxer, ANullStreamIsRefused) {
    const size_t before = KYV::StatCollection::GetStatCount();
    EXPECT_THROW(Demuxer demuxer(nullptr), KYV::io_exception);
    EXPECT_EQ(KYV::StatCollection::GetStatCount(), before);
}

// Segment duration -----------------------------------------------------------------------------

TEST(Demuxer, SegmentDurationInMillisecondsTruncatedAndBounded) {
    struct Case {
        double duration;
        unsigned long long scale;
        unsigned long long expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {5000.0, 1000000, 5000},
        {1234.9, 1000000, 1234},
        {50000.0, 100000, 5000},  // ticks of 0.1 ms
        {0.0, 1000000, 0},
        {-5.0, 1000000, 0},  // negative: no duration
        {std::nan(""), 1000000, 0},
        {inf, 1000000, 0},
        {-inf, 1000000, 0},
        {1e30, 1000000, std::numeric_limits<unsigned long long>::max()},  // beyond the range
        {2e19, 1000000, std::numeric_limits<unsigned long long>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        auto demuxer = Open(Build(Track(1, 1), {}, c.duration, c.scale).file);
        unsigned long long ms = 7;
        EXPECT_EQ(demuxer->GetSegmentDuration(ms), c.expected);
        EXPECT_EQ(ms, c.expected);
    }
}

// Tracks, seeks and unknown numbers ---------------------------------------------------------------

Built AudioVideoWithCues() {
    return Build(Track(1, 1, 40000000) + Track(2, 2, 0) + Track(3, 17, 0),
                 {Cluster(0, {SimpleBlock(1, 0, true, {10}), SimpleBlock(2, 0, true, {20}),
                              SimpleBlock(3, 5, true, {30})}),
                  Cluster(1000, {SimpleBlock(1, 0, true, {11}), SimpleBlock(2, 0, true, {21})}),
                  Cluster(2000, {SimpleBlock(1, 0, true, {12}), SimpleBlock(2, 0, true, {22}),
                                 SimpleBlock(3, 0, true, {32})})},
                 5000.0, 1000000, [](const std::vector<unsigned long long>& p) {
                     // The video is cued every second, the audio every two.
                     return Element(kCuesId,
                                    Concat({CuePoint(0, {{1, p[0]}, {2, p[0]}}), CuePoint(1000, {{1, p[1]}}),
                                            CuePoint(2000, {{1, p[2]}, {2, p[2]}})}));
                 });
}

TEST(Demuxer, SeekToCueTimesAndBackToTheStartPerTrackAndForAll) {
    Built b = AudioVideoWithCues();
    auto demuxer = Open(b.file);
    // Opened: every track at the first cluster, time 0.
    ASSERT_EQ(demuxer->PlayPositions().size(), 3u);
    for (const auto& [index, position] : demuxer->PlayPositions()) {
        EXPECT_EQ(position.time, 0u);
        EXPECT_EQ(position.clusterKey, b.clusters[0]);
    }
    demuxer->Seek(1000, 1);
    EXPECT_EQ(demuxer->PlayPositions().at(0).clusterKey, b.clusters[1]);
    EXPECT_EQ(demuxer->PlayPositions().at(0).time, 1000u);
    std::vector<Sample> video = PullAll(*demuxer, 1);
    ASSERT_EQ(video.size(), 2u);
    EXPECT_EQ(video[0].bytes, Bytes{11});
    EXPECT_EQ(demuxer->PlayPositions().at(0).clusterKey, b.clusters[2]);  // the last frame's cluster
    // Between cue times: the cue before.
    demuxer->Seek(2500, 2);
    EXPECT_EQ(PullAll(*demuxer, 2).front().bytes, Bytes{22});
    demuxer->Seek(0, 1);
    EXPECT_EQ(demuxer->PlayPositions().at(0).clusterKey, b.clusters[0]);
    EXPECT_EQ(PullAll(*demuxer, 1).size(), 3u);
    // All tracks at once.
    demuxer->Seek(2000);
    EXPECT_EQ(PullAll(*demuxer, 1).front().bytes, Bytes{12});
    // At 1500 the audio's cue is at 0, the video's at 1000: the earlier one serves both, and the
    // subtitles, which have no cue, follow.
    demuxer->Seek(1500);
    for (const auto& [index, position] : demuxer->PlayPositions())
        EXPECT_EQ(position.clusterKey, b.clusters[0]);
    EXPECT_EQ(PullAll(*demuxer, 2).front().bytes, Bytes{20});
    EXPECT_EQ(PullAll(*demuxer, 3).front().bytes, Bytes{30});
    EXPECT_EQ(PullAll(*demuxer, 1).front().bytes, Bytes{10});
    demuxer->Seek();
    EXPECT_EQ(PullAll(*demuxer, 2).size(), 3u);
    EXPECT_EQ(PullAll(*demuxer, 3).size(), 2u);
}

TEST(Demuxer, TrackNumbersThatNoEntryCarriesAreOutOfRange) {
    auto demuxer = Open(AudioVideoWithCues().file);
    MKV::MkvBlockDataVector* data = nullptr;
    unsigned long long t = 0, d = 0, count = 0;
    bool key = false;
    EXPECT_THROW(demuxer->GetNextSample(4, &data, t, d, key), std::out_of_range);
    EXPECT_THROW(demuxer->GetNextSample(0, &data, t, d, key), std::out_of_range);
    EXPECT_THROW(demuxer->Seek(0, 4), std::out_of_range);
    EXPECT_THROW(demuxer->GetTrackDescription(3), std::out_of_range);
    EXPECT_EQ(demuxer->PlayPositions().size(), 3u);  // no entry was made for them
    EXPECT_EQ(demuxer->GetTrackDescription(2).trackNumber, 3u);

    // A file without track entries.
    auto empty = Open(File({Master(kInfoId, {Float(0x4489, 10.0)})}));
    EXPECT_EQ(empty->GetNumberOfTracks(count), 0u);
    EXPECT_THROW(empty->GetNextSample(1, &data, t, d, key), std::out_of_range);
    EXPECT_THROW(empty->Seek(0, 1), std::out_of_range);
    EXPECT_THROW(empty->GetTrackDescription(0), std::out_of_range);
    empty->Seek();  // nothing to seek
    unsigned long long duration = 0;
    EXPECT_EQ(empty->GetSegmentDuration(duration), 10u);
}

// Statistics ---------------------------------------------------------------------------------------

TEST(Demuxer, VideoAndAudioPullsSetTheirStatisticsSubtitlesNone) {
    auto demuxer = Open(AudioVideoWithCues().file);
    KYV::StatDefinition* videoChannel = Statistic(KYV::kStatVideoChannelTime);
    KYV::StatDefinition* videoFetch = Statistic(KYV::kStatVideoSampleFetchTime);
    KYV::StatDefinition* videoRead = Statistic(KYV::kStatVideoSampleReadTime);
    KYV::StatDefinition* videoSeek = Statistic(KYV::kStatVideoSampleSeekTime);
    KYV::StatDefinition* audio[4] = {
        Statistic(KYV::kStatAudioChannelTime), Statistic(KYV::kStatAudioSampleFetchTime),
        Statistic(KYV::kStatAudioSampleReadTime), Statistic(KYV::kStatAudioSampleSeekTime)};
    ASSERT_TRUE(videoChannel && videoFetch && videoRead && videoSeek && audio[0] && audio[3]);
    MKV::MkvTrackEntry* video = demuxer->Parser()->Segment()->Tracks()->TrackEntry(0);

    // Subtitles: frames, but no statistic.
    EXPECT_EQ(PullAll(*demuxer, 3).size(), 2u);
    for (KYV::StatDefinition* s : {videoChannel, videoFetch, audio[0], audio[1]})
        EXPECT_EQ(s->GetValueCount(), 0u);

    MKV::MkvBlockDataVector* data = nullptr;
    unsigned long long t = 0, d = 0;
    bool key = false;
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_FALSE(demuxer->GetNextSample(1, &data, t, d, key));
        data->clear();
        delete data;
        EXPECT_EQ(videoChannel->GetValueCount(), static_cast<uint64_t>(frame + 1));
        EXPECT_DOUBLE_EQ(static_cast<double>(videoChannel->GetValue()), static_cast<double>(t / 1000));
        EXPECT_DOUBLE_EQ(static_cast<double>(videoFetch->GetValue()), video->Sample_FetchTime() * 1000.0);
        EXPECT_DOUBLE_EQ(static_cast<double>(videoRead->GetValue()), video->Sample_ReadTime() * 1000.0);
        EXPECT_DOUBLE_EQ(static_cast<double>(videoSeek->GetValue()), video->Sample_SeekTime() * 1000.0);
    }
    EXPECT_DOUBLE_EQ(static_cast<double>(videoChannel->GetValue()), 2.0);  // 2000 ms
    for (KYV::StatDefinition* s : audio) EXPECT_EQ(s->GetValueCount(), 0u);
    // The end is a call too: zeros.
    EXPECT_TRUE(demuxer->GetNextSample(1, &data, t, d, key));
    EXPECT_EQ(videoChannel->GetValueCount(), 4u);
    EXPECT_DOUBLE_EQ(static_cast<double>(videoChannel->GetValue()), 0.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(videoFetch->GetValue()), 0.0);

    ASSERT_FALSE(demuxer->GetNextSample(2, &data, t, d, key));
    data->clear();
    delete data;
    EXPECT_EQ(audio[0]->GetValueCount(), 1u);
    EXPECT_EQ(audio[1]->GetValueCount(), 1u);
    EXPECT_EQ(videoChannel->GetValueCount(), 4u);
}

TEST(Demuxer, ChannelTimeIsTheTimeStampInWholeSeconds) {
    auto demuxer = Open(TwoClusterVideo());
    KYV::StatDefinition* channel = Statistic(KYV::kStatVideoChannelTime);
    std::vector<double> seen;
    MKV::MkvBlockDataVector* data = nullptr;
    unsigned long long t = 0, d = 0;
    bool key = false;
    while (!demuxer->GetNextSample(1, &data, t, d, key)) {
        data->clear();
        delete data;
        seen.push_back(static_cast<double>(channel->GetValue()));
    }
    // 0, 40, 2999 and 3000 ms.
    EXPECT_EQ(seen, (std::vector<double>{0.0, 0.0, 2.0, 3.0}));
}

// Corrections of version-1 fractal tracks -----------------------------------------------------------

// CodecPrivate: a 40-byte bitmap header with the compression code, then the rest.
Bytes BitmapHeader(const char* fourcc, const Bytes& rest) {
    Bytes header(40, 0);
    header[0] = 40;
    for (int i = 0; i < 4; ++i) header[16 + i] = static_cast<unsigned char>(fourcc[i]);
    return header + rest;
}

// The version word, little-endian.
Bytes Version(unsigned v) {
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
            static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
}

// A video track; height 0 leaves PixelHeight out, display height and crop 0 leave them out.
Bytes VideoTrack(unsigned long long number, const std::string& codec, const Bytes& codecPrivate,
                 unsigned long long height, unsigned long long displayHeight = 0, unsigned long long crop = 0,
                 bool writeCrop = false) {
    Bytes video = Uint(0xB0, 960);
    if (height != 0) video = video + Uint(0xBA, height);
    if (displayHeight != 0) video = video + Uint(0x54BA, displayHeight);
    if (writeCrop) video = video + Uint(0x54AA, crop);
    Bytes entry = Uint(0xD7, number) + Uint(0x73C5, number) + Uint(0x83, 1) + Text(0x86, codec);
    entry = entry + Element(0x63A2, codecPrivate) + Element(0xE0, video);
    return Element(kTrackEntryId, entry);
}

TEST(VersionCorrections, Version1PicturesOf544And1088LinesShow540And1080) {
    struct Case {
        const char* name;
        Bytes track;
        unsigned long long displayHeight;
        unsigned long long cropBottom;
        unsigned long long pixelHeight;
    };
    const Bytes v1 = BitmapHeader("KYV2", Version(1) + Bytes(20, 7));
    const Bytes v2 = BitmapHeader("KYV2", Version(2) + Bytes(20, 7));
    const Case cases[] = {
        {"v1 544, no display height", VideoTrack(1, "V_MS/VFW/FOURCC", v1, 544), 540, 4, 544},
        {"v1 1088 with 1088 and crop 0", VideoTrack(1, "V_MS/VFW/FOURCC", v1, 1088, 1088, 0, true), 1080, 8,
         1088},
        {"v1 544 with display 600, crop 2", VideoTrack(1, "V_MS/VFW/FOURCC", v1, 544, 600, 2, true), 540, 4,
         544},
        {"v1 1080", VideoTrack(1, "V_MS/VFW/FOURCC", v1, 1080), 1080, 0, 1080},
        {"v1 540", VideoTrack(1, "V_MS/VFW/FOURCC", v1, 540, 540, 1, true), 540, 1, 540},
        {"v2 544", VideoTrack(1, "V_MS/VFW/FOURCC", v2, 544), 544, 0, 544},
        {"v2 1088", VideoTrack(1, "V_MS/VFW/FOURCC", v2, 1088), 1088, 0, 1088},
        {"version word 257", VideoTrack(1, "V_MS/VFW/FOURCC", BitmapHeader("KYV2", Bytes{1, 1, 0, 0}), 544),
         544, 0, 544},
        {"version word 1 in the high byte",
         VideoTrack(1, "V_MS/VFW/FOURCC", BitmapHeader("KYV2", Bytes{0, 0, 0, 1}), 544), 544, 0, 544},
        {"another compression code", VideoTrack(1, "V_MS/VFW/FOURCC", BitmapHeader("KYV1", Version(1)), 544),
         544, 0, 544},
        {"header of exactly 40 bytes, not fractal",
         VideoTrack(1, "V_MS/VFW/FOURCC", BitmapHeader("CSCD", {}), 544), 544, 0, 544},
        {"lower-case codec ID", VideoTrack(1, "v_ms/vfw/fourcc", v1, 544), 544, 0, 544},
        {"AVC, empty codec private", VideoTrack(1, "V_MPEG4/ISO/AVC", {}, 544), 544, 0, 544},
        {"v1 without pixel height", VideoTrack(1, "V_MS/VFW/FOURCC", v1, 0), UNKNOWN_VALUE, 0, UNKNOWN_VALUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto demuxer = Open(Build(c.track, {Cluster(0, {SimpleBlock(1, 0, true, {1})})}).file);
        MKV::_TrackData record = demuxer->GetTrackDescription(0);
        EXPECT_EQ(record.video.displayHeight, c.displayHeight);
        EXPECT_EQ(record.video.pixelCropBottom, c.cropBottom);
        EXPECT_EQ(record.video.pixelHeight, c.pixelHeight);
        EXPECT_EQ(record.video.pixelWidth, 960u);
        EXPECT_EQ(record.video.displayWidth, 960u);
        EXPECT_EQ(record.video.pixelCropTop, 0u);
        EXPECT_EQ(PullAll(*demuxer, 1).size(), 1u);
    }
}

TEST(VersionCorrections, EveryVersion1TrackIsCorrectedByItsOwnHeight) {
    const Bytes v1 = BitmapHeader("KYV2", Version(1));
    Bytes tracks = VideoTrack(1, "V_MS/VFW/FOURCC", v1, 1088) + VideoTrack(2, "V_MS/VFW/FOURCC", v1, 544) +
                   VideoTrack(3, "V_MS/VFW/FOURCC", BitmapHeader("KYV2", Version(2)), 1088);
    auto demuxer = Open(Build(tracks, {}).file);
    EXPECT_EQ(demuxer->GetTrackDescription(0).video.displayHeight, 1080u);
    EXPECT_EQ(demuxer->GetTrackDescription(0).video.pixelCropBottom, 8u);
    EXPECT_EQ(demuxer->GetTrackDescription(1).video.displayHeight, 540u);
    EXPECT_EQ(demuxer->GetTrackDescription(1).video.pixelCropBottom, 4u);
    EXPECT_EQ(demuxer->GetTrackDescription(2).video.displayHeight, 1088u);
    EXPECT_EQ(demuxer->GetTrackDescription(2).video.pixelCropBottom, 0u);
}

TEST(VersionCorrections, ShortCodecDataOfABitmapTrackFailsTheOpening) {
    struct Case {
        const char* name;
        Bytes codecPrivate;
    };
    const Case cases[] = {
        {"39 bytes", Bytes(39, 0)},
        {"empty", Bytes{}},
        {"KYV2 header, no version word", BitmapHeader("KYV2", {})},
        {"KYV2 header, 3 bytes of the version word", BitmapHeader("KYV2", {1, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = KYV::StatCollection::GetStatCount();
        bool deleted = false;
        // A later track is not examined; the first fails the opening.
        Bytes tracks = VideoTrack(1, "V_MS/VFW/FOURCC", c.codecPrivate, 544) +
                       VideoTrack(2, "V_MS/VFW/FOURCC", BitmapHeader("KYV2", Version(1)), 544);
        try {
            Demuxer demuxer(new WatchedStream(Build(tracks, {}).file, &deleted));
            ADD_FAILURE() << "opened";
        } catch (const KYV::exception& e) {
            EXPECT_EQ(typeid(e), typeid(KYV::exception));
            EXPECT_NE(Ascii(e.describe()).find("Invalid codec data"), std::string::npos);
            EXPECT_NE(Ascii(e.describe()).find("KYVTrackVersion"), std::string::npos) << Ascii(e.describe());
        }
        EXPECT_TRUE(deleted);
        EXPECT_EQ(KYV::StatCollection::GetStatCount(), before);
    }
}

TEST(VersionCorrections, OnlyTheDemuxerCorrectsAndOnlyOnce) {
    const Bytes file =
        Build(VideoTrack(1, "V_MS/VFW/FOURCC", BitmapHeader("KYV2", Version(1)), 544, 544, 0, true), {}).file;
    Puller plain(file);  // the parser alone leaves the tree as the file has it
    EXPECT_EQ(plain.Tracks()->TrackEntry(0)->GetTrackData().video.displayHeight, 544u);
    plain->ApplyVersionSpecificCorrections();
    EXPECT_EQ(plain.Tracks()->TrackEntry(0)->GetTrackData().video.displayHeight, 540u);
    EXPECT_EQ(plain.Tracks()->TrackEntry(0)->KYVTrackVersion(), 1u);
}

}  // namespace

namespace {

// Found by fuzzing the demuxer ----------------------------------------------------------------------

TEST(DemuxerDamage, ASeekHeadWhoseCuesLeadBackToItselfEndsThePreParse) {
    // The seek head lists the Cues at the segment's start, where the seek head itself stands:
    // the first cluster sends the pre-parse there, it reads the seek head again (a fresh index
    // whose Cues look unvisited) and meets the cluster again.
    Bytes tracks = Element(kTracksId, Track(1, 1, 40000000));
    Bytes cluster = Cluster(0, {SimpleBlock(1, 0, true, {1}), SimpleBlock(1, 40, false, {2})});
    auto demuxer = Open(File({SeekHead({{kCuesId, 0}}), tracks, cluster}));
    EXPECT_EQ(PullAll(*demuxer, 1).size(), 2u);

    // Cues in front of the seek head that lists them: read where they stand, and not again from
    // the cluster.
    SegmentBuilder probe;
    Bytes cues = Element(kCuesId, CuePoint(0, {{1, 0}}));
    probe.Add(cues);
    probe.Add(SeekHead({{kCuesId, 0}}));
    probe.Add(tracks);
    unsigned long long clusterAt = probe.Add(cluster);
    SegmentBuilder segment;
    segment.Add(Element(kCuesId, CuePoint(0, {{1, clusterAt}})));
    segment.Add(SeekHead({{kCuesId, 0}}));
    segment.Add(tracks);
    segment.Add(cluster);
    auto again = Open(segment.File());
    EXPECT_EQ(again->Parser()->Segment()->Cues()->CueDataCount(), 1u);
    EXPECT_EQ(PullAll(*again, 1).size(), 2u);
}

TEST(DemuxerDamage, ATracksElementAmongTheClustersLeavesTheTrackListAsOpened) {
    // A Tracks element behind the first cluster, with one entry (number 1): read while frames
    // are pulled, it became the list that lookups use, and track 2's index ran past its end.
    Bytes later = Element(kTracksId, Track(1, 17));
    for (StreamKind kind : {StreamKind::kMemory, StreamKind::kBuffered}) {
        SCOPED_TRACE(KindName(kind));
        auto demuxer =
            Open(File({Element(kTracksId, Track(1, 1, 40000000) + Track(2, 2, 20000000)),
                       Cluster(0, {SimpleBlock(1, 0, true, {1}), SimpleBlock(2, 0, true, {2})}), later,
                       Cluster(1000, {SimpleBlock(1, 0, true, {3}), SimpleBlock(2, 0, true, {4})})}),
                 kind);
        EXPECT_EQ(PullAll(*demuxer, 1).size(), 2u);
        EXPECT_EQ(PullAll(*demuxer, 2).size(), 2u);
        unsigned long long count = 0;
        EXPECT_EQ(demuxer->GetNumberOfTracks(count), 2u);
        EXPECT_EQ(demuxer->GetTrackDescription(0).trackType, 1u);
        demuxer->Seek();
        EXPECT_EQ(PullAll(*demuxer, 2).size(), 2u);
    }
}

}  // namespace

namespace {

// Found by the fuzzer (seed 1015, iteration 70908): the pre-parse ended inside the track entry
// before its TrackNumber (a CRC-32 there whose size runs past the end of the file was passed over
// to the end), the file named no cluster, so reading started at the segment's start and a
// resynchronisation landed in the Tracks element's payload. The TrackNumber read there changed the
// track's number under the caller, whose next pull then named a track that no longer existed.
const unsigned char kHeadChildAmongFrames[] = {
    0x1a, 0x45, 0xdf, 0xa3, 0x93, 0x42, 0x86, 0x81, 0x01, 0x42, 0x82, 0x88, 0x6d, 0x61, 0x74, 0x72, 0x6f,
    0x73, 0x6b, 0x61, 0x42, 0x87, 0x81, 0x02, 0x18, 0x53, 0x80, 0x67, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x01, 0xce, 0x11, 0x4d, 0x9b, 0x74, 0xc0, 0xbf, 0x84, 0x01, 0x02, 0x03, 0x04, 0x4d, 0xbb, 0x8b, 0x53,
    0xab, 0x84, 0x15, 0x49, 0xa9, 0x66, 0x53, 0xac, 0x81, 0x78, 0x53, 0xac, 0x81, 0x78, 0x4d, 0xbb, 0x8b,
    0x53, 0xab, 0x84, 0x16, 0x54, 0xae, 0x6b, 0x53, 0xac, 0x81, 0xc8, 0x4d, 0xbb, 0x8c, 0x53, 0xab, 0x84,
    0x1c, 0x53, 0xbb, 0x6b, 0x53, 0xac, 0x82, 0x03, 0x84, 0x4d, 0xbb, 0x8c, 0x53, 0xab, 0x84, 0x1f, 0x43,
    0xb6, 0x75, 0x53, 0xac, 0x80, 0x02, 0xbc, 0xec, 0x84, 0x00, 0x00, 0x00, 0x00, 0x15, 0x49, 0xa9, 0x66,
    0xaf, 0xbf, 0x84, 0x01, 0x02, 0x03, 0x04, 0x2a, 0xd7, 0xb1, 0x83, 0x0f, 0x42, 0x40, 0x44, 0x89, 0x88,
    0x40, 0x54, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7b, 0xa9, 0x84, 0x66, 0x75, 0x7a, 0x7a, 0x44, 0x61,
    0x88, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x56, 0xaa, 0x82, 0x19, 0x64, 0x16, 0x54, 0xae,
    0x6b, 0x40, 0xbe, 0xbf, 0x84, 0x01, 0x02, 0x03, 0x04, 0xae, 0x40, 0x80, 0xbf, 0xff, 0x01, 0x02, 0x03,
    0x04, 0xd7, 0x81, 0x01, 0x73, 0xc5, 0x81, 0x0b, 0x83, 0x81, 0x01, 0x86, 0x8f, 0x56, 0x5f, 0x4d, 0x53,
    0x2f, 0x56, 0x46, 0x57, 0x2f, 0x46, 0x4f, 0x55, 0x52, 0x43, 0x43, 0x63, 0xa2, 0xb0, 0x2a, 0x2a, 0x2a,
    0x2a, 0x2a, 0x2a, 0x2a, 0x2a,
};

TEST(DemuxerDamage, NothingInsideTheHeadIsReadOnceThePreParseHasEnded) {
    // The fuzzer's file: the CRC-32's size is damage at its place now, the recovery reads the
    // entry on, and its fractal codec data, cut short by the end of the file, refuses the opening.
    try {
        Open(Bytes(std::begin(kHeadChildAmongFrames), std::end(kHeadChildAmongFrames)));
        ADD_FAILURE() << "opened";
    } catch (const KYV::exception& e) {
        EXPECT_NE(e.describe().find(L"Invalid codec data"), std::wstring::npos) << Ascii(e.describe());
    }
    // The same reading built on purpose: a Tracks element among the clusters whose size runs past
    // the end of the file, so that reading goes on in its payload, where an entry numbers its
    // track 5.
    const Bytes renumbering = Id(kTracksId) + Vint(1ULL << 40, 8) + Track(5, 1, 40000000);
    auto demuxer = Open(File({Element(kTracksId, Track(1, 1, 40000000)),
                              Cluster(0, {SimpleBlock(1, 0, true, {1}), SimpleBlock(1, 40, false, {2})}),
                              renumbering, Cluster(1000, {SimpleBlock(1, 0, true, {3})})}));
    for (int pull = 0; pull < 3; ++pull) {
        MKV::MkvBlockDataVector* data = nullptr;
        unsigned long long t = 0, d = 0;
        bool key = false;
        ASSERT_FALSE(demuxer->GetNextSample(1, &data, t, d, key));
        EXPECT_EQ(data->data()[0], pull + 1);
        data->clear();
        delete data;
        EXPECT_EQ(demuxer->GetTrackDescription(0).trackNumber, 1u);
    }
    unsigned long long count = 0;
    EXPECT_EQ(demuxer->GetNumberOfTracks(count), 1u);
    demuxer->Seek();
    EXPECT_NO_THROW(demuxer->Seek(0, 1));
}

}  // namespace
