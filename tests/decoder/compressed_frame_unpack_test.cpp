/*
 * Feeds CompressedFrame::Decompress well-formed and damaged payloads and checks the status, the
 * bytes handed out and the memory just behind them. The type argument selects the path: an LZ4
 * frame for 1 and 2, a deflate container for 4, a plain copy of the payload for the pass-through
 * types, and refusal for 3 and 5. Payloads are built and altered by byte offset, so these offsets
 * must match the layouts the decoder reads.
 */
#include <gtest/gtest.h>
#include <lz4.h>
#include <windows.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "decoder/CompressedFrame.h"
#include "decoder/minizInterface.h"
#include "support/compressed_frame_samples.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Compression::CompressedFrame;
using K = kyv_test::SampleKind;

// Puts one block in an LZ4 frame: 7 header bytes, the size word at offset 7, the block at offset
// 11. The word is little-endian and its top bit marks a stored block, so 0x80000000 | 300 is
// written as 2C 01 00 80.
Bytes lz4Payload(const Bytes& block, uint32_t sizeWord) {
    Bytes f = {0x04, 0x22, 0x4D, 0x18, 0x64, 0x70, 0x00};
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(sizeWord >> (8 * i)));
    f.insert(f.end(), block.begin(), block.end());
    for (int i = 0; i < 8; ++i) f.push_back(0);  // end mark, checksum (not read)
    return f;
}

// The coded frame is followed by zero padding and then an unreadable page.
void expectGuardedPadding(const uint8_t* out, uint64_t size) {
    for (uint64_t i = 0; i < Compression::kUnpackPadding; ++i) EXPECT_EQ(out[size + i], 0) << i;
    // The output is placed so that its padding ends exactly on a page boundary, which makes a read
    // even one byte past the padding fault. The start of the output is therefore not page-aligned
    // in general.
    const uint8_t* guard = out + size + Compression::kUnpackPadding;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(guard) % 4096, 0u);
    MEMORY_BASIC_INFORMATION mbi{};
    // VirtualQuery reports the protection without touching the page, which could not be read
    // directly. A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_NE(VirtualQuery(guard, &mbi, sizeof mbi), 0u);
    EXPECT_EQ(mbi.Protect, static_cast<DWORD>(PAGE_NOACCESS));
}

TEST(CompressedFrameUnpack, PassThroughTypesHandOutTheWholePayload) {
    const Bytes payload = kyv_test::makeSample(K::Random, 777);
    for (uint8_t type : {0, 6, 9, 15}) {
        CompressedFrame cf;
        uint8_t* out = nullptr;
        uint64_t size = 0;
        ASSERT_EQ(cf.Decompress(payload.data(), payload.size(), type, &out, &size), 0) << int(type);
        ASSERT_EQ(size, payload.size());
        EXPECT_EQ(Bytes(out, out + size), payload);
        expectGuardedPadding(out, size);
    }
}

TEST(CompressedFrameUnpack, StoredLz4BlockIsTakenAsItIs) {
    const Bytes data = kyv_test::makeSample(K::Text, 300);
    const Bytes payload = lz4Payload(data, 0x80000000u | 300);
    CompressedFrame cf;
    uint8_t* out = nullptr;
    uint64_t size = 0;
    ASSERT_EQ(cf.Decompress(payload.data(), payload.size(), 1, &out, &size), 0);
    EXPECT_EQ(size, 300u);
    EXPECT_EQ(Bytes(out, out + size), data);
    expectGuardedPadding(out, size);
    // The checks on out come first, because output() is null after CleanUp.
    cf.CleanUp();
    EXPECT_EQ(cf.output(), nullptr);
}

TEST(CompressedFrameUnpack, Lz4BlockIsDecoded) {
    const Bytes data = kyv_test::makeSample(K::Mixed, 100000);
    Bytes block(LZ4_compressBound(static_cast<int>(data.size())));
    // The buffer starts at the worst-case size and is cut to the byte count LZ4 returns. That
    // count also becomes the size word, whose clear top bit marks the block as compressed.
    block.resize(LZ4_compress_default(reinterpret_cast<const char*>(data.data()),
                                      reinterpret_cast<char*>(block.data()), static_cast<int>(data.size()),
                                      static_cast<int>(block.size())));
    const Bytes payload = lz4Payload(block, static_cast<uint32_t>(block.size()));
    CompressedFrame cf;
    uint8_t* out = nullptr;
    uint64_t size = 0;
    // One object serves both types, so the second call runs while the first result is still held.
    for (uint8_t type : {1, 2}) {
        ASSERT_EQ(cf.Decompress(payload.data(), payload.size(), type, &out, &size), 0);
        ASSERT_EQ(size, data.size());
        EXPECT_EQ(Bytes(out, out + size), data);
        expectGuardedPadding(out, size);
    }
}

