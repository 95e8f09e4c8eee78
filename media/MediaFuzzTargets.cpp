#include "media/MediaFuzzTargets.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "media/AudioParser.h"
#include "media/ByteStreamTypeDiscoverer.h"
#include "media/MediaContainerFactory.h"
#include "media/ReadOnlyMemoryByteStream.h"
#include "media/VideoMediaStream.h"

namespace KYV {

namespace {

constexpr bool kPartialReadPolicies[] = {false, true};

template <typename Run>
void SwallowFamily(Run run) {
    try {
        run();
    } catch (const exception&) {
    }
}

ReadOnlyMemoryByteStream* NewStream(const unsigned char* data, size_t size, bool partialReads) {
    auto* stream = new ReadOnlyMemoryByteStream(std::vector<unsigned char>(data, data + size));
    stream->SetPartialReadPolicy(partialReads);
    return stream;
}

void Drain(IMediaStreamReader& reader) {
    while (IMediaSample* sample = reader.GetNextSample()) {
        // Touch the bytes the sample claims to hold.
        volatile unsigned char sink = 0;
        const unsigned char* bytes = sample->GetData();
        for (unsigned int i = 0; bytes != nullptr && i < sample->GetDataSize(); i += 4096)
            sink = sink ^ bytes[i];
        delete sample;
    }
}

Time Seconds(double seconds) {
    Time time;
    time.SetTotalSeconds(seconds);
    return time;
}

// Reads a stream, then positions it at its middle, past its end and at its start, reading after each.
void Exercise(IMediaStreamReader& reader, double durationSeconds) {
    SwallowFamily([&] { Drain(reader); });
    for (double at : {durationSeconds / 2, durationSeconds * 4 + 1, 0.0}) {
        SwallowFamily([&] {
            reader.SetPosition(Seconds(at));
            Drain(reader);
        });
    }
}

}  // namespace

int FuzzLegacyHwoStream(const unsigned char* data, size_t size) {
    for (bool partialReads : kPartialReadPolicies) {
        SwallowFamily([&] {
            std::unique_ptr<IMediaContainerReader> reader(
                MediaContainerFactory::CreateMediaContainerReader({NewStream(data, size, partialReads)}));
            reader->IsStillImage();
            for (IMediaStream* stream : reader->GetStreams()) {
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
        std::vector<unsigned char> bytes(input);
        std::unique_ptr<VelomaCodecPrivateData> record(
            VelomaCodecPrivateDataFactory::CreateVelomaCodecPrivateData(bytes));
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
        SwallowFamily([&] { record->SetCodecPrivateData(input); });
    });
    SwallowFamily([&] {
        VELOMAVideoMediaStream stream(1, kSubtypeFourCC, 1, Ratio<unsigned int>(25, 1), 64, 48, 64, 48, 0, 0,
                                      1, 1, kVideoInterlaceModeProgressive, input, KYV2_Payload_FOURCC_CODE);
        stream.GetScalingFeatures();
        stream.GetScalingRatio();
        std::unique_ptr<IMediaStream> copy(stream.Clone());
        std::vector<unsigned char> changed(input);
        if (!changed.empty()) changed.back() ^= 0xFF;
        SwallowFamily([&] { stream.SetCodecPrivateData(changed); });
        SwallowFamily(
            [&] { stream.SetCodecPrivateData(std::vector<unsigned char>(input.begin(), input.end() - 1)); });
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

const MediaFuzzTarget kMediaFuzzTargets[] = {
    {"hwo", &FuzzLegacyHwoStream},
    {"wave", &FuzzWaveParser},
    {"codec_private_data", &FuzzCodecPrivateData},
    {"discovery", &FuzzFileTypeDiscovery},
};
const size_t kMediaFuzzTargetCount = sizeof kMediaFuzzTargets / sizeof kMediaFuzzTargets[0];

}  // namespace KYV
