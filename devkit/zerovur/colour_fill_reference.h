#pragma once
// Plain reference model of the colour-fill pass, written from the codec's description with pixels
// as 32-bit values, codes read one bit at a time, and no lookup tables: expected pictures for the
// decoder's tests never come from the code under test.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace KYV::devkit {

struct CfGeometry {
    int width = 0;  // pixels of the decoded (zoomed) frame
    int height = 0;
    int blockWidth = 0;  // largest block, zoomed
    int zoom = 1;
};

struct CfReferenceResult {
    int result = 0;              // 0, -6 or -7
    std::vector<uint32_t> next;  // the starting picture (for result 0)
    size_t bytePos = 0;          // first unread bit, relative to the colour-fill header
    int bitPos = 0;
};

// frameType as DecodeFrameEX receives it; header points at the byte after Qbits, or is null for a
// frame without data. Source pixels outside the frame read 0 (the zeroed margins of the buffer).
CfReferenceResult ReferenceColourFill(const CfGeometry& g, const std::vector<uint32_t>& previous,
                                      int frameType, const uint8_t* header);

}  // namespace KYV::devkit
