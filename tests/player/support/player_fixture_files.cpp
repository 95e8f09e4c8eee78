/*
 * Puts generated video frames on disk in the container a recipe names, and hands back the path
 * with the frames written. The shorter WriteFractalVideo makes the frames and passes them to the
 * longer one, which settles the file name, picks one of the three private writers and fills a
 * single FractalVideo along the way. The Matroska writer may finish by patching its closed file
 * through TurnCuesIntoVoid. No folder is created here, so the target folder must exist.
 */
#include "support/player_fixture_files.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "common/kyv_file_bytestream.h"
#include "common/kyv_filelib.h"
#include "media/ContainerXMLHeader.h"
#include "media/MKVContainerWriter.h"
#include "support/HwoWriter.h"

namespace playertest {

using KYV::devkit::ZerovurFrameKind;
using KYV::devkit::ZerovurStreamOptions;

// A file that cannot be opened gives an iterator that is at its end at once, hence the empty
// result; TurnCuesIntoVoid then reports a missing Cues element.
std::vector<unsigned char> ReadBytes(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces an existing file. A failed open leaves the stream in a failed state, so the single
// check after the write covers both steps.
void WriteBytes(const std::wstring& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write a fixture file");
}

// Options not set here, the rate among them, keep their defaults; a caller can still change the
// returned value before it goes into a recipe.
ZerovurStreamOptions SmallStream(unsigned int width, unsigned int height, unsigned int frames,
                                 unsigned int keyInterval) {
    ZerovurStreamOptions o;
    o.width = width;
    o.height = height;
    o.frameCount = frames;
    o.keyFrameInterval = keyInterval;
    o.blockWidth = 8;
    o.minBlockWidth = 4;
    o.groupPattern = {ZerovurFrameKind::Predicted, ZerovurFrameKind::PredictedNoCode,
                      ZerovurFrameKind::Repeated};
    o.qbits = 4;
    return o;
}

namespace {

// A dot anywhere counts as an extension: "clip" becomes "clip.hwo", while "clip.v2" stays as it
// is.
std::wstring with_extension(const std::wstring& name, const wchar_t* extension) {
    return name.find(L'.') == std::wstring::npos ? name + extension : name;
}

void write_hwo(const std::wstring& path, const FractalVideoRecipe& recipe, const FractalVideo& video) {
    KYV::devkit::HwoHeader header = KYV::devkit::HwoHeaderOf(recipe.stream);
    header.cropLeft = recipe.cropLeft;
    header.cropTop = recipe.cropTop;
    // Passed on as it stands, -1 included, whereas write_matroska works out the count itself.
    header.frameCount = recipe.claimedFrames;
    std::vector<mediatest::Bytes> frames;
    for (const auto& frame : video.frames) frames.emplace_back(frame.sample.begin(), frame.sample.end());
    WriteBytes(path, mediatest::WriteHwo(header, frames));
}

void write_sequence(const std::wstring& folder, const std::wstring& path, const std::wstring& stem,
                    const FractalVideoRecipe& recipe, FractalVideo& video) {
    // Supplies only the stream's description; the samples come from video.frames, so recipe.stream
    // must be the options those frames were made with.
    KYV::devkit::ZerovurStreamGenerator generator(recipe.stream);
    std::unique_ptr<KYV::VELOMAVideoMediaStream> stream = generator.MakeStream();
    // Must agree with the names built in the loop below: for the stem "clip" the first file is
    // "clip_0001.kyv", numbered from 1 and padded to four digits.
    const std::wstring pattern = stem + L"_%04I64u.kyv";
    KYV::ContainerXMLHeader header(L"fragmented", path, {pattern}, {1});
    header.AddMediaStream(*stream);
    if (!header.Write(path)) throw std::runtime_error("cannot write the container header");
    for (size_t i = 0; i < video.frames.size(); ++i) {
        wchar_t name[64];
        swprintf(name, 64, L"_%04u.kyv", static_cast<unsigned>(i + 1));
        const std::wstring file = folder + L"\\" + stem + name;
        WriteBytes(file,
                   std::vector<unsigned char>(video.frames[i].sample.begin(), video.frames[i].sample.end()));
        video.frameFiles.push_back(file);
    }
}

void write_matroska(const std::wstring& path, const FractalVideoRecipe& recipe, const FractalVideo& video) {
    const ZerovurStreamOptions& o = recipe.stream;
    KYV::devkit::ZerovurStreamGenerator generator(o);
    std::unique_ptr<KYV::VELOMAVideoMediaStream> stream = generator.MakeStream();
    // The start of a frame in nanoseconds, worked out from the frame count rather than by adding
    // up rounded durations, so no error accumulates: at 25/1, frame 3 starts at 120000000.
    const auto at = [&](size_t frames) {
        return KYV::Time(
            static_cast<uint64_t>(frames * 1000000000ull * o.rate.Denominator() / o.rate.Numerator()));
    };
    // The cut has already happened, so 10 frames with 3 cut claim 7 unless the recipe says
    // otherwise.
    const size_t claimed =
        recipe.claimedFrames >= 0 ? static_cast<size_t>(recipe.claimedFrames) : video.frames.size();
    KYV::MKVContainerWriter writer(new KYV::FileByteStream(path, KYV::bytestream::mode_write), at(claimed));
    KYV::IMediaStream& track = writer.AddStream(*stream);
    for (size_t i = 0; i < video.frames.size(); ++i) {
        std::unique_ptr<KYV::BaseMediaSample> sample(KYV::devkit::MakeZerovurSample(video.frames[i], o.rate));
        // Time and number follow the position in the shortened list, so the first frame kept
        // starts at time 0 as number 1.
        sample->SetTimeStamp(at(i));
        sample->SetNumber(i + 1);
        writer.SetNextSample(track, *sample);
    }
    // Has to come before the patch, which reads the file back by its path and needs the Cues
    // element in it.
    writer.Close();
    if (!recipe.cues) TurnCuesIntoVoid(path);
}

}  // namespace

void TurnCuesIntoVoid(const std::wstring& path) {
    // The Cues element, written last, becomes a Void element of the same length: a one-byte ID and
    // a size as wide as fits in the place of the four-byte ID and the old size; what the new header
    // leaves of the old one opens the Void's payload.
    std::vector<unsigned char> bytes = ReadBytes(path);
    const unsigned char cuesId[4] = {0x1C, 0x53, 0xBB, 0x6B};
    // The last match is taken, since frame data earlier in the file may hold the same four bytes
    // by chance. At least one size byte must follow the ID.
    const auto found = std::find_end(bytes.begin(), bytes.end(), cuesId, cuesId + 4);
    if (found == bytes.end() || bytes.end() - found < 5) throw std::runtime_error("no Cues element written");
    const size_t start = static_cast<size_t>(found - bytes.begin());
    // The size field's width is the number of leading zero bits in its first byte plus one: 0x93
    // gives 1. A zero byte runs the loop to 9 and is refused.
    size_t width = 1;
    while (width <= 8 && (bytes[start + 4] & (0x80 >> (width - 1))) == 0) ++width;
    if (width > 8 || start + 4 + width > bytes.size()) throw std::runtime_error("damaged Cues size");
    // The mask drops the width marker: 0x93 leaves 0x13, a payload of 19 bytes.
    uint64_t payload = bytes[start + 4] & (0xFF >> width);
    for (size_t k = 1; k < width; ++k) payload = payload << 8 | bytes[start + 4 + k];
    // Width 1 gives a 4-byte size, so 0x93 becomes 10 00 00 13 after the new ID, five bytes as
    // before. Old width 8 would need 11, beyond the limit of 8, so the 3 bytes left over are added
    // to the payload length.
    const size_t voidWidth = std::min<size_t>(8, 4 + width - 1);
    const uint64_t coded = (payload + (4 + width - 1 - voidWidth)) | uint64_t{1} << (7 * voidWidth);
    bytes[start] = 0xEC;
    for (size_t k = 0; k < voidWidth; ++k)
        bytes[start + 1 + k] = static_cast<unsigned char>(coded >> (8 * (voidWidth - 1 - k)));
    WriteBytes(path, bytes);
}

FractalVideo WriteFractalVideo(const std::wstring& folder, const std::wstring& name,
                               const FractalVideoRecipe& recipe) {
    return WriteFractalVideo(folder, name, recipe, KYV::devkit::MakeZerovurStream(recipe.stream));
}

FractalVideo WriteFractalVideo(const std::wstring& folder, const std::wstring& name,
                               const FractalVideoRecipe& recipe,
                               std::vector<KYV::devkit::ZerovurStreamFrame> frames) {
    FractalVideo video;
    video.frames = std::move(frames);
    // Only this carrier heeds cutFrames. The minimum keeps the erase within the list, so a cut
    // larger than the stream leaves no frames, and the returned frames are those in the file.
    if (recipe.carrier == Carrier::Matroska) {
        video.frames.erase(video.frames.begin(),
                           video.frames.begin() + std::min<size_t>(recipe.cutFrames, video.frames.size()));
        video.path = folder + L"\\" + with_extension(name, L".mkv");
        write_matroska(video.path, recipe, video);
    } else if (recipe.carrier == Carrier::Hwo) {
        video.path = folder + L"\\" + with_extension(name, L".hwo");
        write_hwo(video.path, recipe, video);
    } else {
        video.path = folder + L"\\" + with_extension(name, L".xml");
        // Without a dot, find gives npos and the whole name is the stem.
        const std::wstring stem = name.substr(0, name.find(L'.'));
        write_sequence(folder, video.path, stem, recipe, video);
    }
    return video;
}

std::wstring BuiltFixture(const std::wstring& name) {
    return std::wstring(KYV_PLAYER_FIXTURE_DIR) + L"\\" + name;
}

}  // namespace playertest
