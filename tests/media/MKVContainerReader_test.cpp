// The Matroska container reader: files written by our container writer read back with the same
// streams and samples; files written track by track through the multiplexer (audio, subtitle, AVC,
// other video and track types, other timecode scales) give the streams and samples the track
// records call for; refusals, ownership of the byte stream, and the H.264 start-code form.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "media/AudioMediaStream.h"
#include "media/MKVCodecPrivate.h"
#include "media/MKVContainerReader.h"
#include "media/MKVContainerWriter.h"
#include "media/MediaContainerFactory.h"
#include "media/VideoMediaStream.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Container.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerMultiplexer.h"
#include "support/MediaTestSupport.h"
#include "support/MkvFiles.h"
#include "tests/mkv/support/mkv_written_file.h"

using namespace KYV;
using mediatest::Bytes;
using mediatest::ExpectFailure;
using mediatest::TrackedStream;
using mkvtest::SinkStream;
using namespace mediatest::mkvfiles;

namespace {

// The factory writes the record into bytes and also returns an object that the caller must delete.
// Only the bytes are of use here.
Bytes Version2Record(unsigned zoomScale = 4, unsigned defaultScale = 2) {
    Bytes bytes;
    delete VelomaCodecPrivateDataFactory::CreateDefaultVelomaCodecPrivateData(bytes, 24, 16, 4, 1, zoomScale,
                                                                              defaultScale, 1, 1, 0, 0);
    return bytes;
}

Bytes Version1Record() {
    Bytes bytes;
    // Constructing the object is what fills bytes; the object itself is not needed afterwards.
    VelomaCodecPrivateDataVersion1 record(bytes, 648, 488, 640, 480, 24, 16, 4, 1, 2, 1, 1, 0, 0);
    return bytes;
}

VELOMAVideoMediaStream Fractal(uint32_t id, unsigned long long samples, Ratio<unsigned int> rate,
                               const Bytes& record) {
    return VELOMAVideoMediaStream(id, kSubtypeFourCC, samples, rate, 640, 480, 648, 488, 5, 3, 1, 1,
                                  kVideoInterlaceModeProgressive, record, KYV2_Payload_FOURCC_CODE);
}

// The reader takes over the byte stream made here and deletes it, as the tests that count
// deletions check.
std::unique_ptr<MKVContainerReader> Open(const Bytes& file) {
    return std::make_unique<MKVContainerReader>(
        std::vector<IByteStream*>{new ReadOnlyMemoryByteStream(file)});
}

// The sample belongs to the caller. A null pointer means the track has no more frames.
std::unique_ptr<IMediaSample> Next(MKVContainerReader& reader, IMediaStream& stream) {
    return std::unique_ptr<IMediaSample>(reader.GetNextSample(stream));
}

Bytes SampleBytes(IMediaSample& sample) {
    return Bytes(sample.GetData(), sample.GetData() + sample.GetDataSize());
}

// An AVC configuration record with the parameter sets given, for frames whose unit lengths take
// lengthSize bytes.
Bytes AvcRecord(const std::vector<Bytes>& sequenceSets, const std::vector<Bytes>& pictureSets,
                unsigned lengthSize = 4) {
    // In the fifth byte the two low bits hold the length size less one and the other six are set:
    // size 4 gives 0xFF, size 3 gives 0xFE. The sixth holds the number of sequence sets in its
    // five low bits below three set ones, so one set gives 0xE1. At most 31 sets fit.
    Bytes record = {1,    0x64, 0, 0x1F, static_cast<unsigned char>(0xFC | (lengthSize - 1)),
                    static_cast<unsigned char>(0xE0 | sequenceSets.size())};
    for (const Bytes& set : sequenceSets) {
        // Each set is preceded by its length in two bytes, high byte first.
        record.push_back(static_cast<unsigned char>(set.size() >> 8));
        record.push_back(static_cast<unsigned char>(set.size()));
        record.insert(record.end(), set.begin(), set.end());
    }
    // The number of picture sets takes a whole byte, without the set bits that surround the
    // sequence count.
    record.push_back(static_cast<unsigned char>(pictureSets.size()));
    for (const Bytes& set : pictureSets) {
        record.push_back(static_cast<unsigned char>(set.size() >> 8));
        record.push_back(static_cast<unsigned char>(set.size()));
        record.insert(record.end(), set.begin(), set.end());
    }
    return record;
}

Bytes LengthPrefixed(const std::vector<Bytes>& units, unsigned lengthSize = 4) {
    Bytes frame;
    for (const Bytes& unit : units) {
        // Writes the length with its high byte first: for size 2 the shifts are 8 and 0, so a unit
        // of 200 bytes is preceded by 0, 200. A unit must fit the field, which for size 1 means at
        // most 255 bytes.
        for (int shift = 8 * (static_cast<int>(lengthSize) - 1); shift >= 0; shift -= 8)
            frame.push_back(static_cast<unsigned char>(unit.size() >> shift));
        frame.insert(frame.end(), unit.begin(), unit.end());
    }
    return frame;
}

Bytes StartCoded(const std::vector<Bytes>& units) {
    Bytes out;
    for (const Bytes& unit : units) {
        // The start code takes three bytes, so a unit that came with a four-byte length gets one
        // byte shorter in this form.
        out.insert(out.end(), {0, 0, 1});
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

// A demuxer of given track records and segment duration, without frames.
class RecordsOnly : public MKV::ZUNK_VELOMA_KYV_MKV_IContainer {
public:
    RecordsOnly(std::vector<MKV::_TrackData> tracks, unsigned long long durationMs)
        : m_tracks(std::move(tracks)), m_duration(durationMs) {}
    void OpenContainer() override {}
    void CloseContainer() override {}
    // The interface wants the value twice, through the reference and as the result; the same holds
    // for the track count.
    unsigned long long GetSegmentDuration(unsigned long long& duration) override {
        return duration = m_duration;
    }
    unsigned long long GetNumberOfTracks(unsigned long long& count) override {
        return count = m_tracks.size();
    }
    // An index past the last track throws instead of reading beyond the vector.
    MKV::_TrackData GetTrackDescription(unsigned long long index) override { return m_tracks.at(index); }
    void Seek(unsigned long long, unsigned long long) override {}
    bool GetNextSample(unsigned long long, MKV::MkvBlockDataVector**, unsigned long long&,
                       unsigned long long&, bool&) override {
        return true;
    }
    // Ownership of the stream passes to the container, so it has to be deleted even though nothing
    // is read from it.
    void OpenContainer(KYV::IByteStream* stream) override { delete stream; }
    void Seek(unsigned long long) override {}
    void Seek() override {}

private:
    std::vector<MKV::_TrackData> m_tracks;
    unsigned long long m_duration;
};

// Hands track records straight to the reader. In a file they would first pass the demuxer, which
// refuses some of them itself, so the reader's own checks could not be reached that way.
std::unique_ptr<MKVContainerReader> OpenRecords(std::vector<MKV::_TrackData> tracks,
                                                unsigned long long durationMs) {
    return std::make_unique<MKVContainerReader>(std::make_unique<RecordsOnly>(std::move(tracks), durationMs));
}

}  // namespace

// Round trip through our writer ------------------------------------------------------------------

TEST(MKVContainerReaderRoundTrip, AWrittenFractalStreamReadsBackWithItsAttributesRecordAndSamples) {
    // Both versions of the codec record have to survive the trip byte for byte, and the stream's
    // scaling values must match those of the stream that was written.
    for (const Bytes& record : {Version2Record(), Version1Record()}) {
        const std::vector<Frame> frames = {
            {0, true, FrameBytes(300, 1)}, {40, false, FrameBytes(17, 2)}, {80, true, FrameBytes(1000, 3)}};
        VELOMAVideoMediaStream written = Fractal(7, 3, Ratio<unsigned int>(25, 1), record);
        auto reader = Open(WriteWithContainerWriter(written, frames));

        ASSERT_EQ(reader->GetStreams().size(), 1u);
        EXPECT_EQ(reader->GetNumberOfMediaStreams(), 1u);
        auto* stream = dynamic_cast<VELOMAVideoMediaStream*>(reader->GetStreams()[0]);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->GetId(), 7u);
        EXPECT_EQ(stream->GetMediaStreamSubtype(), kSubtypeFourCC);
        EXPECT_EQ(stream->GetFourCCCode(), KYV2_Payload_FOURCC_CODE);
        EXPECT_EQ(stream->GetCodecPrivateData(), record);
        // The rate comes back from the track's frame duration in nanoseconds: 25 frames a second
        // are 40000000 ns each.
        EXPECT_EQ(stream->GetNumberOfSamplesPerSecond(), Ratio<unsigned int>(1000000000, 40000000));
        EXPECT_EQ(stream->GetNumberOfSamples(), 3u);
        EXPECT_EQ(stream->GetDisplayWidth(), written.GetDisplayWidth());
        EXPECT_EQ(stream->GetDisplayHeight(), written.GetDisplayHeight());
        EXPECT_EQ(stream->GetPixelWidth(), written.GetPixelWidth());
        EXPECT_EQ(stream->GetPixelHeight(), written.GetPixelHeight());
        EXPECT_EQ(stream->GetPixelCropTop(), written.GetPixelCropTop());
        EXPECT_EQ(stream->GetPixelCropLeft(), written.GetPixelCropLeft());
        EXPECT_EQ(stream->GetPixelCropBottom(), written.GetPixelCropBottom());
        EXPECT_EQ(stream->GetPixelCropRight(), written.GetPixelCropRight());
        EXPECT_EQ(stream->GetScalingFeatures().GetByteVector(), written.GetScalingFeatures().GetByteVector());
        EXPECT_EQ(stream->GetScalingRatio(), written.GetScalingRatio());
        EXPECT_FALSE(reader->IsStillImage());

        for (size_t i = 0; i < frames.size(); ++i) {
            auto sample = Next(*reader, *stream);
            ASSERT_NE(sample, nullptr) << i;
            EXPECT_EQ(sample->GetTimeStamp(), Ms(frames[i].time));
            // The last frame has no successor to measure against, so its 40 ms too must come from
            // the frame rate and not from the next time stamp.
            EXPECT_EQ(sample->GetDuration(), Ms(40));
            EXPECT_EQ(sample->GetNumber(), i + 1);
            EXPECT_EQ(sample->IsKeyFrame(), frames[i].key);
            EXPECT_EQ(SampleBytes(*sample), frames[i].bytes);
        }
        // Asked twice, because the end has to stay the end: a further call gives null again and
        // neither throws nor starts over.
        EXPECT_EQ(Next(*reader, *stream), nullptr);
        EXPECT_EQ(Next(*reader, *stream), nullptr);

        // Back to the start through the cues, and through a per-stream reader.
        IMediaStreamReader* perStream = reader->GetMediaStreamReader(*stream);
        // The track has been read to its end here; setting a position has to make it readable
        // again. The per-stream reader belongs to the container reader and is not deleted.
        perStream->SetPosition(Ms(0));
        std::unique_ptr<IMediaSample> first(perStream->GetNextSample());
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(SampleBytes(*first), frames[0].bytes);
    }
}

TEST(MKVContainerReaderRoundTrip, AOneFrameFileIsAStillImageThroughTheFactory) {
    // One frame is what makes the file a still image; the three-frame file of the previous test is
    // none.
    Bytes file = WriteWithContainerWriter(Fractal(1, 1, Ratio<unsigned int>(25, 1), Version2Record()),
                                          {{0, true, FrameBytes(50, 9)}});
    int deletions = 0;
    // The factory takes over both streams. The reader needs one of them, so the first lives as
    // long as the reader and the second is deleted before the factory returns.
    std::unique_ptr<IMediaContainerReader> reader(MediaContainerFactory::CreateMediaContainerReader(
        {new TrackedStream(file, deletions), new TrackedStream(file, deletions)}));
    // The second stream is not the reader's: the factory has deleted it already.
    EXPECT_EQ(deletions, 1);
    ASSERT_NE(dynamic_cast<MKVContainerReader*>(reader.get()), nullptr);
    EXPECT_TRUE(reader->IsStillImage());
    IMediaStreamReader* streamReader = reader->GetMediaStreamReader(*reader->GetStreams()[0]);
    std::unique_ptr<IMediaSample> sample(streamReader->GetNextSample());
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(SampleBytes(*sample), FrameBytes(50, 9));
    // Wrapping the result frees a sample that should unexpectedly come back.
    EXPECT_EQ(std::unique_ptr<IMediaSample>(streamReader->GetNextSample()), nullptr);
    // Destroying the reader deletes its byte stream, the second deletion, and ends the life of
    // streamReader as well.
    reader.reset();
    EXPECT_EQ(deletions, 2);
}

// Streams by track --------------------------------------------------------------------------------

TEST(MKVContainerReaderStreams, EachTrackKindGivesItsStreamAndOthersNone) {
    MKV::_TrackData pcm = Track(2, 2, "A_PCM/INT/LIT", {0xAA, 0xBB}, 0);
    pcm.audio.samplingFreq = 44100.0;
    pcm.audio.channels = 2;
    pcm.audio.bitDepth = 16;
    MKV::_TrackData subtitle = Track(3, 17, "S_TEXT/UTF8", {1, 2, 3}, 0);
    // This track has a valid frame duration, so it is the codec alone that leaves it without a
    // stream.
    MKV::_TrackData other = Track(4, 1, "V_VP9", {}, 40000000);
    MKV::_TrackData logo = Track(5, 16, "X", {}, 0);
    MKV::_TrackData plain =
        Track(6, 1, "v_ms/vfw/fourcc", BitmapHeader(MakeFourCC('M', 'J', 'P', 'G'), {9, 8}));
    plain.video.displayWidth = 400;  // above the pixel width: lowered to it
    const Bytes file = WriteTracks(
        {{Track(1, 1, "V_MS/VFW/FOURCC", BitmapHeader(KYV2_Payload_FOURCC_CODE, Version2Record())),
          {{0, true, {1}}}},
         {pcm, {{0, true, {2}}}},
         {subtitle, {{0, true, {3}}}},
         {other, {{0, true, {4}}}},
         {logo, {}},
         {plain, {{0, true, {6}}}}},
        10000.0);
    auto reader = Open(file);
    // The count takes in all six tracks of the file, while the collection holds the four that gave
    // a stream. The VP9 track and the one of type 16 are left out, so an index into the collection
    // is not a track index.
    EXPECT_EQ(reader->GetNumberOfMediaStreams(), 6u);
    const MediaStreamCollection& streams = reader->GetStreams();
    ASSERT_EQ(streams.size(), 4u);

    EXPECT_NE(dynamic_cast<VELOMAVideoMediaStream*>(streams[0]), nullptr);
    EXPECT_EQ(streams[0]->GetNumberOfSamples(), 250u);  // 25 a second over 10 s

    auto* audio = dynamic_cast<AudioMediaStream*>(streams[1]);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->GetId(), 2u);
    EXPECT_EQ(audio->GetMediaStreamSubtype(), kSubtypeWAVE);
    EXPECT_EQ(audio->GetFourCCCode(), 0u);
    // A track without a default duration gets the rate 0/1, and no number of samples can be worked
    // out from it.
    EXPECT_EQ(audio->GetNumberOfSamplesPerSecond(), Ratio<unsigned int>(0, 1));
    EXPECT_EQ(audio->GetNumberOfSamples(), 0u);
    // The codec data is a wave format block in little-endian order with the track's private bytes
    // behind it: tag 1, 2 channels, 44100 Hz (44 AC 00 00), 176400 bytes a second (10 B1 02 00),
    // alignment 4, 16 bits, 2 extra bytes, then AA BB.
    const Bytes expectedFormat = {0x01, 0x00, 0x02, 0x00, 0x44, 0xAC, 0x00, 0x00, 0x10, 0xB1,
                                  0x02, 0x00, 0x04, 0x00, 0x10, 0x00, 0x02, 0x00, 0xAA, 0xBB};
    EXPECT_EQ(audio->GetCodecPrivateData(), expectedFormat);
    // Without a default duration every audio sample is number 1.
    auto audioSample = Next(*reader, *audio);
    ASSERT_NE(audioSample, nullptr);
    EXPECT_EQ(audioSample->GetNumber(), 1u);

