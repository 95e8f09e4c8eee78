// Prints, as JSON, what the container factory and the Matroska container reader make of a file:
// the track count, every stream (class, identifier, subtype, FourCC, sample count and rate, sizes
// and crops of video, codec private data) and every sample of each stream in order (time and
// duration in milliseconds, number, key flag, size, MD5), read through the per-stream readers one
// stream after the other; then each stream is positioned back to 0 and its first sample printed
// again. Host-side peer checks compare this with what was written and with the peers.
//
// Usage: mkv_container_probe FILE
#include <cstdio>
#include <memory>
#include <string>

#include "common/kyv_error.h"
#include "common/kyv_file_bytestream.h"
#include "media/AudioMediaStream.h"
#include "media/MKVContainerReader.h"
#include "media/MediaContainerFactory.h"
#include "media/VideoMediaStream.h"
#include "mkv/mkvdump/mkvdump_output.h"
#include "tests/media/support/ToolArguments.h"

using namespace KYV;

namespace {

const char* ClassOf(IMediaStream* stream) {
    if (dynamic_cast<VELOMAVideoMediaStream*>(stream)) return "fractal";
    if (dynamic_cast<VideoMediaStream*>(stream)) return "video";
    if (dynamic_cast<AudioMediaStream*>(stream)) return "audio";
    if (dynamic_cast<SubtitleMediaStream*>(stream)) return "subtitle";
    return "other";
}

unsigned long long Milliseconds(const Time& time) { return time.TotalNanoseconds() / 1000000; }

std::string SampleJson(IMediaSample& sample) {
    const std::vector<unsigned char> bytes(sample.GetData(), sample.GetData() + sample.GetDataSize());
    char text[256];
    std::snprintf(
        text, sizeof text,
        "{\"time\": %llu, \"duration\": %llu, \"number\": %llu, \"key\": %s, \"size\": %u, \"md5\": \"%s\"}",
        Milliseconds(sample.GetTimeStamp()), Milliseconds(sample.GetDuration()), sample.GetNumber(),
        sample.IsKeyFrame() ? "true" : "false", sample.GetDataSize(), mkvdump::Md5Hex(bytes).c_str());
    return text;
}

std::string StreamJson(IMediaContainerReader& reader, IMediaStream& stream) {
    char text[512];
    const Ratio<unsigned int> rate = stream.GetNumberOfSamplesPerSecond();
    std::snprintf(text, sizeof text,
                  "{\"class\": \"%s\", \"id\": %u, \"subtype\": %d, \"fourcc\": %u, \"samples\": %llu, "
                  "\"rate\": [%u, %u]",
                  ClassOf(&stream), stream.GetId(), static_cast<int>(stream.GetMediaStreamSubtype()),
                  stream.GetFourCCCode(), stream.GetNumberOfSamples(), rate.Numerator(), rate.Denominator());
    std::string out = text;
    if (auto* video = dynamic_cast<VideoMediaStream*>(&stream)) {
        std::snprintf(text, sizeof text,
                      ", \"display\": [%u, %u], \"pixel\": [%u, %u], \"crop\": {\"top\": %u, \"bottom\": %u, "
                      "\"left\": %u, \"right\": %u}",
                      video->GetDisplayWidth(), video->GetDisplayHeight(), video->GetPixelWidth(),
                      video->GetPixelHeight(), video->GetPixelCropTop(), video->GetPixelCropBottom(),
                      video->GetPixelCropLeft(), video->GetPixelCropRight());
        out += text;
    }
    out += ", \"codec_private\": " + mkvdump::JsonHex(stream.GetCodecPrivateData()) + ", \"frames\": [";
    IMediaStreamReader* streamReader = reader.GetMediaStreamReader(stream);
    bool first = true;
    for (;;) {
        std::unique_ptr<IMediaSample> sample;
        try {
            sample.reset(streamReader->GetNextSample());
        } catch (const KYV::exception& e) {
            out += std::string(first ? "" : ", ") +
                   "{\"error\": " + mkvdump::JsonText(e.describe_simple().c_str()) + "}";
            first = false;
            continue;
        }
        if (!sample) break;
        out += std::string(first ? "" : ",\n  ") + SampleJson(*sample);
        first = false;
    }
    out += "]";
    streamReader->SetPosition(Time(static_cast<uint64_t>(0)));
    std::unique_ptr<IMediaSample> again(streamReader->GetNextSample());
    out += ", \"first_after_seek\": " + (again ? SampleJson(*again) : std::string("null")) + "}";
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (!mediatest::GivenArguments(argc, 1, "mkv_container_probe FILE")) return 2;
    try {
        std::unique_ptr<IMediaContainerReader> reader(MediaContainerFactory::CreateMediaContainerReader(
            {new FileByteStream(argv[1], bytestream::mode_read)}));
        std::string out = "{\"reader\": \"";
        out += dynamic_cast<MKVContainerReader*>(reader.get()) ? "matroska" : "other";
        out += "\", \"track_count\": " + std::to_string(reader->GetNumberOfMediaStreams()) +
               ", \"still\": " + (reader->IsStillImage() ? "true" : "false") + ",\n\"streams\": [\n";
        bool first = true;
        for (IMediaStream* stream : reader->GetStreams()) {
            out += std::string(first ? "" : ",\n") + StreamJson(*reader, *stream);
            first = false;
        }
        out += "\n]}\n";
        std::fputs(out.c_str(), stdout);
        return 0;
    } catch (const KYV::exception& e) {
        std::fprintf(stderr, "error: %ls\n", e.describe_simple().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
    }
    return 1;
}
