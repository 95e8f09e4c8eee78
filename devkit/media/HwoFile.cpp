#include "devkit/media/HwoFile.h"

namespace KYV::devkit {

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

Bytes HwoChunk(const Bytes& frame, unsigned char pad) {
    Bytes bytes;
    bytes.reserve(frame.size() + 9);
    AppendText(bytes, "PICT");
    AppendLE32(bytes, static_cast<uint32_t>(frame.size()));
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    if (frame.size() % 2 != 0) bytes.push_back(pad);
    return bytes;
}

bool HwoZoomWord(unsigned int maxZoom, unsigned int defaultZoom, uint32_t& word) {
    if (maxZoom == 1 && defaultZoom == 1) {
        word = 0;
    } else if (maxZoom == 2 && defaultZoom == 1) {
        word = 1;
    } else if (maxZoom == defaultZoom && (maxZoom == 2 || maxZoom == 4 || maxZoom == 8)) {
        word = maxZoom;
    } else {
        return false;
    }
    return true;
}

}  // namespace KYV::devkit
