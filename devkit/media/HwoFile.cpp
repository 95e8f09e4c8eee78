/*
 * Turns stream options and coded frames into the bytes of an HWO stream, without touching a file.
 * HwoHeaderOf checks the options and fills the structure, HwoHeaderBytes lays it out, and HwoChunk
 * wraps one frame at a time; the caller writes the header first and the chunks after it.
 */
#include "devkit/media/HwoFile.h"

#include <stdexcept>

namespace KYV::devkit {

HwoHeader HwoHeaderOf(const ZerovurStreamOptions& o) {
    if (o.rate.Numerator() > 0xFFFF || o.rate.Denominator() > 0xFFFF)
        throw std::invalid_argument("a legacy HWO stream holds rates of 16-bit numbers");
    HwoHeader header;
    header.rateNumerator = static_cast<uint16_t>(o.rate.Numerator());
    header.rateDenominator = static_cast<uint16_t>(o.rate.Denominator());
    header.frameWidth = o.width;
    header.frameHeight = o.height;
    header.displayWidth = o.displayWidth != 0 ? o.displayWidth : o.width;
    header.displayHeight = o.displayHeight != 0 ? o.displayHeight : o.height;
    header.frameCount = o.frameCount;
    header.maxBlockWidth = o.blockWidth;
    header.minBlockWidth = o.minBlockWidth;
    if (!HwoZoomWord(MaxZoomOf(o), o.zoom, header.zoom))
        throw std::invalid_argument("a legacy HWO stream holds no such zoom levels");
    return header;
}

Bytes HwoHeaderBytes(const HwoHeader& h, size_t frameCount) {
    Bytes bytes(h.leading.begin(), h.leading.end());
    AppendLE16(bytes, h.rateNumerator);
    AppendLE16(bytes, h.rateDenominator);
    // The order of this list is the file layout: 20 leading bytes, two 16-bit rates and these
    // twelve 32-bit fields make 72 bytes.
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
    // The size leaves out the pad byte: a 5-byte frame is stored with size 5 but takes 4 + 4 + 5 +
    // 1 = 14 bytes.
    AppendLE32(bytes, static_cast<uint32_t>(frame.size()));
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    if (frame.size() % 2 != 0) bytes.push_back(pad);
    return bytes;
}

// Since one word carries both numbers, most pairs have no word: (4, 4) gives 4, but (4, 1) is
// refused and leaves word as it was.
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
