// The Matroska container writer: the bitmap header and the track record byte for byte, the file it
// writes read back with a plain walk over the EBML bytes (the container reader is not used), its
// refusals, and closing: errors reported by Close, never by the destructor, and the byte stream
// released exactly once on every road.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/kyv_file_bytestream.h"
#include "media/AudioMediaStream.h"
#include "media/MKVContainerWriter.h"
#include "media/VideoMediaStream.h"
#include "support/MediaTestSupport.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "tests/mkv/support/mkv_written_file.h"

using namespace KYV;
using mediatest::Bytes;
using mediatest::ExpectFailure;
using mkvtest::SinkStream;
using mkvtest::WrittenElement;
using mkvtest::WrittenFile;

namespace {

constexpr unsigned long long kInfoId = 0x1549A966;
constexpr unsigned long long kTracksId = 0x1654AE6B;

Bytes Version2Record() {
    Bytes bytes;
    delete VelomaCodecPrivateDataFactory::CreateDefaultVelomaCodecPrivateData(bytes, 24, 16, 4, 1, 4, 2, 1, 1,
                                                                              0, 0);
    return bytes;
}

Bytes Version1Record() {
    Bytes bytes;
    VelomaCodecPrivateDataVersion1 record(bytes, 648, 488, 640, 480, 24, 16, 4, 1, 2, 1, 1, 0, 0);
    return bytes;
}

// Pixel 648 x 488 shown at 640 x 480 from (left 3, top 5): crops bottom 3, right 5.
VELOMAVideoMediaStream Fractal(uint32_t id = 7, unsigned long long samples = 1,
                               Ratio<unsigned int> rate = {25, 1}, const Bytes& record = Version2Record()) {
    return VELOMAVideoMediaStream(id, kSubtypeFourCC, samples, rate, 640, 480, 648, 488, 5, 3, 1, 1,
                                  kVideoInterlaceModeProgressive, record, KYV2_Payload_FOURCC_CODE);
}

VideoMediaStream Plain(uint32_t id, MediaStreamSubtype subtype, uint32_t fourCC = 0) {
    return VideoMediaStream(id, subtype, 10, Ratio<unsigned int>(30000, 1001), 320, 240, 320, 240, 0, 0, 1, 1,
                            kVideoInterlaceModeProgressive, {}, fourCC);
}

Time Milliseconds(double ms) {
    Time time;
    time.SetTotalMilliseconds(ms);
    return time;
}

// A sample over bytes the test keeps.
struct Sample {
    Sample(double timeMs, double durationMs, bool key, Bytes data)
        : bytes(std::move(data)),
          sample(Milliseconds(timeMs), Milliseconds(durationMs), 1, key,
                 static_cast<unsigned int>(bytes.size()), bytes.data(), kCopyModeBorrowed) {}
    Bytes bytes;
    BaseMediaSample sample;
};

std::string Text(const Bytes& bytes, const WrittenElement& e) {
    return std::string(bytes.begin() + static_cast<long long>(e.data),
                       bytes.begin() + static_cast<long long>(e.data + e.size));
}

Bytes Payload(const Bytes& bytes, const WrittenElement& e) {
    return Bytes(bytes.begin() + static_cast<long long>(e.data),
                 bytes.begin() + static_cast<long long>(e.data + e.size));
}

double Float(const Bytes& bytes, const WrittenElement& e) {
    unsigned long long bits = 0;
    for (unsigned long long i = 0; i < e.size; ++i) bits = bits << 8 | bytes[e.data + i];
    if (e.size == 4) {
        float f;
        const auto narrow = static_cast<uint32_t>(bits);
        std::memcpy(&f, &narrow, 4);
        return f;
    }
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

const WrittenElement* Child(const std::vector<WrittenElement>& children, unsigned long long id) {
    for (const WrittenElement& e : children)
        if (e.id == id) return &e;
    return nullptr;
}

std::vector<WrittenElement> Level1(const WrittenFile& file, unsigned long long id) {
    std::vector<WrittenElement> out;
    for (const WrittenElement& e : file.level1)
        if (e.id == id) out.push_back(e);
    return out;
}

// The TrackEntry elements of a written file.
std::vector<WrittenElement> TrackEntries(const WrittenFile& file) {
    std::vector<WrittenElement> tracks = Level1(file, kTracksId);
    return tracks.empty() ? std::vector<WrittenElement>{} : file.Children(tracks[0]);
}

}  // namespace

// The header and record --------------------------------------------------------------------------

TEST(MKVContainerWriterRecord, BitmapHeaderOfAFractalStreamByteForByte) {
    const Bytes record = Version2Record();
    Bytes expected = {81,   0,    0,   0,  0x88, 0x02, 0, 0,  // biSize 40 + 41, biWidth 648
                      0xE8, 0x01, 0,   0,                     // biHeight 488
                      0,    0,    0,   0,                     // biPlanes, biBitCount
                      'K',  'Y',  'V', '2'};                  // biCompression
    expected.resize(40, 0);                                   // biSizeImage .. biClrImportant
    expected.insert(expected.end(), record.begin(), record.end());
    EXPECT_EQ(MakeBitmapInfoCodecPrivate(Fractal()), expected);

    const Bytes version1 = MakeBitmapInfoCodecPrivate(Fractal(7, 1, {25, 1}, Version1Record()));
    ASSERT_EQ(version1.size(), 93u);
    EXPECT_EQ(version1[0], 93);
    EXPECT_EQ(Bytes(version1.begin() + 40, version1.end()), Version1Record());
}

TEST(MKVContainerWriterRecord, SubtypeZeroWithoutRecordIsTheHeaderAlone) {
    const Bytes bytes = MakeBitmapInfoCodecPrivate(Plain(2, kSubtypeFourCC, H264_FOURCC_CODE));
    Bytes expected = {40, 0, 0, 0, 0x40, 0x01, 0, 0, 0xF0, 0, 0, 0, 0, 0, 0, 0, 'H', '2', '6', '4'};
    expected.resize(40, 0);
    EXPECT_EQ(bytes, expected);
}

TEST(MKVContainerWriterRecord, TrackRecordOfEachSubtype) {
    struct Case {
        const char* name;
        VideoMediaStream stream;
        const char* codecID;
        bool codecPrivate;
        unsigned long long defaultDuration;
        double frameRate;
        unsigned long long crops[4];  // top, bottom, left, right
    };
    const Case cases[] = {
        {"fractal", Fractal(7), "V_MS/VFW/FOURCC", true, 40000000, 25.0, {5, 3, 3, 5}},
        {"RGB24", Plain(3, kSubtypeRGB24), "RAW/RGB24", false, 33366666, 30000.0 / 1001.0, {0, 0, 0, 0}},
        {"RGB32", Plain(4, kSubtypeRGB32), "RAW/RGB32", false, 33366666, 30000.0 / 1001.0, {0, 0, 0, 0}},
    };
    const MKV::_TrackData defaults;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MKV::_TrackData t = MakeVideoTrackData(c.stream);
        EXPECT_EQ(t.trackNumber, c.stream.GetId());
        EXPECT_EQ(t.trackUID, c.stream.GetId());
        EXPECT_EQ(t.trackType, 1u);
        EXPECT_EQ(t.defaultDuration, c.stream.GetSampleDuration().TotalNanoseconds());
        EXPECT_NEAR(static_cast<double>(t.defaultDuration), static_cast<double>(c.defaultDuration), 1.0);
        EXPECT_EQ(t.codecID, c.codecID);
        EXPECT_EQ(t.codecPrivate, c.codecPrivate ? MakeBitmapInfoCodecPrivate(c.stream) : Bytes{});
        EXPECT_DOUBLE_EQ(t.video.frameRate, c.frameRate);
        EXPECT_EQ(t.video.displayWidth, c.stream.GetDisplayWidth());
        EXPECT_EQ(t.video.displayHeight, c.stream.GetDisplayHeight());
        EXPECT_EQ(t.video.pixelWidth, c.stream.GetPixelWidth());
        EXPECT_EQ(t.video.pixelHeight, c.stream.GetPixelHeight());
        EXPECT_EQ(t.video.pixelCropTop, c.crops[0]);
        EXPECT_EQ(t.video.pixelCropBottom, c.crops[1]);
        EXPECT_EQ(t.video.pixelCropLeft, c.crops[2]);
        EXPECT_EQ(t.video.pixelCropRight, c.crops[3]);
        // Everything else keeps the record's default.
        EXPECT_EQ(t.flagEnabled, defaults.flagEnabled);
        EXPECT_EQ(t.flagDefault, defaults.flagDefault);
        EXPECT_EQ(t.flagForced, defaults.flagForced);
        EXPECT_EQ(t.flagLacing, defaults.flagLacing);
        EXPECT_EQ(t.minCache, defaults.minCache);
        EXPECT_EQ(t.maxCache, defaults.maxCache);
        EXPECT_EQ(t.trackOffset, defaults.trackOffset);
        EXPECT_EQ(t.maxBlockAdditionID, defaults.maxBlockAdditionID);
        EXPECT_EQ(t.name, defaults.name);
        EXPECT_EQ(t.language, defaults.language);
        EXPECT_EQ(t.codecName, defaults.codecName);
        EXPECT_EQ(t.codecDecodeAll, defaults.codecDecodeAll);
        EXPECT_EQ(t.video.flagInterlaced, defaults.video.flagInterlaced);
        EXPECT_EQ(t.video.displayUnit, defaults.video.displayUnit);
        EXPECT_EQ(t.video.aspectRatio, defaults.video.aspectRatio);
        EXPECT_EQ(t.video.gamma, defaults.video.gamma);
        EXPECT_EQ(t.audio.samplingFreq, defaults.audio.samplingFreq);
        EXPECT_EQ(t.audio.channels, defaults.audio.channels);
    }
}

