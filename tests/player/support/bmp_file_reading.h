// A plain reader of the uncompressed BMP files the player saves, kept apart from the product's own
// bitmap code so that the tests check the file as written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/player_fixture_files.h"

namespace playertest {

struct BmpPicture {
    int width = 0;
    int height = 0;  // as stored: positive for bottom-up rows
    int bits = 0;
    int compression = -1;
    std::vector<uint8_t> bgr;  // top row first, 3 bytes a pixel, no padding
};

inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// False when the file is not a BMP this reader knows (24-bit, uncompressed).
inline bool ReadBmp(const std::wstring& path, BmpPicture& picture) {
    const std::vector<uint8_t> b = ReadBytes(path);
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
    const uint32_t offset = Le32(b, 10);
    picture.width = int(Le32(b, 18));
    picture.height = int(int32_t(Le32(b, 22)));
    picture.bits = int(b[28] | b[29] << 8);
    picture.compression = int(Le32(b, 30));
    if (picture.bits != 24 || picture.compression != 0 || picture.width <= 0 || picture.height == 0)
        return false;
    const int rows = picture.height < 0 ? -picture.height : picture.height;
    const size_t stride = (size_t(picture.width) * 3 + 3) / 4 * 4;
    if (b.size() < offset + stride * size_t(rows)) return false;
    picture.bgr.resize(size_t(picture.width) * 3 * size_t(rows));
    for (int y = 0; y < rows; ++y) {
        const int stored = picture.height > 0 ? rows - 1 - y : y;
        std::copy_n(b.begin() + std::ptrdiff_t(offset + stride * size_t(stored)), size_t(picture.width) * 3,
                    picture.bgr.begin() + std::ptrdiff_t(size_t(picture.width) * 3 * size_t(y)));
    }
    return true;
}

// Whether the BMP's pixels equal the 32-bit picture's blue, green and red bytes.
inline bool SameAsPicture(const BmpPicture& bmp, const uint8_t* pixels, long long stride, int width,
                          int height) {
    const int rows = bmp.height < 0 ? -bmp.height : bmp.height;
    if (bmp.width != width || rows != height) return false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                if (bmp.bgr[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] !=
                    pixels[y * stride + x * 4 + c])
                    return false;
    return true;
}

}  // namespace playertest