    auto* text = dynamic_cast<SubtitleMediaStream*>(streams[2]);
    ASSERT_NE(text, nullptr);
    // Subtitles carry the same subtype as audio, so it is the class of the stream that tells them
    // apart.
    EXPECT_EQ(text->GetMediaStreamSubtype(), kSubtypeWAVE);
    // The track's three private bytes are not passed on for subtitles.
    EXPECT_TRUE(text->GetCodecPrivateData().empty());

    auto* video = dynamic_cast<VideoMediaStream*>(streams[3]);
    ASSERT_NE(video, nullptr);
    // The fractal class is kept for its own FourCC; another code in the same kind of track gives
    // the plain video stream.
    EXPECT_EQ(dynamic_cast<VELOMAVideoMediaStream*>(video), nullptr);
    EXPECT_EQ(video->GetId(), 6u);
    EXPECT_EQ(video->GetFourCCCode(), MakeFourCC('M', 'J', 'P', 'G'));
    // Only the bytes behind the bitmap header become codec data, not the header itself.
    EXPECT_EQ(video->GetCodecPrivateData(), (Bytes{9, 8}));
    EXPECT_EQ(video->GetDisplayWidth(), 320u);
    auto videoSample = Next(*reader, *video);
    ASSERT_NE(videoSample, nullptr);
    // The byte 6 was written to the sixth track. Reading it through the fourth stream shows that a
    // stream keeps its own track although two tracks were left out in between.
    EXPECT_EQ(SampleBytes(*videoSample), Bytes{6});
}