TEST(MKVContainerWriterRecord, OtherSubtypesAreRefused) {
    ExpectFailure<exception>([] { MakeVideoTrackData(Plain(5, kSubtypeWAVE)); },
                             L"unsupported media stream type", "AddStream", 119);
    ExpectFailure<exception>([] { MakeVideoTrackData(Plain(5, kSubtypePNG24)); },
                             L"unsupported media stream type", "AddStream", 119);
}

// Written files -----------------------------------------------------------------------------------

TEST(MKVContainerWriter, SavingOneFractalFrameWritesOneTrackAndOneKeyBlock) {
    Bytes sink;
    auto writer = std::make_unique<MKVContainerWriter>(new SinkStream(sink), Milliseconds(40));
    VELOMAVideoMediaStream original = Fractal(7);
    IMediaStream& track = writer->AddStream(original);
    EXPECT_NE(&track, &original);
    EXPECT_EQ(writer->GetNumberOfMediaStreams(), 1u);
    EXPECT_EQ(writer->GetStreams().at(0), &track);
    EXPECT_TRUE(writer->IsStillImage());
    Sample frame(0, 40, true, mediatest::Pattern(301, 4));
    writer->SetNextSample(track, frame.sample);
    writer->Close();
    EXPECT_FALSE(writer->IsOpen());

    WrittenFile file(sink);
    const std::vector<WrittenElement> entries = TrackEntries(file);
    ASSERT_EQ(entries.size(), 1u);
    const std::vector<WrittenElement> fields = file.Children(entries[0]);
    ASSERT_NE(Child(fields, 0xD7), nullptr);
    EXPECT_EQ(file.Uint(*Child(fields, 0xD7)), 7u);             // TrackNumber
    EXPECT_EQ(file.Uint(*Child(fields, 0x73C5)), 7u);           // TrackUID
    EXPECT_EQ(file.Uint(*Child(fields, 0x83)), 1u);             // TrackType
    EXPECT_EQ(file.Uint(*Child(fields, 0x23E383)), 40000000u);  // DefaultDuration
    EXPECT_EQ(Text(sink, *Child(fields, 0x86)), "V_MS/VFW/FOURCC");
    const Bytes codecPrivate = Payload(sink, *Child(fields, 0x63A2));
    EXPECT_EQ(codecPrivate, MakeBitmapInfoCodecPrivate(original));
    EXPECT_EQ(codecPrivate.size(), 81u);
    EXPECT_EQ(codecPrivate[0], 81);
    const std::vector<WrittenElement> video = file.Children(*Child(fields, 0xE0));
    const std::pair<unsigned long long, unsigned long long> sizes[] = {
        {0xB0, 648}, {0xBA, 488}, {0x54B0, 640}, {0x54BA, 480},
        {0x54BB, 5}, {0x54AA, 3}, {0x54CC, 3},   {0x54DD, 5}};
    for (const auto& [id, value] : sizes) {
        ASSERT_NE(Child(video, id), nullptr) << std::hex << id;
        EXPECT_EQ(file.Uint(*Child(video, id)), value) << std::hex << id;
    }
    // The frame rate is in the record (above) but the element model never writes FrameRate.
    EXPECT_EQ(Child(video, 0x2383E3), nullptr);

    ASSERT_EQ(file.clusters.size(), 1u);
    ASSERT_EQ(file.clusters[0].blocks.size(), 1u);
    const mkvtest::WrittenBlock& block = file.clusters[0].blocks[0];
    EXPECT_EQ(block.track, 7u);
    EXPECT_EQ(block.time, 0u);
    EXPECT_EQ(block.flags & 0x80, 0x80);  // key frame
    EXPECT_EQ(block.data, frame.bytes);
    ASSERT_EQ(file.cues.size(), 1u);
    EXPECT_EQ(file.cues[0].track, 7u);

    const std::vector<WrittenElement> info = file.Children(Level1(file, kInfoId).at(0));
    EXPECT_EQ(Text(sink, *Child(info, 0x7BA9)), "memory");  // Title: the stream's name
    EXPECT_EQ(Text(sink, *Child(info, 0x7384)), "memory");  // SegmentFilename
    EXPECT_EQ(Float(sink, *Child(info, 0x4489)), 40.0);     // Duration in milliseconds
}

