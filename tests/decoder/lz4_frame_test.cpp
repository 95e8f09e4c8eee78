/*
 * Writes LZ4 frames through LZ4Object or lz4mtCompress and reads them back, so that writer and
 * reader are each checked against the LZ4 library as well as each other. pack produces a frame and
 * referenceUnpack decodes it with the library, while other tests hand LZ4Object damaged frames or
 * frames the library wrote. The callers own the input and output buffers and pass their sizes
 * along. The last tests call the buffer callbacks directly; these share the read position kept in
 * one Lz4MtContext.
 */
#include <gtest/gtest.h>
#include <lz4.h>
#include <lz4frame.h>
#include <xxhash.h>

#include <string>
#include <vector>

#include "decoder/LZ4Object.h"
#include "decoder/Lz4Mt.h"
#include "support/compressed_frame_samples.h"

namespace {

using Bytes = std::vector<uint8_t>;
using K = kyv_test::SampleKind;

Bytes pack(const Bytes& data, bool highRatio) {
    // Sized for the worst case under the default descriptor, then cut to the byte count the packer
    // reports through `size`.
    Bytes out(lz4mtCompressBound(data.size(), lz4mtInitStreamDescriptor()));
    LZ4::LZ4Object packer(data.data(), out.data(), data.size(), out.size());
    uint64_t size = 0;
    const int r =
        highRatio ? packer.CompressHC(nullptr, nullptr, &size) : packer.Compress(nullptr, nullptr, &size);
    EXPECT_EQ(r, 0) << lz4mtResultToString(static_cast<Lz4MtResult>(r));
    out.resize(size);
    return out;
}

// The LZ4 library's own frame reader is the reference for our writer.
Bytes referenceUnpack(const Bytes& frame, size_t expected) {
    LZ4F_dctx* dctx = nullptr;
    EXPECT_FALSE(LZ4F_isError(LZ4F_createDecompressionContext(&dctx, LZ4F_VERSION)));
    // The 16 spare bytes let a frame that decodes to too much show up as a wrong size, not as a
    // full buffer.
    Bytes out(expected + 16);
    // Both sizes go in as limits and come back as the bytes written and the bytes read.
    size_t dstSize = out.size(), srcSize = frame.size();
    const size_t r = LZ4F_decompress(dctx, out.data(), &dstSize, frame.data(), &srcSize, nullptr);
    // LZ4F_decompress returns 0 only when the frame is complete, its end mark and checksum
    // included; other values are an error code or a hint for more input.
    EXPECT_EQ(r, 0u) << "frame not complete: "
                     << (LZ4F_isError(r) ? LZ4F_getErrorName(r) : "more input wanted");
    EXPECT_EQ(srcSize, frame.size());
    LZ4F_freeDecompressionContext(dctx);
    out.resize(dstSize);
    return out;
}

TEST(Lz4MtFrame, HeaderIsSevenBytesWithTheDefaultDescriptor) {
    const Bytes frame = pack(kyv_test::makeSample(K::Text, 1000), false);
    const uint8_t desc[2] = {0x64, 0x70};  // version 1, independent, content checksum; 4 MiB
    // The seventh byte is the second-lowest byte of the XXH32 hash, with seed 0, over the two
    // descriptor bytes.
    const Bytes expected = {
        0x04, 0x22, 0x4D, 0x18, 0x64, 0x70, static_cast<uint8_t>((XXH32(desc, 2, 0) >> 8) & 0xFF)};
    ASSERT_GT(frame.size(), 7u);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 7), expected);
}

struct Case {
    K kind;
    size_t size;
    bool highRatio;
};

// Also used for test names, so it must stay unique per case and free of spaces and punctuation.
std::string CaseName(const Case& c) {
    return std::string(kyv_test::sampleKindName(c.kind)) + "_" + std::to_string(c.size) +
           (c.highRatio ? "_HighRatio" : "");
}

void PrintTo(const Case& c, std::ostream* os) { *os << CaseName(c); }

class Lz4MtRoundTrip : public testing::TestWithParam<Case> {};

