#include <gtest/gtest.h>

#include <random>
#include <string>

#include "media/AudioParser.h"
#include "media/MediaFuzzTargets.h"
#include "media/MediaMemory.h"
#include "media/VelomaCodecPrivateData.h"
#include "support/HwoWriter.h"
#include "support/WaveWriter.h"

using namespace KYV;
using mediatest::Bytes;

namespace {

// Truncated at every length, one bit flipped at every byte, every offset overwritten with sizes a
// file might claim, and a fixed series of random multi-byte mutations.
std::vector<Bytes> Damaged(const Bytes& seed) {
    std::vector<Bytes> inputs;
    for (size_t length = 0; length < seed.size(); ++length)
        inputs.emplace_back(seed.begin(), seed.begin() + length);
    for (size_t i = 0; i < seed.size(); ++i) {
        Bytes flipped = seed;
        flipped[i] ^= static_cast<unsigned char>(1u << (i % 8));
        inputs.push_back(flipped);
    }
    for (uint32_t huge : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFF0u, 0u, 1u}) {
        for (size_t i = 0; i + 4 <= seed.size(); ++i) {
            Bytes patched = seed;
            mediatest::PutLE32(patched, i, huge);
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
    return inputs;
}

// Runs the target over every damaged form of the seed: it returns (no crash, nothing but the
// family escapes, no hang) and never allocates more than the input holds.
void Survives(int (*target)(const unsigned char*, size_t), const Bytes& seed) {
    EXPECT_EQ(target(seed.data(), seed.size()), 0);
    for (const Bytes& input : Damaged(seed)) {
        ResetLargestMediaAllocation();
        ASSERT_EQ(target(input.data(), input.size()), 0);
        ASSERT_LE(LargestMediaAllocation(), input.size() + sizeof(WAVEFORMATEX))
            << "input of " << input.size();
    }
}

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
    ASSERT_EQ(kMediaFuzzTargetCount, 4u);
    std::vector<std::string> names;
    for (size_t i = 0; i < kMediaFuzzTargetCount; ++i) names.push_back(kMediaFuzzTargets[i].name);
    EXPECT_EQ(names, (std::vector<std::string>{"hwo", "wave", "codec_private_data", "discovery"}));
}

TEST(MediaFuzzTargets, LegacyStreamSurvivesDamage) { Survives(&FuzzLegacyHwoStream, HwoSeed()); }

TEST(MediaFuzzTargets, LegacyTargetAlsoReadsAWaveFile) { Survives(&FuzzLegacyHwoStream, WaveSeed()); }

TEST(MediaFuzzTargets, WaveParserSurvivesDamage) { Survives(&FuzzWaveParser, WaveSeed()); }

TEST(MediaFuzzTargets, CodecPrivateDataSurvivesDamage) {
    Bytes version2;
    delete VelomaCodecPrivateDataFactory::CreateDefaultVelomaCodecPrivateData(version2, 24, 16, 4, 1, 8, 4, 1,
                                                                              1, 0, 0);
    Survives(&FuzzCodecPrivateData, version2);
    Bytes version1;
    delete new VelomaCodecPrivateDataVersion1(version1, 64, 48, 0, 0, 24, 16, 4, 1, 4, 1, 1, 2, 0);
    Survives(&FuzzCodecPrivateData, version1);
}

TEST(MediaFuzzTargets, DiscoverySurvivesDamage) {
    Survives(&FuzzFileTypeDiscovery, HwoSeed());
    Survives(&FuzzFileTypeDiscovery, WaveSeed());
}
