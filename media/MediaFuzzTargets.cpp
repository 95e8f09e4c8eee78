/*
 * Entry points that feed one input to the container factory, the audio parser, the codec private
 * data classes and the type discovery, plus the table that lists targets by name. The targets that
 * read a stream repeat the input for each partial-read policy, with a new stream each time.
 * Expected failures end inside the SwallowFamily blocks, and a broken promise aborts the process.
 */
#include "media/MediaFuzzTargets.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "media/AudioParser.h"
#include "media/ByteStreamTypeDiscoverer.h"
#include "media/MediaContainerFactory.h"
#include "media/MediaFuzzSupport.h"
#include "media/VideoMediaStream.h"

namespace KYV {

using namespace fuzzsupport;

int FuzzLegacyHwoStream(const unsigned char* data, size_t size) {
    for (bool partialReads : kPartialReadPolicies) {
        SwallowFamily([&] {
            // The stream needs no guard here because the factory takes it even when it throws. The
            // per-stream readers below belong to the container reader and are not deleted.
            std::unique_ptr<IMediaContainerReader> reader(
                MediaContainerFactory::CreateMediaContainerReader({NewStream(data, size, partialReads)}));
            reader->IsStillImage();
            for (IMediaStream* stream : reader->GetStreams()) {
                // Stays 0 when GetDuration throws, and the stream is then still exercised, with
                // positions 0, 1 and 0.
                double seconds = 0;
                SwallowFamily([&] { seconds = stream->GetDuration().TotalSeconds(); });
                Exercise(*reader->GetMediaStreamReader(*stream), seconds);
            }
        });
    }
    return 0;
}

int FuzzWaveParser(const unsigned char* data, size_t size) {
    for (bool partialReads : kPartialReadPolicies) {
        // Holds the stream until the parser's constructor has returned; if that throws, the
        // release below is never reached and this pointer deletes the stream.
        std::unique_ptr<ReadOnlyMemoryByteStream> stream(NewStream(data, size, partialReads));
        SwallowFamily([&] {
            AudioParser parser(stream.get());
            stream.release();  // the parser owns it now
            Exercise(parser, parser.FileDuration().TotalSeconds());
        });
    }
    return 0;
}

int FuzzCodecPrivateData(const unsigned char* data, size_t size) {
    const std::vector<unsigned char> input(data, data + size);
    SwallowFamily([&] {
        // A separate copy, so that shrinking it below leaves input whole for the later blocks.
        std::vector<unsigned char> bytes(input);
        std::unique_ptr<VelomaCodecPrivateData> record(
            VelomaCodecPrivateDataFactory::CreateVelomaCodecPrivateData(bytes));
        // Read before any setter runs, so that the setters below write back the values found in
        // the input; only the zoom flag is changed, by inverting it.
        const unsigned int values[] = {record->GetVersion(),       record->GetPixelDepth(),
                                       record->GetMaxBlockWidth(), record->GetMinBlockWidth(),
                                       record->GetZoomScale(),     record->GetZoomDefaultScale(),
                                       record->GetEncodeMethod(),  record->GetVidovudBinaryStreamVersion(),
                                       record->GetReserved1(),     record->GetReserved2()};
        record->SetZoomEncodedFlag(!record->GetZoomEncodedFlag());
        record->SetZoomScale(values[4]);
        record->SetZoomDefaultScale(values[5]);
        record->SetReserved2(values[9]);
        bytes.pop_back();  // a shrunk vector must be refused, not read past
        SwallowFamily([&] { record->GetReserved2(); });
        // Runs after the shrunk read in a block of its own, so a refusal there does not skip
        // handing the record a full-length vector again.
        SwallowFamily([&] { record->SetCodecPrivateData(input); });
    });
    SwallowFamily([&] {
        VELOMAVideoMediaStream stream(1, kSubtypeFourCC, 1, Ratio<unsigned int>(25, 1), 64, 48, 64, 48, 0, 0,
                                      1, 1, kVideoInterlaceModeProgressive, input, KYV2_Payload_FOURCC_CODE);
        stream.GetScalingFeatures();
        stream.GetScalingRatio();
        std::unique_ptr<IMediaStream> copy(stream.Clone());
        std::vector<unsigned char> changed(input);
        // Same length but a different last byte, such as 0x0F turned into 0xF0. The test is needed
        // because back() on an empty vector is undefined.
        if (!changed.empty()) changed.back() ^= 0xFF;
        SwallowFamily([&] { stream.SetCodecPrivateData(changed); });
        SwallowFamily(
            [&] { stream.SetCodecPrivateData(std::vector<unsigned char>(input.begin(), input.end() - 1)); });
        // Reads the record once more after both replacements, whether they were accepted or
        // refused.
        stream.GetVELOMACodecPrivateData()->GetZoomScale();
    });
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
        // Starting in the middle (4 for 9 bytes) shows a discovery that rewinds to 0 instead of
        // restoring the position; with 0 or 1 byte the start is 0 anyway.
        const unsigned long long start = size / 2;
        stream->SetPosition(start);
        bool answered = false;
        SwallowFamily([&] {
            ByteStreamTypeDiscoverer::GetByteStreamType(*stream);
            answered = true;
        });
        // Tested outside the block and only after an answer: a discovery that threw is not held to
        // the position.
        if (answered && stream->GetPosition() != start) std::abort();  // discovery must put the stream back
    }
    return 0;
}

const MediaFuzzTarget kMediaFuzzTargets[] = {
    {"hwo", &FuzzLegacyHwoStream},
    {"wave", &FuzzWaveParser},
    {"codec_private_data", &FuzzCodecPrivateData},
    {"discovery", &FuzzFileTypeDiscovery},
    {"xml_header", &FuzzContainerXMLHeader},
    {"image_sequence", &FuzzImageSequence},
};
// Taken from the array, so it follows when a row is added or removed.
const size_t kMediaFuzzTargetCount = sizeof kMediaFuzzTargets / sizeof kMediaFuzzTargets[0];

}  // namespace KYV
