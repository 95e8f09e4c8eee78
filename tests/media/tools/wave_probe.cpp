// Reads a WAVE file through the container factory for the peer check with ffmpeg:
// "wave_probe WAVE OUT" prints one JSON object (the format block's fields, the stream's numbers
// and every piece's size, time stamp and duration), writes the pieces one after the other to OUT,
// positions the stream at 1 s (or its whole-second duration when shorter) and writes the piece
// found there to OUT.at.
#include <cstdio>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "common/kyv_error.h"
#include "common/kyv_file_bytestream.h"
#include "media/AudioMediaStream.h"
#include "media/LittleEndian.h"
#include "media/MediaContainerFactory.h"
#include "tests/media/support/ToolArguments.h"

namespace {

// Replaces a file already there. Binary mode keeps bytes of value 10 from being expanded, and an
// empty vector leaves an empty file.
void write_file(const std::wstring& path, const std::vector<unsigned char>& bytes) {
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (file == nullptr) throw std::runtime_error("cannot write the output file");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Returns 3, with nothing printed, unless the file has exactly one stream and that is audio.
// Errors are thrown on to wmain. The JSON object is printed in parts and is complete only after
// the last printf.
int probe(const std::wstring& wave, const std::wstring& out) {
    using namespace KYV;
    std::unique_ptr<IMediaContainerReader> reader(
        MediaContainerFactory::CreateMediaContainerReader({new FileByteStream(wave, bytestream::mode_read)}));
    if (reader->GetNumberOfMediaStreams() != 1) return 3;
    auto* stream = dynamic_cast<AudioMediaStream*>(reader->GetStreams()[0]);
    if (stream == nullptr) return 3;
    const std::vector<unsigned char> block = stream->GetCodecPrivateData();
    // The offsets are those of the WAVE format structure, little endian. The value at byte 24 is
    // the start of the extensible form's sub-format GUID, so a block under 26 bytes, such as a
    // plain 16-byte one, reports 0.
    std::printf(
        "{\"format_size\": %u, \"format_tag\": %u, \"channels\": %u, \"samples_per_sec\": %u, "
        "\"avg_bytes_per_sec\": %u, \"block_align\": %u, \"bits_per_sample\": %u, \"sub_format\": %u, "
        "\"stream_rate\": %u, \"stream_samples\": %llu, \"pieces\": [",
        static_cast<unsigned>(block.size()), GetLE16(&block[0]), GetLE16(&block[2]), GetLE32(&block[4]),
        GetLE32(&block[8]), GetLE16(&block[12]), GetLE16(&block[14]),
        block.size() >= 26 ? GetLE16(&block[24]) : 0u, stream->GetNumberOfSamplesPerSecond().Numerator(),
        stream->GetNumberOfSamples());
    IMediaStreamReader* audio = reader->GetMediaStreamReader(*stream);
    std::vector<unsigned char> data;
    const char* separator = "";
    // A null sample ends the loop. Each sample belongs to the caller, so it is wrapped at once and
    // freed at the end of its turn.
    while (IMediaSample* sample = audio->GetNextSample()) {
        std::unique_ptr<IMediaSample> owned(sample);
        std::printf("%s[%u, %llu, %llu]", separator, sample->GetDataSize(),
                    static_cast<unsigned long long>(sample->GetTimeStamp().TotalNanoseconds()),
                    static_cast<unsigned long long>(sample->GetDuration().TotalNanoseconds()));
        separator = ", ";
        data.insert(data.end(), sample->GetData(), sample->GetData() + sample->GetDataSize());
    }
    write_file(out, data);
    const double wholeSeconds = stream->GetDuration().TotalSeconds();
    // A stream of 3 s is positioned at 1; one shorter than a second is positioned at its own
    // duration, the end of the data.
    const double at = wholeSeconds < 1.0 ? wholeSeconds : 1.0;
    Time position;
    position.SetTotalSeconds(at);
    // The loop above has read to the end, so this also checks that the same reader can move back.
    audio->SetPosition(position);
    std::unique_ptr<IMediaSample> piece(audio->GetNextSample());
    // When no piece follows the position, OUT.at is still written, but empty, so the comparison
    // finds a file in either case.
    write_file(out + L".at",
               piece ? std::vector<unsigned char>(piece->GetData(), piece->GetData() + piece->GetDataSize())
                     : std::vector<unsigned char>());
    std::printf("], \"positioned_at\": %g}\n", at);
    return 0;
}

}  // namespace

// Passes on the result of probe (0 or 3), and adds 2 for wrong arguments and 1 for an exception,
// so the caller can tell the cases apart.
int wmain(int argc, wchar_t** argv) {
    if (!mediatest::GivenArguments(argc, 2, "wave_probe WAVE OUT")) return 2;
    try {
        return probe(argv[1], argv[2]);
    } catch (const KYV::exception& e) {
        std::fwprintf(stderr, L"%ls\n", e.describe().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}