TEST(MKVContainerWriter, TimeCodesAreWholeMillisecondsCutDown) {
    Bytes sink;
    {
        MKVContainerWriter writer(new SinkStream(sink), Milliseconds(100));
        VELOMAVideoMediaStream stream = Fractal(1, 3, {30, 1});
        IMediaStream& track = writer.AddStream(stream);
        EXPECT_FALSE(writer.IsStillImage());
        Sample a(0, 33.9, true, Bytes(10, 1)), b(33.9, 33.9, false, Bytes(11, 2)),
            c(67.8, 33.9, false, Bytes(12, 3));
        for (Sample* s : {&a, &b, &c}) writer.SetNextSample(track, s->sample);
        writer.Close();
    }
    WrittenFile file(sink);
    std::vector<unsigned long long> times;
    std::vector<int> keys;
    for (const auto& cluster : file.clusters)
        for (const auto& block : cluster.blocks) {
            times.push_back(block.time);
            keys.push_back(block.flags >> 7);
        }
    EXPECT_EQ(times, (std::vector<unsigned long long>{0, 33, 67}));
    EXPECT_EQ(keys, (std::vector<int>{1, 0, 0}));
}

TEST(MKVContainerWriter, RawSubtypesHaveNoCodecPrivate) {
    Bytes sink;
    {
        MKVContainerWriter writer(new SinkStream(sink), Milliseconds(100));
        VideoMediaStream rgb24 = Plain(1, kSubtypeRGB24), rgb32 = Plain(2, kSubtypeRGB32);
        IMediaStream& first = writer.AddStream(rgb24);
        writer.AddStream(rgb32);
        Sample frame(0, 33, true, Bytes(320 * 240 * 3, 9));
        writer.SetNextSample(first, frame.sample);
        writer.Close();
    }
    WrittenFile file(sink);
    const std::vector<WrittenElement> entries = TrackEntries(file);
    ASSERT_EQ(entries.size(), 2u);
    const char* codecs[] = {"RAW/RGB24", "RAW/RGB32"};
    for (size_t i = 0; i < 2; ++i) {
        const std::vector<WrittenElement> fields = file.Children(entries[i]);
        EXPECT_EQ(Text(sink, *Child(fields, 0x86)), codecs[i]);
        EXPECT_EQ(Child(fields, 0x63A2), nullptr);
    }
}