TEST(MKVContainerReaderStreams, WaveFormatBlockByCodecIDAndAudioFigures) {
    struct Case {
        const char* codecID;
        double frequency;
        unsigned long long channels;
        unsigned long long bitDepth;
        uint16_t tag;
        uint32_t perSecond;
        // The average is frequency x channels x bits / 8, taken before the frequency is cut to
        // whole Hz: 22050.5 x 3 gives 66151, not 66150. The alignment is the average divided by
        // the whole frequency, here 66151 / 22050 = 3.
        uint32_t averageBytes;
        uint16_t blockAlign;
        uint16_t bits;
    } cases[] = {
        {"A_PCM/FLOAT/IEEE", 48000.0, 2, 32, 0x0003, 48000, 384000, 8, 32},
        {"A_AC3", 48000.0, 6, MKV::UNKNOWN_VALUE, 0x2000, 48000, 0, 0, 0},  // unset depth counts as 0
        {"a_ac3", 48000.0, 2, 16, 0, 48000, 192000, 4, 16},                 // letter case counts
        {"A_MPEG/L3", 44100.0, 2, 0, 0x0055, 44100, 0, 0, 0},
        {"A_MPEG/L1", 32000.0, 1, 8, 0x0050, 32000, 32000, 1, 8},
        {"A_MPEG/L2", 22050.5, 1, 24, 0x0050, 22050, 66151, 3, 24},
        {"A_DTS", 48000.0, 2, 16, 0x2001, 48000, 192000, 4, 16},
        {"A_FLAC", 96000.0, 2, 24, 0xF1AC, 96000, 576000, 6, 24},
        {"A_TTA1", 8000.0, 1, 16, 0x77A1, 8000, 16000, 2, 16},
        {"A_AAC", 44100.0, 2, 16, 0x00FF, 44100, 176400, 4, 16},
        {"A_OPUS", 0.5, 2, 16, 0, 0, 2, 0, 16},  // truncates to 0 Hz: no alignment to divide out
    };
    for (const Case& c : cases) {
        // Three private bytes, whose count has to turn up as cbSize whatever the codec. A codec ID
        // that is not recognised gets tag 0, with the other figures still filled in.
        MKV::_TrackData track = Track(1, 2, c.codecID, Bytes(3, 0), 0);
        track.audio.samplingFreq = c.frequency;
        track.audio.channels = c.channels;
        track.audio.bitDepth = c.bitDepth;
        const WAVEFORMATEX format = MakeWaveFormat(track);
        EXPECT_EQ(format.wFormatTag, c.tag) << c.codecID;
        EXPECT_EQ(format.nChannels, c.channels) << c.codecID;
        EXPECT_EQ(format.nSamplesPerSec, c.perSecond) << c.codecID;
        EXPECT_EQ(format.nAvgBytesPerSec, c.averageBytes) << c.codecID;
        EXPECT_EQ(format.nBlockAlign, c.blockAlign) << c.codecID;
        EXPECT_EQ(format.wBitsPerSample, c.bits) << c.codecID;
        EXPECT_EQ(format.cbSize, 3) << c.codecID;
    }
}

TEST(MKVContainerReaderStreams, FrameRatesFromDefaultDurationOrFrameRate) {
    MKV::_TrackData fromFrameRate =
        Track(1, 1, "V_MS/VFW/FOURCC", BitmapHeader(MakeFourCC('a', 'b', 'c', 'd')), 0);
    // The default duration is 0 here, so the rate has to come from this field: 29.97 becomes
    // 2997/100.
    fromFrameRate.video.frameRate = 29.97;
    MKV::_TrackData slow = Track(2, 1, "V_MS/VFW/FOURCC", BitmapHeader(MakeFourCC('a', 'b', 'c', 'd')),
                                 5000000000ULL);  // 5 s a frame: beyond 32 bits of nanoseconds
    MKV::_TrackData audio = Track(3, 2, "A_AAC", {}, 21333333);
    // The segment lasts 10000 ms, from which the sample counts below are worked out: 10 s at one
    // frame in 5 s gives 2.
    auto reader = OpenRecords({fromFrameRate, slow, audio}, 10000);
    ASSERT_EQ(reader->GetStreams().size(), 3u);
    EXPECT_EQ(reader->GetStreams()[0]->GetNumberOfSamplesPerSecond(), Ratio<unsigned int>(2997, 100));
    // A video count is cut down to whole frames, whereas the audio count below is rounded to the
    // nearest.
    EXPECT_EQ(reader->GetStreams()[0]->GetNumberOfSamples(), 299u);  // 299.7 truncated
    EXPECT_EQ(reader->GetStreams()[1]->GetNumberOfSamplesPerSecond(), Ratio<unsigned int>(1, 5));
    EXPECT_EQ(reader->GetStreams()[1]->GetNumberOfSamples(), 2u);
    EXPECT_EQ(reader->GetStreams()[2]->GetNumberOfSamplesPerSecond(),
              Ratio<unsigned int>(1000000000, 21333333));
    EXPECT_EQ(reader->GetStreams()[2]->GetNumberOfSamples(), 469u);  // 468.75 rounded
}

