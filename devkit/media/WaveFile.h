// RIFF WAVE files, chunk by chunk (sizes may lie, for tests of the parser), and a plain PCM tone
// (the sample videos' sound).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devkit/media/ByteBuilding.h"

namespace KYV::devkit {

struct WaveChunk {
    std::string id;  // four letters
    Bytes data;
    std::optional<uint32_t> declaredSize;  // written instead of data.size()
};

struct WaveFormat {
    uint16_t formatTag = 1;
    uint16_t channels = 2;
    uint32_t samplesPerSec = 44100;
    uint32_t avgBytesPerSec = 176400;
    uint16_t blockAlign = 4;
    uint16_t bitsPerSample = 16;
};

// The 16 bytes of a plain "fmt " chunk, followed by extra bytes when given.
Bytes FormatChunkData(const WaveFormat& format, const Bytes& extra = {});
WaveChunk FormatChunk(const WaveFormat& format, const Bytes& extra = {});
WaveChunk DataChunk(const Bytes& data);

// "RIFF", the size (of everything after it, unless riffSize is given), the form type and the
// chunks; odd-sized chunk data is followed by a pad byte.
Bytes WriteRiff(const std::vector<WaveChunk>& chunks, std::optional<uint32_t> riffSize = std::nullopt,
                const char* form = "WAVE");

// 16-bit PCM of samplesPerSec and channels: a sine of frequency hertz at half amplitude on every
// channel, frames whole sample frames long.
Bytes ToneWave(uint32_t samplesPerSec, uint16_t channels, unsigned long long frames, double frequency);

}  // namespace KYV::devkit