TEST(CompressedFrameUnpack, DeflateContainersOfBothFlavours) {
    const Bytes data = kyv_test::makeSample(K::Text, 50000);
    const Bytes container = kyv_test::deflateContainer(data);
    ASSERT_FALSE(container.empty());
    // The container starts with four magic bytes and a flag byte, then an 8-byte little-endian
    // size at offset 5; the stream begins at offset 13.
    EXPECT_EQ(Bytes(container.begin(), container.begin() + 5), (Bytes{'D', 'E', 'F', '0', 1}));
    EXPECT_EQ(MiniZDeclaredSize(container.data(), container.size()), data.size());

    CompressedFrame cf;
    uint8_t* out = nullptr;
    uint64_t size = 0;
    ASSERT_EQ(cf.Decompress(container.data(), container.size(), 4, &out, &size), 0);
    EXPECT_EQ(Bytes(out, out + size), data);
    expectGuardedPadding(out, size);

    // Raw deflate behind a zero flag byte.
    z_stream zs{};
    // Negative window bits make zlib write raw deflate, without its header and trailer.
    ASSERT_EQ(deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // Room for the worst case lets a single deflate call with Z_FINISH reach Z_STREAM_END.
    Bytes raw(13 + compressBound(data.size()));
    std::memcpy(raw.data(), "DEF0", 4);
    raw[4] = 0;
    for (int i = 0; i < 8; ++i)
        raw[5 + i] = static_cast<uint8_t>(static_cast<uint64_t>(data.size()) >> (8 * i));
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = data.size();
    zs.next_out = raw.data() + 13;
    zs.avail_out = raw.size() - 13;
    ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    // total_out counts the stream only, so the 13 header bytes are added.
    raw.resize(13 + zs.total_out);
    deflateEnd(&zs);
    ASSERT_EQ(cf.Decompress(raw.data(), raw.size(), 4, &out, &size), 0);
    EXPECT_EQ(Bytes(out, out + size), data);
}

TEST(CompressedFrameUnpack, ReservedTypesAndBadContainersAreRefused) {
    const Bytes data = kyv_test::makeSample(K::Text, 1000);
    const Bytes container = kyv_test::deflateContainer(data);
    ASSERT_FALSE(container.empty());
    Bytes def1 = container;
    def1[3] = '1';
    // The size word claims 30 stored bytes, but only 18 follow it: the 10 of the block and the 8
    // trailing ones.
    const Bytes storedTooLong = lz4Payload(Bytes(10, 'x'), 0x80000000u | 30);
    const struct {
        const char* what;
        Bytes payload;
        uint8_t type;
        int want;
    } cases[] = {
        {"type 3", data, 3, Compression::kUnpackUnsupported},
        {"type 5", data, 5, Compression::kUnpackUnsupported},
        {"magic DEF1", def1, 4, Compression::kUnpackDamaged},
        {"container cut short", Bytes(container.begin(), container.end() - 9), 4,
         Compression::kUnpackDamaged},
        {"container header only", Bytes(container.begin(), container.begin() + 12), 4,
         Compression::kUnpackDamaged},
        {"stored block past the sample", storedTooLong, 1, Compression::kUnpackDamaged},
        {"lz4 frame shorter than its header", Bytes(10, 0), 2, Compression::kUnpackDamaged},
    };
    for (const auto& c : cases) {
        CompressedFrame cf;
        // Start values other than null and zero prove that a refusal resets both outputs.
        uint8_t* out = reinterpret_cast<uint8_t*>(1);
        uint64_t size = 1;
        EXPECT_EQ(cf.Decompress(c.payload.data(), c.payload.size(), c.type, &out, &size), c.want) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
        EXPECT_EQ(size, 0u) << c.what;
    }
    uint64_t csize = container.size();
    EXPECT_EQ(MiniZDecompress(def1.data(), nullptr, def1.size(), &csize), -1);
}

// The size field is the packer's record only: whatever it says, the stream
// decides what comes out.
TEST(CompressedFrameUnpack, DeflateSizeFieldDoesNotDecide) {
    const Bytes data = kyv_test::makeSample(K::Text, 5000);
    const Bytes container = kyv_test::deflateContainer(data);
    ASSERT_FALSE(container.empty());
    // The records lie below, just beside and far above the real 5000 bytes. Sizing the output by
    // them would cut it short or ask for absurd amounts of memory.
    const uint64_t records[] = {0,          1,         data.size() - 1, data.size() + 1, 3 * data.size(),
                                1ull << 40, UINT64_MAX};
    for (const uint64_t record : records) {
        Bytes c = container;
        for (int i = 0; i < 8; ++i) c[5 + i] = static_cast<uint8_t>(record >> (8 * i));
        CompressedFrame cf;
        uint8_t* out = nullptr;
        uint64_t size = 0;
        ASSERT_EQ(cf.Decompress(c.data(), c.size(), 4, &out, &size), 0) << record;
        ASSERT_EQ(size, data.size()) << record;
        EXPECT_EQ(Bytes(out, out + size), data) << record;
        expectGuardedPadding(out, size);
    }
}

// A container never unpacks to more than twice the frame size given to
// Init (and never more than kMaxInflatedSize).
TEST(CompressedFrameUnpack, DeflateOutputIsBoundedByTheFrameSize) {
    const Bytes data(3000, 'a');
    const Bytes container = kyv_test::deflateContainer(data);
    ASSERT_FALSE(container.empty());
    // The data is 3000 bytes. Twice 1499 is 2998, so that container is refused; twice 1500 is
    // exactly 3000, so the limit is inclusive.
    for (const uint64_t frameSize : {1499ull, 1500ull}) {
        CompressedFrame cf;
        cf.Init(frameSize, 2.0);
        uint8_t* out = nullptr;
        uint64_t size = 0;
        EXPECT_EQ(cf.Decompress(container.data(), container.size(), 4, &out, &size),
                  frameSize == 1500 ? Compression::kUnpackOk : Compression::kUnpackDamaged)
            << frameSize;
        EXPECT_EQ(size, frameSize == 1500 ? data.size() : 0u);
    }
}

TEST(CompressedFrameUnpack, DamagedPayloadsNeverCrash) {
    CompressedFrame packer;
    const Bytes data = kyv_test::makeSample(K::Mixed, 20000, 5);
    // The fixed seed repeats the same damage on each run, so a failing trial can be reproduced.
    std::mt19937 rng(99);
    for (int kind : {0, 1}) {
        uint8_t* packed = nullptr;
        uint64_t packedSize = 0;
        ASSERT_EQ(packer.Compress(kind, data.data(), &packed, data.size(), &packedSize), 0);
        // The copy is needed because the next round calls Compress on the same packer.
        const Bytes good(packed, packed + packedSize);
        const uint8_t type = packer.compressionType();
        // The object is kept over all trials of a kind, so decodes also follow failed ones.
        CompressedFrame cf;
        for (int trial = 0; trial < 300; ++trial) {
            // Every third trial truncates, possibly to nothing but never to the full length. The
            // others flip 1 to 5 bits, and two flips can hit the same bit and cancel out.
            Bytes bad = good;
            if (trial % 3 == 0)
                bad.resize(rng() % bad.size());
            else
                for (int f = 0; f < 1 + trial % 5; ++f)
                    bad[rng() % bad.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
            uint8_t* out = nullptr;
            uint64_t size = 0;
            const int r = cf.Decompress(bad.data(), bad.size(), type, &out, &size);
            // Success is allowed, since damage may leave the payload decodable; then only the
            // pointer and the 4 MiB bound are checked, not the content.
            if (r == 0) {
                ASSERT_NE(out, nullptr);
                EXPECT_LE(size, 4u << 20);
            } else {
                EXPECT_EQ(out, nullptr);
            }
        }
    }
}

}  // namespace
