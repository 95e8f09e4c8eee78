// Damaged and unsupported BMP files fail to load and leave the picture empty.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <random>

#include "common/kyv_bitmap.h"
#include "support/kyv_bitmap_fixture.h"

using kyvtest::BmpLayout;
using kyvtest::make_bmp;
using kyvtest::ScratchFile;

namespace {

// The intact file that the damage starts from. A row of 3 pixels takes 9 bytes, padded to 12, so
// two rows need exactly 24 bytes behind 54 bytes of headers.
BmpLayout valid_24()
{
    BmpLayout s{3, 2, 24, 0, 40, 0, {}, {}, {}};
    s.pixels.assign(24, 0x5A);
    return s;
}

// The function edits the bytes of a valid file in place. The name becomes part of file names and
// of the test's name, so it must be unique and made of letters and digits.
struct DamageCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
};

// GoogleTest finds this by argument lookup. Without it, a failing case would be printed as the raw
// bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// BMP fields are little-endian, so the low byte goes first: 60000 is stored as 60 EA 00 00. The
// caller must leave four bytes from the offset on.
void set32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

void set16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// Offsets are those of the file header and the 40-byte info header: 10 data offset, 14 header
// size, 18 width, 22 height, 28 bit count, 30 compression, 46 colours used. Several cases are
// close calls: height 3 needs 36 bytes of pixels where 24 exist, and data offset 60 leaves 18 of
// the 24. The minimum height has no positive counterpart in 32 bits, so it cannot be turned into a
// row count by negation.
const DamageCase kDamage[] = {
    {"NotBM", [](auto& b) { b[1] = 'A'; }},
    {"ZeroWidth", [](auto& b) { set32(b, 18, 0); }},
    {"NegativeWidth", [](auto& b) { set32(b, 18, uint32_t(-3)); }},
    {"ZeroHeight", [](auto& b) { set32(b, 22, 0); }},
    {"MinimumHeight", [](auto& b) { set32(b, 22, 0x80000000u); }},
    {"HugeWidth", [](auto& b) { set32(b, 18, 0x7FFFFFFF); }},
    {"HugePictureSmallFile", [](auto& b) { set32(b, 18, 60000); set32(b, 22, 60000); }},
    {"RowsBeyondFile", [](auto& b) { set32(b, 22, 3); }},
    {"OddDepth", [](auto& b) { set16(b, 28, 7); }},
    {"ZeroDepth", [](auto& b) { set16(b, 28, 0); }},
    {"RunLength4", [](auto& b) { set32(b, 30, 2); }},
    {"RunLength8At24Bits", [](auto& b) { set32(b, 30, 1); }},
    {"BitFieldsAt24Bits", [](auto& b) { set32(b, 30, 3); }},
    {"EmbeddedJpeg", [](auto& b) { set32(b, 30, 4); }},
    {"CoreHeader", [](auto& b) { set32(b, 14, 12); }},
    {"HeaderLargerThanFile", [](auto& b) { set32(b, 14, 5000); }},
    {"DataOffsetBeyondFile", [](auto& b) { set32(b, 10, 100000); }},
    {"DataOffsetLeavesTooLittle", [](auto& b) { set32(b, 10, 60); }},
    {"PaletteWithoutRoom", [](auto& b) { set16(b, 28, 8); set32(b, 46, 256); }},
    {"ColoursUsedWrong", [](auto& b) { set16(b, 28, 1); set32(b, 46, 3); }},
};

class BmpDamaged : public testing::TestWithParam<DamageCase> {};

