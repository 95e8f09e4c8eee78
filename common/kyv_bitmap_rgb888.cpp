/*
 * Gives narrow-name access to the bitmap class and keeps pictures as plain records with a heap
 * buffer of red, green, blue bytes. A load decodes the file into a temporary bitmap, sizes a
 * record from it or checks an existing one against it, packs the pixels into the record's buffer
 * and may flip the rows; a save takes the reverse way through SetBits. The record's fields build
 * on each other, so defaults come first, then sizes, then the buffer. Its bitmap field refers to
 * the temporary only while such a call runs.
 */
#include "common/kyv_bitmap_rgb888.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace LEGACY {

bool CBitmap::Load(const char* fileName) {
    FILE* file = fileName ? std::fopen(fileName, "rb") : nullptr;
    if (!file) return false;
    bool ok = LoadFrom(file);
    std::fclose(file);
    return ok;
}

bool CBitmap::Save(const char* fileName, uint32_t bitsPerPixel) {
    if (!fileName || !IsSavableDepth(bitsPerPixel) || !KYV::CBitmap::GetBits()) return false;
    // The name is in the ANSI code page, as the run time's narrow fopen reads it.
    const int length = MultiByteToWideChar(CP_ACP, 0, fileName, -1, nullptr, 0);
    if (length <= 0) return false;
    std::vector<wchar_t> wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, fileName, -1, wide.data(), length);
    return KYV::CBitmap::Save(wide.data(), bitsPerPixel);
}

}  // namespace LEGACY

namespace {

// Masks that make CBitmap::GetBits and SetBits speak red, green, blue bytes.
constexpr uint32_t kRed = 0xFF, kGreen = 0xFF00, kBlue = 0xFF0000;

bool load_pixels(KYVRGB888BitMap* map, LEGACY::CBitmap& bitmap, bool flip) {
    uint32_t length = map->sizeInBytes;
    if (!map->pixels || !bitmap.GetBits(map->pixels, length, kRed, kGreen, kBlue, 0, false)) return false;
    if (flip)
        convertByFlippingVerticallyAroundXAxis(KYVRGB888BitMap_getPixelsAsUnsignedBytes(map),
                                               map->widthInPixels, map->heightInPixels, map->bytesPerPixel);
    return true;
}

}  // namespace

// The memory isn't cleared. pixels must be set or zeroed before KYVRGB888BitMap_class_delete,
// which frees whatever address it holds.
KYVRGB888BitMap* KYVRGB888BitMap_class_new() {
    void* memory = std::malloc(sizeof(KYVRGB888BitMap));
    if (!memory) throw std::bad_alloc();
    return static_cast<KYVRGB888BitMap*>(memory);
}

void KYVRGB888BitMap_class_delete(KYVRGB888BitMap* map) {
    if (map) {
        std::free(map->pixels);
        std::free(map);
    }
}

void KYVRGB888BitMap_initializeDefaults(KYVRGB888BitMap* map) {
    map->bytesPerPixel = 3;
    map->bitsPerPixel = 24;
}

// For a record without a buffer: an address already in pixels is overwritten, not freed.
void KYVRGB888BitMap_initializeForPixelWidthHeight(KYVRGB888BitMap* map, uint32_t width, uint32_t height) {
    KYVRGB888BitMap_initializeDefaults(map);
    map->widthInPixels = width;
    map->heightInPixels = height;
    KYVRGB888BitMap_calculateSizes(map);
    KYVRGB888BitMap_initializeRGB888PixelBitMap(map);
}

// Needs bytesPerPixel set before. 10 by 4 pixels at 3 bytes give 40 pixels, 30 bytes a row and 120
// in all.
void KYVRGB888BitMap_calculateSizes(KYVRGB888BitMap* map) {
    map->numberOfPixels = map->widthInPixels * map->heightInPixels;
    map->widthInBytes = map->widthInPixels * map->bytesPerPixel;
    map->sizeInBytes = map->widthInPixels * map->heightInPixels * map->bytesPerPixel;
}

void KYVRGB888BitMap_initializeRGB888PixelBitMap(KYVRGB888BitMap* map) {
    // The extra byte keeps the request above zero for an empty picture, so null can only mean that
    // the allocation failed. The pixels start black.
    map->pixels = static_cast<KYVRGB888Pixel*>(std::calloc(size_t(map->numberOfPixels) * 3 + 1, 1));
    if (!map->pixels) throw std::bad_alloc();
}