TEST(MKVContainerWriter, ANonAsciiPathBecomesUnderscoresInTitleAndFileName) {
    kyvtest::TempFolder folder;
    const std::wstring path = folder.path(L"s\u00e4ge \u0436.mkv");
    {
        MKVContainerWriter writer(new FileByteStream(path, bytestream::mode_write), Milliseconds(40));
        VELOMAVideoMediaStream stream = Fractal(1);
        IMediaStream& track = writer.AddStream(stream);
        Sample frame(0, 40, true, Bytes(64, 5));
        writer.SetNextSample(track, frame.sample);
        writer.Close();
    }
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WrittenFile file(bytes);
    const std::vector<WrittenElement> info = file.Children(Level1(file, kInfoId).at(0));
    const std::string expected = mediatest::Narrow(path);
    EXPECT_NE(expected.find("s_ge _.mkv"), std::string::npos);
    EXPECT_EQ(Text(bytes, *Child(info, 0x7BA9)), expected);
    EXPECT_EQ(Text(bytes, *Child(info, 0x7384)), expected);
    ASSERT_EQ(file.clusters.size(), 1u);
    EXPECT_EQ(file.clusters[0].blocks.at(0).data, Bytes(64, 5));
}

TEST(MKVContainerWriter, PerStreamWritersWriteThroughTheContainer) {
    Bytes sink;
    {
        MKVContainerWriter writer(new SinkStream(sink), Milliseconds(80));
        VELOMAVideoMediaStream stream = Fractal(3, 2);
        IMediaStream& track = writer.AddStream(stream);
        std::unique_ptr<IMediaStreamWriter> perStream(writer.GetMediaStreamWriter(track));
        EXPECT_EQ(&perStream->GetMediaStream(), &track);
        Sample a(0, 40, true, Bytes(5, 1)), b(40, 40, false, Bytes(6, 2));
        perStream->SetNextSample(a.sample);
        perStream->SetNextSample(b.sample);
        ExpectFailure<exception>([&] { perStream->SetPosition(Time()); }, L"Not implemented", "SetPosition",
                                 154);
        writer.Close();
    }
    WrittenFile file(sink);
    ASSERT_EQ(file.clusters.size(), 1u);
    ASSERT_EQ(file.clusters[0].blocks.size(), 2u);
    EXPECT_EQ(file.clusters[0].blocks[1].data, Bytes(6, 2));
    EXPECT_EQ(file.clusters[0].blocks[1].time, 40u);
}

