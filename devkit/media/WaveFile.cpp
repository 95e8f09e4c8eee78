/*
 * Builds RIFF files in memory. ToneWave computes the samples and passes a format chunk and a data
 * chunk to WriteRiff, which joins chunks in the order given. WriteRiff also accepts sizes that
 * differ from the real ones, so a file can be made whose size fields do not match its bytes.
 */
#include "devkit/media/WaveFile.h"

#include <cmath>

namespace KYV::devkit {

// The fixed fields take 16 bytes; extra follows them directly and counts towards the chunk's size.
Bytes FormatChunkData(const WaveFormat& f, const Bytes& extra) {
    Bytes bytes;
    AppendLE16(bytes, f.formatTag);
    AppendLE16(bytes, f.channels);
    AppendLE32(bytes, f.samplesPerSec);
    AppendLE32(bytes, f.avgBytesPerSec);
    AppendLE16(bytes, f.blockAlign);
    AppendLE16(bytes, f.bitsPerSample);
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    return bytes;
}

WaveChunk FormatChunk(const WaveFormat& format, const Bytes& extra) {
    return WaveChunk{"fmt ", FormatChunkData(format, extra), std::nullopt};
}

WaveChunk DataChunk(const Bytes& data) { return WaveChunk{"data", data, std::nullopt}; }

Bytes WriteRiff(const std::vector<WaveChunk>& chunks, std::optional<uint32_t> riffSize, const char* form) {
    Bytes body;
    AppendText(body, form);
    for (const WaveChunk& chunk : chunks) {
        AppendText(body, chunk.id.c_str());
        // A declared size changes this number only: the data is still written whole, and padding
        // goes by its real length.
        AppendLE32(body, chunk.declaredSize.value_or(static_cast<uint32_t>(chunk.data.size())));
        body.insert(body.end(), chunk.data.begin(), chunk.data.end());
        if (chunk.data.size() % 2 != 0) body.push_back(0);
    }
    Bytes bytes;
    AppendText(bytes, "RIFF");
    // Counts the form and the chunks with their padding, but not the eight bytes of "RIFF" and
    // this field.
    AppendLE32(bytes, riffSize.value_or(static_cast<uint32_t>(body.size())));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

Bytes ToneWave(uint32_t samplesPerSec, uint16_t channels, unsigned long long frames, double frequency) {
    WaveFormat format;
    format.channels = channels;
    format.samplesPerSec = samplesPerSec;
    // Two bytes per sample: 2 channels give 4 bytes a frame, and at 44100 a second 176400 bytes.
    format.blockAlign = static_cast<uint16_t>(2 * channels);
    format.avgBytesPerSec = samplesPerSec * format.blockAlign;
    Bytes data;
    data.reserve(static_cast<size_t>(frames) * format.blockAlign);
    const double step = 2.0 * 3.14159265358979323846 * frequency / samplesPerSec;
    for (unsigned long long i = 0; i < frames; ++i) {
        // The peak of 16383 is about half the 16-bit range, so the rounded value always fits.
        const auto value =
            static_cast<int16_t>(std::lround(16383.0 * std::sin(step * static_cast<double>(i))));
        // Every channel gets the same value; the cast keeps the bits of a negative one, so -1 is
        // stored as FF FF.
        for (uint16_t c = 0; c < channels; ++c) AppendLE16(data, static_cast<uint16_t>(value));
    }
    return WriteRiff({FormatChunk(format), DataChunk(data)});
}

}  // namespace KYV::devkit
