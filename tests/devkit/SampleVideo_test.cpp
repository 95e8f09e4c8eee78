// Sample videos read back as the player reads them: every file opens through the container factory
// (a Matroska file, which the factory does not read yet, through a plain walk over its bytes),
// describes the stream it was written with, hands out the frames with their key-frame flags, and
// its frames decode through the engine to the reference pictures, at the starting zoom and at the
// others the stream offers. Refused options are refused before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "common/kyv_file_bytestream.h"
#include "common/kyv_filelib.h"
#include "devkit/media/SampleVideo.h"
#include "media/AudioMediaStream.h"
#include "media/MediaContainerFactory.h"
#include "media/VideoMediaStream.h"
#include "support/SampleTestSupport.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "tests/mkv/support/mkv_written_file.h"

using namespace KYV;
using namespace KYV::devkit;
using samplegentest::Picture;

namespace {

SampleVideoOptions SmallVideo(SampleContainer container, const std::wstring& path) {
    SampleVideoOptions o = DefaultSampleVideoOptions();
    o.container = container;
    o.path = path;
    ZerovurStreamOptions& s = o.stream;
    s.width = 96;
    s.height = 64;
    s.displayWidth = 92;  // crops 4 columns and 8 rows
    s.displayHeight = 56;
    s.frameCount = 14;
    s.keyFrameInterval = 5;
    s.seed = 11;
    return o;
}

struct Opened {
    std::unique_ptr<IMediaContainerReader> reader;  // null when read without the factory
    std::unique_ptr<VELOMAVideoMediaStream> ownVideo;
    VELOMAVideoMediaStream* video = nullptr;
    std::vector<std::unique_ptr<IMediaSample>> samples;
};

Opened OpenAndRead(const std::vector<std::wstring>& paths) {
    Opened o;
    std::vector<IByteStream*> streams;
    for (const std::wstring& path : paths) streams.push_back(new FileByteStream(path, bytestream::mode_read));
    o.reader.reset(MediaContainerFactory::CreateMediaContainerReader(streams));
    o.video = dynamic_cast<VELOMAVideoMediaStream*>(o.reader->GetStreams().FirstVideoStream());
    if (o.video == nullptr) return o;
    IMediaStreamReader* frames = o.reader->GetMediaStreamReader(*o.video);
    while (IMediaSample* sample = frames->GetNextSample()) o.samples.emplace_back(sample);
    return o;
}

// A Matroska sample read back without the factory, with a plain walk over its EBML bytes: the one
// track's bitmap header and record, sizes and crops become the stream, its blocks the samples (time
// codes in milliseconds, key-frame flags). The track's own fields are checked against the options.
Opened ReadMatroska(const std::wstring& path, const SampleVideoOptions& options) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    const mkvtest::WrittenFile file(bytes);
    const ZerovurStreamOptions s = SampleStreamOptions(options);
    Opened o;
    std::vector<mkvtest::WrittenElement> entries;
    for (const mkvtest::WrittenElement& e : file.level1)
        if (e.id == 0x1654AE6B) entries = file.Children(e);  // Tracks
    EXPECT_EQ(entries.size(), 1u);
    if (entries.size() != 1) return o;
    std::map<unsigned long long, mkvtest::WrittenElement> fields, video;
    for (const mkvtest::WrittenElement& e : file.Children(entries[0])) fields[e.id] = e;
    if (fields.count(0xE0) == 0 || fields.count(0x63A2) == 0 || fields.count(0x86) == 0) {
        ADD_FAILURE() << "the track has no Video, CodecPrivate or CodecID";
        return o;
    }
    for (const mkvtest::WrittenElement& e : file.Children(fields[0xE0])) video[e.id] = e;
    auto payload = [&](const mkvtest::WrittenElement& e) {
        return std::vector<unsigned char>(bytes.begin() + static_cast<long long>(e.data),
                                          bytes.begin() + static_cast<long long>(e.data + e.size));
    };
    auto uint = [&](unsigned long long id) { return video.count(id) ? file.Uint(video[id]) : 0ULL; };
    const std::vector<unsigned char> codecId = payload(fields[0x86]);
    EXPECT_EQ(std::string(codecId.begin(), codecId.end()), "V_MS/VFW/FOURCC");
    const std::vector<unsigned char> codecPrivate = payload(fields[0x63A2]);
    const std::vector<unsigned char> record = ZerovurStreamGenerator(s).CodecPrivateData();
    EXPECT_EQ(codecPrivate.size(), 40 + record.size());
    if (codecPrivate.size() < 40) return o;
    EXPECT_EQ(codecPrivate[0], 40 + record.size());                                        // biSize
    EXPECT_EQ(std::string(codecPrivate.begin() + 16, codecPrivate.begin() + 20), "KYV2");  // biCompression
    EXPECT_EQ(std::vector<unsigned char>(codecPrivate.begin() + 40, codecPrivate.end()), record);
    const unsigned long long sampleNs = 1000000000ULL * s.rate.Denominator();
    EXPECT_EQ(file.Uint(fields[0x23E383]), (2 * sampleNs + s.rate.Numerator()) / (2 * s.rate.Numerator()));
    EXPECT_EQ(uint(0x54BB), 0u);  // crop top
    EXPECT_EQ(uint(0x54CC), 0u);  // crop left
    o.ownVideo = std::make_unique<VELOMAVideoMediaStream>(
        static_cast<uint32_t>(file.Uint(fields[0xD7])), kSubtypeFourCC,
        file.clusters.empty() ? 0 : s.frameCount, s.rate, static_cast<unsigned int>(uint(0x54B0)),
        static_cast<unsigned int>(uint(0x54BA)), static_cast<unsigned int>(uint(0xB0)),
        static_cast<unsigned int>(uint(0xBA)), 0, 0, 1, 1, kVideoInterlaceModeProgressive,
        std::vector<unsigned char>(codecPrivate.begin() + 40, codecPrivate.end()), KYV2_Payload_FOURCC_CODE);
    o.video = o.ownVideo.get();
    EXPECT_EQ(o.video->GetPixelCropBottom(), uint(0x54AA));
    EXPECT_EQ(o.video->GetPixelCropRight(), uint(0x54DD));
    unsigned long long number = 0;
    // The samples copy the bytes (copy mode 1): the cast only meets the constructor's signature.
    for (const mkvtest::WrittenCluster& cluster : file.clusters)
        for (const mkvtest::WrittenBlock& block : cluster.blocks) {
            EXPECT_EQ(block.time, number * 1000 * s.rate.Denominator() / s.rate.Numerator())
                << "frame " << number;
            Time time;
            time.SetTotalMilliseconds(static_cast<double>(block.time));
            o.samples.emplace_back(
                new BaseMediaSample(time, o.video->GetSampleDuration(), ++number, (block.flags & 0x80) != 0,
                                    static_cast<unsigned int>(block.data.size()),
                                    const_cast<unsigned char*>(block.data.data()), kCopyModeCopied));
        }
    return o;
}

