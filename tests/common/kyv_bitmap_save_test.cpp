// Saving BMP files, pixel conversions and the channel-mask helpers.

#include <gtest/gtest.h>

#include <cstring>

#include "common/kyv_bitmap.h"
#include "support/kyv_bitmap_fixture.h"

using kyvtest::get32;
using kyvtest::ScratchFile;
using Color = KYV::CBitmap::CColor;

namespace {

// A picture whose channels differ everywhere: red by column, green by row, blue and alpha mixed.
KYV::CBitmap make_picture(uint32_t width, int32_t height)
{
    // A negative height marks a top-down picture, so the row count is its absolute value.
    const uint32_t rows = uint32_t(height < 0 ? -height : height);
    std::vector<uint8_t> rgba;
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < width; ++x)
            rgba.insert(rgba.end(), {uint8_t(37 * x + 3), uint8_t(91 * y + 5), uint8_t(13 * (x + y)), uint8_t(200 + x)});
    KYV::CBitmap bitmap;
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void.
    EXPECT_TRUE(bitmap.SetBits(rgba.data(), width, height, 0xFF, 0xFF00, 0xFF0000, 0xFF000000));
    return bitmap;
}

// Reducing and widening again is lossy, so the expected value is computed with the same Convert:
// 255 becomes 31 in five bits and 255 again, but a five-bit 1 widens to 15.
uint8_t through(uint8_t v, uint32_t bits) { return uint8_t(Color::Convert(Color::Convert(v, 8, bits), bits, 8)); }

uint8_t palette_level(uint8_t v, int shift, int step)
{
    // The kept high bits pick a level, and each level but zero maps to the top of its range. With
    // shift 5 and step 32, 100 gives level 3 and 32 * 3 + 31 = 127.
    int i = v >> shift;
    return uint8_t(i == 0 ? 0 : step * i + step - 1);
}

// What each savable depth gives back after a reload.
void expect_round_trip(const uint8_t* in, const uint8_t* out, uint32_t depth)
{
    // A depth without a case here would pass unchecked, so a new value in the test instantiation
    // needs its own case.
    switch (depth) {
    case 32:
        EXPECT_EQ(std::memcmp(in, out, 4), 0);
        break;
    case 24:
        EXPECT_EQ(std::memcmp(in, out, 3), 0);
        EXPECT_EQ(out[3], 255);
        break;
    case 16:
        EXPECT_EQ(out[0], through(in[0], 5));
        EXPECT_EQ(out[1], through(in[1], 6));
        EXPECT_EQ(out[2], through(in[2], 5));
        EXPECT_EQ(out[3], 0);  // the 5-6-5 layout has no alpha mask
        break;
    // The index has three bits of red, three of green and two of blue, hence shifts of 5, 5 and 6.
    case 8:
        EXPECT_EQ(out[0], palette_level(in[0], 5, 32));
        EXPECT_EQ(out[1], palette_level(in[1], 5, 32));
        EXPECT_EQ(out[2], palette_level(in[2], 6, 64));
        EXPECT_EQ(out[3], 255);
        break;
    // Two bits of red and one each of green and blue. A single bit gives 0 for 127 and 255 for
    // 128.
    case 4:
        EXPECT_EQ(out[0], palette_level(in[0], 6, 64));
        EXPECT_EQ(out[1], (in[1] >> 7) * 255);
        EXPECT_EQ(out[2], (in[2] >> 7) * 255);
        EXPECT_EQ(out[3], 255);
        break;
    }
}

class BmpRoundTrip : public testing::TestWithParam<uint32_t> {};

