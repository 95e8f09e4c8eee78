/*
 * Checks how a stream's kind is told from its first 100 bytes, and what happens when those do not
 * settle it. FirstBytes lays signatures over neutral filler and Discover runs the discoverer on
 * the result. LegacyWithFirstIdDamaged makes legacy files whose signature is spoilt, so that a
 * later chunk has to identify them. Beside the kind itself, the tests hold the discoverer to
 * leaving the stream's position as it found it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "common/kyv_file_bytestream.h"
#include "media/ByteStreamTypeDiscoverer.h"
#include "media/ReaderKinds.h"
#include "support/HwoWriter.h"
#include "support/MediaTestSupport.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;
using mediatest::Bytes;
using mediatest::ExpectFailure;

namespace {

// 100 bytes of a value that no test knows, with text placed at an offset.
Bytes FirstBytes(std::initializer_list<std::pair<size_t, Bytes>> placed, size_t size = 100) {
    // The pieces are copied in order, so a later one overwrites an earlier one where they overlap.
    // Nothing checks the bounds: offset and length must stay within size.
    Bytes bytes(size, 0x55);
    for (const auto& [offset, text] : placed) std::memcpy(bytes.data() + offset, text.data(), text.size());
    return bytes;
}

// Stops at the first zero byte, which is why signatures that contain one are written as Bytes.
Bytes Text(const char* text) { return Bytes(text, text + std::strlen(text)); }

// Partial reads are on by default, so that a stream under 100 bytes gives a short count.
KYVByteStreamType Discover(const Bytes& bytes, bool partialReads = true) {
    ReadOnlyMemoryByteStream stream(bytes);
    stream.SetPartialReadPolicy(partialReads);
    return ByteStreamTypeDiscoverer::GetByteStreamType(stream);
}

}  // namespace

TEST(ByteStreamTypeDiscoverer, FirstHundredBytesTellTheKind) {
    struct Case {
        const char* what;
        Bytes bytes;
        KYVByteStreamType kind;
    };
    const Bytes mkv = {0x1A, 0x45, 0xDF, 0xA3};
    // The "before" rows carry two signatures at once and fix which one wins: "PICT" at 72 beats
    // both Matroska and BMP, and "BM" at 0 beats "WAVE" at 8. Other rows fix what is not accepted,
    // such as "PICT" one byte early or a TIFF byte order mark with the 42 of the other order. In
    // the XML row 22 is the length of the declaration with its newline, so the tag follows at
    // once.
    const std::vector<Case> cases = {
        {"nothing known", FirstBytes({}), kByteStreamUnknown},
        {"legacy HWO", FirstBytes({{72, Text("PICT")}}), kByteStreamLegacyHWO},
        {"legacy before Matroska", FirstBytes({{0, mkv}, {72, Text("PICT")}}), kByteStreamLegacyHWO},
        {"legacy before BMP", FirstBytes({{0, Text("BM")}, {72, Text("PICT")}}), kByteStreamLegacyHWO},
        {"Matroska", FirstBytes({{0, mkv}}), kByteStreamMKV},
        {"XML header", FirstBytes({{0, Text("<?xml version=\"1.0\"?>\n")}, {22, Text("<ZUNK>")}}),
         kByteStreamXMLHeader},
        {"BMP", FirstBytes({{0, Text("BM")}}), kByteStreamBMP},
        {"BMP before WAVE", FirstBytes({{0, Text("BM")}, {8, Text("WAVE")}}), kByteStreamBMP},
        {"WAVE", FirstBytes({{0, Text("RIFF")}, {8, Text("WAVE")}}), kByteStreamWAVE},
        {"WAVE without RIFF", FirstBytes({{0, Text("RIFX")}, {8, Text("WAVE")}}), kByteStreamWAVE},
        {"TIFF little-endian", FirstBytes({{0, Bytes{'I', 'I', 0x2A, 0x00}}}), kByteStreamTIFF},
        {"TIFF big-endian", FirstBytes({{0, Bytes{'M', 'M', 0x00, 0x2A}}}), kByteStreamTIFF},
        {"II with the big-endian 42", FirstBytes({{0, Bytes{'I', 'I', 0x00, 0x2A}}}), kByteStreamUnknown},
        {"MM with the little-endian 42", FirstBytes({{0, Bytes{'M', 'M', 0x2A, 0x00}}}), kByteStreamUnknown},
        {"BigTIFF", FirstBytes({{0, Bytes{'I', 'I', 0x2B, 0x00}}}), kByteStreamUnknown},
        {"DPX", FirstBytes({{0, Text("SDPX")}}), kByteStreamDPX},
        {"DPX byte-swapped", FirstBytes({{0, Text("XPDS")}}), kByteStreamDPX},
        {"PNG", FirstBytes({{0, Bytes{0x89, 'P', 'N', 'G'}}}), kByteStreamPNG},
        {"PICT at 71", FirstBytes({{71, Text("PICT")}}), kByteStreamUnknown},
    };
    for (const Case& c : cases) EXPECT_EQ(Discover(c.bytes), c.kind) << c.what;
    // Every kind that discovery tells names its case here (a kind only its probe tells apart has none).
    for (const ReaderKind& row : ReaderKinds()) {
        bool named = false;
        for (const Case& c : cases) named = named || c.kind == row.kind;
        // Compared both ways: a kind marked as discovered needs a row in the table, and a kind not
        // so marked must not have one. A new reader kind therefore fails here until its row or its
        // mark is right.
        EXPECT_EQ(named, row.discovered) << "kind " << row.name
                                         << (row.discovered ? " has no case of its first bytes in this table"
                                                            : " is told only by its probe, yet discovery gives it");
    }
    // The kinds are stored numbers.
    EXPECT_EQ(std::vector<int>({kByteStreamUnknown, kByteStreamLegacyHWO, kByteStreamMKV, kByteStreamWAVE,
                                kByteStreamUnassigned, kByteStreamXMLHeader, kByteStreamBMP, kByteStreamTIFF,
                                kByteStreamDNG, kByteStreamDPX, kByteStreamPNG}),
              std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(ByteStreamTypeDiscoverer, ShortStreamsThatReturnShortCountsAreUnknown) {
    EXPECT_EQ(Discover({}), kByteStreamUnknown);
    // One byte short of the 100 needed; the Matroska signature at the start must not be enough.
    Bytes ninetyNine = FirstBytes({{0, {0x1A, 0x45, 0xDF, 0xA3}}}, 99);
    EXPECT_EQ(Discover(ninetyNine), kByteStreamUnknown);
    ReadOnlyMemoryByteStream stream(ninetyNine);
    stream.SetPartialReadPolicy(true);
    stream.SetPosition(17ull);
    EXPECT_EQ(ByteStreamTypeDiscoverer::GetByteStreamType(stream), kByteStreamUnknown);
    // The position goes back even when the read came up short.
    EXPECT_EQ(stream.GetPosition(), 17u);
}

// Unlike the memory stream above, the file stream throws on a short read. The discoverer lets that
// error through and does not turn it into an unknown kind.
TEST(ByteStreamTypeDiscoverer, AShortFileFailsWithTheFileStreamsOwnError) {
    kyvtest::TempFolder folder;
    const std::wstring path = folder.write(L"short.mkv", FirstBytes({{0, {0x1A, 0x45, 0xDF, 0xA3}}}, 99));
    FileByteStream file(path, bytestream::mode_read);
    ExpectFailure<partial_read_exception>([&] { ByteStreamTypeDiscoverer::GetByteStreamType(file); },
                                          L"Number of bytes read different than requested");
}

TEST(ByteStreamTypeDiscoverer, PutsThePositionBackAndNeedsAStream) {
    kyvtest::TempFolder folder;
    const std::wstring path = folder.write(L"a.wav", FirstBytes({{0, Text("RIFF")}, {8, Text("WAVE")}}, 300));
    FileByteStream file(path, bytestream::mode_read);
    // Only 50 bytes follow this position, so the discoverer has to read from the start of the file
    // to find its 100.
    file.SetPosition(250ull);
    EXPECT_EQ(ByteStreamTypeDiscoverer::GetByteStreamType(file), kByteStreamWAVE);
    EXPECT_EQ(file.GetPosition(), 250u);
    ExpectFailure<bad_pointer_exception>([] { ByteStreamTypeDiscoverer::GetByteStreamType(nullptr); },
                                         L"byteStream cannot be null", "GetByteStreamType", 8);
}

namespace {

// A legacy stream of three frames whose first chunk's id is damaged, changed as change says.
Bytes LegacyWithFirstIdDamaged(const std::function<void(Bytes&, const std::vector<size_t>&)>& change = {}) {
    const std::vector<Bytes> frames = {mediatest::HwoFrame(1, 120, 1), mediatest::HwoFrame(0, 60, 2),
                                       mediatest::HwoFrame(0, 61, 3)};
    Bytes file = mediatest::WriteHwo(mediatest::HwoHeader(), frames);
    std::vector<size_t> starts;
    // Follows the layout of the file: 72 bytes of header, then for each frame 8 bytes of chunk
    // header and the payload rounded up to an even size. A payload of 61 bytes would take 8 + 62.
    for (size_t at = 72, i = 0; i < frames.size(); at += 8 + (frames[i].size() + 1) / 2 * 2, ++i)
        starts.push_back(at);
    // Spoils the first letter of the id at 72, the place where the signature is looked for. It
    // comes before change, which thus gets a file already damaged.
    file[72] = 'X';
    if (change) change(file, starts);
    return file;
}

}  // namespace

// Without its first id a legacy file is still recognised if its header is plausible and at least
// one later chunk is whole. The header rows leave the later chunks intact, so they show that a
// whole chunk alone does not suffice.
TEST(ByteStreamTypeDiscoverer, ALegacyStreamWhoseFirstIdIsDamagedIsFoundByAWholeChunkAfterIt) {
    struct Case {
        const char* what;
        Bytes bytes;
        KYVByteStreamType kind;
    };
    const std::vector<Case> cases = {
        {"a whole chunk after it", LegacyWithFirstIdDamaged(), kByteStreamLegacyHWO},
        {"only the last chunk whole",
         LegacyWithFirstIdDamaged([](Bytes& f, const auto& s) { f[s[1] + 2] = 'X'; }), kByteStreamLegacyHWO},
        {"no whole chunk", LegacyWithFirstIdDamaged([](Bytes& f, const auto& s) {
             // Both later ids are damaged as well, in their third letter, so no chunk is left to
             // confirm the format.
             f[s[1] + 2] = 'X';
             f[s[2] + 2] = 'X';
         }),
         kByteStreamUnknown},
        {"a header without frames",
         LegacyWithFirstIdDamaged([](Bytes& f, const auto&) { f[52] = f[53] = f[54] = f[55] = 0; }),
         kByteStreamUnknown},
        {"a header without a picture",
         LegacyWithFirstIdDamaged([](Bytes& f, const auto&) { f[24] = f[25] = f[26] = f[27] = 0; }),
         kByteStreamUnknown},
        {"a header with a picture too wide",
         LegacyWithFirstIdDamaged([](Bytes& f, const auto&) { f[27] = 1; }), kByteStreamUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadOnlyMemoryByteStream stream(c.bytes);
        // An odd starting place, to show that the search for a later chunk also puts the position
        // back.
        stream.SetPosition(5ull);
        EXPECT_EQ(ByteStreamTypeDiscoverer::GetByteStreamType(stream), c.kind);
        EXPECT_EQ(stream.GetPosition(), 5u);
    }
}
