#pragma once
// Writes small BMP files byte by byte for the picture tests: 24-bit pixels, rows
// bottom-up (or top-down with a negative height) as the format allows.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace kyvtest {

// colour(x, y) with y = 0 the top row of the picture.
inline bool WriteBmp24(const std::wstring& path, int width, int height, bool topDown,
                       const std::function<COLORREF(int x, int y)>& colour) {
    const uint32_t rowBytes = (uint32_t(width) * 3 + 3) / 4 * 4;
    const uint32_t imageBytes = rowBytes * uint32_t(height);
    std::vector<uint8_t> file;
    auto put = [&file](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) file.push_back(uint8_t(value >> (8 * i)));
    };
    put(0x4D42, 2);
    put(14 + 40 + imageBytes, 4);
    put(0, 4);
    put(14 + 40, 4);
    put(40, 4);
    put(uint32_t(width), 4);
    put(uint32_t(topDown ? -height : height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(imageBytes, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int row = 0; row < height; ++row) {
        const int y = topDown ? row : height - 1 - row;
        for (int x = 0; x < width; ++x) {
            const COLORREF c = colour(x, y);
            file.push_back(GetBValue(c));
            file.push_back(GetGValue(c));
            file.push_back(GetRValue(c));
        }
        for (uint32_t pad = uint32_t(width) * 3; pad < rowBytes; ++pad) file.push_back(0);
    }
    FILE* out = _wfopen(path.c_str(), L"wb");
    if (!out) return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written;
}

}  // namespace kyvtest