// The stream as written, the frames with their flags and bytes, and the pictures decoded by an
// engine of two workers at every zoom the stream offers.
void ExpectTheWrittenVideo(Opened& opened, const SampleVideoOptions& options) {
    // A legacy frame comes with its chunk's pad byte and four zero bytes of slack.
    const bool legacy = options.container == SampleContainer::Hwo;
    const ZerovurStreamOptions s = SampleStreamOptions(options);
    ASSERT_NE(opened.video, nullptr);
    VELOMAVideoMediaStream& video = *opened.video;
    EXPECT_EQ(video.GetPixelWidth(), s.width);
    EXPECT_EQ(video.GetPixelHeight(), s.height);
    EXPECT_EQ(video.GetDisplayWidth(), s.displayWidth);
    EXPECT_EQ(video.GetDisplayHeight(), s.displayHeight);
    EXPECT_EQ(video.GetPixelCropBottom(), s.height - s.displayHeight);
    EXPECT_EQ(video.GetPixelCropRight(), s.width - s.displayWidth);
    EXPECT_EQ(video.GetNumberOfSamples(), s.frameCount);
    if (options.container == SampleContainer::Matroska && opened.reader) {
        // The Matroska reader has the frame duration in whole nanoseconds: the rate is 10^9 over it.
        EXPECT_EQ(video.GetNumberOfSamplesPerSecond().Numerator(), 1000000000u);
        EXPECT_NEAR(video.GetNumberOfSamplesPerSecond().AsDouble(), s.rate.AsDouble(), s.rate.AsDouble() * 1e-7);
    } else {
        EXPECT_EQ(video.GetNumberOfSamplesPerSecond().Numerator(), s.rate.Numerator());
        EXPECT_EQ(video.GetNumberOfSamplesPerSecond().Denominator(), s.rate.Denominator());
    }
    EXPECT_EQ(video.GetScalingRatio().Numerator(), s.zoom);
    if (opened.reader) {
        EXPECT_EQ(opened.reader->IsStillImage(), s.frameCount == 1);
    }

    const std::vector<ZerovurStreamFrame> base = samplegentest::FramesAtZoom(s, s.zoom);
    ASSERT_EQ(opened.samples.size(), base.size());
    for (size_t i = 0; i < base.size(); ++i) {
        const IMediaSample& sample = *opened.samples[i];
        // Every carrier marks the generator's key frames, an image sequence by decoding them alone.
        EXPECT_EQ(sample.IsKeyFrame(), base[i].keyFrame) << "frame " << i;
        // Every key frame of a legacy stream is a type-1 frame and the reverse.
        if (legacy) {
            EXPECT_EQ(base[i].keyFrame, base[i].frameType == 1) << "frame " << i;
        }
        EXPECT_EQ(sample.GetNumber(), i + 1);
        const std::vector<uint8_t> bytes(sample.GetData(), sample.GetData() + sample.GetDataSize());
        std::vector<uint8_t> expected = base[i].sample;
        if (legacy) expected.resize(expected.size() + expected.size() % 2 + 4, 0);
        EXPECT_EQ(bytes, expected) << "frame " << i;
    }
    std::vector<unsigned long long> levels;
    for (const Ratio<unsigned long long>& level : video.GetScalingFeatures().GetScalingLevels())
        levels.push_back(level.Numerator());
    ASSERT_FALSE(levels.empty());
    for (unsigned long long zoom : levels) {
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        video.SetScalingRatio(Ratio<unsigned long long>(zoom, 1));
        std::vector<std::unique_ptr<IMediaSample>> copies;
        for (const auto& sample : opened.samples)
            copies.emplace_back(new BaseMediaSample(
                sample->GetTimeStamp(), sample->GetDuration(), sample->GetNumber(), sample->IsKeyFrame(),
                sample->GetDataSize(), sample->GetData(), kCopyModeCopied));
        const std::vector<Picture> decoded = samplegentest::DecodeWithEngine(video, std::move(copies), 2);
        const std::vector<ZerovurStreamFrame> references =
            samplegentest::FramesAtZoom(s, static_cast<unsigned int>(zoom));
        ASSERT_EQ(decoded.size(), references.size());
        for (size_t i = 0; i < decoded.size(); ++i)
            EXPECT_TRUE(decoded[i] == references[i].reference) << "frame " << i;
    }
}

