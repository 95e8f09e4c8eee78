/*
 * Checks how KYV::CBitmap decodes BMP files of each supported depth and how it handles odd or
 * absent files. load_cases pairs a file layout with the pixels it must produce; the parameterized
 * test writes the layout through make_bmp and ScratchFile, loads it, and compares red, green,
 * blue, alpha values in file row order. Padding is mostly filled with nonzero bytes, so a decoder
 * that strays into it gives visibly wrong pixels. Single tests cover row direction, wide names,
 * failed loads and the palette count.
 */
#include "common/kyv_bitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>

#include "support/kyv_bitmap_fixture.h"

using kyvtest::BmpLayout;
using kyvtest::make_bmp;
using kyvtest::ScratchFile;
using Rgba = std::array<uint8_t, 4>;

namespace {

std::vector<Rgba> pixels_of(const KYV::CBitmap& b)
{
    std::vector<Rgba> out(b.GetWidth() * b.GetHeight());
    // An empty picture has nothing to copy, so its pixel pointer is not touched.
    if (!out.empty())
        std::memcpy(out.data(), b.GetBits(), out.size() * 4);
    return out;
}

std::vector<uint8_t> palette_bytes(const std::vector<Rgba>& entries)
{
    std::vector<uint8_t> out;
    for (const Rgba& e : entries)
        out.insert(out.end(), {e[2], e[1], e[0], e[3]});  // stored blue, green, red, alpha
    return out;
}

struct LoadCase {
    // Becomes part of both the scratch file name and the gtest parameter name, so it must be
    // unique and made of letters, digits or underscores.
    const char* name;
    BmpLayout layout;
    std::vector<Rgba> expected;  // in file row order
};

// gtest finds this by argument-dependent lookup and prints the name instead of dumping the raw
// bytes of the case.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

const std::vector<Rgba> kTwo = {{10, 20, 30, 40}, {200, 210, 220, 230}};
std::vector<Rgba> sixteen()
{
    std::vector<Rgba> p;
    for (uint8_t i = 0; i < 16; ++i)
        p.push_back({uint8_t(i * 16), uint8_t(255 - i), i, uint8_t(i + 100)});
    return p;
}
std::vector<Rgba> full256()
{
    std::vector<Rgba> p;
    // The counter is an int because a uint8_t would wrap before reaching 256 and loop forever.
    for (int i = 0; i < 256; ++i)
        p.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 255});
    return p;
}

std::vector<LoadCase> load_cases()
{
    std::vector<LoadCase> cases;
    // 1 bit, 10 wide: rows of 4 bytes, only 10 pixels per row decoded, highest bit first.
    cases.push_back({"OneBit", {10, 2, 1, 0, 40, 2, palette_bytes(kTwo), {}, {0xA5, 0xC0, 0xFF, 0xFF, 0x00, 0x40, 0, 0}},
                     {}});
    // 0xA5 is 10100101, and the top two bits of 0xC0 supply pixels nine and ten.
    for (int bits : {1, 0, 1, 0, 0, 1, 0, 1, 1, 1})
        cases.back().expected.push_back(kTwo[bits]);
    // 0x00 gives eight zeros, then the top bits of 0x40 give 0 and 1.
    for (int bits : {0, 0, 0, 0, 0, 0, 0, 0, 0, 1})
        cases.back().expected.push_back(kTwo[bits]);

    // 4 bits, 3 wide: high half first, rows padded to 4 bytes.
    const auto p16 = sixteen();
    // 0x1F splits into 1 and 15, and 0x70 gives 7. Its low half lies beyond the third pixel and is
    // ignored.
    cases.push_back({"FourBit", {3, 1, 4, 0, 40, 16, palette_bytes(p16), {}, {0x1F, 0x70, 0xEE, 0xEE}},
                     {p16[1], p16[15], p16[7]}});

    const auto p256 = full256();
    // The fourth byte of each row is padding. It is a valid index, 9, so reading it as a pixel
    // would shift the result rather than fail.
    cases.push_back({"EightBit", {3, 2, 8, 0, 40, 256, palette_bytes(p256), {}, {0, 1, 255, 9, 7, 8, 9, 9}},
                     {p256[0], p256[1], p256[255], p256[7], p256[8], p256[9]}});

    // 16-bit BI_RGB is 5-5-5 scaled by 8.
    cases.push_back({"SixteenBitRgb", {2, 1, 16, 0, 40, 0, {}, {}, {0xFF, 0x7F, 0x21, 0x04}},
                     {{248, 248, 248, 255}, {8, 8, 8, 255}}});

    // 24 bits, 5 wide: 15 bytes of pixels and 1 of padding per row.
    BmpLayout rgb{5, 2, 24, 0, 40, 0, {}, {}, {}};
    LoadCase c24{"TwentyFourBit", rgb, {}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 5; ++x) {
            // Blue and red change by column and green by row, so swapped channels or misplaced
            // rows show up.
            uint8_t b = uint8_t(10 * x), g = uint8_t(100 + y), r = uint8_t(200 + x);
            c24.layout.pixels.insert(c24.layout.pixels.end(), {b, g, r});
            c24.expected.push_back({r, g, b, 255});
        }
        c24.layout.pixels.push_back(0xEE);
    }
    cases.push_back(c24);

    cases.push_back({"ThirtyTwoBit", {2, 1, 32, 0, 40, 0, {}, {}, {1, 2, 3, 4, 5, 6, 7, 8}},
                     {{3, 2, 1, 4}, {7, 6, 5, 8}}});

    // Bit fields behind a 40-byte header: 5-6-5, no alpha mask so alpha is 0.
    cases.push_back({"BitFields565", {2, 1, 16, 3, 40, 0, {}, {0xF800, 0x07E0, 0x001F}, {0xFF, 0xFF, 0x1F, 0x08}},
                     {{255, 255, 255, 0}, {15, 0, 255, 0}}});

    // Bit fields inside a 108-byte header, alpha mask included.
    cases.push_back({"BitFieldsV4Alpha",
                     {1, 1, 32, 3, 108, 0, {}, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}, {1, 2, 3, 4}},
                     {{1, 2, 3, 4}}});

    // 8-bit run length: a run, an absolute run of 3 (padded), end of line, a delta, end of picture.
    BmpLayout rle{6, 3, 8, 1, 40, 256, palette_bytes(p256), {},
                {2, 5, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 1, 1, 9, 0, 1}};
    LoadCase cr{"RunLength8", rle, {}};
    // Pixels the stream skips stay all zero, alpha included. They do not take palette entry 0,
    // which is {0, 255, 0, 255}.
    const Rgba zero = {0, 0, 0, 0};
    // The end of line moves to row 1, column 0. The delta of 2 right and 1 down then puts the 9 at
    // row 2, column 2, entry 2 * 6 + 2 = 14.
    cr.expected = {p256[5], p256[5], p256[1], p256[2], p256[3], zero,
                   zero,    zero,    zero,    zero,    zero,    zero,
                   zero,    zero,    p256[9], zero,    zero,    zero};
    cases.push_back(cr);
    return cases;
}

class BmpLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(BmpLoad, DecodesPixelsInFileRowOrder)
{
    const LoadCase& c = GetParam();
    // Widens the name one character at a time, which is enough for ASCII names.
    ScratchFile file(std::wstring(L"load_") + std::wstring(c.name, c.name + std::strlen(c.name)) + L".bmp");
    file.write(make_bmp(c.layout));
    KYV::CBitmap bitmap;
    ASSERT_TRUE(bitmap.Load(file.wide()));
    EXPECT_EQ(bitmap.GetWidth(), uint32_t(c.layout.width));
    EXPECT_EQ(bitmap.GetHeight(), uint32_t(c.layout.height));
    // This reports the depth of the file, although the pixels in memory take 4 bytes at every
    // depth.
    EXPECT_EQ(bitmap.GetBitCount(), c.layout.bitsPerPixel);
    EXPECT_EQ(pixels_of(bitmap), c.expected);
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, BmpLoad, testing::ValuesIn(load_cases()),
                         [](const testing::TestParamInfo<LoadCase>& i) { return std::string(i.param.name); });

TEST(BmpLoad, TopDownFileKeepsFileRowOrder)
{
    ScratchFile file(L"topdown.bmp");
    // The height of -2 marks a top-down file. GetHeight drops the sign, IsTopDown keeps it, and
    // the rows are not reordered.
    file.write(make_bmp({1, -2, 24, 0, 40, 0, {}, {}, {1, 2, 3, 0, 4, 5, 6, 0}}));
    KYV::CBitmap bitmap;
    ASSERT_TRUE(bitmap.Load(file.wide()));
    EXPECT_EQ(bitmap.GetHeight(), 2u);
    EXPECT_TRUE(bitmap.IsTopDown());
    EXPECT_EQ(pixels_of(bitmap), (std::vector<Rgba>{{3, 2, 1, 255}, {6, 5, 4, 255}}));
}

TEST(BmpLoad, WideFileNameIsOpenedAsWide)
{
    ScratchFile file(L"\u65E5\u672C\u0416.bmp");
    file.write(make_bmp({1, 1, 24, 0, 40, 0, {}, {}, {1, 2, 3, 0}}));
    KYV::CBitmap bitmap;
    EXPECT_TRUE(bitmap.Load(file.wide()));
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(KYV::CBitmap::GetPixelDimensions(file.wide(), w, h));
    EXPECT_EQ(w, 1u);
    EXPECT_EQ(h, 1u);
}

TEST(BmpLoad, MissingFileKeepsThePicture)
{
    ScratchFile good(L"keep.bmp");
    good.write(make_bmp({1, 1, 24, 0, 40, 0, {}, {}, {1, 2, 3, 0}}));
    // Loaded first so that the failed load below has a picture to preserve.
    KYV::CBitmap bitmap(good.wide());
    ScratchFile missing(L"missing.bmp");
    EXPECT_FALSE(bitmap.Load(missing.wide()));
    EXPECT_EQ(bitmap.GetWidth(), 1u);
    uint32_t w = 0, h = 0;
    EXPECT_FALSE(KYV::CBitmap::GetPixelDimensions(missing.wide(), w, h));
}

TEST(BmpLoad, EightBitNeedsColoursUsedOfTheFullPalette)
{
    // All 256 palette entries are present but the count says 0. The loader does not take 0 to mean
    // a full palette, and accepts the same file once the count is 256.
    BmpLayout layout{1, 1, 8, 0, 40, 0, palette_bytes(full256()), {}, {0, 0, 0, 0}};
    ScratchFile file(L"cu.bmp");
    file.write(make_bmp(layout));
    KYV::CBitmap bitmap;
    EXPECT_FALSE(bitmap.Load(file.wide()));
    layout.colorsUsed = 256;
    file.write(make_bmp(layout));
    EXPECT_TRUE(bitmap.Load(file.wide()));
}

}  // namespace