TEST_P(BmpDamaged, FailsAndLeavesNoPicture)
{
    // Names of their own: the cases run as parallel processes.
    const std::wstring name(GetParam().name, GetParam().name + std::strlen(GetParam().name));
    ScratchFile good(L"damaged_good_" + name + L".bmp");
    good.write(make_bmp(valid_24()));
    // The bitmap holds a picture before the damaged file is loaded, so the checks below show that
    // a failed Load clears it and does not merely leave an empty object empty.
    KYV::CBitmap bitmap(good.wide());
    ASSERT_EQ(bitmap.GetWidth(), 3u);

    std::vector<uint8_t> bytes = make_bmp(valid_24());
    GetParam().damage(bytes);
    ScratchFile file(L"damaged_" + name + L".bmp");
    file.write(bytes);
    EXPECT_FALSE(bitmap.Load(file.wide()));
    EXPECT_EQ(bitmap.GetWidth(), 0u);
    EXPECT_EQ(bitmap.GetHeight(), 0u);
    EXPECT_EQ(bitmap.GetBits(), nullptr);
    EXPECT_EQ(bitmap.GetBitMapSize(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Headers, BmpDamaged, testing::ValuesIn(kDamage),
                         [](const testing::TestParamInfo<DamageCase>& i) { return std::string(i.param.name); });

TEST(BmpDamaged, EveryTruncationFails)
{
    // Covers both ways of reading pixels: plain rows, whose length is known from the header, and
    // run-length data, where the end shows only while decoding.
    for (const BmpLayout& layout : {valid_24(), BmpLayout{2, 2, 8, 1, 40, 256, std::vector<uint8_t>(1024, 7), {},
                                                     {0, 3, 1, 2, 3, 0, 0, 0, 2, 1, 0, 1}}}) {
        const std::vector<uint8_t> bytes = make_bmp(layout);
        ScratchFile file(L"truncated.bmp");
        for (size_t length = 0; length < bytes.size(); ++length) {
            file.write(std::vector<uint8_t>(bytes.begin(), bytes.begin() + length));
            KYV::CBitmap bitmap;
            // A run-length file cut right behind a complete command may still end cleanly.
            if (layout.compression == 0 || length < 14 + 40 + 1024)
                EXPECT_FALSE(bitmap.Load(file.wide())) << "length " << length;
            else
                bitmap.Load(file.wide());
        }
        // The whole file must load, which shows that the failures above came from the cut and not
        // from the layout.
        file.write(bytes);
        KYV::CBitmap bitmap;
        EXPECT_TRUE(bitmap.Load(file.wide()));
    }
}

TEST(BmpDamaged, RunLengthAbsoluteRunCutShortFails)
{
    // The command 0, 4 announces four literal indices, but only two follow before the file ends.
    BmpLayout layout{4, 1, 8, 1, 40, 256, std::vector<uint8_t>(1024, 0), {}, {0, 4, 1, 2}};
    ScratchFile file(L"rle_cut.bmp");
    file.write(make_bmp(layout));
    KYV::CBitmap bitmap;
    EXPECT_FALSE(bitmap.Load(file.wide()));
}

TEST(BmpDamaged, RunLengthRunsGoOnIntoTheNextRowAndStopAtThePicture)
{
    // Runs of 5 and 200 on a 4 x 3 picture, then a delta far outside it and a run there.
    std::vector<uint8_t> palette(1024, 0);
    for (int i = 0; i < 256; ++i)
        palette[size_t(i) * 4 + 3] = uint8_t(i);  // alpha byte = index
    // The picture has 12 pixels. The run of 5 fills a row of 4 and one more, the run of 200 is
    // used for the remaining 7, and the run behind the delta must write nothing. The index
    // reappears in each pixel's fourth byte through the palette above.
    BmpLayout layout{4, 3, 8, 1, 40, 256, palette, {}, {5, 7, 200, 9, 0, 2, 250, 250, 3, 1, 0, 1}};
    ScratchFile file(L"rle_clip.bmp");
    file.write(make_bmp(layout));
    KYV::CBitmap bitmap;
    ASSERT_TRUE(bitmap.Load(file.wide()));
    const uint8_t* p = bitmap.GetBits();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(p[i * 4 + 3], 7) << i;  // the first row, then on at the next row's start
    for (int i = 5; i < 12; ++i)
        EXPECT_EQ(p[i * 4 + 3], 9) << i;  // the long run up to the picture's last pixel
}

TEST(BmpDamaged, RandomBitFlipsNeverCrash)
{
    // The fixed seed makes every run damage the same bits, so a failing round can be repeated.
    std::mt19937 random(12345);
    // The data mixes plain runs, a literal run of five with its padding byte, and an end-of-row
    // command, so flips can turn one kind of command into another.
    BmpLayout layout{5, 3, 8, 1, 40, 256, std::vector<uint8_t>(1024, 1), {},
                 {3, 4, 0, 5, 1, 2, 3, 4, 5, 0, 0, 0, 2, 1, 1, 7, 8, 0, 1}};
    const std::vector<uint8_t> bytes = make_bmp(layout);
    ScratchFile file(L"flips.bmp");
    int loaded = 0;
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> damaged = bytes;
        for (int flip = 0; flip < 3; ++flip) {
            // Mostly in the headers and the run-length data, where the decisions are made.
            size_t at = random() % 2 ? random() % 54 : 1078 + random() % (bytes.size() - 1078);
            // Offsets 54 to 1077 are the palette and are left out. Flips may hit the same bit
            // twice and cancel out, so a round can change fewer than three bits.
            damaged[at] ^= uint8_t(1u << (random() % 8));
        }
        file.write(damaged);
        KYV::CBitmap bitmap;
        if (bitmap.Load(file.wide())) {
            ++loaded;
            // Either outcome is allowed, but it must be consistent: a loaded picture has four
            // bytes per pixel, a refused one has no bits.
            EXPECT_EQ(bitmap.GetBitMapSize(), bitmap.GetWidth() * bitmap.GetHeight() * 4);
        } else {
            EXPECT_EQ(bitmap.GetBits(), nullptr);
        }
    }
    // A loader that refused every file would otherwise pass without the size check above running
    // at all.
    EXPECT_GT(loaded, 0);
}

}  // namespace
