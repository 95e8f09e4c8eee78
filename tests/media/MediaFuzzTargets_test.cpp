#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <iterator>

#include "media/AudioParser.h"
#include "fuzz/media/MediaFuzzSupport.h"
#include "fuzz/media/MediaFuzzTargets.h"
#include "support/MediaAllocationProbe.h"
#include "media/VelomaCodecPrivateData.h"
#include <png.h>

#include "media/ContainerXMLHeader.h"
#include "support/HeaderText.h"
#include "support/HwoWriter.h"
#include "support/ImageFiles.h"
#include "support/WaveWriter.h"

using namespace KYV;
using mediatest::Bytes;

namespace {

enum class Seed { kBinary, kText };

// Truncated at every length, one bit flipped at every byte, sizes a file might claim (a binary
// seed: 32-bit values at every offset; a text seed: huge numbers in place of every run of
// digits), and a fixed series of random multi-byte mutations.
std::vector<Bytes> Damaged(const Bytes& seed, Seed kind) {
    std::vector<Bytes> inputs;
    for (size_t length = 0; length < seed.size(); ++length)
        inputs.emplace_back(seed.begin(), seed.begin() + length);
    for (size_t i = 0; i < seed.size(); ++i) {
        Bytes flipped = seed;
        flipped[i] ^= static_cast<unsigned char>(1u << (i % 8));
        inputs.push_back(flipped);
    }
    for (uint32_t huge : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFF0u, 0u, 1u}) {
        for (size_t i = 0; kind == Seed::kBinary && i + 4 <= seed.size(); ++i) {
            Bytes patched = seed;
            mediatest::PutLE32(patched, i, huge);
            inputs.push_back(patched);
        }
    }
    const auto isDigit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    for (size_t start = 0; kind == Seed::kText && start < seed.size(); ++start) {
        if (!isDigit(seed[start]) || (start > 0 && isDigit(seed[start - 1]))) continue;
        size_t end = start;
        while (end < seed.size() && isDigit(seed[end])) ++end;
        for (const char* huge : {"4294967295", "2147483648", "-2147483648", "18446744073709551616", "0"}) {
            Bytes patched(seed.begin(), seed.begin() + start);
            patched.insert(patched.end(), huge, huge + std::strlen(huge));
            patched.insert(patched.end(), seed.begin() + end, seed.end());
            inputs.push_back(patched);
        }
    }
    std::mt19937 random(12345);
    for (int n = 0; n < 1000 && !seed.empty(); ++n) {
        Bytes mutant = seed;
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int c = 0; c < changes; ++c)
            mutant[random() % mutant.size()] = static_cast<unsigned char>(random());
        if (random() % 4 == 0) mutant.resize(random() % mutant.size());
        inputs.push_back(mutant);
    }
    // Each distinct input once, the seed itself apart (it is read first): a target reads the same
    // bytes the same way, and a patch that writes the value already there, or a mutation that
    // repeats another, would only pay for the target's files again.
    std::set<Bytes> seen{seed};
    std::vector<Bytes> distinct;
    for (Bytes& input : inputs)
        if (seen.insert(input).second) distinct.push_back(std::move(input));
    return distinct;
}

// Runs the target over every damaged form of the seed: it returns (no crash, nothing but the
// family escapes, no hang) and never allocates more than `factor` times what the input holds.
// slack: what a parser may allocate beyond that whatever the input says (the WAVE format record;
// libpng's own structures).
// part and parts: only every parts-th damaged form from the part-th (the seed itself with the
// first), so the forms of a slow target can run as several tests side by side.
void Survives(int (*target)(const unsigned char*, size_t), const Bytes& seed,
              size_t slack = sizeof(WAVEFORMATEX), Seed kind = Seed::kBinary, size_t factor = 1,
              size_t part = 0, size_t parts = 1) {
    if (part == 0) { EXPECT_EQ(target(seed.data(), seed.size()), 0); }
    const std::vector<Bytes> inputs = Damaged(seed, kind);
    for (size_t i = part; i < inputs.size(); i += parts) {
        const Bytes& input = inputs[i];
        ResetLargestMediaAllocation();
        ASSERT_EQ(target(input.data(), input.size()), 0);
        ASSERT_LE(LargestMediaAllocation(), factor * input.size() + slack) << "input of " << input.size();
    }
}

// An H.264 frame of 1-byte unit lengths puts a 3-byte start code in place of each length byte.
constexpr size_t kStartCodeGrowth = 3;

Bytes HwoSeed() {
    mediatest::HwoHeader header;
    header.zoom = 2;
    std::vector<Bytes> frames = mediatest::HwoFrames({1, 0, 2, 1, 0});
    frames[1].resize(frames[1].size() + 1);  // one odd frame, padded
    return mediatest::WriteHwo(header, frames);
}

Bytes WaveSeed() {
    mediatest::WaveFormat format;
    format.channels = 1;
    format.avgBytesPerSec = 100;
    format.blockAlign = 2;
    return mediatest::WriteRiff({mediatest::WaveChunk{"LIST", Bytes(5, 'i'), std::nullopt},
                                 mediatest::FormatChunk(format),
                                 mediatest::DataChunk(mediatest::Pattern(301, 5))});
}

}  // namespace

