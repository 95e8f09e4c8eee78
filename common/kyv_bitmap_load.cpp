// Reading BMP files. Every size in the headers is outside input: it is checked
// against the file's length and the picture limits before anything is allocated.

#include <cstring>
#include <io.h>
#include <vector>

#include "common/kyv_bitmap.h"
#include "common/kyv_reader_budget.h"
#include "common/kyv_reader_work.h"

namespace KYV {

namespace {

constexpr uint16_t kBitmapType = 0x4D42;  // "BM"
constexpr uint32_t kInfoHeaderMin = 40;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

bool read_exact(FILE* file, void* buffer, uint64_t count)
{
    return std::fread(buffer, 1, size_t(count), file) == size_t(count);
}

bool seek_to(FILE* file, uint64_t offset)
{
    return _fseeki64(file, int64_t(offset), SEEK_SET) == 0;
}

// Rewinds to the start, where LoadFrom then reads the file header. A failure returns 0, which the
// minimum size test there refuses.
uint64_t file_size_of(FILE* file)
{
    if (_fseeki64(file, 0, SEEK_END) != 0)
        return 0;
    int64_t size = _ftelli64(file);
    if (size < 0 || _fseeki64(file, 0, SEEK_SET) != 0)
        return 0;
    return uint64_t(size);
}

uint32_t palette_size_for(uint32_t bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

bool supported(uint32_t compression, uint32_t bitsPerPixel)
{
    switch (compression) {
    case BI_RGB:
        return bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 16 ||
               bitsPerPixel == 24 || bitsPerPixel == 32;
    case BI_RLE8:
        return bitsPerPixel == 8;
    case BI_BITFIELDS:
        return bitsPerPixel == 16 || bitsPerPixel == 32;
    default:  // 4-bit run-length and embedded formats are not decoded
        return false;
    }
}

// One loaded pixel: red, green, blue, alpha.
void put_rgba(uint8_t* pixel, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    pixel[0] = red;
    pixel[1] = green;
    pixel[2] = blue;
    pixel[3] = alpha;
}

// The fourth byte of a palette entry is taken as alpha; BMP files commonly leave it 0, so such
// pictures load with alpha 0.
void put_palette_entry(uint8_t* pixel, const _BGRA& entry)
{
    put_rgba(pixel, entry.red, entry.green, entry.blue, entry.alpha);
}

}  // namespace

// A null name counts as a failed open. The old picture survives that, since only LoadFrom disposes
// of it.
bool CBitmap::Load(const wchar_t* fileName)
{
    FilePtr file(fileName ? _wfopen(fileName, L"rb") : nullptr);
    if (!file)
        return false;
    const long long size = _filelengthi64(_fileno(file.get()));
    if (size > 0) KYV::AllowReaderWorkForFile(static_cast<uint64_t>(size));
    return LoadFrom(file.get());
}

// Each step runs only while ok holds, so a later check can rely on the earlier ones. Dispose first
// zeroes the headers; after a short header the fields it lacks therefore read as 0.
bool CBitmap::LoadFrom(FILE* file)
{
    Dispose();
    const uint64_t fileSize = file_size_of(file);
    bool ok = fileSize >= sizeof m_fileHeader + kInfoHeaderMin &&
              read_exact(file, &m_fileHeader, sizeof m_fileHeader) && m_fileHeader.bfType == kBitmapType;

    uint32_t headerSize = 0;
    ok = ok && read_exact(file, &headerSize, sizeof headerSize) && headerSize >= kInfoHeaderMin &&
         headerSize <= fileSize - sizeof m_fileHeader;
    // Longer headers are cut to what the struct holds: of 124 bytes only 108 are read. The full
    // headerSize still locates the palette.
    const uint32_t headerRead = headerSize < sizeof m_infoHeader ? headerSize : sizeof m_infoHeader;
    ok = ok && seek_to(file, sizeof m_fileHeader) && read_exact(file, &m_infoHeader, headerRead);

    const int64_t width = m_infoHeader.bV4Width;
    // Done in 64 bits, so negating the lowest 32-bit height and multiplying the sides can't
    // overflow.
    const int64_t height = m_infoHeader.bV4Height < 0 ? -int64_t(m_infoHeader.bV4Height) : m_infoHeader.bV4Height;
    const uint32_t bitsPerPixel = m_infoHeader.bV4BitCount;
    const uint32_t compression = m_infoHeader.bV4V4Compression;
    ok = ok && width > 0 && height > 0 && width <= kMaxDimension && height <= kMaxDimension &&
         uint64_t(width * height) <= kMaxPixelCount && supported(compression, bitsPerPixel);

    const uint32_t paletteCount = palette_size_for(bitsPerPixel);
    ok = ok && m_infoHeader.bV4ClrUsed == paletteCount;

    // A 40-byte header keeps the bit-field masks in the 12 bytes behind it.
    if (ok && compression == BI_BITFIELDS && headerSize < 52)
        ok = read_exact(file, &m_infoHeader.bV4RedMask, 12);

    std::vector<_BGRA> palette(paletteCount);
    const uint64_t paletteOffset = sizeof m_fileHeader + uint64_t(headerSize);
    ok = ok && paletteOffset + 4ull * paletteCount <= fileSize && seek_to(file, paletteOffset) &&
         read_exact(file, palette.data(), 4ull * paletteCount);

    const uint64_t dataOffset = m_fileHeader.bfOffBits;
    ok = ok && dataOffset <= fileSize;
    // 3 by 2 pixels at 24 bits need 2 rows of 12 bytes, 24 in all. Run-length data has no size
    // known beforehand, so ReadRunLength8 deals with the end of the file itself.
    if (ok && compression != BI_RLE8)
        ok = bmp_row_size(uint64_t(width), bitsPerPixel) * uint64_t(height) <= fileSize - dataOffset;

    if (ok) {
        m_pixelCount = uint32_t(width * height);
        // The zero fill matters for run-length data, which may leave pixels unwritten; they stay 0
        // in all four channels.
        m_pixels.reset(new uint8_t[uint64_t(m_pixelCount) * 4]());
        ok = seek_to(file, dataOffset) &&
             (compression == BI_RLE8 ? ReadRunLength8(file, palette.data())
                                     : ReadPixels(file, palette.data()));
    }
    if (!ok)
        Dispose();
    return ok;
}

// Expects the file to stand at the pixel data and m_pixels to be allocated for the header's size.
// Rows are stored in file order, with their padding dropped.
bool CBitmap::ReadPixels(FILE* file, const _BGRA* palette)
{
    const uint32_t width = GetWidth(), height = GetHeight();
    const uint32_t bitsPerPixel = m_infoHeader.bV4BitCount;
    const bool bitFields = m_infoHeader.bV4V4Compression == BI_BITFIELDS;
    // The alpha mask field ends at byte 56 of the header; with a shorter one the mask is 0 and
    // alpha loads as 0.
    const uint32_t masks[4] = {m_infoHeader.bV4RedMask, m_infoHeader.bV4GreenMask, m_infoHeader.bV4BlueMask,
                               m_infoHeader.bV4Size >= 56 ? m_infoHeader.bV4AlphaMask : 0u};
    std::vector<uint8_t> row(bmp_row_size(width, bitsPerPixel));
    uint8_t* out = m_pixels.get();

    for (uint32_t y = 0; y < height; ++y) {
        if (!read_exact(file, row.data(), row.size()))
            return false;
        CountReaderWork(row.size() + width);
        for (uint32_t x = 0; x < width; ++x, out += 4) {
            if (bitFields) {
                uint32_t value = bitsPerPixel == 16 ? uint32_t(row[2 * x] | row[2 * x + 1] << 8)
                                                    : uint32_t(row[4 * x]) | uint32_t(row[4 * x + 1]) << 8 |
                                                          uint32_t(row[4 * x + 2]) << 16 |
                                                          uint32_t(row[4 * x + 3]) << 24;
                for (int c = 0; c < 4; ++c)
                    out[c] = uint8_t(CColor::Convert(CColor::ComponentByMask(value, masks[c]),
                                                     CColor::BitCountByMask(masks[c]), 8));
                continue;
            }
            switch (bitsPerPixel) {
            case 1:
                // The leftmost pixel is the top bit: x = 9 reads byte 1, shifted by 6.
                put_palette_entry(out, palette[(row[x / 8] >> (7 - x % 8)) & 1]);
                break;
            case 4:
                put_palette_entry(out, palette[(row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 15]);
                break;
            case 8:
                put_palette_entry(out, palette[row[x]]);
                break;
            case 16: {
                // Five bits per channel with the top bit unused. Multiplying by 8 makes the
                // brightest value 248, whereas the bit-field path above reaches 255.
                uint32_t value = row[2 * x] | row[2 * x + 1] << 8;
                put_rgba(out, uint8_t(((value >> 10) & 31) * 8), uint8_t(((value >> 5) & 31) * 8),
                         uint8_t((value & 31) * 8), 255);
                break;
            }
            case 24:
                put_rgba(out, row[3 * x + 2], row[3 * x + 1], row[3 * x], 255);
                break;
            case 32:
                put_rgba(out, row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]);
                break;
            }
        }
    }
    return true;
}

// 8-bit run-length data; a clean end of file ends the picture as an end marker would.
// Runs that pass the right edge or the last row are clipped.
bool CBitmap::ReadRunLength8(FILE* file, const _BGRA* palette)
{
    const uint64_t width = GetWidth(), height = GetHeight();
    uint64_t x = 0, y = 0;
    // Pixel (x, y) is number y * width + x: a run past the row's end goes on at the start of the
    // next row, as files written for that rule expect; nothing goes past the picture.
    auto put = [&](uint8_t index) {
        // y is tested first because height - y would wrap for a larger y. In a 4 by 3 picture (5,
        // 1) passes as 5 < 8 and is pixel 9, column 1 of row 2.
        if (y < height && x < width * (height - y))
            put_palette_entry(m_pixels.get() + (y * width + x) * 4, palette[index]);
        ++x;
    };
    uint8_t pair[2];
    while (std::fread(pair, 1, 2, file) == 2) {
        // Counts the bytes of the pair plus the run or literal length, so (5, 7) counts 7 and (0,
        // 10) counts 12; markers add their own small code.
        CountReaderWork(2 + pair[0] + (pair[0] == 0 ? pair[1] : 0));
        if (pair[0] > 0) {
            for (int i = 0; i < pair[0]; ++i)
                put(pair[1]);
        } else if (pair[1] == 0) {
            // y advances only here and through a delta, not when a run wraps, so the next row
            // starts one below the row the run began in.
            x = 0;
            ++y;
        } else if (pair[1] == 1) {
            return true;
        } else if (pair[1] == 2) {
            uint8_t delta[2];
            if (!read_exact(file, delta, 2))
                return false;
            x += delta[0];
            y += delta[1];
        } else {
            uint8_t indices[255];
            if (!read_exact(file, indices, pair[1]))
                return false;
            for (int i = 0; i < pair[1]; ++i)
                put(indices[i]);
            // The file position decides on the pad byte: literals that end on an odd position are
            // followed by one more byte, which must exist. With data at an even offset, 5 literals
            // take 6 bytes.
            if (_ftelli64(file) % 2 != 0 && std::fgetc(file) == EOF)
                return false;
        }
    }
    // Ending on a single leftover byte also counts as end of file; a read error does not and fails
    // the load.
    return std::feof(file) != 0;
}

// Reads 26 bytes and checks only the file type, so it can report sizes that Load refuses. On
// failure width and height are untouched.
bool CBitmap::GetPixelDimensions(const wchar_t* fileName, uint32_t& width, uint32_t& height)
{
    FilePtr file(fileName ? _wfopen(fileName, L"rb") : nullptr);
    if (!file)
        return false;
    BITMAPFILEHEADER fileHeader;
    int32_t sizes[3];  // header size, width, height
    if (!read_exact(file.get(), &fileHeader, sizeof fileHeader) || fileHeader.bfType != kBitmapType ||
        !read_exact(file.get(), sizes, sizeof sizes))
        return false;
    width = uint32_t(sizes[1] < 0 ? -int64_t(sizes[1]) : sizes[1]);
    height = uint32_t(sizes[2] < 0 ? -int64_t(sizes[2]) : sizes[2]);
    return true;
}

}  // namespace KYV