uint32_t KYVRGB888BitMap_getWidthInPixels(const KYVRGB888BitMap* map) { return map->widthInPixels; }
// The setters store one field and recompute nothing; after a change of width, height or
// bytesPerPixel, KYVRGB888BitMap_calculateSizes brings the sizes into line.
void KYVRGB888BitMap_setWidthInPixels(KYVRGB888BitMap* map, uint32_t value) { map->widthInPixels = value; }
uint32_t KYVRGB888BitMap_getHeightInPixels(const KYVRGB888BitMap* map) { return map->heightInPixels; }
void KYVRGB888BitMap_setHeightInPixels(KYVRGB888BitMap* map, uint32_t value) { map->heightInPixels = value; }
uint32_t KYVRGB888BitMap_getNumberOfPixels(const KYVRGB888BitMap* map) { return map->numberOfPixels; }
void KYVRGB888BitMap_setNumberOfPixels(KYVRGB888BitMap* map, uint32_t value) { map->numberOfPixels = value; }
uint32_t KYVRGB888BitMap_getWidthInBytes(const KYVRGB888BitMap* map) { return map->widthInBytes; }
void KYVRGB888BitMap_setWidthInBytes(KYVRGB888BitMap* map, uint32_t value) { map->widthInBytes = value; }
uint32_t KYVRGB888BitMap_getSizeInBytes(const KYVRGB888BitMap* map) { return map->sizeInBytes; }
void KYVRGB888BitMap_setSizeInBytes(KYVRGB888BitMap* map, uint32_t value) { map->sizeInBytes = value; }
uint32_t KYVRGB888BitMap_getBytesPerPixel(const KYVRGB888BitMap* map) { return map->bytesPerPixel; }
void KYVRGB888BitMap_setBytesPerPixel(KYVRGB888BitMap* map, uint32_t value) { map->bytesPerPixel = value; }
uint32_t KYVRGB888BitMap_getBitsPerPixel(const KYVRGB888BitMap* map) { return map->bitsPerPixel; }
void KYVRGB888BitMap_setBitsPerPixel(KYVRGB888BitMap* map, uint32_t value) { map->bitsPerPixel = value; }
KYVRGB888Pixel* KYVRGB888BitMap_getPixels(const KYVRGB888BitMap* map) { return map->pixels; }
unsigned char* KYVRGB888BitMap_getPixelsAsUnsignedBytes(const KYVRGB888BitMap* map) {
    return reinterpret_cast<unsigned char*>(map->pixels);
}
// The former buffer isn't freed here, and the new one must come from malloc or calloc, as
// KYVRGB888BitMap_class_delete passes it to free.
void KYVRGB888BitMap_setPixels(KYVRGB888BitMap* map, KYVRGB888Pixel* pixels) { map->pixels = pixels; }
LEGACY::CBitmap* KYVRGB888BitMap_getBitmap(const KYVRGB888BitMap* map) { return map->bitmap; }
void KYVRGB888BitMap_setBitmap(KYVRGB888BitMap* map, LEGACY::CBitmap* bitmap) { map->bitmap = bitmap; }

bool KYVRGB888BitMap_writeRGB888BytesToRawRGB888File(const KYVRGB888BitMap* map, FILE* file) {
    size_t written = std::fwrite(map->pixels, 1, map->sizeInBytes, file);
    std::fflush(file);
    return written == map->sizeInBytes;
}

// Returns null when the file can't be loaded; otherwise the caller owns the record and releases it
// with KYVRGB888BitMap_class_delete. flip reverses the rows whatever order the file had: an
// ordinary bottom-up file comes out top row first.
KYVRGB888BitMap* KYVRGB888BitMap_openAndLoadBMPBitmap(const char* fileName, bool flip) {
    LEGACY::CBitmap bitmap;
    if (!bitmap.Load(fileName)) return nullptr;
    KYVRGB888BitMap* map = KYVRGB888BitMap_class_new();
    std::memset(map, 0, sizeof *map);
    map->bitmap = &bitmap;
    KYVRGB888BitMap_initializeForPixelWidthHeight(map, bitmap.GetWidth(), bitmap.GetHeight());
    bool ok = load_pixels(map, bitmap, flip);
    // bitmap dies with this function, so the record must not keep its address.
    map->bitmap = nullptr;
    if (!ok) {
        KYVRGB888BitMap_class_delete(map);
        return nullptr;
    }
    return map;
}