// The small video, changed by change, written as a legacy file and as an image sequence named
// stem in a folder of its own and opened again; check is given each of them as opened.
template <class Change, class Check>
void InTheLegacyFileAndTheImageSequence(const std::wstring& stem, Change change, Check check) {
    kyvtest::TempFolder folder;
    for (SampleContainer container : {SampleContainer::Hwo, SampleContainer::XmlSequence}) {
        const bool legacy = container == SampleContainer::Hwo;
        SCOPED_TRACE(legacy ? "legacy file" : "image sequence");
        SampleVideoOptions options = SmallVideo(container, folder.path(stem + (legacy ? L".hwo" : L".xml")));
        change(options.stream);
        WriteSampleVideo(options);
        Opened opened = OpenAndRead({options.path});
        check(opened, options);
    }
}

}  // namespace

TEST(SampleVideo, HwoStreamOpensThroughTheFactoryAndDecodes) {
    kyvtest::TempFolder folder;
    const SampleVideoOptions options = SmallVideo(SampleContainer::Hwo, folder.path(L"clip.hwo"));
    EXPECT_EQ(WriteSampleVideo(options), std::vector<string>{options.path});
    Opened opened = OpenAndRead({options.path});
    EXPECT_EQ(opened.reader->GetNumberOfMediaStreams(), 1u);
    ExpectTheWrittenVideo(opened, options);
}

