/*
 * Exercises the C-style RGB888 bitmap functions and LEGACY::CBitmap against tiny BMP files.
 * make_bmp builds the file bytes, ScratchFile puts them on disk, and the loader turns them into
 * packed red, green, blue bytes in file row order, which the tests compare directly. Flipping is a
 * flag on both load and save. Map owns the bitmap records, while error records returned by the
 * load-into-buffer function are released by the test with std::free.
 */
#include "common/kyv_bitmap_rgb888.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "support/kyv_bitmap_fixture.h"

using kyvtest::BmpLayout;
using kyvtest::make_bmp;
using kyvtest::ScratchFile;

namespace {

// The records come from the library's own functions, so the smart pointer has to return them
// through the matching delete function, not plain delete.
struct MapDelete {
    void operator()(KYVRGB888BitMap* m) const { KYVRGB888BitMap_class_delete(m); }
};
using Map = std::unique_ptr<KYVRGB888BitMap, MapDelete>;

// A 2 x 2 24-bit file: bottom row (1,2,3) (4,5,6), top row (7,8,9) (10,11,12) as red, green, blue.
std::vector<uint8_t> two_by_two()
{
    // Each row is 6 bytes of blue, green, red plus 2 zero bytes, because BMP rows are padded to a
    // multiple of 4.
    return make_bmp({2, 2, 24, 0, 40, 0, {}, {}, {3, 2, 1, 6, 5, 4, 0, 0, 9, 8, 7, 12, 11, 10, 0, 0}});
}

TEST(Rgb888, LoadGivesRedGreenBlueInFileRowOrder)
{
    ScratchFile file(L"rgb_load.bmp");
    file.write(two_by_two());
    Map map(KYVRGB888BitMap_openAndLoadBMPBitmap(file.narrow().c_str(), false));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(KYVRGB888BitMap_getWidthInPixels(map.get()), 2u);
    EXPECT_EQ(KYVRGB888BitMap_getNumberOfPixels(map.get()), 4u);
    EXPECT_EQ(KYVRGB888BitMap_getWidthInBytes(map.get()), 6u);
    EXPECT_EQ(KYVRGB888BitMap_getSizeInBytes(map.get()), 12u);
    EXPECT_EQ(KYVRGB888BitMap_getBitsPerPixel(map.get()), 24u);
    EXPECT_EQ(KYVRGB888BitMap_getBitmap(map.get()), nullptr);
    const uint8_t expected[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(std::memcmp(KYVRGB888BitMap_getPixelsAsUnsignedBytes(map.get()), expected, 12), 0);

    Map flipped(KYVRGB888BitMap_openAndLoadBMPBitmap(file.narrow().c_str(), true));
    ASSERT_NE(flipped, nullptr);
    // With the flip flag the file's second row comes first, so the first red is 7 instead of 1.
    EXPECT_EQ(flipped->pixels[0].red, 7);

    ScratchFile missing(L"rgb_missing.bmp");
    EXPECT_EQ(KYVRGB888BitMap_openAndLoadBMPBitmap(missing.narrow().c_str(), false), nullptr);
}

TEST(Rgb888, LoadIntoExistingBufferChecksTheSize)
{
    ScratchFile file(L"rgb_existing.bmp");
    file.write(two_by_two());
    Map map(KYVRGB888BitMap_class_new());
    // Zeroed so that initialization starts from known field values.
    std::memset(map.get(), 0, sizeof(KYVRGB888BitMap));
    // 3 x 2 pixels take 18 bytes while the file holds 2 x 2, so the load must refuse. The 0x33
    // fill then shows that the refused load left the pixels alone.
    KYVRGB888BitMap_initializeForPixelWidthHeight(map.get(), 3, 2);
    std::memset(map->pixels, 0x33, 18);
    KYVErrorOld* error = KYVRGB888BitMap_openAndLoadBMPBitmapIntoExistingBitmapBuffer(map.get(), file.narrow().c_str(), false);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->category, 0);  // an empty record
    EXPECT_EQ(error->message, nullptr);
    std::free(error);
    EXPECT_EQ(map->pixels[0].red, 0x33);

    Map fits(KYVRGB888BitMap_class_new());
    std::memset(fits.get(), 0, sizeof(KYVRGB888BitMap));
    KYVRGB888BitMap_initializeForPixelWidthHeight(fits.get(), 2, 2);
    // Success is reported as a null error, so there is nothing to free here.
    EXPECT_EQ(KYVRGB888BitMap_openAndLoadBMPBitmapIntoExistingBitmapBuffer(fits.get(), file.narrow().c_str(), true), nullptr);
    EXPECT_EQ(fits->pixels[0].red, 7);

    ScratchFile damaged(L"rgb_damaged.bmp");
    // Just the signature and two more bytes, so reading the header runs out of data.
    damaged.write(std::vector<uint8_t>{'B', 'M', 0, 0});
    error = KYVRGB888BitMap_openAndLoadBMPBitmapIntoExistingBitmapBuffer(fits.get(), damaged.narrow().c_str(), false);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, KYVErrorCode_ReadingFile);
    std::free(error);
}

TEST(Rgb888, SaveWritesA24BitFileThatLoadsBack)
{
    Map map(KYVRGB888BitMap_class_new());
    std::memset(map.get(), 0, sizeof(KYVRGB888BitMap));
    KYVRGB888BitMap_initializeForPixelWidthHeight(map.get(), 3, 2);
    // The bytes become 0, 10, ... 170, all different and within a byte's range.
    for (uint8_t i = 0; i < 18; ++i)
        KYVRGB888BitMap_getPixelsAsUnsignedBytes(map.get())[i] = uint8_t(i * 10);
    ScratchFile file(L"rgb_save.bmp");
    EXPECT_EQ(KYVRGB888BitMap_saveRGB24BitmapAsBMPRGB24BitmapFile(map.get(), file.narrow().c_str(), false), 0);
    // Offset 28 holds the 16-bit depth. The mask drops the low half of the compression field that
    // follows it.
    EXPECT_EQ(kyvtest::get32(file.read(), 28) & 0xFFFF, 24u);
    Map back(KYVRGB888BitMap_openAndLoadBMPBitmap(file.narrow().c_str(), false));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::memcmp(back->pixels, map->pixels, 18), 0);

    // Flipping on save flips the record itself too.
    EXPECT_EQ(KYVRGB888BitMap_saveRGB24BitmapAsBMPRGB24BitmapFile(map.get(), file.narrow().c_str(), true), 0);
    // The second row starts at byte 3 * 3 = 9, whose value is 9 * 10 = 90.
    EXPECT_EQ(map->pixels[0].red, 90);
    ScratchFile folder(L"no_such_folder\\x.bmp");
    EXPECT_NE(KYVRGB888BitMap_saveRGB24BitmapAsBMPRGB24BitmapFile(map.get(), folder.narrow().c_str(), false), 0);
}

TEST(Rgb888, PixelLayoutHelpers)
{
    uint8_t rgba[8] = {1, 2, 3, 4, 5, 6, 7, 8}, rgb[6] = {};
    // The count is in pixels, not bytes. Alpha is dropped here and comes back as 255 in the
    // opposite direction.
    KYVRGB888BitMap_class_bitmapCopyRGBA32BitmapToRGB24Bitmap(2, rgba, rgb);
    const uint8_t packed[6] = {1, 2, 3, 5, 6, 7};
    EXPECT_EQ(std::memcmp(rgb, packed, 6), 0);
    uint8_t wide[8] = {};
    KYVRGB888BitMap_class_bitmapCopyRGB24BitmapToRGBA32Bitmap(2, packed, wide);
    const uint8_t opaque[8] = {1, 2, 3, 255, 5, 6, 7, 255};
    EXPECT_EQ(std::memcmp(wide, opaque, 8), 0);

    uint8_t swap[7] = {1, 2, 3, 4, 5, 6, 7};
    // The length is in bytes. Two whole triples are swapped, and the seventh byte, which has no
    // full triple, stays put.
    convertBySwapping_RGB_And_GBR_Order(swap, 7);
    const uint8_t swapped[7] = {3, 2, 1, 6, 5, 4, 7};
    EXPECT_EQ(std::memcmp(swap, swapped, 7), 0);

    uint8_t rows[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 2 x 3 pixels of 2 bytes
    convertByFlippingVerticallyAroundXAxis(rows, 2, 3, 2);
    const uint8_t vertical[12] = {9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(rows, vertical, 12), 0);
    // Works on the rows already flipped above. Pixels swap places but keep their inner byte order:
    // 9, 10, 11, 12 becomes 11, 12, 9, 10.
    convertByFlippingHorizontallyAroundYAxis(rows, 2, 3, 2);
    const uint8_t horizontal[12] = {11, 12, 9, 10, 7, 8, 5, 6, 3, 4, 1, 2};
    EXPECT_EQ(std::memcmp(rows, horizontal, 12), 0);
}

TEST(Rgb888, LegacyBitmapTakesNarrowNames)
{
    ScratchFile file(L"legacy.bmp");
    file.write(two_by_two());
    LEGACY::CBitmap bitmap;
    ASSERT_TRUE(bitmap.Load(file.narrow().c_str()));
    EXPECT_EQ(bitmap.GetWidth(), 2u);
    EXPECT_EQ(bitmap.GetBitCount(), 24u);
    ScratchFile out(L"legacy_out.bmp");
    EXPECT_TRUE(bitmap.Save(out.narrow().c_str(), 32));
    EXPECT_FALSE(bitmap.Save(out.narrow().c_str(), 3));
    EXPECT_EQ(LEGACY::CBitmap::CColor::Convert(31, 5, 8), 255u);
}

}  // namespace
