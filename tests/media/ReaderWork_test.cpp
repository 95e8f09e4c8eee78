// The media readers count their work where they do it (common/kyv_reader_work.h): the bytes their
// streams deliver, or that a library reads past them, and each unit of parsing that reads no bytes.
// Every case reads a fixture of some size and of four times the size: the work is at least what
// the reader must do (so a count left out shows) and grows no faster than the fixture.
#include <gtest/gtest.h>

#include <png.h>

#include <functional>
#include <memory>
#include <string>

#include "media/ContainerXMLHeader.h"
#include "media/HwoChunks.h"
#include "media/ReadOnlyMemoryByteStream.h"
#include "media/StillImageProbes.h"
#include "media/VideoSubtitle.h"
#include "support/HeaderText.h"
#include "support/ImageFiles.h"
#include "support/MediaTestSupport.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "tests/common/support/kyv_reader_work_count.h"

using namespace KYV;
using mediatest::Bytes;

namespace {

// A fixture of n units read by its reader: the work it must count at least.
struct Reading {
    uint64_t least;
    std::function<void()> read;
};

struct ReaderCase {
    const char* name;
    std::function<Reading(size_t n, const kyvtest::TempFolder& folder)> make;
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// n entries: every byte read once and every line of index, times and text parsed.
Reading Srt(size_t n, const kyvtest::TempFolder&) {
    std::string text;
    for (size_t i = 1; i <= n; ++i)
        text += std::to_string(i) + "\n00:00:01,000 --> 00:00:02,000\nline " + std::to_string(i) + "\n\n";
    auto bytes = std::make_shared<Bytes>(AsBytes(text));
    return {bytes->size() + 3 * n, [bytes] {
                ReadOnlyMemoryByteStream stream(*bytes, L"work.srt");
                Subtitles list;
                try {
                    list.LoadSRT(stream);
                } catch (const exception&) {  // the items overlap: read all the same
                }
            }};
}

// A payload ending in a chain of n chunks after two bytes of data: each chunk is walked.
Reading HwoChain(size_t n, const kyvtest::TempFolder&) {
    auto payload = std::make_shared<Bytes>(2, 0x11);
    for (size_t i = 0; i < n; ++i) payload->insert(payload->end(), {'P', 'I', 'C', 'T', 2, 0, 0, 0, 9, 9});
    return {n, [payload] { EXPECT_TRUE(hwo::EndsWithChunks(payload->data(), payload->size())); }};
}

// A header of n streams, parsed by a library past the byte streams: its bytes, then each stream.
Reading XmlHeader(size_t n, const kyvtest::TempFolder& folder) {
    const std::string text = mediatest::HeaderXml(std::vector<mediatest::StreamText>(n));
    const std::wstring path = folder.write(L"work_" + std::to_wstring(n) + L".xml", AsBytes(text));
    return {text.size() + n, [path] {
                ContainerXMLHeader header;
                header.Read(path);
                for (BaseMediaStream* stream : header.GetMediaStreams()) delete stream;
            }};
}

// A still image whose header the probe's library reads through counted reads: at least its header
// chunk or its directory, and (TIFF) the n more entries of it.
Reading Png(size_t n, const kyvtest::TempFolder& folder) {
    const std::wstring path = folder.write(L"work.png", mediatest::PngBytes(8 * n, 4, PNG_COLOR_TYPE_RGB, 8));
    return {25, [path] { delete ContainerPNG().createVideoMediaStream(path); }};
}

Reading Tiff(size_t n, const kyvtest::TempFolder& folder) {
    // A grey picture of 4 by 2 in one strip after the directory, and n private tags.
    const uint32_t stripAt = uint32_t(8 + 2 + (9 + n) * 12 + 4);
    std::vector<mediatest::TiffEntry> entries = {{256, 4, 1, 4},       {257, 4, 1, 2}, {258, 3, 1, 8},
                                                 {259, 3, 1, 1},       {262, 3, 1, 1}, {273, 4, 1, stripAt},
                                                 {277, 3, 1, 1},       {278, 4, 1, 2}, {279, 4, 1, 8}};
    for (size_t i = 0; i < n; ++i) entries.push_back({uint16_t(40000 + i), 3, 1, 0});
    const std::wstring path = folder.write(L"work_" + std::to_wstring(n) + L".tif",
                                           mediatest::HandMadeTiff(entries, 8));
    return {8 + 12 * entries.size(), [path] { delete ContainerTiff().createVideoMediaStream(path); }};
}

class ReaderWork : public testing::TestWithParam<ReaderCase> {};

}  // namespace

TEST_P(ReaderWork, IsCountedWhereItIsDoneAndFollowsTheInput) {
    kyvtest::TempFolder folder;
    uint64_t work[2] = {};
    for (int i = 0; i < 2; ++i) {
        const size_t n = i == 0 ? 25 : 100;
        const Reading reading = GetParam().make(n, folder);
        kyvtest::ReaderWorkCount count;
        reading.read();
        work[i] = count.units();
        EXPECT_GE(work[i], reading.least) << n << " units";
    }
    EXPECT_LE(work[1], 4 * work[0] + 1024) << "four times the input, " << work[0] << " then " << work[1];
}

INSTANTIATE_TEST_SUITE_P(, ReaderWork,
                         testing::Values(ReaderCase{"Srt", Srt}, ReaderCase{"HwoChain", HwoChain},
                                         ReaderCase{"XmlHeader", XmlHeader}, ReaderCase{"Png", Png},
                                         ReaderCase{"Tiff", Tiff}),
                         [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });
