#include "support/HwoWriter.h"

namespace mediatest {

Bytes HwoFrame(uint8_t frameType, size_t size, unsigned seed) {
    Bytes frame = Pattern(size, seed);
    if (size > 0) frame[0] = 0;
    if (size > 1) frame[1] = frameType;
    return frame;
}

Bytes HwoHeaderBytes(const HwoHeader& h, size_t frameCount) {
    Bytes bytes(h.leading.begin(), h.leading.end());
    AppendLE16(bytes, h.rateNumerator);
    AppendLE16(bytes, h.rateDenominator);
    for (uint32_t v : {h.frameWidth, h.frameHeight, h.displayWidth, h.displayHeight, h.cropLeft, h.cropTop,
                       h.pixelDepth, static_cast<uint32_t>(h.frameCount < 0 ? frameCount : h.frameCount),
                       h.maxBlockWidth, h.minBlockWidth, h.zoom, h.encodeMethod}) {
        AppendLE32(bytes, v);
    }
    return bytes;
}

Bytes WriteHwo(const HwoHeader& header, const std::vector<Bytes>& frames) {
    Bytes bytes = HwoHeaderBytes(header, frames.size());
    for (const Bytes& frame : frames) {
        AppendText(bytes, "PICT");
        AppendLE32(bytes, static_cast<uint32_t>(frame.size()));
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        if (frame.size() % 2 != 0) bytes.push_back(0xEE);
    }
    return bytes;
}

std::vector<Bytes> HwoFrames(const std::vector<uint8_t>& frameTypes) {
    std::vector<Bytes> frames;
    for (size_t i = 0; i < frameTypes.size(); ++i)
        frames.push_back(HwoFrame(frameTypes[i], 40 + 3 * i, static_cast<unsigned>(i + 1)));
    return frames;
}

}  // namespace mediatest
