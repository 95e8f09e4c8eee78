/*
 * Builds HWO test streams in memory by joining the header, which is given the frame count, and one
 * chunk per frame.
 */
#include "support/HwoWriter.h"

namespace mediatest {

Bytes HwoFrame(uint8_t frameType, size_t size, unsigned seed) {
    Bytes frame = Pattern(size, seed);
    // Sizes 0 and 1 are allowed: a byte is set only if the frame has it.
    if (size > 0) frame[0] = 0;
    if (size > 1) frame[1] = frameType;
    return frame;
}

Bytes WriteHwo(const KYV::devkit::HwoHeader& header, const std::vector<Bytes>& frames) {
    Bytes bytes = KYV::devkit::HwoHeaderBytes(header, frames.size());
    for (const Bytes& frame : frames) {
        const Bytes chunk = KYV::devkit::HwoChunk(frame, 0xEE);
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
    return bytes;
}

std::vector<Bytes> HwoFrames(const std::vector<uint8_t>& frameTypes) {
    std::vector<Bytes> frames;
    // Sizes alternate even and odd (40, 43, 46), so two frames cover both paddings.
    for (size_t i = 0; i < frameTypes.size(); ++i)
        frames.push_back(HwoFrame(frameTypes[i], 40 + 3 * i, static_cast<unsigned>(i + 1)));
    return frames;
}

}  // namespace mediatest
