#pragma once
// The procedural 24-bit bitmap record (packed red, green, blue pixels) and the
// 8-bit-name twin of KYV::CBitmap that loads and saves it. No reader of the
// player goes through it: the image sequences read BMP pictures with
// KYV::CBitmap; this module is kept for procedural callers and its tests.

#include <cstdint>
#include <cstdio>

#include "common/kyv_bitmap.h"
#include "common/kyv_error_record.h"

namespace LEGACY {

// KYV::CBitmap taking 8-bit file names, passed to the run time as they are.
class CBitmap : private KYV::CBitmap {
public:
    using CColor = KYV::CBitmap::CColor;

    CBitmap() = default;

    bool Load(const char* fileName);
    bool Save(const char* fileName, uint32_t bitsPerPixel);

    using KYV::CBitmap::Dispose;
    using KYV::CBitmap::GetBitCount;
    using KYV::CBitmap::GetBitsWithPalette;
    using KYV::CBitmap::GetHeight;
    using KYV::CBitmap::GetWidth;
    using KYV::CBitmap::SetBits;

    bool GetBits(void* buffer, uint32_t& length, uint32_t redMask, uint32_t greenMask,
                 uint32_t blueMask, uint32_t alphaMask, bool pad) const
    {
        return KYV::CBitmap::GetBits(buffer, length, redMask, greenMask, blueMask, alphaMask, pad);
    }
};

}  // namespace LEGACY

struct KYVRGB888Pixel {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

struct KYVRGB888BitMap {
    uint32_t widthInPixels;
    uint32_t heightInPixels;
    uint32_t numberOfPixels;
    uint32_t widthInBytes;
    uint32_t sizeInBytes;
    uint32_t bytesPerPixel;
    uint32_t bitsPerPixel;
    KYVRGB888Pixel* pixels;   // malloc'ed, rows of widthInBytes without padding
    LEGACY::CBitmap* bitmap;  // set only while a load or save runs
};

KYVRGB888BitMap* KYVRGB888BitMap_class_new();
// Frees the pixels and the record (either may be null).
void KYVRGB888BitMap_class_delete(KYVRGB888BitMap* map);
void KYVRGB888BitMap_initializeDefaults(KYVRGB888BitMap* map);
void KYVRGB888BitMap_initializeForPixelWidthHeight(KYVRGB888BitMap* map, uint32_t width, uint32_t height);
void KYVRGB888BitMap_calculateSizes(KYVRGB888BitMap* map);
void KYVRGB888BitMap_initializeRGB888PixelBitMap(KYVRGB888BitMap* map);

uint32_t KYVRGB888BitMap_getWidthInPixels(const KYVRGB888BitMap* map);
void KYVRGB888BitMap_setWidthInPixels(KYVRGB888BitMap* map, uint32_t value);
uint32_t KYVRGB888BitMap_getHeightInPixels(const KYVRGB888BitMap* map);
void KYVRGB888BitMap_setHeightInPixels(KYVRGB888BitMap* map, uint32_t value);
uint32_t KYVRGB888BitMap_getNumberOfPixels(const KYVRGB888BitMap* map);
void KYVRGB888BitMap_setNumberOfPixels(KYVRGB888BitMap* map, uint32_t value);
uint32_t KYVRGB888BitMap_getWidthInBytes(const KYVRGB888BitMap* map);
void KYVRGB888BitMap_setWidthInBytes(KYVRGB888BitMap* map, uint32_t value);
uint32_t KYVRGB888BitMap_getSizeInBytes(const KYVRGB888BitMap* map);
void KYVRGB888BitMap_setSizeInBytes(KYVRGB888BitMap* map, uint32_t value);
uint32_t KYVRGB888BitMap_getBytesPerPixel(const KYVRGB888BitMap* map);
void KYVRGB888BitMap_setBytesPerPixel(KYVRGB888BitMap* map, uint32_t value);
uint32_t KYVRGB888BitMap_getBitsPerPixel(const KYVRGB888BitMap* map);
void KYVRGB888BitMap_setBitsPerPixel(KYVRGB888BitMap* map, uint32_t value);
KYVRGB888Pixel* KYVRGB888BitMap_getPixels(const KYVRGB888BitMap* map);
unsigned char* KYVRGB888BitMap_getPixelsAsUnsignedBytes(const KYVRGB888BitMap* map);
void KYVRGB888BitMap_setPixels(KYVRGB888BitMap* map, KYVRGB888Pixel* pixels);
LEGACY::CBitmap* KYVRGB888BitMap_getBitmap(const KYVRGB888BitMap* map);
void KYVRGB888BitMap_setBitmap(KYVRGB888BitMap* map, LEGACY::CBitmap* bitmap);

bool KYVRGB888BitMap_writeRGB888BytesToRawRGB888File(const KYVRGB888BitMap* map, FILE* file);
// A new record holding the file's pixels, or null when the file does not load.
KYVRGB888BitMap* KYVRGB888BitMap_openAndLoadBMPBitmap(const char* fileName, bool flip);
// Null on success; an error record when the file does not load or its size differs from the record's.
KYVErrorOld* KYVRGB888BitMap_openAndLoadBMPBitmapIntoExistingBitmapBuffer(KYVRGB888BitMap* map,
                                                                          const char* fileName, bool flip);
// 0 on success, 1 when the file could not be written. With flip the record keeps its flipped rows.
int KYVRGB888BitMap_saveRGB24BitmapAsBMPRGB24BitmapFile(KYVRGB888BitMap* map, const char* fileName, bool flip);

void KYVRGB888BitMap_class_bitmapCopyRGBA32BitmapToRGB24Bitmap(uint32_t count, const uint8_t* source, uint8_t* target);
void KYVRGB888BitMap_class_bitmapCopyRGB24BitmapToRGBA32Bitmap(uint32_t count, const uint8_t* source, uint8_t* target);

void convertBySwapping_RGB_And_GBR_Order(uint8_t* bytes, uint64_t length);
void convertByFlippingVerticallyAroundXAxis(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerPixel);
void convertByFlippingHorizontallyAroundYAxis(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerPixel);