TEST(SampleVideo, HwoStreamWithItsToneOpensAsVideoAndSound) {
    kyvtest::TempFolder folder;
    SampleVideoOptions options = SmallVideo(SampleContainer::Hwo, folder.path(L"clip.hwo"));
    options.tone = true;
    options.stream.frameCount = 50;  // two seconds at 25 per second
    options.stream.rate = Ratio<unsigned int>(25, 1);
    const std::vector<string> written = WriteSampleVideo(options);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1], folder.path(L"clip.wav"));
    Opened opened = OpenAndRead({written[0], written[1]});
    ASSERT_EQ(opened.reader->GetNumberOfMediaStreams(), 2u);
    auto* sound = dynamic_cast<AudioMediaStream*>(opened.reader->GetStreams()[1]);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetMediaStreamSubtype(), kSubtypeWAVE);
    EXPECT_EQ(sound->GetNumberOfSamplesPerSecond().Numerator(), 44100u);
    EXPECT_EQ(sound->GetNumberOfSamples(), 88200u);  // whole seconds of the file's length
    IMediaStreamReader* pieces = opened.reader->GetMediaStreamReader(*sound);
    unsigned long long bytes = 0;
    while (std::unique_ptr<IMediaSample> piece{pieces->GetNextSample()}) bytes += piece->GetDataSize();
    EXPECT_EQ(bytes, 2u * 44100u * 4u);
    ExpectTheWrittenVideo(opened, options);
}

TEST(SampleVideo, XmlSequenceOpensThroughTheFactoryAndDecodes) {
    kyvtest::TempFolder folder;
    const SampleVideoOptions options = SmallVideo(SampleContainer::XmlSequence, folder.path(L"seq.xml"));
    const std::vector<string> written = WriteSampleVideo(options);
    ASSERT_EQ(written.size(), 1u + options.stream.frameCount);
    EXPECT_EQ(written[1], folder.path(L"seq_0000.kyv"));
    EXPECT_EQ(written.back(), folder.path(L"seq_0013.kyv"));
    Opened opened = OpenAndRead({options.path});
    EXPECT_EQ(opened.reader->GetNumberOfMediaStreams(), 1u);
    ExpectTheWrittenVideo(opened, options);
}

TEST(SampleVideo, ZoomLevelsUpToFourStartingAtFourInEveryContainer) {
    InTheLegacyFileAndTheImageSequence(
        L"z",
        [](ZerovurStreamOptions& stream) {
            stream.blockWidth = 4;
            stream.maxZoom = 4;
            stream.zoom = 4;
            stream.frameCount = 6;
        },
        [](Opened& opened, const SampleVideoOptions& options) {
            ASSERT_NE(opened.video, nullptr);
            EXPECT_EQ(opened.video->GetVELOMACodecPrivateData()->GetZoomScale(), 4u);
            EXPECT_EQ(opened.video->GetVELOMACodecPrivateData()->GetMaxBlockWidth(), 4u);
            ExpectTheWrittenVideo(opened, options);
        });
}

TEST(SampleVideo, OneFrameFilesAreStillImages) {
    InTheLegacyFileAndTheImageSequence(
        L"one", [](ZerovurStreamOptions& stream) { stream.frameCount = 1; }, ExpectTheWrittenVideo);
}

// 1920 x 1080 shown from a 1920 x 1088 picture at 60 frames per second.
TEST(SampleVideo, FullHdAtSixtyFramesPerSecondWithTheBottomRowsCropped) {
    kyvtest::TempFolder folder;
    SampleVideoOptions options = DefaultSampleVideoOptions();
    options.container = SampleContainer::Hwo;
    options.path = folder.path(L"hd.hwo");
    options.stream.width = 1920;
    options.stream.height = 1088;
    options.stream.displayWidth = 1920;
    options.stream.displayHeight = 1080;
    options.stream.frameCount = 3;
    options.stream.rate = Ratio<unsigned int>(60, 1);
    options.stream.groupPattern = {ZerovurFrameKind::Predicted, ZerovurFrameKind::Fresh};
    WriteSampleVideo(options);
    Opened opened = OpenAndRead({options.path});
    ASSERT_EQ(opened.samples.size(), 3u);
    EXPECT_NEAR(static_cast<double>(opened.samples[2]->GetTimeStamp().TotalNanoseconds()), 33333333.0, 1.0);
    ASSERT_NE(opened.video, nullptr);
    std::vector<std::unique_ptr<IMediaSample>> copies;
    for (auto& sample : opened.samples) copies.push_back(std::move(sample));
    const std::vector<Picture> decoded = samplegentest::DecodeWithEngine(*opened.video, std::move(copies), 2);
    const ZerovurStreamOptions s = SampleStreamOptions(options);
    const std::vector<ZerovurStreamFrame> references = samplegentest::FramesAtZoom(s, 1);
    const TestPattern pattern(1920, 1088, 1920, 1080, 3, s.seed);
    ASSERT_EQ(decoded.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(decoded[i] == references[i].reference) << "frame " << i;
        EXPECT_LE(samplegentest::LargestDifference(decoded[i], pattern.Picture(static_cast<unsigned int>(i))),
                  s.tolerance);
    }
    // The cropped rows hold the crop colour, which a player must not show.
    EXPECT_LE(samplegentest::LargestDifference({decoded[0][1085 * 1920 + 7]}, {TestPattern::kCropColour}),
              s.tolerance);
}

