/*
 * Holds a picture as four bytes per pixel and converts it to and from packed layouts. SetBits and
 * the masked GetBits take their shifts and bit counts from CColor and rescale each channel through
 * its Convert. The two headers, m_pixels and m_pixelCount form one state, which Dispose empties
 * together. The packing functions are meant to be called twice, first without a buffer to learn
 * the size, then with one.
 */
#include "common/kyv_bitmap.h"

#include <cstdlib>
#include <cstring>

namespace KYV {

uint32_t CBitmap::CColor::BitCountByMask(uint32_t mask)
{
    uint32_t count = 0;
    for (; mask; mask &= mask - 1)
        ++count;
    return count;
}

uint32_t CBitmap::CColor::BitCountToMask(uint32_t count)
{
    return count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
}

uint32_t CBitmap::CColor::BitPositionByMask(uint32_t mask)
{
    if (!mask)
        return 32;
    uint32_t position = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++position;
    }
    return position;
}

uint32_t CBitmap::CColor::ComponentByMask(uint32_t value, uint32_t mask)
{
    if (!mask)
        return 0;
    // The field is only moved down, not squeezed, so the mask's bits must be adjacent: mask 0x07E0
    // on 0xFFFF gives 0x07E0 >> 5 = 63.
    return (value & mask) >> BitPositionByMask(mask);
}

uint32_t CBitmap::CColor::Convert(uint32_t value, uint32_t fromBits, uint32_t toBits)
{
    if (toBits < fromBits) {
        uint32_t shift = fromBits - toBits;
        return shift >= 32 ? 0 : value >> shift;
    }
    uint32_t shift = toBits - fromBits;
    if (shift >= 32)
        return 0;
    // 5-bit 16 becomes 128 with 7 filled in, 135. Zero stays 0, so black remains black and a
    // channel without a mask comes out as 0.
    uint32_t result = value << shift;
    if (result)
        result |= BitCountToMask(shift);
    return result;
}

CBitmap::CBitmap()
{
    std::memset(&m_fileHeader, 0, sizeof m_fileHeader);
    std::memset(&m_infoHeader, 0, sizeof m_infoHeader);
}

// Load's result isn't passed on; after a failed load the picture is empty and GetBits() returns
// null.
CBitmap::CBitmap(const wchar_t* fileName) : CBitmap()
{
    Load(fileName);
}

CBitmap::~CBitmap() = default;

CBitmap::CBitmap(CBitmap&& other) noexcept : CBitmap()
{
    *this = std::move(other);
}

CBitmap& CBitmap::operator=(CBitmap&& other) noexcept
{
    if (this != &other) {
        m_fileHeader = other.m_fileHeader;
        m_infoHeader = other.m_infoHeader;
        m_pixels = std::move(other.m_pixels);
        m_pixelCount = other.m_pixelCount;
        // The move only nulled the other's pointer; its count and headers must be cleared too, to
        // agree with it.
        other.Dispose();
    }
    return *this;
}

void CBitmap::Dispose()
{
    m_pixels.reset();
    m_pixelCount = 0;
    std::memset(&m_fileHeader, 0, sizeof m_fileHeader);
    std::memset(&m_infoHeader, 0, sizeof m_infoHeader);
}

uint32_t CBitmap::GetWidth() const
{
    return uint32_t(std::llabs(int64_t(m_infoHeader.bV4Width)));
}

uint32_t CBitmap::GetHeight() const
{
    return uint32_t(std::llabs(int64_t(m_infoHeader.bV4Height)));
}

bool CBitmap::GetBits(void* buffer, uint32_t& length) const
{
    const uint32_t size = m_pixelCount * 4;
    if (length != 0 && buffer) {
        length = length < size ? length : size;
        if (length)
            std::memcpy(buffer, m_pixels.get(), length);
        return true;
    }
    length = size;
    return m_pixelCount != 0;
}