TEST_P(Lz4MtRoundTrip, ReferenceReaderAndOurReaderGetTheDataBack) {
    const Bytes data = kyv_test::makeSample(GetParam().kind, GetParam().size, 21);
    const Bytes frame = pack(data, GetParam().highRatio);
    EXPECT_EQ(referenceUnpack(frame, data.size()), data);

    Bytes out(data.size());
    // The output has exactly the size of the data, so the reader must manage without spare room.
    LZ4::LZ4Object reader(frame.data(), out.data(), frame.size(), out.size());
    ASSERT_EQ(reader.Decompress(nullptr, nullptr), 0);
    EXPECT_EQ(reader.BytesWritten(), data.size());
    EXPECT_EQ(out, data);
}

// The sizes sit around the 4 MiB block: one full block, one byte more, and 9 MiB + 3, which needs
// three blocks with a last one of 1 MiB + 3.
INSTANTIATE_TEST_SUITE_P(Kinds, Lz4MtRoundTrip,
                         testing::Values(Case{K::Text, 1, false}, Case{K::Random, 5000, false},
                                         Case{K::Mixed, 100000, true}, Case{K::Zeros, 4u << 20, false},
                                         Case{K::Mixed, (9u << 20) + 3, false},
                                         Case{K::Text, (4u << 20) + 1, true}),
                         [](const testing::TestParamInfo<Case>& i) { return CaseName(i.param); });

TEST(Lz4MtFrame, SequentialAndParallelModesWriteTheSameBytes) {
    // This makes blocks of 4 MiB, 4 MiB and 2 MiB + 77, so the order in which they are written
    // matters.
    const Bytes data = kyv_test::makeSample(K::Mixed, (10u << 20) + 77, 2);
    Bytes a(lz4mtCompressBound(data.size(), lz4mtInitStreamDescriptor())), b(a.size());
    for (auto [mode, buf] : {std::pair{LZ4MT_MODE_PARALLEL, &a}, std::pair{LZ4MT_MODE_SEQUENTIAL, &b}}) {
        // Each mode needs a fresh context, because the context carries the count of bytes written
        // that is read below.
        Lz4MtContext ctx = lz4mtInitContext();
        ctx.read = Lz4Mt::Cstdio::ByteBufferRead;
        ctx.write = Lz4Mt::Cstdio::ByteBufferWrite;
        ctx.compress = [](const char* s, char* d, int n, int cap) {
            return LZ4_compress_default(s, d, n, cap);
        };
        ctx.compressBound = LZ4::callback;
        ctx.mode = mode;
        ctx.inputBuffer = data.data();
        ctx.inputSize = data.size();
        ctx.outputBuffer = buf->data();
        ctx.outputCapacity = buf->size();
        const Lz4MtStreamDescriptor sd = lz4mtInitStreamDescriptor();
        ASSERT_EQ(lz4mtCompress(&ctx, &sd), LZ4MT_RESULT_OK);
        buf->resize(ctx.bytesWritten);
    }
    EXPECT_EQ(a, b);
}

