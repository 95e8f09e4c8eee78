// Writes RIFF WAVE files for tests, chunk by chunk, with sizes that may lie (devkit/media/WaveFile),
// and plain PCM files of pattern bytes.
#pragma once

#include "devkit/media/WaveFile.h"
#include "support/MediaTestSupport.h"

namespace mediatest {

using KYV::devkit::DataChunk;
using KYV::devkit::FormatChunk;
using KYV::devkit::FormatChunkData;
using KYV::devkit::WaveChunk;
using KYV::devkit::WaveFormat;
using KYV::devkit::WriteRiff;

// A plain PCM file of the format and dataSize pattern bytes.
Bytes PcmWave(const WaveFormat& format, size_t dataSize, unsigned seed = 7);

}  // namespace mediatest
