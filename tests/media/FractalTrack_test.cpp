// The one test of a fractal Matroska track that the container reader and the record rewrite share:
// a video track "V_MS/VFW/FOURCC" whose CodecPrivate holds a whole bitmap header with "KYV2".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/FractalTrack.h"

namespace {

// A bitmap header (and size - 40 more bytes) with the four compression characters at 16.
std::vector<unsigned char> Header(const char* compression, size_t size = 48) {
    std::vector<unsigned char> bytes(size, 0);
    for (size_t i = 0; i < 4 && 16 + i < size; ++i) bytes[16 + i] = static_cast<unsigned char>(compression[i]);
    return bytes;
}

struct Case {
    const char* name;
    unsigned long long type;
    std::string codec;
    std::vector<unsigned char> codecPrivate;
    bool fractal;
};

TEST(FractalTrack, IsAVideoTrackOfTheFourCCCodecWithTheFractalCompression) {
    const Case cases[] = {
        {"fractal", 1, "V_MS/VFW/FOURCC", Header("KYV2"), true},
        {"header alone", 1, "V_MS/VFW/FOURCC", Header("KYV2", 40), true},
        {"codec in other case", 1, "v_ms/vfw/fourcc", Header("KYV2"), true},
        {"audio track", 2, "V_MS/VFW/FOURCC", Header("KYV2"), false},
        {"subtitle track", 17, "V_MS/VFW/FOURCC", Header("KYV2"), false},
        {"AVC codec", 1, "V_MPEG4/ISO/AVC", Header("KYV2"), false},
        {"other compression", 1, "V_MS/VFW/FOURCC", Header("H264"), false},
        {"compression in other case", 1, "V_MS/VFW/FOURCC", Header("kyv2"), false},
        {"header one byte short", 1, "V_MS/VFW/FOURCC", Header("KYV2", 39), false},
        {"no codec data", 1, "V_MS/VFW/FOURCC", {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KYV::IsFractalTrack(c.type, c.codec, c.codecPrivate), c.fractal) << c.name;
}

}  // namespace
