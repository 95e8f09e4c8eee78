// The media layer's targets (legacy HWO stream, WAVE parser, fractal codec private data, file-type
// discovery), with seeds from the media tests' writers.

#include "fuzz/driver/FuzzTarget.h"
#include "fuzz/media/MediaFuzzSupport.h"
#include "fuzz/media/MediaFuzzTargets.h"
#include "media/VelomaCodecPrivateData.h"
#include "tests/media/support/HwoWriter.h"
#include "tests/media/support/WaveWriter.h"

namespace {

using KYV::fuzz::Bytes;

// Needs frameTypes to yield at least two frames, because frames[1] is grown without a check of the
// count.
Bytes HwoSeed(uint32_t zoom, std::vector<uint8_t> frameTypes) {
    mediatest::HwoHeader header;
    header.zoom = zoom;
    std::vector<Bytes> frames = mediatest::HwoFrames(frameTypes);
    frames[1].resize(frames[1].size() + 1);  // one odd frame, padded
    return mediatest::WriteHwo(header, frames);
}

Bytes WaveSeed(uint16_t channels, size_t dataSize) {
    mediatest::WaveFormat format;
    format.channels = channels;
    // Both values scale with the channel count, so the two stay in step at 50 blocks a second: 100
    // / 2 for mono, 200 / 4 for stereo.
    format.avgBytesPerSec = 100 * channels;
    format.blockAlign = static_cast<uint16_t>(2 * channels);
    // The 5-byte LIST chunk stands ahead of the format chunk, so a parser has to get past a chunk
    // of odd length before it knows the format. A dataSize of 301 in mono leaves one byte after
    // 150 whole blocks of 2; 64 in stereo is exactly 16 blocks of 4.
    return mediatest::WriteRiff({mediatest::WaveChunk{"LIST", Bytes(5, 'i'), std::nullopt},
                                 mediatest::FormatChunk(format),
                                 mediatest::DataChunk(mediatest::Pattern(dataSize, 5))});
}

// Shared by the hwo and discovery targets, so it mixes both kinds of file.
std::vector<Bytes> StreamSeeds() {
    return {HwoSeed(2, {1, 0, 2, 1, 0}), HwoSeed(0, {1, 1, 0}), WaveSeed(1, 301)};
}

std::vector<Bytes> WaveSeeds() { return {WaveSeed(1, 301), WaveSeed(2, 64)}; }

std::vector<Bytes> CodecPrivateDataSeeds() {
    Bytes version2;
    // Only the bytes written into version2 are wanted; the returned object belongs to the caller
    // and is deleted at once.
    delete KYV::VelomaCodecPrivateDataFactory::CreateDefaultVelomaCodecPrivateData(version2, 24, 16, 4, 1, 8,
                                                                                   4, 1, 1, 0, 0);
    Bytes version1;
    delete new KYV::VelomaCodecPrivateDataVersion1(version1, 64, 48, 0, 0, 24, 16, 4, 1, 4, 1, 1, 2, 0);
    std::vector<Bytes> seeds = {version2, version1};
    for (const Bytes& seed : KYV::fuzzsupport::MatroskaCodecDataSeeds()) seeds.push_back(seed);
    return seeds;
}

// Taking the target as a template argument gives each one its own plain function of the driver's
// signature, with the int result dropped.
template <int (*Target)(const unsigned char*, size_t)>
void Run(const uint8_t* data, size_t size) {
    Target(data, size);
}

KYV_FUZZ_TARGET(hwo, "legacy HWO stream (or a WAVE file) through the container factory",
                Run<KYV::FuzzLegacyHwoStream>, StreamSeeds, 10000, false);
KYV_FUZZ_TARGET(wave, "WAVE parser", Run<KYV::FuzzWaveParser>, WaveSeeds, 20000, false);
KYV_FUZZ_TARGET(codec_private_data, "fractal codec private data record", Run<KYV::FuzzCodecPrivateData>,
                CodecPrivateDataSeeds, 15000, false);
KYV_FUZZ_TARGET(discovery, "file-type discovery", Run<KYV::FuzzFileTypeDiscovery>, StreamSeeds, 50000, false);

}  // namespace
