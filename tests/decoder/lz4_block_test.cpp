/*
 * Checks Lz4DecodeBlock and Lz4FastDecompress with hand-written, generated, library-made and
 * damaged input. The block tests go through decodeChecked, which states an exact capacity and
 * looks for writes behind it. Generated blocks start as a list of Sequence values: blockOf encodes
 * the list, plainDecode works out the bytes it stands for, and the decoder has to get from the
 * first to the second. The frame tests put a header and a size word before a block with frameOf
 * and pass the result to Lz4FastDecompress.
 */
#include <gtest/gtest.h>
#include <lz4.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "decoder/Lz4FastDecompress.h"
#include "support/compressed_frame_samples.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t kCanary = 0xA5;
constexpr size_t kCanaryBytes = 64;

// Decodes into an output of exactly `capacity` bytes followed by a canary
// band, and checks that the band survived whatever the result.
int64_t decodeChecked(const Bytes& block, size_t capacity, Bytes* out) {
    // The decoder is told only `capacity`, so a write up to 64 bytes too far lands in memory the
    // vector owns and shows up as a changed canary.
    Bytes buf(capacity + kCanaryBytes, kCanary);
    const int64_t n = Lz4DecodeBlock(block.data(), block.size(), buf.data(), capacity);
    for (size_t i = capacity; i < buf.size(); ++i)
        EXPECT_EQ(buf[i], kCanary) << "write past capacity at " << i;
    // On failure *out keeps its old content, so a caller that expects -1 must not read it.
    if (n >= 0) out->assign(buf.begin(), buf.begin() + n);
    return n;
}

Bytes libCompress(const Bytes& data) {
    // LZ4_compressBound gives the worst-case size, so the compressor cannot run out of room; the
    // resize below cuts the vector to the bytes really written.
    Bytes out(LZ4_compressBound(static_cast<int>(data.size())));
    const int n =
        LZ4_compress_default(reinterpret_cast<const char*>(data.data()), reinterpret_cast<char*>(out.data()),
                             static_cast<int>(data.size()), static_cast<int>(out.size()));
    out.resize(n);
    return out;
}

// A frame with the 7-byte header (not read) and the block behind the size word.
Bytes frameOf(const Bytes& block, uint32_t sizeWord) {
    Bytes f = {0x04, 0x22, 0x4D, 0x18, 0x64, 0x70, 0x00};
    // The size goes in low byte first, so 6 becomes 06 00 00 00. It is a separate argument from
    // the block so that a test can state a size that does not fit the bytes behind it.
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(sizeWord >> (8 * i)));
    f.insert(f.end(), block.begin(), block.end());
    return f;
}

TEST(Lz4Block, LiteralsOnlyBlockStopsAtItsEnd) {
    // The token's high nibble is the literal count, 5. No offset follows, so the decoder has to
    // accept the end of input as the end of the block, although 95 bytes of room remain.
    const Bytes block = {0x50, 'h', 'e', 'l', 'l', 'o'};
    Bytes out;
    ASSERT_EQ(decodeChecked(block, 100, &out), 5);
    EXPECT_EQ(out, (Bytes{'h', 'e', 'l', 'l', 'o'}));
}

TEST(Lz4Block, ZeroLiteralTokenWithExtendedMatchRepeatsLastByte) {
    // 'A' plus a 4-byte match, then token 0x0F: offset 1, extension 10, so
    // 15 + 10 + 4 = 29 more copies; a closing literal 'B'.
    const Bytes block = {0x10, 'A', 0x01, 0x00, 0x0F, 0x01, 0x00, 10, 0x10, 'B'};
    Bytes out;
    // The sum follows the sequences: the literal 'A', the shortest match of 4, the extended match
    // of 29 and the literal 'B'.
    ASSERT_EQ(decodeChecked(block, 100, &out), 1 + 4 + 29 + 1);
    EXPECT_EQ(Bytes(out.begin(), out.end() - 1), Bytes(34, 'A'));
    EXPECT_EQ(out.back(), 'B');
}

