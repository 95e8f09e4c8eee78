/*
 * Generates a test-pattern video and writes it into one of three containers. WriteSampleVideo
 * checks the options, settles the stream options and builds one generator, which it hands to the
 * writer for the chosen container. That writer pulls frames until the generator is done, so a
 * generator serves a single video. The header or duration comes from the same stream options as
 * the frames, which keeps the two in agreement.
 */
#include "devkit/media/SampleVideo.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "common/kyv_file_bytestream.h"
#include "common/kyv_filelib.h"
#include "devkit/media/HwoFile.h"
#include "devkit/media/WaveFile.h"
#include "media/ContainerXMLHeader.h"
#include "media/FileNamePattern.h"
#include "media/MKVContainerWriter.h"

namespace KYV::devkit {

namespace {

constexpr unsigned int kLargestSide = 8192;
constexpr uint32_t kToneRate = 44100;
constexpr double kToneFrequency = 440.0;

bool IsZoomLevel(unsigned int zoom) { return zoom == 1 || zoom == 2 || zoom == 4 || zoom == 8; }

// Length of the frames in nanoseconds, rounded down: 90 frames at 30/1 give 1000000000 * 90 / 30 =
// 3000000000. The product is taken in 128 bits because it can pass 64 before the division. The
// numerator must not be zero, which SampleVideoOptionsProblem has ruled out by then.
unsigned long long NanosecondsOf(unsigned long long frames, Ratio<unsigned int> rate) {
    return static_cast<unsigned long long>(
        static_cast<unsigned __int128>(1000000000ULL * rate.Denominator()) * frames / rate.Numerator());
}

void WriteBytes(IByteStream& stream, const std::vector<unsigned char>& bytes) {
    if (!bytes.empty()) stream.Write(bytes.data(), bytes.size());
}

// Writes and closes a file, reporting a flush that failed.
void WriteFile(const string& path, const std::vector<unsigned char>& bytes) {
    FileByteStream file(path, bytestream::mode_write);
    WriteBytes(file, bytes);
    file.Close();
}

void WriteMatroska(const SampleVideoOptions& options, ZerovurStreamGenerator& generator) {
    const ZerovurStreamOptions& o = options.stream;
    // The writer is told the duration up front, computed from the frame count rather than from the
    // samples.
    MKVContainerWriter writer(new FileByteStream(options.path, bytestream::mode_write),
                              Time(NanosecondsOf(o.frameCount, o.rate)));
    std::unique_ptr<VELOMAVideoMediaStream> stream = generator.MakeStream();
    IMediaStream& track = writer.AddStream(*stream);
    while (!generator.Done()) {
        // The pointer owns the sample that MakeZerovurSample returns and frees it at the end of
        // each pass.
        std::unique_ptr<BaseMediaSample> sample(MakeZerovurSample(generator.Next(), o.rate));
        writer.SetNextSample(track, *sample);
    }
    writer.Close();
}

std::vector<string> WriteHwo(const SampleVideoOptions& options, ZerovurStreamGenerator& generator) {
    const ZerovurStreamOptions& o = options.stream;
    // Built before the file is opened, so that options the header cannot hold throw before any
    // output is created.
    const HwoHeader header = HwoHeaderOf(o);
    {
        FileByteStream file(options.path, bytestream::mode_write);
        WriteBytes(file, HwoHeaderBytes(header, o.frameCount));
        while (!generator.Done()) WriteBytes(file, HwoChunk(generator.Next().sample));
        file.Close();
    }
    std::vector<string> written{options.path};
    if (options.tone) {
        string wave = options.path;
        set_filename_extension(wave, L"wav");
        // As many sample frames as the video lasts: 90 video frames at 30/1 give 44100 * 1 * 90 /
        // 30 = 132300, three seconds. Multiplying before dividing keeps the precision, and 128
        // bits keep the product from overflowing.
        const unsigned long long frames =
            static_cast<unsigned long long>(static_cast<unsigned __int128>(kToneRate) * o.rate.Denominator() *
                                            o.frameCount / o.rate.Numerator());
        WriteFile(wave, ToneWave(kToneRate, 2, frames, kToneFrequency));
        written.push_back(wave);
    }
    return written;
}

std::vector<string> WriteXmlSequence(const SampleVideoOptions& options, ZerovurStreamGenerator& generator) {
    const ZerovurStreamOptions& o = options.stream;
    const string pattern = SequencePattern(options.path, o.frameCount);
    // Only the names used for writing are resolved against the folder; the header below gets the
    // bare pattern, so it does not depend on where the folder is.
    const FileNamePattern names =
        FileNamePattern::FromFormat(pattern).ResolvedAgainst(FolderOfFile(options.path));
    // The header's path leads the list although the header is written last, after every frame file
    // has been closed.
    std::vector<string> written{options.path};
    while (!generator.Done()) {
        const ZerovurStreamFrame frame = generator.Next();
        written.push_back(names.Name(frame.index));
        WriteFile(written.back(), frame.sample);
    }
    std::unique_ptr<VELOMAVideoMediaStream> stream = generator.MakeStream();
    ContainerXMLHeader header(L"fragmented", options.path, {pattern}, {0});
    header.AddMediaStream(*stream);
    // Write reports failure by its result, which is turned into an exception here like the other
    // file failures.
    if (!header.Write(options.path))
        KYV_THROW(cant_write_file, L"Cannot write the container header " + options.path);
    return written;
}

}  // namespace

// These values pass SampleVideoOptionsProblem once a path is set: block 8 times zoom 2 is exactly
// the limit of 16, and 640 and 360 are 80 and 45 blocks.
SampleVideoOptions DefaultSampleVideoOptions() {
    SampleVideoOptions options;
    ZerovurStreamOptions& s = options.stream;
    s.content = ZerovurContent::TestPattern;
    s.width = 640;
    s.height = 360;
    s.blockWidth = 8;
    s.minBlockWidth = 1;
    s.zoom = 1;
    s.maxZoom = 2;
    s.frameCount = 90;
    s.keyFrameInterval = 30;
    s.rate = Ratio<unsigned int>(30, 1);
    s.seed = 1;
    s.packing = Packing::Lz4Type1;
    return options;
}

// Returns the first problem found, and the order matters: the block width is known to be nonzero
// before the sizes are divided by it.
std::string SampleVideoOptionsProblem(const SampleVideoOptions& options) {
    const ZerovurStreamOptions& s = options.stream;
    // Zero means unset: the largest zoom becomes 2, or the starting zoom if that is larger.
    const unsigned int maxZoom = s.maxZoom == 0 ? std::max(2u, s.zoom) : s.maxZoom;
    const unsigned int displayWidth = s.displayWidth != 0 ? s.displayWidth : s.width;
    const unsigned int displayHeight = s.displayHeight != 0 ? s.displayHeight : s.height;
    if (options.path.empty()) return "no output file";
    if (s.frameCount == 0) return "the frame count must be at least 1";
    if (s.rate.Numerator() == 0 || s.rate.Denominator() == 0) return "the rate must be positive";
    if (s.keyFrameInterval == 0) return "the key-frame interval must be at least 1";
    if (!IsZoomLevel(maxZoom) || !IsZoomLevel(s.zoom) || s.zoom > maxZoom)
        return "zoom levels are 1, 2, 4 or 8, the starting one at most the largest";
    // Clearing the lowest set bit leaves zero only for a power of two: 12 & 11 is 8, so 12 is
    // refused. With block 8, zoom 2 gives 16 and passes, while zoom 4 gives 32 and does not.
    if (s.blockWidth == 0 || (s.blockWidth & (s.blockWidth - 1)) != 0 || s.blockWidth * maxZoom > 16)
        return "the largest block times the largest zoom must be a power of two of at most 16";
    if (s.width == 0 || s.height == 0 || s.width % s.blockWidth != 0 || s.height % s.blockWidth != 0)
        return "the coded size must be a multiple of the largest block (" + std::to_string(s.blockWidth) +
               ")";
    if (s.width > kLargestSide || s.height > kLargestSide) return "the coded size is at most 8192 x 8192";
    if (displayWidth > s.width || displayHeight > s.height)
        return "the display size is at most the coded size";
    if (options.container == SampleContainer::Hwo) {
        uint32_t word = 0;
        if (s.rate.Numerator() > 65535 || s.rate.Denominator() > 65535)
            return "a legacy HWO stream holds rates of 16-bit numbers";
        // The word itself is dropped; asking the function that HwoHeaderOf uses keeps this check
        // and the header in step.
        if (!HwoZoomWord(maxZoom, s.zoom, word))
            return "a legacy HWO stream holds zoom levels up to 2 starting at 1, or up to 2, 4 or 8 starting "
                   "there";
    } else if (options.tone) {
        return "only a legacy HWO stream has a WAVE tone";
    }
    return {};
}

// Works on a copy and overrides two fields, so the caller's own content and independentType1 never
// reach the generator.
ZerovurStreamOptions SampleStreamOptions(const SampleVideoOptions& options) {
    ZerovurStreamOptions stream = options.stream;
    stream.content = ZerovurContent::TestPattern;
    stream.independentType1 = options.container == SampleContainer::Hwo;
    return stream;
}

string SequencePattern(const string& headerPath, unsigned int frameCount) {
    string stem = filename_from_filespec(headerPath);
    set_filename_extension(stem, L"");
    int digits = 4;
    // Frames count from 0, so the width follows the last index: 10000 frames end at 9999 and keep
    // four digits, 10001 need five. The test for zero keeps the unsigned subtraction from
    // wrapping.
    for (unsigned int last = frameCount > 0 ? frameCount - 1 : 0; last >= 10000; last /= 10) ++digits;
    // The stem is escaped because the result is read as a format, where a percent sign in the file
    // name would start a field. A stem of clip with 90 frames gives clip_%04u.kyv.
    return EscapePercent(stem) + L"_%0" + std::to_wstring(digits) + L"u.kyv";
}

std::vector<string> WriteSampleVideo(const SampleVideoOptions& options) {
    const std::string problem = SampleVideoOptionsProblem(options);
    if (!problem.empty()) throw std::invalid_argument(problem);
    SampleVideoOptions o = options;
    // The writers get this adjusted copy, so their headers describe the stream the generator
    // really makes.
    o.stream = SampleStreamOptions(options);
    ZerovurStreamGenerator generator(o.stream);
    switch (o.container) {
        case SampleContainer::Matroska:
            WriteMatroska(o, generator);
            return {o.path};
        case SampleContainer::Hwo:
            return WriteHwo(o, generator);
        case SampleContainer::XmlSequence:
            return WriteXmlSequence(o, generator);
    }
    // Reached only for a value outside the enumeration, as each named container returns above.
    return {};
}

}  // namespace KYV::devkit
