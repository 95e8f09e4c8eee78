// The legacy HWO stream's bytes: the 72-byte header and one "PICT" chunk per frame.
#pragma once

#include <array>
#include <cstdint>

#include "devkit/media/ByteBuilding.h"
#include "devkit/media/ZerovurStream.h"

namespace KYV::devkit {

struct HwoHeader {
    std::array<unsigned char, 20> leading{};
    uint16_t rateNumerator = 25;
    uint16_t rateDenominator = 1;
    uint32_t frameWidth = 0;  // the coded picture
    uint32_t frameHeight = 0;
    uint32_t displayWidth = 0;
    uint32_t displayHeight = 0;
    uint32_t cropLeft = 0;
    uint32_t cropTop = 0;
    uint32_t pixelDepth = 24;
    int64_t frameCount = -1;  // -1: the number of frames written
    uint32_t maxBlockWidth = 16;
    uint32_t minBlockWidth = 4;
    uint32_t zoom = 0;  // the zoom word (HwoZoomWord)
    uint32_t encodeMethod = 1;
};

// The header of a stream written with these options: its rate, coded and display sizes, block
// widths, frame count and the zoom word of its levels (MaxZoomOf) and starting zoom. Throws
// std::invalid_argument for what the header cannot hold: a rate of more than 16-bit numbers, zoom
// levels the word cannot name.
HwoHeader HwoHeaderOf(const ZerovurStreamOptions& stream);

// The header bytes alone (72); frameCount stands in for a header count of -1.
Bytes HwoHeaderBytes(const HwoHeader& header, size_t frameCount);

// One chunk: "PICT", the frame's size, the frame, and a pad byte of value pad when the size is odd.
Bytes HwoChunk(const Bytes& frame, unsigned char pad = 0);

// The header's zoom word for zoom levels up to maxZoom starting at defaultZoom. The one word holds
// both: 0 no levels (maxZoom 1), 1 levels 1 and 2 starting at 1, and 2, 4 or 8 the levels up to it
// starting there. False for what it cannot hold.
bool HwoZoomWord(unsigned int maxZoom, unsigned int defaultZoom, uint32_t& word);

}  // namespace KYV::devkit