TEST(Lz4Block, LiteralLengthExtensionBytesAddUp) {
    // A nibble of 15 means extension bytes follow, and each 255 means one more comes: 15 + 255 +
    // 255 + 3 = 528 literals. The capacity below is exactly that.
    Bytes block = {0xF0, 255, 255, 3};
    for (int i = 0; i < 528; ++i) block.push_back(static_cast<uint8_t>(i * 7));
    Bytes out;
    ASSERT_EQ(decodeChecked(block, 528, &out), 528);
    EXPECT_EQ(Bytes(block.begin() + 4, block.end()), out);
}

TEST(Lz4Block, OverlappingMatchesRepeatTheirPattern) {
    // For every offset below the match length the output repeats the last
    // `offset` bytes, as a forward byte copy would.
    for (uint8_t offset = 0; offset < 20; ++offset) {
        // Seven literals, and a match nibble of 15 so that the extension byte below counts.
        Bytes block = {0x7F};
        for (int i = 0; i < 7; ++i) block.push_back(static_cast<uint8_t>('a' + i));
        block.push_back(offset);
        block.push_back(0);
        block.push_back(40);  // 15 + 40 + 4 = 59
        block.push_back(0x10);
        block.push_back('z');
        Bytes expected(block.begin() + 1, block.begin() + 8);
        // Offset 0 is expected to act like offset 1. Offset 3 after "abcdefg" goes on with
        // "efgefg" and so on.
        const size_t eff = offset == 0 ? 1 : offset;
        for (int i = 0; i < 59; ++i)
            expected.push_back(eff <= expected.size() ? expected[expected.size() - eff] : 0);
        expected.push_back('z');
        Bytes out;
        // Only seven bytes exist when the match starts, so offsets 8 to 19 point before the output
        // and must fail. The 0 pushed above merely keeps the indexing valid for them; their
        // `expected` is not used.
        if (eff > 7) {
            EXPECT_EQ(decodeChecked(block, 200, &out), -1) << "offset " << int(offset);
            continue;
        }
        ASSERT_EQ(decodeChecked(block, 200, &out), static_cast<int64_t>(expected.size())) << int(offset);
        EXPECT_EQ(out, expected) << "offset " << int(offset);
    }
}

// One sequence of a hand-made block: literals, then a match of `length`
// bytes at `offset` (none when length is 0, which only the last one has).
struct Sequence {
    Bytes literals;
    // Stored in two bytes, so at most 65535. It must not exceed the bytes produced so far; 0 is
    // read as 1 by plainDecode.
    uint32_t offset;
    // Either 0 or at least 4: blockOf subtracts 4 without a sign, so 1 to 3 would wrap to a huge
    // length.
    uint32_t length;
};

// Writes what is left of a length after the 15 held in the token. The last byte is always below
// 255, even if it is 0, because it ends the run: 300 literals leave 285, written as 255, 30, and a
// rest of 255 becomes 255, 0.
void putLength(Bytes& b, uint64_t rest) {
    for (; rest >= 255; rest -= 255) b.push_back(255);
    b.push_back(static_cast<uint8_t>(rest));
}

Bytes blockOf(const std::vector<Sequence>& seqs) {
    Bytes b;
    for (const Sequence& s : seqs) {
        const uint64_t lit = s.literals.size();
        const uint64_t ml = s.length ? s.length - 4 : 0;
        // For 20 literals and a match of 10, the token is 0xF6: the literal nibble is capped at 15
        // and the match nibble is 10 - 4 = 6. The remaining 5 literals go into the extension byte
        // that follows.
        b.push_back(static_cast<uint8_t>((std::min<uint64_t>(lit, 15) << 4) | std::min<uint64_t>(ml, 15)));
        if (lit >= 15) putLength(b, lit - 15);
        b.insert(b.end(), s.literals.begin(), s.literals.end());
        // A sequence without a match ends the block, so entries after it would be dropped here,
        // while plainDecode would still decode them. Keep such a sequence last.
        if (!s.length) break;
        b.push_back(static_cast<uint8_t>(s.offset));
        b.push_back(static_cast<uint8_t>(s.offset >> 8));
        // The match extension comes after the offset, unlike the literal extension, which comes
        // before the literals.
        if (ml >= 15) putLength(b, ml - 15);
    }
    return b;
}