// Refusals ----------------------------------------------------------------------------------------

TEST(MKVContainerWriter, RefusesANullByteStream) {
    ExpectFailure<bad_pointer_exception>([] { MKVContainerWriter writer(nullptr, Time()); },
                                         L"byteStream cannot be null", "MKVContainerWriter", 13);
}

TEST(MKVContainerWriter, SetPositionIsNotImplementedEvenBeforeAnything) {
    Bytes sink;
    MKVContainerWriter writer(new SinkStream(sink), Time());
    VELOMAVideoMediaStream stream = Fractal();
    ExpectFailure<exception>([&] { writer.SetPosition(stream, Time()); }, L"Not implemented", "SetPosition",
                             154);
}

TEST(MKVContainerWriter, AnAudioStreamIsRefusedAndNotKept) {
    Bytes sink;
    MKVContainerWriter writer(new SinkStream(sink), Time());
    AudioMediaStream audio(2, kSubtypeWAVE, 100, Ratio<unsigned int>(44100, 1), {}, 0);
    ExpectFailure<exception>([&] { writer.AddStream(audio); }, L"unsupported media stream type", "AddStream",
                             67);
    EXPECT_EQ(writer.GetNumberOfMediaStreams(), 0u);
}

TEST(MKVContainerWriter, AVideoStreamOfAnotherSubtypeKeepsItsCopyButGetsNoTrack) {
    Bytes sink;
    {
        MKVContainerWriter writer(new SinkStream(sink), Milliseconds(40));
        VideoMediaStream odd = Plain(5, kSubtypeWAVE);
        ExpectFailure<exception>([&] { writer.AddStream(odd); }, L"unsupported media stream type",
                                 "AddStream", 119);
        EXPECT_EQ(writer.GetNumberOfMediaStreams(), 1u);
        IMediaStream& kept = *writer.GetStreams().at(0);
        EXPECT_EQ(kept.GetMediaStreamSubtype(), kSubtypeWAVE);
        Sample frame(0, 40, true, Bytes(8, 1));
        // No track was registered for it: its samples would make the file invalid.
        ExpectFailure<exception>([&] { writer.SetNextSample(kept, frame.sample); },
                                 L"No track was added for the stream");
        VELOMAVideoMediaStream fractal = Fractal(1);
        IMediaStream& track = writer.AddStream(fractal);
        EXPECT_EQ(writer.GetNumberOfMediaStreams(), 2u);
        writer.SetNextSample(track, frame.sample);
        writer.Close();
    }
    WrittenFile file(sink);
    EXPECT_EQ(TrackEntries(file).size(), 1u);
}

