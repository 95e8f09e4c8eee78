#pragma once
// An in-memory picture of 32-bit pixels (bytes red, green, blue, alpha) that is
// read from and written to BMP files. Rows are kept in the order of the file
// they came from (bottom row first for an ordinary file) or as given to SetBits.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "common/kyv_bytestream.h"
#include "common/kyv_string.h"

namespace KYV {

struct _BGRA {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t alpha;
};

class CBitmap {
public:
    // Static helpers on channel masks.
    class CColor {
    public:
        static uint32_t BitCountByMask(uint32_t mask);
        static uint32_t BitCountToMask(uint32_t count);
        static uint32_t BitPositionByMask(uint32_t mask);  // 32 for a zero mask
        static uint32_t ComponentByMask(uint32_t value, uint32_t mask);
        // Rescales a channel of fromBits to toBits; widening fills the new low bits
        // with ones unless the value is 0 (5-bit 31 becomes 255).
        static uint32_t Convert(uint32_t value, uint32_t fromBits, uint32_t toBits);
    };

    // Files claiming more pixels than this are refused before anything is allocated.
    static constexpr uint64_t kMaxPixelCount = uint64_t(1) << 26;
    static constexpr int64_t kMaxDimension = 65536;

    CBitmap();
    explicit CBitmap(const wchar_t* fileName);
    ~CBitmap();
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;
    CBitmap(CBitmap&& other) noexcept;
    CBitmap& operator=(CBitmap&& other) noexcept;

    void Dispose();

    // False for a file that cannot be opened, is damaged or is of an unsupported kind.
    // A failure after the file was opened leaves the picture disposed.
    bool Load(const wchar_t* fileName);
    // bitsPerPixel: 4, 8, 16, 24 or 32; anything else is refused without touching the file.
    // False when the file was not written whole; the file is then as it was.
    bool Save(const wchar_t* fileName, uint32_t bitsPerPixel);
    // Save that tells why: cant_write_file for a picture that cannot be written at that depth, and
    // the errors of the whole-file write (common/kyv_whole_file.h), which name the file and cause.
    void SaveFile(const string& fileName, uint32_t bitsPerPixel);
    static bool GetPixelDimensions(const wchar_t* fileName, uint32_t& width, uint32_t& height);
    bool CopyFileTo(const wchar_t* sourceName, const wchar_t* targetName);

    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    uint32_t GetBitCount() const { return m_infoHeader.bV4BitCount; }
    uint32_t GetBitMapSize() const { return m_pixelCount * 4; }
    // True when the stored rows run from the top of the picture down.
    bool IsTopDown() const { return m_infoHeader.bV4Height < 0; }

    uint8_t* GetBits() { return m_pixels.get(); }
    const uint8_t* GetBits() const { return m_pixels.get(); }
    // With a buffer and a non-zero length: copies at most length bytes of the pixels and sets
    // length to the count copied. Otherwise sets length to the picture's byte size.
    bool GetBits(void* buffer, uint32_t& length) const;
    // Packs the pixels into the layout the masks describe. Without a buffer (or with length 0)
    // sets length to the size needed (4 spare bytes included); otherwise fills the buffer,
    // which must hold the packed rows, and sets length to the bytes written.
    bool GetBits(void* buffer, uint32_t& length, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                 uint32_t alphaMask, bool pad) const;
    // 4- or 8-bit indices into a fixed palette that is handed out unless noPalette is set.
    bool GetBitsWithPalette(void* buffer, uint32_t& length, uint32_t bitsPerPixel,
                            std::unique_ptr<_BGRA[]>& palette, uint32_t& paletteSize, bool noPalette,
                            bool pad) const;
    // Replaces the picture with packed (unpadded) source pixels described by the masks.
    bool SetBits(const void* source, uint32_t width, int32_t height, uint32_t redMask, uint32_t greenMask,
                 uint32_t blueMask, uint32_t alphaMask);

    const BITMAPFILEHEADER& FileHeader() const { return m_fileHeader; }
    const BITMAPV4HEADER& InfoHeader() const { return m_infoHeader; }

protected:
    bool LoadFrom(FILE* file);
    // False when the picture cannot be written at that depth; the stream's failures are thrown.
    bool SaveTo(IByteStream& stream, uint32_t bitsPerPixel);
    static bool IsSavableDepth(uint32_t bitsPerPixel);

private:
    bool ReadPixels(FILE* file, const _BGRA* palette);
    bool ReadRunLength8(FILE* file, const _BGRA* palette);

    BITMAPFILEHEADER m_fileHeader;
    BITMAPV4HEADER m_infoHeader;
    std::unique_ptr<uint8_t[]> m_pixels;
    uint32_t m_pixelCount = 0;
};

// Row size of a BMP file row: padded to whole 32-bit words.
inline uint64_t bmp_row_size(uint64_t width, uint32_t bitsPerPixel) {
    return (width * bitsPerPixel + 31) / 32 * 4;
}

}  // namespace KYV