// Until the factory reads Matroska, the sample is read back by a plain walk over its bytes: the
// track describes the stream as written and its blocks decode to the reference pictures at every
// zoom the stream offers, for a cropped clip, a still and a clip starting at zoom 4.
TEST(SampleVideo, MatroskaFileHoldsTheTrackAndFramesThatDecode) {
    kyvtest::TempFolder folder;
    struct Case {
        const char* name;
        void (*change)(SampleVideoOptions&);
    };
    const Case cases[] = {
        {"cropped clip", [](SampleVideoOptions&) {}},
        {"still", [](SampleVideoOptions& o) { o.stream.frameCount = 1; }},
        {"zoom 4 at 30000/1001",
         [](SampleVideoOptions& o) {
             o.stream.blockWidth = 4;
             o.stream.maxZoom = 4;
             o.stream.zoom = 4;
             o.stream.frameCount = 7;
             o.stream.rate = Ratio<unsigned int>(30000, 1001);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleVideoOptions options = SmallVideo(SampleContainer::Matroska, folder.path(L"clip.mkv"));
        c.change(options);
        EXPECT_EQ(WriteSampleVideo(options), std::vector<string>{options.path});
        Opened opened = ReadMatroska(options.path, options);
        ExpectTheWrittenVideo(opened, options);
    }
}

// The same clip through the container factory and the Matroska container reader.
TEST(SampleVideo, MatroskaFileOpensThroughTheFactoryAndDecodes) {
    kyvtest::TempFolder folder;
    const SampleVideoOptions options = SmallVideo(SampleContainer::Matroska, folder.path(L"clip.mkv"));
    WriteSampleVideo(options);
    Opened opened = OpenAndRead({options.path});
    ExpectTheWrittenVideo(opened, options);
}

TEST(SampleVideo, RefusedOptionsWriteNothing) {
    kyvtest::TempFolder folder;
    struct Case {
        const char* name;
        void (*change)(SampleVideoOptions&);
        const char* problem;
    };
    const Case cases[] = {
        {"no frames", [](SampleVideoOptions& o) { o.stream.frameCount = 0; }, "frame count"},
        {"zero rate", [](SampleVideoOptions& o) { o.stream.rate = Ratio<unsigned int>(0, 1); }, "rate"},
        {"no key frames", [](SampleVideoOptions& o) { o.stream.keyFrameInterval = 0; }, "key-frame interval"},
        {"zoom 3", [](SampleVideoOptions& o) { o.stream.maxZoom = 3; }, "zoom levels"},
        {"start above largest", [](SampleVideoOptions& o) { o.stream.zoom = 4; }, "zoom levels"},
        {"block too wide", [](SampleVideoOptions& o) { o.stream.blockWidth = 16; }, "largest block"},
        {"size off the blocks", [](SampleVideoOptions& o) { o.stream.width = 100; },
         "multiple of the largest block"},
        {"display above coded", [](SampleVideoOptions& o) { o.stream.displayHeight = 72; }, "display size"},
        {"tone without HWO", [](SampleVideoOptions& o) { o.tone = true; }, "WAVE tone"},
        {"HWO rate",
         [](SampleVideoOptions& o) {
             o.container = SampleContainer::Hwo;
             o.stream.rate = Ratio<unsigned int>(120000, 1001);
         },
         "16-bit"},
        {"HWO zoom 4 from 1",
         [](SampleVideoOptions& o) {
             o.container = SampleContainer::Hwo;
             o.stream.blockWidth = 4;
             o.stream.maxZoom = 4;
         },
         "legacy HWO stream holds zoom levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleVideoOptions options = SmallVideo(SampleContainer::Matroska, folder.path(L"refused.mkv"));
        c.change(options);
        EXPECT_NE(SampleVideoOptionsProblem(options).find(c.problem), std::string::npos)
            << SampleVideoOptionsProblem(options);
        EXPECT_THROW(WriteSampleVideo(options), std::invalid_argument);
        EXPECT_FALSE(file_exists(options.path));
    }
}