TEST(MKVContainerWriter, RefusesIdentifiersThatCannotBeTrackNumbers) {
    Bytes sink;
    MKVContainerWriter writer(new SinkStream(sink), Milliseconds(40));
    VELOMAVideoMediaStream zero = Fractal(0);
    ExpectFailure<exception>([&] { writer.AddStream(zero); }, L"TrackNumber 0 is invalid)", "AddStream");
    EXPECT_EQ(writer.GetNumberOfMediaStreams(), 0u);
    VELOMAVideoMediaStream first = Fractal(4), again = Fractal(4);
    writer.AddStream(first);
    ExpectFailure<exception>([&] { writer.AddStream(again); },
                             L"A track of the stream's identifier exists already", "AddStream");
    EXPECT_EQ(writer.GetNumberOfMediaStreams(), 1u);
}

TEST(MKVContainerWriter, StreamsComeBeforeTheFirstSample) {
    Bytes sink;
    {
        MKVContainerWriter writer(new SinkStream(sink), Milliseconds(40));
        VELOMAVideoMediaStream first = Fractal(1), late = Fractal(2);
        IMediaStream& track = writer.AddStream(first);
        Sample frame(0, 40, true, Bytes(8, 1));
        writer.SetNextSample(track, frame.sample);
        ExpectFailure<exception>([&] { writer.AddStream(late); },
                                 L"Streams are added before the first sample is written", "AddStream");
        EXPECT_EQ(writer.GetNumberOfMediaStreams(), 1u);
        writer.Close();
    }
    EXPECT_EQ(TrackEntries(WrittenFile(sink)).size(), 1u);
}

TEST(MKVContainerWriter, AClosedWriterRefusesStreamsAndSamples) {
    Bytes sink;
    MKVContainerWriter writer(new SinkStream(sink), Milliseconds(40));
    VELOMAVideoMediaStream stream = Fractal(1);
    IMediaStream& track = writer.AddStream(stream);
    writer.Close();
    writer.Close();  // a second close does nothing
    Sample frame(0, 40, true, Bytes(8, 1));
    ExpectFailure<exception>([&] { writer.SetNextSample(track, frame.sample); },
                             L"The Matroska container is closed", "SetNextSample");
    ExpectFailure<exception>([&] { writer.AddStream(stream); }, L"The Matroska container is closed",
                             "AddStream");
}

