/*
 * Joins a format chunk and a pattern-filled data chunk into one file.
 */
#include "support/WaveWriter.h"

namespace mediatest {

Bytes PcmWave(const WaveFormat& format, size_t dataSize, unsigned seed) {
    return WriteRiff({FormatChunk(format), DataChunk(Pattern(dataSize, seed))});
}

}  // namespace mediatest