TEST(MKVContainerReaderStreams, RefusedTracksCloseTheFile) {
    struct Case {
        MKV::_TrackData track;
        std::wstring message;
        int line;
    } cases[] = {
        // The demuxer itself refuses a short bitmap header and a fractal header without a record.
        {Track(1, 1, "V_MS/VFW/FOURCC", Bytes(39, 0)), L"Invalid codec data", -1},
        {Track(1, 1, "V_MS/VFW/FOURCC", BitmapHeader(KYV2_Payload_FOURCC_CODE)), L"Invalid codec data", -1},
    };
    for (const Case& c : cases) {
        // The constructor throws, so no destructor of the reader will run. The byte stream must be
        // deleted on the way out all the same, and exactly once.
        int deletions = 0;
        const Bytes file = WriteTracks({{c.track, {{0, true, {1}}}}}, 1000.0);
        ExpectFailure<KYV::exception>(
            [&] { MKVContainerReader reader({new TrackedStream(file, deletions, true)}); }, c.message,
            nullptr, c.line);
        EXPECT_EQ(deletions, 1) << mediatest::Narrow(c.message);
    }
    // The same tracks reaching the reader.
    ExpectFailure<KYV::exception>([&] { OpenRecords({Track(1, 1, "V_MS/VFW/FOURCC", Bytes(39, 0))}, 1000); },
                                  L"Invalid codec data", "InitMediaStreams", 78);
    ExpectFailure<KYV::exception>(
        [&] { OpenRecords({Track(1, 1, "V_MS/VFW/FOURCC", BitmapHeader(KYV2_Payload_FOURCC_CODE))}, 1000); },
        L"Unsupported VelomaCodecPrivateData");
    // Also a video track that would give no stream needs a rate.
    MKV::_TrackData noRate = Track(1, 1, "V_VP9", {}, 0);
    noRate.video.frameRate = 0.0;
    ExpectFailure<KYV::exception>([&] { OpenRecords({noRate}, 1000); }, L"Invalid frame rate",
                                  "InitMediaStreams", 69);
    ExpectFailure<data_exception>([] { MKVContainerReader reader(std::vector<IByteStream*>{}); },
                                  L"Byte stream is empty", "MKVContainerReader", 21);
    // The message names the position of the null pointer in the vector.
    ExpectFailure<bad_pointer_exception>(
        [] { MKVContainerReader reader(std::vector<IByteStream*>{nullptr}); },
        L"byteStreams[0] cannot be null", "MKVContainerReader", 22);
}

// Times -------------------------------------------------------------------------------------------

TEST(MKVContainerReaderTimes, TicksOfAnyTimecodeScaleBecomeMillisecondsAndSeeksFindTheirFrame) {
    // The same 25 fps video written with ticks of 1 ms and of 0.1 ms.
    for (unsigned long long scale : {1000000ULL, 100000ULL}) {
        // With a tick of 100000 ns this is 10, so the frame at 120 ms is written at tick 1200;
        // with 1000000 ns ticks and milliseconds are the same.
        const unsigned long long ticksPerMs = 1000000ULL / scale;
        std::vector<Frame> frames;
        for (unsigned i = 0; i < 6; ++i)
            frames.push_back({i * 40 * ticksPerMs, true, FrameBytes(10, static_cast<unsigned char>(i))});
        const Bytes file = WriteTracks(
            {{Track(1, 1, "V_MS/VFW/FOURCC", BitmapHeader(KYV2_Payload_FOURCC_CODE, Version2Record())),
              frames}},
            240.0 * static_cast<double>(ticksPerMs), scale);
        auto reader = Open(file);
        IMediaStream& stream = *reader->GetStreams()[0];
        // The duration is written in ticks too. Read without the scale, the second file would last
        // 2400 ms and give 60 samples instead of 6.
        EXPECT_EQ(stream.GetNumberOfSamples(), 6u) << scale;
        for (unsigned i = 0; i < 6; ++i) {
            auto sample = Next(*reader, stream);
            ASSERT_NE(sample, nullptr);
            EXPECT_EQ(sample->GetTimeStamp(), Ms(i * 40)) << scale;
            EXPECT_EQ(sample->GetNumber(), i + 1) << scale;
        }
        // Positions are given in milliseconds whatever the file's scale, and the reader converts
        // them to ticks.
        reader->SetPosition(stream, Ms(120));
        auto sample = Next(*reader, stream);
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->GetTimeStamp(), Ms(120)) << scale;
        // Each frame is filled from its own number, so the bytes confirm that frame 3 itself was
        // read and not just its time stamp.
        EXPECT_EQ(SampleBytes(*sample), FrameBytes(10, 3)) << scale;
        reader->SetPosition(stream, Ms(130));  // between frames: the one before
        sample = Next(*reader, stream);
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->GetTimeStamp(), Ms(120)) << scale;
    }
}