// What the block means, byte by byte.
Bytes plainDecode(const std::vector<Sequence>& seqs) {
    Bytes out;
    for (const Sequence& s : seqs) {
        out.insert(out.end(), s.literals.begin(), s.literals.end());
        // Each byte is read after the previous one was appended, so a match longer than its offset
        // repeats its own output. The output must not be empty here, or the index would wrap.
        for (uint32_t i = 0; i < s.length; ++i) out.push_back(out[out.size() - (s.offset ? s.offset : 1)]);
    }
    return out;
}

Bytes randomBytes(std::mt19937& rng, size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

TEST(Lz4Block, EveryShortOffsetAndLengthMatchesThePlainCopy) {
    // Offsets 1..33 cross the pattern paths (below 16) and the 16-byte copy;
    // lengths cross the 8/16-byte steps and the 64 bytes copied whole; the
    // match starts right at its source (prefix = offset), inside the first
    // 16 bytes, or later; a short tail keeps it near the block's and the
    // output's end, a long one away from both.
    std::mt19937 rng(5);
    const uint32_t lengths[] = {4,  5,  7,  8,  9,  12, 15, 16, 17, 18, 19, 20,  23,  24,  31, 32,
                                33, 47, 48, 49, 63, 64, 65, 66, 79, 80, 81, 127, 128, 129, 300};
    // The loops make 33 offsets, 31 lengths, 4 prefixes, 4 tails and 2 slacks, 32736 decodes in
    // all, so the failure message names all five values.
    for (uint32_t offset = 1; offset <= 33; ++offset) {
        for (uint32_t length : lengths) {
            // For offset 5 the prefixes are 5, 15, 21 and 45. From offset 15 on, the second equals
            // the first.
            for (uint32_t prefix : {offset, std::max<uint32_t>(offset, 15u), offset + 16, offset + 40}) {
                for (uint32_t tail : {0u, 1u, 5u, 100u}) {
                    // A tail of 0 still adds a final token 0x00, so the block ends with an empty
                    // literal run instead of with a match.
                    const std::vector<Sequence> seqs = {{randomBytes(rng, prefix), offset, length},
                                                        {randomBytes(rng, tail), 0, 0}};
                    const Bytes block = blockOf(seqs);
                    const Bytes expected = plainDecode(seqs);
                    // Without slack the output ends at the last decoded byte, so a copy in wide
                    // steps must not run over; with 200 spare bytes such steps have room.
                    for (size_t slack : {size_t{0}, size_t{200}}) {
                        Bytes out;
                        ASSERT_EQ(decodeChecked(block, expected.size() + slack, &out),
                                  static_cast<int64_t>(expected.size()))
                            << "offset " << offset << " length " << length << " prefix " << prefix << " tail "
                            << tail << " slack " << slack;
                        ASSERT_EQ(out, expected) << "offset " << offset << " length " << length << " prefix "
                                                 << prefix << " tail " << tail << " slack " << slack;
                    }
                }
            }
        }
    }
}

TEST(Lz4Block, RandomSequencesMatchThePlainDecodeAndTheLibrary) {
    // Literal runs around 14/15 and 48 bytes, short and long matches at small
    // and far offsets, back to back; offset 0 (our decoder repeats the last
    // byte, the library refuses it) and blocks ending with fewer than 12
    // literals (the format's end rule, which the library enforces and ours
    // does not need) only against the plain decode.
    std::mt19937 rng(21);
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<Sequence> seqs;
        uint64_t produced = 0;
        const int count = 1 + static_cast<int>(rng() % 60);
        bool zeroOffset = false;
        for (int i = 0; i < count; ++i) {
            static const uint32_t litChoices[] = {0, 0, 1, 3, 14, 15, 16, 30, 47, 48, 49, 64, 100, 270, 300};
            Sequence s{randomBytes(rng, litChoices[rng() % std::size(litChoices)]), 0, 0};
            produced += s.literals.size();
            // A match needs at least one byte to copy from, so a block that would open without
            // literals gets one.
            if (produced == 0) s.literals = randomBytes(rng, 1), produced = 1;
            const uint32_t pick = rng() % 4;
            s.offset = pick == 0   ? 1 + rng() % 16
                       : pick == 1 ? 1 + rng() % 40
                       : pick == 2 ? 1 + rng() % static_cast<uint32_t>(std::min<uint64_t>(produced, 65535))
                                   : (rng() % 50 == 0 ? 0 : 1 + rng() % 8);
            // Cuts the offset to the bytes available, this sequence's own literals included: a
            // pick of 16 after only 3 bytes becomes 3. An offset of 0 passes through unchanged.
            s.offset = static_cast<uint32_t>(std::min<uint64_t>(s.offset, produced));
            // Stays set for the whole trial, since one zero offset is enough to make the library
            // refuse the block.
            zeroOffset |= s.offset == 0;
            static const uint32_t mlChoices[] = {4, 5, 8, 15, 16, 18, 19, 20, 33, 64, 65, 66, 200, 1000};
            s.length = mlChoices[rng() % std::size(mlChoices)];
            produced += s.length;
            seqs.push_back(std::move(s));
        }
        const size_t tail = rng() % 80;
        seqs.push_back({randomBytes(rng, tail), 0, 0});
        const Bytes block = blockOf(seqs);
        const Bytes expected = plainDecode(seqs);
        Bytes out;
        // The capacity is exactly the expected size, so each trial also tests the end of the
        // output.
        ASSERT_EQ(decodeChecked(block, expected.size(), &out), static_cast<int64_t>(expected.size()))
            << "trial " << trial;
        ASSERT_EQ(out, expected) << "trial " << trial;
        if (!zeroOffset && tail >= 12) {
            Bytes lib(expected.size());
            ASSERT_EQ(LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()),
                                          reinterpret_cast<char*>(lib.data()), static_cast<int>(block.size()),
                                          static_cast<int>(lib.size())),
                      static_cast<int>(expected.size()))
                << "trial " << trial;
            EXPECT_EQ(lib, expected) << "trial " << trial;
        }
    }
}

