/*
 * Runs the media parsers over one input and swallows their expected errors, so that a crash,
 * another exception or an abort stands out as a finding. The stream targets build a fresh stream
 * for each partial-read policy, while the codec data target hands the same byte vector to one
 * parser after another. Guards sit around separate steps, so a parser that refuses the input does
 * not keep it from the next.
 */
#include "fuzz/media/MediaFuzzTargets.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "media/AudioParser.h"
#include "media/ByteStreamTypeDiscoverer.h"
#include "media/MKVCodecPrivate.h"
#include "media/MKVContainerReader.h"
#include "media/MediaContainerFactory.h"
#include "fuzz/media/MediaFuzzSupport.h"
#include "media/VideoMediaStream.h"

namespace KYV {

using namespace fuzzsupport;

int FuzzLegacyHwoStream(const unsigned char* data, size_t size) {
    for (bool partialReads : kPartialReadPolicies) {
        SwallowFamily([&] {
            std::unique_ptr<IMediaContainerReader> reader(
                MediaContainerFactory::CreateMediaContainerReader({NewStream(data, size, partialReads)}));
            reader->IsStillImage();
            for (IMediaStream* stream : reader->GetStreams()) {
                double seconds = 0;
                // If the duration cannot be told, seconds stays 0 and the stream is still read,
                // then positioned at 0, 1 and 0.
                SwallowFamily([&] { seconds = stream->GetDuration().TotalSeconds(); });
                Exercise(*reader->GetMediaStreamReader(*stream), seconds);
            }
        });
    }
    return 0;
}

int FuzzWaveParser(const unsigned char* data, size_t size) {
    for (bool partialReads : kPartialReadPolicies) {
        std::unique_ptr<ReadOnlyMemoryByteStream> stream(NewStream(data, size, partialReads));
        SwallowFamily([&] {
            // The release comes after construction, so a constructor that throws leaves the stream
            // to the unique_ptr outside to free.
            AudioParser parser(stream.get());
            stream.release();  // the parser owns it now
            Exercise(parser, parser.FileDuration().TotalSeconds());
        });
    }
    return 0;
}

namespace {

// The input as the CodecPrivate of Matroska tracks: a bitmap header with a record, an AVC
// configuration record (and as an H.264 frame), and audio whose figures come from its first bytes.
void FuzzMatroskaCodecData(const std::vector<unsigned char>& input) {
    // Picture size and duration are fixed so that only the codec data varies; 40000000 ns a frame
    // is 25 frames a second.
    MKV::_TrackData video;
    video.trackNumber = 1;
    video.trackType = 1;
    video.defaultDuration = 40000000;
    video.video.pixelWidth = 64;
    video.video.pixelHeight = 48;
    video.codecPrivate = input;
    for (const char* codecID : {"V_MS/VFW/FOURCC", "V_MPEG4/ISO/AVC"}) {
        video.codecID = codecID;
        SwallowFamily(
            [&] { std::unique_ptr<IMediaStream> stream(MKVContainerReader::MakeStream(video, 1.0)); });
    }
    // These are the length-prefix sizes AVC permits; the returned buffer is released with free,
    // which accepts null.
    for (const unsigned lengthSize : {1u, 2u, 4u})
        SwallowFamily([&] {
            unsigned long long converted = 0;
            std::free(H264FrameToStartCodes(input.data(), input.size(), {}, converted, lengthSize));
        });
    SwallowFamily([&] { AvcUnitLengthSize(input); });

    static const char* const kAudioCodecs[] = {"A_PCM/INT/LIT", "A_PCM/FLOAT/IEEE", "A_AAC", "A_AC3",
                                               "A_OTHER"};
    MKV::_TrackData audio;
    audio.trackNumber = 2;
    audio.trackType = 2;
    audio.codecPrivate = input;
    // Any first byte names a listed codec: 7 % 5 is 2, A_AAC. Each figure is copied only when its
    // 8 bytes are all there, so a 20-byte input sets frequency and channels but leaves bit depth
    // and default duration as constructed.
    if (!input.empty()) audio.codecID = kAudioCodecs[input[0] % 5];
    if (input.size() >= 9) std::memcpy(&audio.audio.samplingFreq, input.data() + 1, 8);
    if (input.size() >= 17) std::memcpy(&audio.audio.channels, input.data() + 9, 8);
    if (input.size() >= 25) std::memcpy(&audio.audio.bitDepth, input.data() + 17, 8);
    if (input.size() >= 33) std::memcpy(&audio.defaultDuration, input.data() + 25, 8);
    SwallowFamily(
        [&] { std::unique_ptr<IMediaStream> stream(MKVContainerReader::MakeStream(audio, 3600.0)); });
}

}  // namespace

int FuzzCodecPrivateData(const unsigned char* data, size_t size) {
    const std::vector<unsigned char> input(data, data + size);
    SwallowFamily([&] {
        std::vector<unsigned char> bytes(input);
        std::unique_ptr<VelomaCodecPrivateData> record(
            VelomaCodecPrivateDataFactory::CreateVelomaCodecPrivateData(bytes));
        const unsigned int values[] = {record->GetVersion(),       record->GetPixelDepth(),
                                       record->GetMaxBlockWidth(), record->GetMinBlockWidth(),
                                       record->GetZoomScale(),     record->GetZoomDefaultScale(),
                                       record->GetEncodeMethod(),  record->GetVidovudBinaryStreamVersion(),
                                       record->GetReserved1(),     record->GetReserved2()};
        // The indices follow the order of values: 4 is the zoom scale, 5 the default scale, 9 the
        // second reserved field. These are written back as read, and only the flag is inverted.
        record->SetZoomEncodedFlag(!record->GetZoomEncodedFlag());
        record->SetZoomScale(values[4]);
        record->SetZoomDefaultScale(values[5]);
        record->SetReserved2(values[9]);
        bytes.pop_back();  // a shrunk vector must be refused, not read past
        SwallowFamily([&] { record->GetReserved2(); });
        SwallowFamily([&] { record->SetCodecPrivateData(input); });
    });
    SwallowFamily([&] {
        VELOMAVideoMediaStream stream(1, kSubtypeFourCC, 1, Ratio<unsigned int>(25, 1), 64, 48, 64, 48, 0, 0,
                                      1, 1, kVideoInterlaceModeProgressive, input, KYV2_Payload_FOURCC_CODE);
        stream.GetScalingFeatures();
        stream.GetScalingRatio();
        std::unique_ptr<IMediaStream> copy(stream.Clone());
        // Two replacements are tried: the same length with the last byte inverted (0x01 becomes
        // 0xFE), then one byte less. Each has its own guard, so the zoom scale below is read even
        // after a refusal.
        std::vector<unsigned char> changed(input);
        if (!changed.empty()) changed.back() ^= 0xFF;
        SwallowFamily([&] { stream.SetCodecPrivateData(changed); });
        SwallowFamily(
            [&] { stream.SetCodecPrivateData(std::vector<unsigned char>(input.begin(), input.end() - 1)); });
        stream.GetVELOMACodecPrivateData()->GetZoomScale();
    });
    FuzzMatroskaCodecData(input);
    SwallowFamily([&] {
        ScalingFeatures features;
        features.SetFromByteVector(input);
        features.GetByteVector();
    });
    return 0;
}

int FuzzFileTypeDiscovery(const unsigned char* data, size_t size) {
    for (bool partialReads : kPartialReadPolicies) {
        std::unique_ptr<ReadOnlyMemoryByteStream> stream(NewStream(data, size, partialReads));
        // Starting midway, at 4 of 9 bytes, tells a restored position from one merely rewound to
        // 0. After an error the position is not judged, as answered stays false.
        const unsigned long long start = size / 2;
        stream->SetPosition(start);
        bool answered = false;
        SwallowFamily([&] {
            ByteStreamTypeDiscoverer::GetByteStreamType(*stream);
            answered = true;
        });
        if (answered && stream->GetPosition() != start) std::abort();  // discovery must put the stream back
    }
    return 0;
}

// The table and its count are const, so they are visible to other files only through the header's
// extern declarations. The count is computed from the table and follows any row added.
const MediaFuzzTarget kMediaFuzzTargets[] = {
    {"hwo", &FuzzLegacyHwoStream},
    {"wave", &FuzzWaveParser},
    {"codec_private_data", &FuzzCodecPrivateData},
    {"discovery", &FuzzFileTypeDiscovery},
    {"xml_header", &FuzzContainerXMLHeader},
    {"image_sequence", &FuzzImageSequence},
};
const size_t kMediaFuzzTargetCount = sizeof kMediaFuzzTargets / sizeof kMediaFuzzTargets[0];

}  // namespace KYV
