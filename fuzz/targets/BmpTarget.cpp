// Target "bmp": the BMP loader of the in-memory bitmap, on a scratch file holding the input.

#include <windows.h>

#include <cstdio>
#include <string>

#include "common/kyv_bitmap.h"
#include "common/kyv_error.h"
#include "common/kyv_trace.h"
#include "fuzz/driver/FuzzTarget.h"
#include "tests/common/support/kyv_bitmap_fixture.h"

namespace {

using KYV::fuzz::Bytes;

// One scratch file per process, rewritten for every input.
const std::wstring& ScratchPath() {
    static const std::wstring path = [] {
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        return std::wstring(folder) + L"kyv_fuzz_bmp_" + std::to_wstring(GetCurrentProcessId()) + L".bmp";
    }();
    return path;
}

void Run(const uint8_t* data, size_t size) {
    FILE* file = _wfopen(ScratchPath().c_str(), L"wb");
    if (file == nullptr) return;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    KYV::TraceVisibilityChange quiet(false);
    try {
        KYV::CBitmap bitmap;
        if (bitmap.Load(ScratchPath().c_str())) {
            uint32_t length = 0;
            bitmap.GetBits(nullptr, length);
        }
        uint32_t width = 0;
        uint32_t height = 0;
        KYV::CBitmap::GetPixelDimensions(ScratchPath().c_str(), width, height);
    } catch (const KYV::exception&) {
    }
}

Bytes Pixels(size_t count, uint8_t seed) {
    Bytes pixels(count);
    for (size_t i = 0; i < count; ++i) pixels[i] = static_cast<uint8_t>(seed + i * 7);
    return pixels;
}

// BMP files of every depth and compression the tests build: 1, 4, 8 (palette and RLE), 16, 24,
// 32 bits, with bit-field masks and the larger headers.
std::vector<Bytes> Seeds() {
    std::vector<Bytes> seeds;
    kyvtest::BmpLayout s;
    s.width = 5;
    s.height = 3;
    s.bitsPerPixel = 24;
    s.pixels = Pixels(16 * 3, 1);
    seeds.push_back(kyvtest::make_bmp(s));
    s.height = -3;  // top-down
    seeds.push_back(kyvtest::make_bmp(s));
    s.height = 3;
    s.bitsPerPixel = 32;
    s.pixels = Pixels(20 * 3, 2);
    seeds.push_back(kyvtest::make_bmp(s));
    s.compression = 3;
    s.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
    seeds.push_back(kyvtest::make_bmp(s));
    s.headerSize = 108;
    s.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    seeds.push_back(kyvtest::make_bmp(s));
    s = kyvtest::BmpLayout{};
    s.width = 6;
    s.height = 2;
    s.bitsPerPixel = 16;
    s.compression = 3;
    s.masks = {0xF800, 0x07E0, 0x001F};
    s.pixels = Pixels(12 * 2, 3);
    seeds.push_back(kyvtest::make_bmp(s));
    for (uint16_t depth : {1, 4, 8}) {
        s = kyvtest::BmpLayout{};
        s.width = 9;
        s.height = 2;
        s.bitsPerPixel = depth;
        s.colorsUsed = 1u << depth;
        s.palette = Pixels(4 * s.colorsUsed, 4);
        s.pixels = Pixels(4 * 2, 5);
        seeds.push_back(kyvtest::make_bmp(s));
    }
    s = kyvtest::BmpLayout{};
    s.width = 4;
    s.height = 2;
    s.bitsPerPixel = 8;
    s.compression = 1;  // run-length coded
    s.colorsUsed = 4;
    s.palette = Pixels(16, 6);
    s.pixels = {0x04, 0x01, 0x00, 0x00, 0x02, 0x02, 0x02, 0x03, 0x00, 0x01};  // two rows, end of bitmap
    seeds.push_back(kyvtest::make_bmp(s));
    return seeds;
}

// Two bytes of run-length code write up to 255 pixels: the loader's work follows its input at
// twice the rate of the other readers.
uint64_t WorkCap(const uint8_t*, size_t size) { return KYV::fuzz::InputWorkCap(2 * uint64_t(size)); }

KYV_FUZZ_TARGET(bmp, "BMP loader of the in-memory bitmap", Run, Seeds, 2500, false, ::KYV::fuzz::kMemoryFixed,
                ::KYV::fuzz::kWorkFollowsInput, &WorkCap);

}  // namespace
