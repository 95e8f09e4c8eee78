// Fractal stream descriptions made in memory, for the geometry and copy tests that need a stream but
// no file, and decoded frames made of uniform rectangles.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/MediaSample.h"
#include "media/VideoMediaStream.h"

namespace playertest {

struct StreamShape {
    unsigned int displayWidth = 64, displayHeight = 48;
    unsigned int pixelWidth = 0, pixelHeight = 0;  // 0: the display size
    unsigned int maxBlockWidth = 8, minBlockWidth = 4;
    unsigned int zoomScale = 2;         // levels 1, 2, 4 ... up to this (with the zoom flag set)
    unsigned int zoomDefaultScale = 1;  // the starting level
    bool zoomEncoded = true;
};

inline std::unique_ptr<KYV::VELOMAVideoMediaStream> MakeStream(const StreamShape& s) {
    std::vector<unsigned char> record;
    delete KYV::VelomaCodecPrivateDataFactory::CreateDefaultVelomaCodecPrivateData(
        record, 24, s.maxBlockWidth, s.minBlockWidth, s.zoomEncoded ? 1 : 0, s.zoomScale, s.zoomDefaultScale,
        1, 1, 0, 0);
    return std::make_unique<KYV::VELOMAVideoMediaStream>(
        1, KYV::kSubtypeFourCC, 100, KYV::Ratio<unsigned int>(25, 1), s.displayWidth, s.displayHeight,
        s.pixelWidth ? s.pixelWidth : s.displayWidth, s.pixelHeight ? s.pixelHeight : s.displayHeight, 0, 0,
        1, 1, KYV::kVideoInterlaceModeProgressive, record, KYV::KYV2_Payload_FOURCC_CODE);
}

// A decoded frame of width x height 32-bit pixels (B, G, R, A in memory), owning its bytes.
class DecodedFrame {
public:
    DecodedFrame(int width, int height)
        : width(width), height(height), bytes(size_t(width) * height * 4, 0) {}

    void Fill(int left, int top, int right, int bottom, uint32_t rgb) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                unsigned char* p = &bytes[(size_t(y) * width + x) * 4];
                p[0] = static_cast<unsigned char>(rgb);
                p[1] = static_cast<unsigned char>(rgb >> 8);
                p[2] = static_cast<unsigned char>(rgb >> 16);
                p[3] = 255;
            }
    }
    // A sample over the bytes (borrowed), claiming size bytes (all of them when size is -1).
    std::unique_ptr<KYV::BaseMediaSample> Sample(long long size = -1) {
        const auto claimed = static_cast<unsigned int>(size < 0 ? bytes.size() : static_cast<size_t>(size));
        return std::make_unique<KYV::BaseMediaSample>(KYV::Time(), KYV::Time(), 1, true, claimed,
                                                      bytes.data(), KYV::kCopyModeBorrowed);
    }

    int width, height;
    std::vector<unsigned char> bytes;
};

}  // namespace playertest