TEST(MKVContainerWriter, ASampleWithoutDataButWithASizeIsRefused) {
    Bytes sink;
    MKVContainerWriter writer(new SinkStream(sink), Milliseconds(40));
    VELOMAVideoMediaStream stream = Fractal(1);
    IMediaStream& track = writer.AddStream(stream);
    BaseMediaSample empty(Time(), Milliseconds(40), 1, true, 0, nullptr, kCopyModeBorrowed);
    writer.SetNextSample(track, empty);  // no bytes at all is a frame of 0 bytes
    empty.SetDataSize(16);
    ExpectFailure<bad_pointer_exception>([&] { writer.SetNextSample(track, empty); }, L"data cannot be null",
                                         "SetNextSample");
}

// Closing -----------------------------------------------------------------------------------------

TEST(MKVContainerWriter, TheDestructorCompletesAnOpenFile) {
    Bytes sink;
    const int destroyed = SinkStream::Destroyed();
    {
        MKVContainerWriter writer(new SinkStream(sink), Milliseconds(40));
        VELOMAVideoMediaStream stream = Fractal(1);
        IMediaStream& track = writer.AddStream(stream);
        Sample frame(0, 40, true, Bytes(8, 1));
        writer.SetNextSample(track, frame.sample);
    }
    EXPECT_EQ(SinkStream::Destroyed(), destroyed + 1);
    WrittenFile file(sink);
    EXPECT_EQ(file.clusters.size(), 1u);
    EXPECT_EQ(file.cues.size(), 1u);
    EXPECT_EQ(file.segmentStart + file.segmentSize, sink.size());  // the Segment size is patched
}

// The stream fails at each of its writes in turn (a full disk): wherever it fails, the error comes
// out of the call that met it (Close for the last ones), the stream is deleted exactly once, and
// the destructor throws nothing.
TEST(MKVContainerWriter, AStreamFailingAtEveryWriteIsReportedOnceAndReleased) {
    auto run = [](unsigned long long failAt, bool callClose) {
        Bytes sink;
        std::unique_ptr<MKVContainerWriter> writer;
        bool failed = false;
        try {
            writer = std::make_unique<MKVContainerWriter>(new SinkStream(sink, failAt), Milliseconds(80));
            VELOMAVideoMediaStream stream = Fractal(1, 2);
            IMediaStream& track = writer->AddStream(stream);
            Sample a(0, 40, true, Bytes(30, 1)), b(40, 40, false, Bytes(31, 2));
            writer->SetNextSample(track, a.sample);
            writer->SetNextSample(track, b.sample);
            if (callClose) writer->Close();
        } catch (const io_exception& e) {
            failed = true;
            EXPECT_EQ(std::wstring(e.describe_simple()).find(SinkStream::kFailure) != std::wstring::npos,
                      true);
        }
        EXPECT_NO_THROW(writer.reset());
        return failed;
    };
    const int before = SinkStream::Destroyed();
    EXPECT_FALSE(run(0, true));
    const unsigned long long writes = SinkStream::LastCalls();
    ASSERT_GT(writes, 5u);
    EXPECT_EQ(SinkStream::Destroyed(), before + 1);
    for (unsigned long long failAt = 1; failAt <= writes; ++failAt) {
        SCOPED_TRACE(failAt);
        const int deleted = SinkStream::Destroyed();
        EXPECT_TRUE(run(failAt, true));
        EXPECT_EQ(SinkStream::Destroyed(), deleted + 1);
    }
    // Without Close, a failure while completing the file stays inside the destructor.
    const int deleted = SinkStream::Destroyed();
    EXPECT_FALSE(run(writes, false));
    EXPECT_EQ(SinkStream::Destroyed(), deleted + 1);
}
