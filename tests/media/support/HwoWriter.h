// Writes legacy HWO streams for tests: the 72-byte header and one "PICT" chunk per frame, with a
// small stream's geometry by default and pad bytes that stand out.
#pragma once

#include <cstdint>
#include <vector>

#include "devkit/media/HwoFile.h"
#include "support/MediaTestSupport.h"

namespace mediatest {

// A 64 x 48 stream shown at 60 x 44 from (1, 2).
struct HwoHeader : KYV::devkit::HwoHeader {
    HwoHeader() {
        frameWidth = 64;
        frameHeight = 48;
        displayWidth = 60;
        displayHeight = 44;
        cropLeft = 1;
        cropTop = 2;
    }
};

// An encoded frame as far as the parser looks at it: byte 0 the don't-display flag, byte 1 the
// frame type, then size - 2 pattern bytes.
Bytes HwoFrame(uint8_t frameType, size_t size, unsigned seed);

// The header bytes alone (72).
inline Bytes HwoHeaderBytes(const HwoHeader& header, size_t frameCount) {
    return KYV::devkit::HwoHeaderBytes(header, frameCount);
}

// Header and chunks; a frame of odd size is followed by the pad byte 0xEE.
Bytes WriteHwo(const KYV::devkit::HwoHeader& header, const std::vector<Bytes>& frames);

// Frame types in order (1 is a key frame), each frame of size 40 + 3 * index bytes (so that one frame makes a
// stream of 100 bytes or more).
std::vector<Bytes> HwoFrames(const std::vector<uint8_t>& frameTypes);

}  // namespace mediatest