TEST(Lz4MtFrame, WriterRefusesToPassItsOutputCapacity) {
    const Bytes data = kyv_test::makeSample(K::Random, 3);
    // Room for nothing, for the 7-byte header alone, and for a part of the frame: header 7, size
    // word 4, at least 3 bytes of data, end mark 4 and checksum 4 make at least 22.
    for (size_t capacity : {0u, 7u, 20u}) {
        Bytes out(capacity + 32, 0xEE);
        LZ4::LZ4Object packer(data.data(), out.data(), data.size(), capacity);
        // A non-zero start proves that the failed call sets the size to 0.
        uint64_t size = 123;
        EXPECT_EQ(packer.Compress(nullptr, nullptr, &size), LZ4MT_RESULT_CANNOT_WRITE) << capacity;
        EXPECT_EQ(size, 0u);
        for (size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << "capacity " << capacity;
    }
}

TEST(Lz4MtFrame, ReaderChecksHeaderAndContentChecksums) {
    const Bytes data = kyv_test::makeSample(K::Text, 2000);
    const Bytes frame = pack(data, false);
    const struct {
        size_t at;
        Lz4MtResult want;
    } cases[] = {{0, LZ4MT_RESULT_INVALID_MAGIC_NUMBER},
                 {6, LZ4MT_RESULT_INVALID_HEADER_CHECKSUM},
                 {frame.size() - 1, LZ4MT_RESULT_STREAM_CHECKSUM_MISMATCH}};
    for (const auto& c : cases) {
        Bytes bad = frame, out(data.size());
        // One bit is flipped per case, so that only the named check can object: byte 0 is in the
        // magic number, byte 6 is the header checksum, and the last byte belongs to the content
        // checksum.
        bad[c.at] ^= 0x40;
        LZ4::LZ4Object reader(bad.data(), out.data(), bad.size(), out.size());
        EXPECT_EQ(reader.Decompress(nullptr, nullptr), c.want) << "byte " << c.at;
    }
}

TEST(Lz4MtFrame, ReaderTakesLibraryFramesWithBlockChecksumsAndContentSize) {
    const Bytes data = kyv_test::makeSample(K::Mixed, 300000, 8);
    LZ4F_preferences_t prefs{};
    // Blocks of 64 KiB split the 300000 bytes into five, so several block checksums are read.
    prefs.frameInfo.blockSizeID = LZ4F_max64KB;
    prefs.frameInfo.blockMode = LZ4F_blockIndependent;
    prefs.frameInfo.blockChecksumFlag = LZ4F_blockChecksumEnabled;
    prefs.frameInfo.contentChecksumFlag = LZ4F_contentChecksumEnabled;
    prefs.frameInfo.contentSize = data.size();
    Bytes frame(LZ4F_compressFrameBound(data.size(), &prefs));
    frame.resize(LZ4F_compressFrame(frame.data(), frame.size(), data.data(), data.size(), &prefs));
    // A skippable frame: its magic number, a length of 3 stored low byte first, and 3 bytes of
    // payload. The reader has to pass over these 11 bytes to find the real frame.
    Bytes skippable = {0x52, 0x2A, 0x4D, 0x18, 3, 0, 0, 0, 1, 2, 3};
    skippable.insert(skippable.end(), frame.begin(), frame.end());
    Bytes out(data.size());
    LZ4::LZ4Object reader(skippable.data(), out.data(), skippable.size(), out.size());
    ASSERT_EQ(reader.Decompress(nullptr, nullptr), 0);
    EXPECT_EQ(out, data);
}

TEST(Lz4MtCallbacks, ReadSeekSkipAndEofFollowTheReadPosition) {
    const Bytes src = {1, 2, 3, 4, 5};
    Lz4MtContext ctx = lz4mtInitContext();
    ctx.inputBuffer = src.data();
    ctx.inputSize = src.size();
    uint8_t buf[8] = {};
    // The calls depend on their order: the position goes to 3, then to 5 because only two bytes
    // are left, and a further read gives 0.
    EXPECT_EQ(Lz4Mt::Cstdio::ByteBufferRead(&ctx, buf, 3), 3);
    EXPECT_EQ(buf[2], 3);
    EXPECT_EQ(Lz4Mt::Cstdio::ByteBufferReadEof(&ctx), 0);
    EXPECT_EQ(Lz4Mt::Cstdio::ByteBufferRead(&ctx, buf, 8), 2);
    EXPECT_EQ(Lz4Mt::Cstdio::ByteBufferRead(&ctx, buf, 8), 0);
    EXPECT_EQ(Lz4Mt::Cstdio::ByteBufferReadEof(&ctx), 1);
    // The results match the new positions: 5 - 4 = 1 after the seek, then 1 + 2 = 3 after the
    // skip.
    EXPECT_EQ(Lz4Mt::Cstdio::ByteBufferReadSeek(&ctx, -4), 1);
    EXPECT_EQ(Lz4Mt::Cstdio::ByteBufferReadSkippable(&ctx, 0x184D2A50, 2), 3);
    EXPECT_EQ(Lz4Mt::Cstdio::ByteBufferGetFilesize(), 0u);
}

TEST(Lz4MtCallbacks, BoundIsTheLz4WorstCase) {
    // The bound is n + n / 255 + 16 in whole numbers: 1000 + 3 + 16 = 1019, and 16 for empty
    // input.
    EXPECT_EQ(LZ4::callback(1000), 1019);
    EXPECT_EQ(LZ4::callback(0), 16);
    EXPECT_GE(LZ4::callback(1 << 22), LZ4_compressBound(1 << 22));
}

}  // namespace