struct Sample {
    kyv_test::SampleKind kind;
    size_t size;
};

void PrintTo(const Sample& s, std::ostream* os) {
    *os << kyv_test::sampleKindName(s.kind) << ", " << s.size << " bytes";
}

class Lz4BlockRoundTrip : public testing::TestWithParam<Sample> {};

TEST_P(Lz4BlockRoundTrip, MatchesTheLibraryCompressor) {
    const Bytes data = kyv_test::makeSample(GetParam().kind, GetParam().size, 7);
    const Bytes block = libCompress(data);
    Bytes out;
    ASSERT_EQ(decodeChecked(block, data.size(), &out), static_cast<int64_t>(data.size()));
    EXPECT_EQ(out, data);
    if (!data.empty()) {
        // With one byte too little the decoder must report failure, not return a shortened result.
        // The check for empty data above keeps size() - 1 from wrapping.
        EXPECT_EQ(decodeChecked(block, data.size() - 1, &out), -1) << "one byte short of room";
    }
}

using K = kyv_test::SampleKind;
// The 70000-byte and larger samples exceed 65535, the farthest a match can reach back, and the
// smallest ones leave hardly any room for wide copies.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Lz4BlockRoundTrip,
    testing::Values(Sample{K::Random, 1}, Sample{K::Text, 13}, Sample{K::Zeros, 16}, Sample{K::Periodic3, 17},
                    Sample{K::Periodic7, 100}, Sample{K::Mixed, 4095}, Sample{K::Text, 65536},
                    Sample{K::Random, 70000}, Sample{K::Mixed, 1 << 20}, Sample{K::Zeros, 1 << 20}),
    [](const testing::TestParamInfo<Sample>& i) {
        return std::string(kyv_test::sampleKindName(i.param.kind)) + "_" + std::to_string(i.param.size);
    });