TEST(MKVContainerReaderTimes, ConversionRoundsAndSaturates) {
    // The track needs no frames: the conversion depends on the timecode scale alone, here 333333
    // ns a tick.
    const Bytes file = WriteTracks({{Track(1, 2, "A_AAC", {}, 0), {}}}, 0.0, 333333);
    auto reader = Open(file);
    EXPECT_EQ(reader->TicksToMilliseconds(3), 1u);  // 0.999999 ms
    EXPECT_EQ(reader->TicksToMilliseconds(1), 0u);  // 0.333 ms
    EXPECT_EQ(reader->TicksToMilliseconds(2), 1u);  // 0.667 ms
    // One millisecond is 3.000003 ticks and a thousand are 3000.003; both round to the nearest
    // whole tick.
    EXPECT_EQ(reader->MillisecondsToTicks(1), 3u);
    EXPECT_EQ(reader->MillisecondsToTicks(1000), 3000u);
    EXPECT_EQ(reader->MillisecondsToTicks(~0ULL), ~0ULL);  // beyond 64 bits: the largest count
}

// H.264 -------------------------------------------------------------------------------------------

TEST(MKVContainerReaderH264, ParameterSetsGoInFrontOfEachStreamsFirstFrameAndAgainAfterASeek) {
    const Bytes sps = {0x67, 1, 2, 3};
    const Bytes pps = {0x68, 4};
    const Bytes unitA(5, 0x65), unitB(7, 0x41);
    MKV::_TrackData avc = Track(1, 1, "V_MPEG4/ISO/AVC", AvcRecord({sps}, {pps}));
    avc.video.displayWidth = 400;  // kept as the track gives it
    const Bytes frame = LengthPrefixed({unitA, unitB});
    // Two units of 5 and 7 bytes with four-byte lengths make 4 + 5 + 4 + 7 = 20 bytes. With start
    // codes of three bytes they make 18.
    ASSERT_EQ(frame.size(), 20u);
    const Bytes file = WriteTracks({{avc, {{0, true, frame}, {40, false, frame}}}}, 80.0);
    const Bytes parameterSets = StartCoded({sps, pps});
    const Bytes converted = StartCoded({unitA, unitB});
    ASSERT_EQ(converted.size(), 18u);

    // Whether the parameter sets have gone out already must be kept per reader: if it were kept
    // for the process, the second opening would hand out its first frame without them.
    for (int opening = 0; opening < 2; ++opening) {  // a second file in the same process as well
        auto reader = Open(file);
        IMediaStream& stream = *reader->GetStreams()[0];
        EXPECT_TRUE(MKVContainerReader::IsH264VideoStream(stream));
        // The stream offers the parameter sets in start-code form, not the configuration record
        // that the file holds.
        EXPECT_EQ(stream.GetCodecPrivateData(), parameterSets);
        EXPECT_EQ(dynamic_cast<VideoMediaStream&>(stream).GetDisplayWidth(), 400u);
        Bytes first = parameterSets;
        first.insert(first.end(), converted.begin(), converted.end());
        // The temporary sample lives until the end of the full expression, so its bytes are copied
        // before it is deleted.
        EXPECT_EQ(SampleBytes(*Next(*reader, stream)), first);
        EXPECT_EQ(SampleBytes(*Next(*reader, stream)), converted);
        // A decoder that starts again after a seek needs the parameter sets again, so the next
        // frame has to carry them although it was read before.
        reader->SetPosition(stream, Ms(0));
        EXPECT_EQ(SampleBytes(*Next(*reader, stream)), first);
    }
}

// The unit lengths take the size the configuration record gives: 1, 2 or 4 bytes.
TEST(MKVContainerReaderH264, UnitLengthsTakeTheRecordsLengthSize) {
    const Bytes sps = {0x67, 1, 2, 3};
    const Bytes pps = {0x68, 4};
    // 200 bytes is a length that still fits a single byte, so the same units serve all three
    // sizes.
    const Bytes unitA(5, 0x65), unitB(200, 0x41), unitC(1, 0x06);
    for (const unsigned lengthSize : {1u, 2u, 4u}) {
        SCOPED_TRACE(lengthSize);
        const Bytes frame = LengthPrefixed({unitA, unitB, unitC}, lengthSize);
        const Bytes file = WriteTracks(
            {{Track(1, 1, "V_MPEG4/ISO/AVC", AvcRecord({sps}, {pps}, lengthSize)), {{0, true, frame}, {40, false, frame}}}},
            80.0);
        auto reader = Open(file);
        IMediaStream& stream = *reader->GetStreams()[0];
        const Bytes converted = StartCoded({unitA, unitB, unitC});
        Bytes first = StartCoded({sps, pps});
        first.insert(first.end(), converted.begin(), converted.end());
        EXPECT_EQ(SampleBytes(*Next(*reader, stream)), first);
        EXPECT_EQ(SampleBytes(*Next(*reader, stream)), converted);
    }
    // A frame whose last length is cut by its end, at each size.
    for (const unsigned lengthSize : {2u, 4u}) {
        Bytes cut = LengthPrefixed({unitA}, lengthSize);
        // One byte is left over, less than a length of 2 or 4 bytes. For size 1 it would be a
        // whole length of 0, which is why that size is not in this loop.
        cut.push_back(0);
        unsigned long long converted = 0;
        ExpectFailure<data_exception>([&] { H264FrameToStartCodes(cut.data(), cut.size(), {}, converted, lengthSize); },
                                      L"Invalid H.264 frame");
    }
    // The field holds the size less one; 3 bytes is no size a record can give.
    EXPECT_EQ(AvcUnitLengthSize(AvcRecord({sps}, {pps}, 1)), 1u);
    EXPECT_EQ(AvcUnitLengthSize(AvcRecord({sps}, {pps}, 2)), 2u);
    EXPECT_EQ(AvcUnitLengthSize(AvcRecord({sps}, {pps}, 4)), 4u);
    ExpectFailure<data_exception>([&] { AvcUnitLengthSize(AvcRecord({sps}, {pps}, 3)); },
                                  L"Invalid AVC configuration record");
    // These four bytes end just before the one that holds the length size.
    ExpectFailure<data_exception>([&] { AvcUnitLengthSize(Bytes{1, 0x64, 0, 0x1F}); },
                                  L"Invalid AVC configuration record");
}