TEST(MediaFuzzTargets, AreListedForTheDriver) {
    ASSERT_EQ(kMediaFuzzTargetCount, 6u);
    std::vector<std::string> names;
    for (size_t i = 0; i < kMediaFuzzTargetCount; ++i) names.push_back(kMediaFuzzTargets[i].name);
    EXPECT_EQ(names, (std::vector<std::string>{"hwo", "wave", "codec_private_data", "discovery", "xml_header",
                                               "image_sequence"}));
}

TEST(MediaFuzzTargets, LegacyStreamSurvivesDamage) { Survives(&FuzzLegacyHwoStream, HwoSeed()); }

TEST(MediaFuzzTargets, LegacyTargetAlsoReadsAWaveFile) { Survives(&FuzzLegacyHwoStream, WaveSeed()); }

TEST(MediaFuzzTargets, WaveParserSurvivesDamage) { Survives(&FuzzWaveParser, WaveSeed()); }

TEST(MediaFuzzTargets, CodecPrivateDataSurvivesDamage) {
    Bytes version2;
    delete VelomaCodecPrivateDataFactory::CreateDefaultVelomaCodecPrivateData(version2, 24, 16, 4, 1, 8, 4, 1,
                                                                              1, 0, 0);
    Survives(&FuzzCodecPrivateData, version2, sizeof(WAVEFORMATEX), Seed::kBinary, kStartCodeGrowth);
    Bytes version1;
    delete new VelomaCodecPrivateDataVersion1(version1, 64, 48, 0, 0, 24, 16, 4, 1, 4, 1, 1, 2, 0);
    Survives(&FuzzCodecPrivateData, version1, sizeof(WAVEFORMATEX), Seed::kBinary, kStartCodeGrowth);
}

TEST(MediaFuzzTargets, MatroskaCodecDataSurvivesDamage) {
    for (const Bytes& seed : fuzzsupport::MatroskaCodecDataSeeds())
        Survives(&FuzzCodecPrivateData, seed, sizeof(WAVEFORMATEX), Seed::kBinary, kStartCodeGrowth);
}

TEST(MediaFuzzTargets, DiscoverySurvivesDamage) {
    Survives(&FuzzFileTypeDiscovery, HwoSeed());
    Survives(&FuzzFileTypeDiscovery, WaveSeed());
}

namespace {

// libpng's read structure (about 1.3 KiB), which the PNG probe allocates through the media
// allocator; nothing of an image sequence's own may pass the input.
constexpr size_t kLibrarySlack = 4 * 1024;

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace

TEST(MediaFuzzTargets, XmlHeaderSurvivesDamage) {
    Survives(&FuzzContainerXMLHeader, AsBytes(mediatest::FractalHeaderXml()), sizeof(WAVEFORMATEX),
             Seed::kText);
    Survives(&FuzzContainerXMLHeader, AsBytes(mediatest::SequenceHeaderXml()), sizeof(WAVEFORMATEX),
             Seed::kText);
}

// An image sequence's target writes each input to a file and reads it through every image reader,
// the slowest of the targets per input: each seed's damaged forms run in parts, each part a test
// of its own, so the parts run side by side.
struct SequenceSeed {
    const char* name;
    Bytes (*bytes)();
    Seed kind;
};

const SequenceSeed kSequenceSeeds[] = {
    {"Header", [] { return AsBytes(mediatest::SequenceHeaderXml()); }, Seed::kText},
    {"BmpFile", [] { return mediatest::BmpBytes(8, 2, 24); }, Seed::kBinary},
    {"PngFile", [] { return mediatest::PngBytes(4, 2, PNG_COLOR_TYPE_RGB, 8); }, Seed::kBinary},
    {"TiffFile", [] { return mediatest::TiffBytes(2, 2, 3, true); }, Seed::kBinary},
    {"DngFiles",
     [] {
         mediatest::DngImage raw;
         raw.width = 4;
         raw.height = 2;
         raw.orientation = 6;
         raw.defaultScale = std::vector<float>{1.5f, 1};
         return mediatest::DngBytes(raw);
     },
     Seed::kBinary},
};
constexpr int kSequenceParts = 4;

class ImageSequenceDamage : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(ImageSequenceDamage, Survives) {
    const SequenceSeed& seed = kSequenceSeeds[std::get<0>(GetParam())];
    Survives(&FuzzImageSequence, seed.bytes(), kLibrarySlack, seed.kind, 1, std::get<1>(GetParam()),
             kSequenceParts);
}

INSTANTIATE_TEST_SUITE_P(MediaFuzzTargets, ImageSequenceDamage,
                         testing::Combine(testing::Range(0, int(std::size(kSequenceSeeds))),
                                          testing::Range(0, kSequenceParts)),
                         [](const testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return std::string(kSequenceSeeds[std::get<0>(info.param)].name) + "Part" +
                                    std::to_string(std::get<1>(info.param) + 1) + "of" +
                                    std::to_string(kSequenceParts);
                         });
