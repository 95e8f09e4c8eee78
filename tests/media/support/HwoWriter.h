// Writes legacy HWO streams for tests: the 72-byte header and one "PICT" chunk per frame.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "support/MediaTestSupport.h"

namespace mediatest {

struct HwoHeader {
    std::array<unsigned char, 20> leading{};
    uint16_t rateNumerator = 25;
    uint16_t rateDenominator = 1;
    uint32_t frameWidth = 64;
    uint32_t frameHeight = 48;
    uint32_t displayWidth = 60;
    uint32_t displayHeight = 44;
    uint32_t cropLeft = 1;
    uint32_t cropTop = 2;
    uint32_t pixelDepth = 24;
    int64_t frameCount = -1;  // -1: the number of frames written
    uint32_t maxBlockWidth = 16;
    uint32_t minBlockWidth = 4;
    uint32_t zoom = 0;
    uint32_t encodeMethod = 1;
};

// An encoded frame as far as the parser looks at it: byte 0 the don't-display flag, byte 1 the
// frame type, then size - 2 pattern bytes.
Bytes HwoFrame(uint8_t frameType, size_t size, unsigned seed);

// The header bytes alone (72).
Bytes HwoHeaderBytes(const HwoHeader& header, size_t frameCount);

// Header and chunks; a frame of odd size is followed by a pad byte.
Bytes WriteHwo(const HwoHeader& header, const std::vector<Bytes>& frames);

// Frame types in order (1 is a key frame), each frame of size 40 + 3 * index bytes (so that one frame makes a
// stream of 100 bytes or more).
std::vector<Bytes> HwoFrames(const std::vector<uint8_t>& frameTypes);

}  // namespace mediatest