bool CBitmap::GetBits(void* buffer, uint32_t& length, uint32_t redMask, uint32_t greenMask,
                      uint32_t blueMask, uint32_t alphaMask, bool pad) const
{
    const uint32_t masks[4] = {redMask, greenMask, blueMask, alphaMask};
    uint32_t bits = 0;
    for (uint32_t mask : masks)
        bits += CColor::BitCountByMask(mask);
    // Rounded up to whole bytes: 5 + 5 + 5 = 15 bits take 2 bytes. More than 4 bytes is refused,
    // since a pixel is assembled in one 32-bit value.
    bits = (bits + 7) / 8 * 8;
    if (bits >= 40)
        return false;

    const uint64_t width = GetWidth(), height = GetHeight();
    const uint32_t bytesPerPixel = bits / 8;
    uint64_t rowSize = width * bytesPerPixel;
    if (pad)
        rowSize = (rowSize + 3) / 4 * 4;
    const uint64_t needed = rowSize * height;
    if (length == 0 || !buffer) {
        if (needed + 4 > 0xFFFFFFFFu)
            return false;
        length = uint32_t(needed + 4);
        return true;
    }
    if (length < needed || !m_pixels)
        return false;

    uint32_t shifts[4], widths[4];
    for (int c = 0; c < 4; ++c) {
        widths[c] = CColor::BitCountByMask(masks[c]);
        shifts[c] = CColor::BitPositionByMask(masks[c]);
    }
    const uint8_t* in = m_pixels.get();
    uint8_t* out = static_cast<uint8_t*>(buffer);
    for (uint64_t y = 0; y < height; ++y) {
        uint8_t* row = out + y * rowSize;
        for (uint64_t x = 0; x < width; ++x, in += 4) {
            uint32_t value = 0;
            // A zero mask must be skipped, because its shift would be 32. Red 255 under mask
            // 0xF800 narrows to 31 and lands as 31 << 11 = 0xF800.
            for (int c = 0; c < 4; ++c) {
                if (masks[c])
                    value |= (CColor::Convert(in[c], 8, widths[c]) << shifts[c]) & masks[c];
            }
            for (uint32_t b = 0; b < bytesPerPixel; ++b)
                row[x * bytesPerPixel + b] = uint8_t(value >> (8 * b));
        }
    }
    length = uint32_t(needed);
    return true;
}

bool CBitmap::GetBitsWithPalette(void* buffer, uint32_t& length, uint32_t bitsPerPixel,
                                 std::unique_ptr<_BGRA[]>& palette, uint32_t& paletteSize,
                                 bool noPalette, bool pad) const
{
    if (bitsPerPixel != 4 && bitsPerPixel != 8)
        return false;
    const uint64_t width = GetWidth(), height = GetHeight();
    // Both the size query and the capacity check use the padded row, so the buffer must have that
    // room even when pad is false and fewer bytes may be written.
    const uint64_t paddedRow = bmp_row_size(width, bitsPerPixel);
    const uint64_t needed = paddedRow * height;
    if (length == 0 || !buffer) {
        if (needed > 0xFFFFFFFFu)
            return false;
        length = uint32_t(needed);
        return true;
    }
    if (length < needed || !m_pixels)
        return false;

    if (noPalette) {
        paletteSize = 0;
    } else if (bitsPerPixel == 4) {
        paletteSize = 16;
        palette.reset(new _BGRA[16]);
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 4; ++i)
                    palette[i + 4 * j + 8 * k] = {uint8_t(255 * k), uint8_t(255 * j),
                                                  uint8_t(i == 0 ? 0 : 64 * i + 63), 255};
    } else {
        paletteSize = 256;
        // Red takes index bits 0-2, green 3-5 and blue 6-7, matching the index computed below. Red
        // 200, green 100, blue 50 give 6 + 8 * 3 + 0 = 30, whose entry is red 223, green 127, blue
        // 0.
        palette.reset(new _BGRA[256]);
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i < 8; ++i)
                    palette[i + 8 * j + 64 * k] = {uint8_t(k == 0 ? 0 : 64 * k + 63),
                                                   uint8_t(j == 0 ? 0 : 32 * j + 31),
                                                   uint8_t(i == 0 ? 0 : 32 * i + 31), 255};
    }

    const uint64_t rowSize = pad ? paddedRow : (width * bitsPerPixel + 7) / 8;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    // Clearing is required, as 4-bit pixels are OR-ed in two to a byte; it also zeroes row padding
    // and an unused last half byte.
    std::memset(out, 0, rowSize * height);
    const uint8_t* in = m_pixels.get();
    for (uint64_t y = 0; y < height; ++y) {
        uint8_t* row = out + y * rowSize;
        for (uint64_t x = 0; x < width; ++x, in += 4) {
            if (bitsPerPixel == 4) {
                uint8_t index = uint8_t((in[0] >> 6) + 4 * (in[1] >> 7) + 8 * (in[2] >> 7));
                row[x / 2] |= (x % 2 == 0) ? uint8_t(index << 4) : index;
            } else {
                row[x] = uint8_t((in[0] >> 5) + 8 * (in[1] >> 5) + 64 * (in[2] >> 6));
            }
        }
    }
    length = uint32_t(rowSize * height);
    return true;
}

