// Writing BMP files: always bottom-up with a 108-byte header, in a form that
// Load reads back (palette sizes recorded, file size including row padding).

#include <cstring>
#include <vector>

#include "common/kyv_bitmap.h"
#include "common/kyv_error.h"
#include "common/kyv_whole_file.h"

namespace KYV {

namespace {

// The file header takes 14 bytes and the BITMAPV4HEADER 108, so a palette, when there is one,
// starts at byte 122.
constexpr uint32_t kHeadersSize = 14 + 108;
constexpr LONG kPixelsPerMetre = 3780;

}  // namespace

bool CBitmap::IsSavableDepth(uint32_t bitsPerPixel) {
    return bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 24 ||
           bitsPerPixel == 32;
}

// Turns a KYV failure from SaveFile into false. The null test has to come first, because the call
// to SaveFile converts fileName to a string.
bool CBitmap::Save(const wchar_t* fileName, uint32_t bitsPerPixel) {
    if (!fileName || !IsSavableDepth(bitsPerPixel) || !m_pixels) return false;
    try {
        SaveFile(fileName, bitsPerPixel);
        return true;
    } catch (const exception&) {
        return false;
    }
}

void CBitmap::SaveFile(const string& fileName, uint32_t bitsPerPixel) {
    // Tested again because SaveFile can be called without going through Save; here a refusal is an
    // exception, not false.
    if (!IsSavableDepth(bitsPerPixel) || !m_pixels)
        KYV_THROW(cant_write_file, L"there is no picture to save at that depth");
    write_whole_file(fileName, [&](FileByteStream& stream) {
        if (!SaveTo(stream, bitsPerPixel))
            KYV_THROW(cant_write_file, L"the picture is too large for a BMP file");
    });
}

bool CBitmap::SaveTo(IByteStream& stream, uint32_t bitsPerPixel) {
    const uint64_t width = GetWidth(), height = GetHeight();
    // Sizes are kept in 64 bits so that the test against the 32-bit bfSize field sees the true
    // total, not a wrapped one.
    const uint64_t rowSize = bmp_row_size(width, bitsPerPixel);
    const uint32_t paletteCount = bitsPerPixel == 4 ? 16 : bitsPerPixel == 8 ? 256 : 0;
    // For 8 bits this gives 122 + 4 * 256 = 1146, for 4 bits 122 + 64 = 186, and for the other
    // depths 122.
    const uint64_t dataOffset = kHeadersSize + 4ull * paletteCount;
    const uint64_t fileSize = dataOffset + rowSize * height;
    if (fileSize > 0xFFFFFFFFu) return false;

    // Rows in stored order, padded as the file wants them.
    std::vector<uint8_t> pixels;
    std::unique_ptr<_BGRA[]> palette;
    uint32_t length = 0, paletteSize = 0;
    bool ok = true;
    switch (bitsPerPixel) {
        case 32:
            // Copied without conversion; the masks set below for 32 bits describe this byte order,
            // red first in memory.
            pixels.assign(m_pixels.get(), m_pixels.get() + uint64_t(m_pixelCount) * 4);
            break;
        case 16:
        case 24: {
            // The 16-bit masks (5-6-5) must equal those written to the header below. The 24-bit
            // ones put blue in the lowest byte, as BI_RGB expects.
            const uint32_t red = bitsPerPixel == 16 ? 0xF800 : 0xFF0000;
            const uint32_t green = bitsPerPixel == 16 ? 0x07E0 : 0xFF00;
            const uint32_t blue = bitsPerPixel == 16 ? 0x001F : 0xFF;
            // The first call, without a buffer, only asks for the length; the second fills the
            // buffer resized to it.
            ok = GetBits(nullptr, length, red, green, blue, 0, true);
            pixels.resize(length);
            ok = ok && GetBits(pixels.data(), length, red, green, blue, 0, true);
            break;
        }
        default:
            ok = GetBitsWithPalette(nullptr, length, bitsPerPixel, palette, paletteSize, false, true);
            pixels.resize(length);
            ok = ok &&
                 GetBitsWithPalette(pixels.data(), length, bitsPerPixel, palette, paletteSize, false, true);
            break;
    }
    // The row loop below reads rowSize * height bytes from pixels, so a shorter buffer must stop
    // here.
    if (!ok || pixels.size() < rowSize * height) return false;

    BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = 0x4D42;
    fileHeader.bfSize = DWORD(fileSize);
    fileHeader.bfOffBits = DWORD(dataOffset);

    BITMAPV4HEADER info{};
    info.bV4Size = sizeof info;
    info.bV4Width = LONG(width);
    // A positive height marks the file as bottom-up, which is why top-down rows are reversed
    // below.
    info.bV4Height = LONG(height);
    info.bV4Planes = 1;
    info.bV4BitCount = WORD(bitsPerPixel);
    // The colour masks only count with BI_BITFIELDS; 24-bit and palette pictures have a fixed
    // layout and leave them zero.
    info.bV4V4Compression = (bitsPerPixel == 16 || bitsPerPixel == 32) ? BI_BITFIELDS : BI_RGB;
    info.bV4SizeImage = DWORD(rowSize * height);
    info.bV4XPelsPerMeter = kPixelsPerMetre;
    info.bV4YPelsPerMeter = kPixelsPerMetre;
    info.bV4ClrUsed = paletteCount;
    if (bitsPerPixel == 32) {
        info.bV4RedMask = 0x000000FF;
        info.bV4GreenMask = 0x0000FF00;
        info.bV4BlueMask = 0x00FF0000;
        info.bV4AlphaMask = 0xFF000000;
    } else if (bitsPerPixel == 16) {
        info.bV4RedMask = 0xF800;
        info.bV4GreenMask = 0x07E0;
        info.bV4BlueMask = 0x001F;
    }

    // The whole file in one piece: one write to the system.
    std::vector<uint8_t> file(fileSize);
    uint8_t* at = file.data();
    // Copies without a bounds check: the pieces put below must add up to exactly fileSize, in file
    // order.
    auto put = [&at](const void* data, uint64_t count) {
        std::memcpy(at, data, size_t(count));
        at += count;
    };
    put(&fileHeader, sizeof fileHeader);
    put(&info, sizeof info);
    if (paletteCount != 0) put(palette.get(), 4ull * paletteCount);
    // A top-down picture is written bottom row first so that it keeps its orientation.
    for (uint64_t i = 0; i < height; ++i) {
        // With height 3, a top-down picture gives rows 2, 1, 0.
        const uint64_t row = IsTopDown() ? height - 1 - i : i;
        put(pixels.data() + row * rowSize, rowSize);
    }
    stream.Write(file.data(), file.size());
    return true;
}

}  // namespace KYV