// Returns null for success and an error object otherwise.
KYVErrorOld* KYVRGB888BitMap_openAndLoadBMPBitmapIntoExistingBitmapBuffer(KYVRGB888BitMap* map,
                                                                          const char* fileName, bool flip) {
    LEGACY::CBitmap bitmap;
    if (!bitmap.Load(fileName))
        return KYVError_newErrorReadingFile("can't load BMP file", __func__, __FILE__, __LINE__);
    // The record must already have the file's size, and its buffer is untouched on a mismatch.
    // With equal sides the count is at most 2^26, so tripling it fits in 32 bits.
    if (bitmap.GetWidth() != map->widthInPixels || bitmap.GetHeight() != map->heightInPixels ||
        uint64_t(map->numberOfPixels) != uint64_t(map->widthInPixels) * map->heightInPixels ||
        map->sizeInBytes < map->numberOfPixels * 3)
        return KYVError_new();
    map->bitmap = &bitmap;
    bool ok = load_pixels(map, bitmap, flip);
    map->bitmap = nullptr;
    return ok ? nullptr : KYVError_new();
}

// Returns 0 for success and 1 for failure. The flip works on the record's own pixels and isn't
// undone, so they stay flipped after the call, even when saving fails.
int KYVRGB888BitMap_saveRGB24BitmapAsBMPRGB24BitmapFile(KYVRGB888BitMap* map, const char* fileName,
                                                        bool flip) {
    if (flip)
        convertByFlippingVerticallyAroundXAxis(KYVRGB888BitMap_getPixelsAsUnsignedBytes(map),
                                               map->widthInPixels, map->heightInPixels, map->bytesPerPixel);
    LEGACY::CBitmap bitmap;
    map->bitmap = &bitmap;
    bool ok = bitmap.SetBits(map->pixels, map->widthInPixels, int32_t(map->heightInPixels), kRed, kGreen,
                             kBlue, 0) &&
              bitmap.Save(fileName, 24);
    map->bitmap = nullptr;
    return ok ? 0 : 1;
}

void KYVRGB888BitMap_class_bitmapCopyRGBA32BitmapToRGB24Bitmap(uint32_t count, const uint8_t* source,
                                                               uint8_t* target) {
    for (uint32_t i = 0; i < count; ++i, source += 4, target += 3) std::memcpy(target, source, 3);
}

void KYVRGB888BitMap_class_bitmapCopyRGB24BitmapToRGBA32Bitmap(uint32_t count, const uint8_t* source,
                                                               uint8_t* target) {
    for (uint32_t i = 0; i < count; ++i, source += 3, target += 4) {
        std::memcpy(target, source, 3);
        target[3] = 255;
    }
}

// Swaps the first and third byte of each triple, so 10 20 30 becomes 30 20 10 and a second call
// restores it. One or two bytes left at the end aren't changed.
void convertBySwapping_RGB_And_GBR_Order(uint8_t* bytes, uint64_t length) {
    for (uint64_t i = 0; i + 3 <= length; i += 3) std::swap(bytes[i], bytes[i + 2]);
}

void convertByFlippingVerticallyAroundXAxis(uint8_t* pixels, uint32_t width, uint32_t height,
                                            uint32_t bytesPerPixel) {
    const uint64_t rowSize = uint64_t(width) * bytesPerPixel;
    // Swaps row i with its mirror row; with 5 rows that is 0 with 4 and 1 with 3, and row 2 stays.
    // Rows must be packed without padding.
    for (uint32_t i = 0; i < height / 2; ++i)
        std::swap_ranges(pixels + i * rowSize, pixels + (i + 1) * rowSize,
                         pixels + (height - 1 - i) * rowSize);
}

void convertByFlippingHorizontallyAroundYAxis(uint8_t* pixels, uint32_t width, uint32_t height,
                                              uint32_t bytesPerPixel) {
    const uint64_t rowSize = uint64_t(width) * bytesPerPixel;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels + y * rowSize;
        // right is one past the next pixel to swap. Width 4 swaps 0 with 3 and 1 with 2. Testing
        // left + 1 rather than right - 1 keeps width 0 from wrapping.
        for (uint32_t left = 0, right = width; left + 1 < right; ++left, --right)
            std::swap_ranges(row + uint64_t(left) * bytesPerPixel, row + uint64_t(left + 1) * bytesPerPixel,
                             row + uint64_t(right - 1) * bytesPerPixel);
    }
}