TEST_P(BmpRoundTrip, SavedFileLoadsBackWithTheSameOrientation)
{
    const uint32_t depth = GetParam();
    // At width 5 every depth below 32 needs row padding, for example 15 bytes grown to 16 at 24
    // bits.
    for (int32_t height : {3, -3}) {
        KYV::CBitmap picture = make_picture(5, height);
        ScratchFile file(L"roundtrip_" + std::to_wstring(depth) + L".bmp");
        ASSERT_TRUE(picture.Save(file.wide(), depth));

        const std::vector<uint8_t> bytes = file.read();
        // 14 bytes of file header and 108 of info header. Stopping here keeps the header reads
        // below inside the vector.
        ASSERT_GE(bytes.size(), 122u);
        EXPECT_EQ(get32(bytes, 2), bytes.size());  // file size counts padding and palette
        EXPECT_EQ(int32_t(get32(bytes, 22)), 3);   // always bottom-up

        KYV::CBitmap loaded;
        ASSERT_TRUE(loaded.Load(file.wide()));
        ASSERT_EQ(loaded.GetWidth(), 5u);
        ASSERT_EQ(loaded.GetHeight(), 3u);
        for (uint32_t y = 0; y < 3; ++y) {
            // A top-down source has its rows reversed against the bottom-up file.
            const uint32_t sourceRow = height < 0 ? 2 - y : y;
            for (uint32_t x = 0; x < 5; ++x) {
                SCOPED_TRACE(testing::Message() << "height " << height << " x " << x << " y " << y);
                // Both buffers hold 5 pixels of 4 bytes per row. For height -3, y 0 and x 1,
                // source offset (2 * 5 + 1) * 4 = 44 is compared with loaded offset 4.
                expect_round_trip(picture.GetBits() + (sourceRow * 5 + x) * 4, loaded.GetBits() + (y * 5 + x) * 4,
                                  depth);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EverySavedDepth, BmpRoundTrip, testing::Values(4u, 8u, 16u, 24u, 32u));

TEST(BmpSave, TwentyFourBitHeaderAndPaddedRows)
{
    KYV::CBitmap picture = make_picture(5, 2);
    ScratchFile file(L"save24.bmp");
    ASSERT_TRUE(picture.Save(file.wide(), 24));
    const std::vector<uint8_t> b = file.read();
    ASSERT_EQ(b.size(), 122u + 32u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(get32(b, 2), 154u);
    EXPECT_EQ(get32(b, 10), 122u);
    EXPECT_EQ(get32(b, 14), 108u);
    EXPECT_EQ(get32(b, 30), 0u);   // BI_RGB
    EXPECT_EQ(get32(b, 34), 32u);  // two rows of 16 bytes
    EXPECT_EQ(get32(b, 38), 3780u);
    EXPECT_EQ(get32(b, 46), 0u);
    // First pixel blue, green, red; the 16th byte of the row is padding.
    const uint8_t* first = picture.GetBits();
    // The first pixel is red 3, green 5, blue 0, so the file bytes run 0, 5, 3.
    EXPECT_EQ(b[122], first[2]);
    EXPECT_EQ(b[123], first[1]);
    EXPECT_EQ(b[124], first[0]);
    EXPECT_EQ(b[122 + 15], 0);
}

TEST(BmpSave, ThirtyTwoBitWritesMasksAndPixelsAsStored)
{
    KYV::CBitmap picture = make_picture(2, 1);
    ScratchFile file(L"save32.bmp");
    ASSERT_TRUE(picture.Save(file.wide(), 32));
    const std::vector<uint8_t> b = file.read();
    ASSERT_EQ(b.size(), 130u);
    // Compression 3 means bit fields. The four masks that follow describe the in-memory byte
    // order, which is why the pixels can be written unconverted.
    EXPECT_EQ(get32(b, 30), 3u);
    EXPECT_EQ(get32(b, 54), 0x000000FFu);
    EXPECT_EQ(get32(b, 58), 0x0000FF00u);
    EXPECT_EQ(get32(b, 62), 0x00FF0000u);
    EXPECT_EQ(get32(b, 66), 0xFF000000u);
    EXPECT_EQ(std::memcmp(b.data() + 122, picture.GetBits(), 8), 0);
}

TEST(BmpSave, RefusedDepthsWriteNothing)
{
    KYV::CBitmap picture = make_picture(2, 2);
    // The depth has to be rejected before the file is opened, or an empty file would be left
    // behind.
    for (uint32_t depth : {0u, 1u, 2u, 3u, 12u, 15u, 48u, 64u}) {
        ScratchFile file(L"refused.bmp");
        EXPECT_FALSE(picture.Save(file.wide(), depth)) << depth;
        EXPECT_FALSE(file.exists()) << depth;
    }
    // A picture without pixels is refused even at a depth that is otherwise accepted.
    KYV::CBitmap empty;
    ScratchFile file(L"empty.bmp");
    EXPECT_FALSE(empty.Save(file.wide(), 24));
}

TEST(BmpSave, ReplacesALongerFileAndCopyReportsFailure)
{
    ScratchFile file(L"replace.bmp");
    // Longer than the new file, so a save that did not truncate would leave 0xAB bytes at the end.
    // The result is 122 bytes plus one pixel padded to 4.
    file.write(std::vector<uint8_t>(5000, 0xAB));
    KYV::CBitmap picture = make_picture(1, 1);
    ASSERT_TRUE(picture.Save(file.wide(), 24));
    EXPECT_EQ(file.read().size(), 126u);

    ScratchFile copy(L"copy.bmp"), missing(L"nothing_here.bmp");
    KYV::CBitmap worker;
    EXPECT_TRUE(worker.CopyFileTo(file.wide(), copy.wide()));
    // The source was saved with 24 bits and the copy has 32, so CopyFileTo re-encodes the picture
    // instead of duplicating bytes.
    EXPECT_EQ(get32(copy.read(), 28) & 0xFFFF, 32u);
    EXPECT_FALSE(worker.CopyFileTo(missing.wide(), copy.wide()));
}

TEST(BmpBits, SetBitsReadsThreeOrFourBytesByTheMasks)
{
    const uint8_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    KYV::CBitmap bitmap;
    // The masks cover 24 bits, so the source advances 3 bytes per pixel. Bytes 1, 2, 3 read as
    // 0x030201, whose red is 3, and alpha is 0 for lack of a mask.
    ASSERT_TRUE(bitmap.SetBits(source, 2, 1, 0xFF0000, 0xFF00, 0xFF, 0));
    const uint8_t three[8] = {3, 2, 1, 0, 6, 5, 4, 0};
    EXPECT_EQ(std::memcmp(bitmap.GetBits(), three, 8), 0);
    // Adding the alpha mask makes it 32 bits, so the second pixel now starts at byte 5 instead of
    // 4.
    ASSERT_TRUE(bitmap.SetBits(source, 2, 1, 0xFF0000, 0xFF00, 0xFF, 0xFF000000));
    const uint8_t four[8] = {3, 2, 1, 4, 7, 6, 5, 8};
    EXPECT_EQ(std::memcmp(bitmap.GetBits(), four, 8), 0);
    EXPECT_EQ(bitmap.GetBitCount(), 32u);
    // The refused call must leave the earlier picture in place, as the width check shows.
    EXPECT_FALSE(bitmap.SetBits(nullptr, 2, 1, 0xFF, 0xFF00, 0xFF0000, 0));
    EXPECT_EQ(bitmap.GetWidth(), 2u);
}

TEST(BmpBits, PackedLengthsAndLimits)
{
    KYV::CBitmap bitmap = make_picture(5, 2);
    uint32_t length = 0;
    // A null buffer asks for the needed length. The final flag pads rows from 15 to 16 bytes, and
    // this form adds 4 bytes beyond the rows.
    ASSERT_TRUE(bitmap.GetBits(nullptr, length, 0xFF0000, 0xFF00, 0xFF, 0, true));
    EXPECT_EQ(length, 16u * 2 + 4);
    ASSERT_TRUE(bitmap.GetBits(nullptr, length, 0xFF0000, 0xFF00, 0xFF, 0, false));
    EXPECT_EQ(length, 15u * 2 + 4);
    EXPECT_FALSE(bitmap.GetBits(nullptr, length, 0xFFFF0000, 0xFFFF, 0xFF, 0, false));  // 40 bits
    std::vector<uint8_t> small(10);
    // On input the length is the buffer's capacity. Ten bytes are short of the 36 needed.
    length = uint32_t(small.size());
    EXPECT_FALSE(bitmap.GetBits(small.data(), length, 0xFF0000, 0xFF00, 0xFF, 0, true));

    length = 0;
    EXPECT_TRUE(bitmap.GetBits(nullptr, length));
    EXPECT_EQ(length, 40u);
    // The filler shows that nothing is written past the 5 * 2 * 4 = 40 bytes, and the length
    // shrinks from capacity to bytes used.
    std::vector<uint8_t> all(100, 0xEE);
    length = uint32_t(all.size());
    EXPECT_TRUE(bitmap.GetBits(all.data(), length));
    EXPECT_EQ(length, 40u);
    EXPECT_EQ(all[40], 0xEE);
}

TEST(BmpBits, FixedPalettes)
{
    KYV::CBitmap bitmap = make_picture(3, 1);
    std::unique_ptr<KYV::_BGRA[]> palette;
    uint32_t size = 0, length = 0;
    ASSERT_TRUE(bitmap.GetBitsWithPalette(nullptr, length, 8, palette, size, false, true));
    EXPECT_EQ(length, 4u);
    std::vector<uint8_t> indices(length);
    ASSERT_TRUE(bitmap.GetBitsWithPalette(indices.data(), length, 8, palette, size, false, true));
    ASSERT_EQ(size, 256u);
    // The index is red + 8 * green + 64 * blue. Red level 3 gives 127, green level 1 gives 63 and
    // blue level 2 gives 64 * 2 + 63 = 191.
    const KYV::_BGRA& e = palette[3 + 8 * 1 + 64 * 2];
    EXPECT_EQ(e.red, 127);
    EXPECT_EQ(e.green, 63);
    EXPECT_EQ(e.blue, 191);
    EXPECT_EQ(e.alpha, 255);
    ASSERT_TRUE(bitmap.GetBitsWithPalette(indices.data(), length, 4, palette, size, false, true));
    ASSERT_EQ(size, 16u);
    // Red takes the two low bits, green the next and blue the highest, so this is red level 1 with
    // green and blue on.
    EXPECT_EQ(palette[1 + 4 + 8].red, 127);
    EXPECT_EQ(palette[1 + 4 + 8].green, 255);
    EXPECT_EQ(palette[1 + 4 + 8].blue, 255);
    EXPECT_FALSE(bitmap.GetBitsWithPalette(indices.data(), length, 24, palette, size, false, true));
    // A value the call must overwrite: with the sixth argument set, the reported palette size is
    // 0.
    size = 99;
    ASSERT_TRUE(bitmap.GetBitsWithPalette(indices.data(), length, 8, palette, size, true, true));
    EXPECT_EQ(size, 0u);
}

struct ConvertCase {
    uint32_t value, from, to, expected;
};

TEST(BmpColor, ConvertAndMaskHelpers)
{
    // Widening a nonzero value gives (value + 1) * 2^(added bits) - 1, so 1 from five bits becomes
    // 2 * 8 - 1 = 15. From zero bits, 5 becomes 6 * 256 - 1 = 0x5FF, which does not fit the target
    // width.
    const ConvertCase cases[] = {{1, 1, 8, 255}, {0, 1, 8, 0}, {255, 8, 5, 31}, {31, 5, 8, 255},
                                 {1, 5, 8, 15},  {7, 3, 3, 7}, {200, 8, 0, 0},  {5, 0, 8, 0x5FF}};
    for (const ConvertCase& c : cases)
        EXPECT_EQ(Color::Convert(c.value, c.from, c.to), c.expected) << c.value << " " << c.from << " " << c.to;
    EXPECT_EQ(Color::BitCountByMask(0xF800), 5u);
    // Full width is its own edge case, since shifting a 32-bit value by 32 is undefined in C++.
    EXPECT_EQ(Color::BitCountToMask(32), 0xFFFFFFFFu);
    EXPECT_EQ(Color::BitCountToMask(5), 31u);
    EXPECT_EQ(Color::BitPositionByMask(0x07E0), 5u);
    // An empty mask reports 32, one past the last bit position, and ComponentByMask then has to
    // give 0.
    EXPECT_EQ(Color::BitPositionByMask(0), 32u);
    EXPECT_EQ(Color::ComponentByMask(0xABCD, 0x0F00), 0xBu);
    EXPECT_EQ(Color::ComponentByMask(0xABCD, 0), 0u);
}

}  // namespace