TEST(MKVContainerReaderH264, DamagedRecordsAndFramesAreRefusedWithinTheirBytes) {
    const Bytes good = AvcRecord({{0x67, 1}}, {{0x68}});
    // The whole record takes 14 bytes: 6 in front, 2 + 2 for the sequence set, 1 for the count and
    // 2 + 1 for the picture set. Cut at any point from 0 to 13 it must be refused, without a read
    // past its end.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        const Bytes shortRecord(good.begin(), good.begin() + static_cast<long>(cut));
        ExpectFailure<data_exception>([&] { AvcParameterSetsFromConfiguration(shortRecord); },
                                      L"Invalid AVC configuration record");
    }
    Bytes longLength = good;
    longLength[7] = 0x40;  // the sequence set claims 64 bytes
    ExpectFailure<data_exception>([&] { AvcParameterSetsFromConfiguration(longLength); },
                                  L"Invalid AVC configuration record");

    // A record that fails closes the file.
    int deletions = 0;
    const Bytes file = WriteTracks({{Track(1, 1, "V_MPEG4/ISO/AVC", longLength), {{0, true, {1}}}}}, 80.0);
    ExpectFailure<data_exception>(
        [&] { MKVContainerReader reader({new TrackedStream(file, deletions, true)}); },
        L"Invalid AVC configuration record");
    EXPECT_EQ(deletions, 1);

    // A frame whose unit runs past its end is refused; the track goes on with the next frame.
    Bytes overrun = LengthPrefixed({Bytes(5, 1)});
    // The low byte of the four-byte length: the unit now claims 6 bytes where 5 follow.
    overrun[3] = 6;
    // Three bytes cannot hold a length of four, so this frame ends inside its first length.
    const Bytes cutLength = {0, 0, 0};
    const Bytes next = LengthPrefixed({Bytes(3, 2)});
    const Bytes avcFile = WriteTracks({{Track(1, 1, "V_MPEG4/ISO/AVC", good),
                                        {{0, true, overrun}, {40, true, cutLength}, {80, true, next}}}},
                                      120.0);
    auto reader = Open(avcFile);
    IMediaStream& stream = *reader->GetStreams()[0];
    ExpectFailure<data_exception>([&] { Next(*reader, stream); }, L"Invalid H.264 frame");
    // The second failure comes from the second frame. A refused frame counts as read, otherwise
    // the track would stay at the first one for good.
    ExpectFailure<data_exception>([&] { Next(*reader, stream); }, L"Invalid H.264 frame");
    auto sample = Next(*reader, stream);
    ASSERT_NE(sample, nullptr);
    // The two refused frames have not used up the parameter sets: they go in front of the first
    // frame that is really handed out.
    Bytes expected = StartCoded({{0x67, 1}, {0x68}});
    const Bytes unit = StartCoded({Bytes(3, 2)});
    expected.insert(expected.end(), unit.begin(), unit.end());
    EXPECT_EQ(SampleBytes(*sample), expected);
}