TEST(Lz4Block, DamagedBlocksFailCleanly) {
    // The room of 1000 bytes is far more than these blocks could fill, so each failure has to come
    // from the input. The first one, for instance, yields 'A' and four copies and then lacks the
    // closing token.
    const struct {
        const char* what;
        Bytes block;
    } cases[] = {
        {"ends after a match", {0x10, 'A', 0x01, 0x00}},
        {"offset before the output start", {0x10, 'A', 0x02, 0x00, 0x10, 'B'}},
        {"offset half missing", {0x10, 'A', 0x01}},
        {"literal run past the end", {0x50, 'a', 'b'}},
        {"literal extension missing", {0xF0, 255}},
        {"match extension missing", {0x1F, 'A', 0x01, 0x00}},
        {"match with nothing produced", {0x00, 0x01, 0x00, 0x10, 'x'}},
    };
    for (const auto& c : cases) {
        Bytes out;
        EXPECT_EQ(decodeChecked(c.block, 1000, &out), -1) << c.what;
    }
}

TEST(Lz4Block, TruncatedBlocksGiveFailureOrAPrefix) {
    const Bytes data = kyv_test::makeSample(K::Mixed, 3000, 3);
    const Bytes block = libCompress(data);
    for (size_t len = 1; len < block.size(); ++len) {
        Bytes cut(block.begin(), block.begin() + len), out;
        const int64_t n = decodeChecked(cut, data.size(), &out);
        // A cut just behind a run of literals looks like a regular block end, so success is
        // allowed there, but the bytes must then be the start of the original data.
        if (n >= 0) {
            EXPECT_EQ(out, Bytes(data.begin(), data.begin() + n)) << "cut at " << len;
        }
    }
}

TEST(Lz4Block, BitFlipsNeverWritePastTheOutput) {
    const Bytes data = kyv_test::makeSample(K::Mixed, 5000, 4);
    const Bytes block = libCompress(data);
    std::mt19937 rng(11);
    for (int trial = 0; trial < 2000; ++trial) {
        Bytes bad = block;
        // Flips one to four bits. A changed literal still decodes, so neither the result nor the
        // content is fixed; the test relies on the canary check in decodeChecked and on the upper
        // limit for n.
        for (int f = 0; f < 1 + trial % 4; ++f)
            bad[rng() % bad.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
        Bytes out;
        const int64_t n = decodeChecked(bad, data.size(), &out);
        EXPECT_LE(n, static_cast<int64_t>(data.size()));
    }
}

TEST(Lz4Frame, FirstBlockIsFoundBehindTheHeader) {
    const Bytes data = kyv_test::makeSample(K::Text, 999, 5);
    const Bytes block = libCompress(data);
    const Bytes frame = frameOf(block, static_cast<uint32_t>(block.size()));
    Bytes out(data.size());
    uint64_t produced = 0;
    ASSERT_EQ(Lz4FastDecompress(frame.data(), frame.size(), out.data(), out.size(), &produced), 0);
    EXPECT_EQ(produced, data.size());
    EXPECT_EQ(out, data);
}

TEST(Lz4Frame, RefusesStoredOversizedAndShortFrames) {
    const Bytes block = {0x50, 'h', 'e', 'l', 'l', 'o'};
    Bytes out(64);
    // Starts at a value no call here should leave behind, so the 0 below shows that a refusal
    // resets the count.
    uint64_t produced = 99;
    // The top bit of the size word marks a block stored uncompressed; the low bits still give its
    // 6 bytes.
    const Bytes stored = frameOf(block, 0x80000000u | 6);
    EXPECT_EQ(Lz4FastDecompress(stored.data(), stored.size(), out.data(), out.size(), &produced), -1);
    EXPECT_EQ(produced, 0u);
    // Claims 7 bytes where only 6 follow.
    const Bytes tooLong = frameOf(block, 7);
    EXPECT_EQ(Lz4FastDecompress(tooLong.data(), tooLong.size(), out.data(), out.size(), &produced), -1);
    // Header and size word take 7 + 4 = 11 bytes, so a length of 10 ends inside the size word.
    EXPECT_EQ(Lz4FastDecompress(stored.data(), 10, out.data(), out.size(), &produced), -1);
}

TEST(Lz4Frame, NibbleTableHoldsHighNibbles) {
    // For example, entry 0xAB has to be 0x0A.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(SHR4table[i], i >> 4);
}

}  // namespace