bool CBitmap::SetBits(const void* source, uint32_t width, int32_t height, uint32_t redMask,
                      uint32_t greenMask, uint32_t blueMask, uint32_t alphaMask)
{
    if (!source)
        return false;
    const uint64_t rows = uint64_t(std::llabs(int64_t(height)));
    if (width == 0 || rows == 0 || width > kMaxDimension || rows > kMaxDimension ||
        uint64_t(width) * rows > kMaxPixelCount)
        return false;

    // The refusals lie above, so a refused call keeps the old picture. From here the old pixels
    // are freed, so source must not point into them.
    Dispose();
    m_infoHeader.bV4Width = LONG(width);
    m_infoHeader.bV4Height = height;
    m_infoHeader.bV4BitCount = 32;
    m_infoHeader.bV4V4Compression = BI_BITFIELDS;
    m_pixelCount = uint32_t(width * rows);
    m_pixels.reset(new uint8_t[uint64_t(m_pixelCount) * 4]);

    const uint32_t masks[4] = {redMask, greenMask, blueMask, alphaMask};
    // Set bits of the joined masks, rounded up to bytes: 5-6-5 masks give 16 bits, 2 bytes. With
    // no mask bits at all, one byte per pixel is still consumed.
    uint32_t bytesPerPixel = (CColor::BitCountByMask(redMask | greenMask | blueMask | alphaMask) + 7) / 8;
    if (bytesPerPixel == 0)
        bytesPerPixel = 1;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint8_t* out = m_pixels.get();
    for (uint32_t i = 0; i < m_pixelCount; ++i, out += 4) {
        uint32_t value = 0;
        for (uint32_t b = 0; b < bytesPerPixel; ++b)
            value |= uint32_t(in[b]) << (8 * b);
        in += bytesPerPixel;
        // A channel whose mask is 0 is stored as 0, so a source without an alpha mask gets alpha
        // 0, not 255.
        for (int c = 0; c < 4; ++c)
            out[c] = uint8_t(CColor::Convert(CColor::ComponentByMask(value, masks[c]),
                                             CColor::BitCountByMask(masks[c]), 8));
    }
    return true;
}

// The picture passes through this object: its old content is replaced and the loaded one stays
// afterwards. The target is encoded anew at 32 bits, not copied byte for byte.
bool CBitmap::CopyFileTo(const wchar_t* sourceName, const wchar_t* targetName)
{
    return Load(sourceName) && Save(targetName, 32);
}

}  // namespace KYV
