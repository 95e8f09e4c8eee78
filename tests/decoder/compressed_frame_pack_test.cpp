/*
 * Packs samples with one CompressedFrame and unpacks them with a second one, so that only the
 * payload, its size and the reported type pass between them. A table pairs packing kinds and
 * samples with the type that must be reported. The other tests pin the refused inputs, the rule
 * that picks deflate, and the fields left by the constructors and Init.
 */
#include <gtest/gtest.h>

#include <vector>

#include "decoder/CompressedFrame.h"
#include "support/compressed_frame_samples.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Compression::CompressedFrame;
using K = kyv_test::SampleKind;

// wantType is the type handed on to Decompress and differs from kind: in the table kind 0 gives 2,
// kind 2 gives 1, and kind 1 gives 4 or 2 depending on the sample.
struct PackCase {
    int kind;
    K sample;
    size_t size;
    uint8_t wantType;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of PackCase;
// otherwise a failure prints the raw bytes of the case.
void PrintTo(const PackCase& c, std::ostream* os) {
    *os << "kind " << c.kind << ", " << kyv_test::sampleKindName(c.sample) << ", " << c.size << " bytes";
}

class CompressedFramePack : public testing::TestWithParam<PackCase> {};

TEST_P(CompressedFramePack, PackedPayloadUnpacksToTheData) {
    const PackCase& c = GetParam();
    const Bytes data = kyv_test::makeSample(c.sample, c.size, 17);
    CompressedFrame packer;
    uint8_t* packed = nullptr;
    uint64_t packedSize = 0;
    ASSERT_EQ(packer.Compress(c.kind, data.data(), &packed, data.size(), &packedSize), 0);
    EXPECT_EQ(packer.compressionType(), c.wantType);
    // The returned pointer is the packer's own output, so the packer has to outlive the Decompress
    // call below.
    EXPECT_EQ(packer.output(), packed);
    EXPECT_EQ(packer.outputSize(), packedSize);

    CompressedFrame unpacker;
    uint8_t* out = nullptr;
    uint64_t size = 0;
    ASSERT_EQ(unpacker.Decompress(packed, packedSize, packer.compressionType(), &out, &size), 0);
    ASSERT_EQ(size, data.size());
    EXPECT_EQ(Bytes(out, out + size), data);
}

// The last two cases sit on the 4 MiB block limit: kind 0 still packs exactly 4 MiB, while one
// byte more is accepted under kind 1 only as type 4.
INSTANTIATE_TEST_SUITE_P(Kinds, CompressedFramePack,
                         testing::Values(PackCase{0, K::Mixed, 100000, 2}, PackCase{2, K::Mixed, 100000, 1},
                                         PackCase{0, K::Random, 1, 2}, PackCase{2, K::Random, 3, 1},
                                         PackCase{1, K::Text, 200000, 4}, PackCase{1, K::Zeros, 100000, 2},
                                         PackCase{1, K::Random, 5, 2}, PackCase{0, K::Random, 4u << 20, 2},
                                         PackCase{1, K::Mixed, (4u << 20) + 1, 4}),
                         [](const testing::TestParamInfo<PackCase>& i) {
                             return "kind" + std::to_string(i.param.kind) + "_" +
                                    kyv_test::sampleKindName(i.param.sample) + "_" +
                                    std::to_string(i.param.size);
                         });

TEST(CompressedFramePack, RefusesWhatCannotBeReadBack) {
    const Bytes big = kyv_test::makeSample(K::Zeros, (4u << 20) + 1);
    CompressedFrame packer;
    // A non-null start value shows that the refused call itself clears the pointer.
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    uint64_t size = 1;
    EXPECT_EQ(packer.Compress(0, nullptr, &out, 10, &size), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(packer.Compress(3, big.data(), &out, 10, &size), -1);
    EXPECT_EQ(packer.Compress(-1, big.data(), &out, 10, &size), -1);
    EXPECT_EQ(packer.Compress(0, big.data(), &out, 0, &size), -1);
    EXPECT_EQ(packer.Compress(0, big.data(), &out, big.size(), &size), -1) << "LZ4 past one block";
    EXPECT_EQ(packer.Compress(2, big.data(), &out, big.size(), &size), -1);
}

TEST(CompressedFramePack, DeflateNeedsItsFullAdvantage) {
    // Sizes as percentages of 1000 bytes: deflate saving 1.5 points loses,
    // 2.0 points wins, a larger deflate never wins.
    EXPECT_FALSE(CompressedFrame::PreferDeflate(515, 500, 1000, 2.0));
    // The gap is 20 of 1000 bytes, exactly 2.0 points, so reaching the limit is enough.
    EXPECT_TRUE(CompressedFrame::PreferDeflate(520, 500, 1000, 2.0));
    EXPECT_FALSE(CompressedFrame::PreferDeflate(500, 520, 1000, 2.0));
    EXPECT_TRUE(CompressedFrame::PreferDeflate(501, 500, 1000, 0.0));
    // A gap of zero meets a limit of zero, yet a tie must not go to deflate.
    EXPECT_FALSE(CompressedFrame::PreferDeflate(500, 500, 1000, 0.0));
}

TEST(CompressedFramePack, ConstructorsAndInitSetTheFields) {
    const uint8_t payload[4] = {1, 2, 3, 4};
    CompressedFrame a;
    EXPECT_EQ(a.deflateAdvantage(), 2.0);
    EXPECT_EQ(a.payload(), nullptr);
    CompressedFrame b(payload, 4, 4);
    EXPECT_EQ(b.payload(), payload);
    EXPECT_EQ(b.payloadSize(), 4u);
    EXPECT_EQ(b.compressionType(), 4);
    EXPECT_EQ(b.deflateAdvantage(), 2.0);
    // Init drops the payload pointer and type set by the constructor, and payloadSize() then
    // returns the size given here, 6266880.
    b.Init(1920u * 1088 * 3, 3.5);
    EXPECT_EQ(b.payload(), nullptr);
    EXPECT_EQ(b.compressionType(), 0);
    EXPECT_EQ(b.payloadSize(), 1920u * 1088 * 3);
    EXPECT_EQ(b.deflateAdvantage(), 3.5);
}

}  // namespace
