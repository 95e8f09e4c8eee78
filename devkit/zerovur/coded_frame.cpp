/*
 * Joins the Qbits byte, any colour-fill header and the packed bits into one byte buffer with zero
 * padding at the end. The bits start on a byte boundary after the header, and BitWriter has
 * already filled their last byte with zeros.
 */
#include "devkit/zerovur/coded_frame.h"

namespace KYV::devkit {

std::vector<uint8_t> CodedFrameType0Raw(uint8_t qbits, const std::vector<uint8_t>& headerBytes,
                                        const BitWriter& bits) {
    std::vector<uint8_t> out{qbits};
    out.insert(out.end(), headerBytes.begin(), headerBytes.end());
    out.insert(out.end(), bits.Bytes().begin(), bits.Bytes().end());
    out.insert(out.end(), kCodedFramePadding, 0);
    return out;
}

std::vector<uint8_t> CodedFrameType0(uint8_t qbits, const ColourFillHeader& header, const BitWriter& bits) {
    return CodedFrameType0Raw(qbits, header.Bytes(), bits);
}

std::vector<uint8_t> CodedFrameType1(uint8_t qbits, const BitWriter& fractal) {
    std::vector<uint8_t> out{qbits};
    out.insert(out.end(), fractal.Bytes().begin(), fractal.Bytes().end());
    out.insert(out.end(), kCodedFramePadding, 0);
    return out;
}

// Even the Qbits byte and the padding are left out.
std::vector<uint8_t> CodedFrameType2() { return {}; }

}  // namespace KYV::devkit