namespace {

TEST(MKVContainerReaderH264, ARecordWithoutAUsableLengthSizeRefusesItsTrackAlone) {
    const Bytes sps = {0x67, 1, 2, 3};
    const Bytes pps = {0x68, 4};
    // The parameter sets are intact and only the length size of 3 is wrong. So the file opens,
    // unlike one with a damaged set, and the refusal comes when a frame is to be converted.
    const Bytes file = WriteTracks({{Track(1, 1, "V_MPEG4/ISO/AVC", AvcRecord({sps}, {pps}, 3)),
                                     {{0, true, LengthPrefixed({Bytes(5, 0x65)})}}},
                                    {Track(2, 2, "A_PCM/INT/LIT"), {{0, true, {7, 7}}}}},
                                   80.0);
    auto reader = Open(file);
    ASSERT_EQ(reader->GetStreams().size(), 2u);
    IMediaStream& video = *reader->GetStreams()[0];
    IMediaStream& audio = *reader->GetStreams()[1];
    EXPECT_TRUE(MKVContainerReader::IsH264VideoStream(video));
    ExpectFailure<data_exception>([&] { Next(*reader, video); }, L"Invalid AVC configuration record");
    // The failure of the video track must not end the reading of its neighbour.
    auto sample = Next(*reader, audio);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(SampleBytes(*sample), (Bytes{7, 7}));
    // The refusal stands for every sample of the track.
    ExpectFailure<data_exception>([&] { Next(*reader, video); }, L"Invalid AVC configuration record");
}

// A video stream whose first frames depend on frames before them: they decode from nothing.
TEST(MKVContainerReaderKeyFrames, AVideoStreamStartsAtAKeyFrameWhenOpenedAndAfterEverySeek) {
    const MKV::_TrackData video =
        Track(1, 1, "V_MS/VFW/FOURCC", BitmapHeader(MakeFourCC('a', 'b', 'c', 'd')));
    const Bytes file =
        WriteTracks({{video, {{0, false, {1}}, {40, false, {2}}, {80, true, {3}}, {120, false, {4}}}},
                     {Track(2, 2, "A_PCM/INT/LIT"), {{0, false, {9}}, {40, false, {8}}}}},
                    160.0);
    auto reader = Open(file);
    IMediaStream& stream = *reader->GetStreams()[0];
    // The count adds up over seeks. Each pass from the start skips the frames at 0 and 40 ms,
    // which gives 2 after the first pass and 4 after the second.
    for (unsigned long long passedOver : {2ULL, 4ULL}) {
        auto first = Next(*reader, stream);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->IsKeyFrame());
        EXPECT_EQ(SampleBytes(*first), Bytes{3});
        EXPECT_EQ(reader->FramesPassedOverBeforeKeyFrame(stream), passedOver);
        // The frames after the key frame are all handed out, key or not.
        auto next = Next(*reader, stream);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(SampleBytes(*next), Bytes{4});
        // Back to the start, where the search for a key frame has to begin anew; without it the
        // frame at 0 ms would come out first in the next round.
        reader->SetPosition(stream, Time());
    }
    // Audio frames are all handed out.
    IMediaStream& audio = *reader->GetStreams()[1];
    reader->SetPosition(audio, Time());
    auto sound = Next(*reader, audio);
    ASSERT_NE(sound, nullptr);
    // This frame is not marked as a key frame either, yet it is the first one handed out: the rule
    // holds for video only.
    EXPECT_EQ(SampleBytes(*sound), Bytes{9});
    EXPECT_EQ(reader->FramesPassedOverBeforeKeyFrame(audio), 0u);
    // The per-stream readers tell the same.
    EXPECT_EQ(reader->GetMediaStreamReader(stream)->FramesPassedOverBeforeKeyFrame(),
              reader->FramesPassedOverBeforeKeyFrame(stream));
    EXPECT_EQ(reader->GetMediaStreamReader(audio)->FramesPassedOverBeforeKeyFrame(), 0u);
}

TEST(MKVContainerReaderDamage, AFailureInZeroedBytesIsDamageAndOneInAFileCutShortIsACut) {
    std::vector<Frame> frames;
    for (unsigned i = 0; i < 12; ++i)
        frames.push_back({i * 40ULL, i % 4 == 0, FrameBytes(300 + 7 * i, static_cast<unsigned char>(i + 1))});
    // The frames differ in length and content, so that each can be found again in the finished
    // file by its bytes.
    const Bytes whole =
        WriteWithContainerWriter(Fractal(1, frames.size(), {25, 1}, Version2Record()), frames);
    // Where the bytes of frame i end in the file.
    const auto end = [&](size_t i) {
        // Works because the writer stores a frame's bytes unchanged and in one piece.
        auto at = std::search(whole.begin(), whole.end(), frames[i].bytes.begin(), frames[i].bytes.end());
        return static_cast<size_t>(at - whole.begin()) + frames[i].bytes.size();
    };
    // From the end of frame 7 to the end of frame 11 everything becomes zero, the structure
    // between the frames included. The file keeps its length, so the reader meets bad bytes before
    // it runs out of bytes.
    Bytes zeroedTail = whole;
    std::fill(zeroedTail.begin() + static_cast<long long>(end(7)),
              zeroedTail.begin() + static_cast<long long>(end(11)), 0);
    // Frame 8 has 300 + 7 x 8 = 356 bytes, of which 256 remain. The header of its block still
    // promises them all, so the reader runs into the end of the file.
    const Bytes cut(whole.begin(), whole.begin() + static_cast<long long>(end(8) - 100));
    struct Case {
        const char* what;
        Bytes file;
        bool cut;
    };
    for (const Case& c :
         {Case{"the last frames zeroed", zeroedTail, false}, Case{"cut in the ninth frame", cut, true}}) {
        SCOPED_TRACE(c.what);
        auto reader = Open(c.file);
        IMediaStream& stream = *reader->GetStreams()[0];
        IMediaStreamReader& frameReader = *reader->GetMediaStreamReader(stream);
        size_t read = 0;
        bool failed = false;
        for (;;) {
            try {
                std::unique_ptr<IMediaSample> sample(frameReader.GetNextSample());
                // A null sample would mean a clean end of the track. The loop then stops with
                // failed still false, so damage passed off as the end does not go unnoticed.
                if (!sample) break;
                EXPECT_EQ(SampleBytes(*sample), frames[read].bytes);
                ++read;
            } catch (const exception&) {
                failed = true;
                // Asked right after the failure, as the answer is about that failure. The
                // per-stream reader and the container reader have to agree on it.
                EXPECT_EQ(frameReader.FailureReachedEndOfBytes(), c.cut);
                EXPECT_EQ(reader->FailureReachedEndOfBytes(), c.cut);
                break;
            }
        }
        EXPECT_TRUE(failed);
        // Frames 0 to 7 lie in front of the damage in both files and must all come out before the
        // failure.
        EXPECT_EQ(read, 8u);
    }
}

}  // namespace
