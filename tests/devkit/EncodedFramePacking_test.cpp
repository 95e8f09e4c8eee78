// Fast LZ4 packing holds a coded frame of up to one LZ4 block (4 MiB), which the unpacker reads
// whole; a larger frame, which the sample generator's largest sizes make, is deflated, and both
// unpack to the coded frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "decoder/CompressedFrame.h"
#include "devkit/zerovur/encoded_frame_builder.h"

using namespace KYV::devkit;

namespace {

// Coded bytes that pack well but not to nothing: a counter's low bytes with runs between.
std::vector<uint8_t> CodedBytes(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i % 251 < 200 ? (i / 97) * 7 : i);
    return bytes;
}

}  // namespace

TEST(EncodedFramePacking, LargerThanOneLz4BlockIsDeflatedAndUnpacksWhole) {
    struct Case {
        Packing asked;
        size_t size;
        Packing packed;
        int compressionType;
    };
    const size_t block = Compression::kMaxLz4PayloadData;
    for (const Case& c : {Case{Packing::Lz4Type1, block, Packing::Lz4Type1, 1},
                          Case{Packing::Lz4Type1, block + 1, Packing::Deflate, 4},
                          Case{Packing::Lz4Type2, block, Packing::Lz4Type2, 2},
                          Case{Packing::Lz4Type2, block + 1, Packing::Deflate, 4},
                          Case{Packing::Stored, block + 1, Packing::Stored, 0},
                          Case{Packing::Deflate, block, Packing::Deflate, 4}}) {
        SCOPED_TRACE(std::string(PackingName(c.asked)) + ", " + std::to_string(c.size) + " bytes");
        EXPECT_EQ(PackingOfFrame(c.asked, c.size), c.packed);
        const std::vector<uint8_t> coded = CodedBytes(c.size);
        const std::vector<uint8_t> frame = BuildEncodedFrame(coded, 1, c.asked);
        ASSERT_GE(frame.size(), 2u);
        EXPECT_EQ(frame[1] >> 4, c.compressionType);
        EXPECT_EQ(frame[1] & 0x0F, 1);
        Compression::CompressedFrame unpacker;
        uint8_t* out = nullptr;
        uint64_t outSize = 0;
        ASSERT_EQ(unpacker.Decompress(frame.data() + 2, frame.size() - 2, static_cast<uint8_t>(frame[1] >> 4), &out,
                                      &outSize),
                  Compression::kUnpackOk);
        ASSERT_EQ(outSize, coded.size());
        EXPECT_TRUE(std::equal(coded.begin(), coded.end(), out));
    }
}
