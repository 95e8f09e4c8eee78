// Still-image fixtures written by the tests: BMP bytes by hand, PNG with libpng, TIFF and DNG with
// libtiff (every file by its wide name), and small hand-made TIFF files for the damaged cases.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mediatest {

using Bytes = std::vector<unsigned char>;

// A BITMAPINFOHEADER file of 24 or 32 bits per pixel; a negative height stores rows top-down.
Bytes BmpBytes(int32_t width, int32_t height, uint16_t bitsPerPixel);

// colorType and bitDepth as libpng names them (PNG_COLOR_TYPE_RGB, 8, ...). Returns the bytes written.
Bytes WritePng(const std::wstring& path, uint32_t width, uint32_t height, int colorType, int bitDepth);

// An uncompressed 8-bit TIFF written by libtiff in either byte order.
void WriteTiff(const std::wstring& path, uint32_t width, uint32_t height, uint16_t samplesPerPixel,
               bool bigEndian);

struct DngImage {
    uint32_t width = 64;
    uint32_t height = 48;
    uint16_t photometric = 32803;  // CFA; 34892 is LinearRaw
    uint16_t samplesPerPixel = 1;  // LinearRaw: the colour channels
    std::vector<uint16_t> cfaDimensions = {2, 2};
    Bytes cfaPattern = {0, 1, 1, 2};  // RGGB
    uint16_t orientation = 1;
    std::optional<std::vector<float>> defaultCropSize;
    std::optional<std::vector<float>> defaultScale;
    Bytes dngVersion = {1, 4, 0, 0};
    std::optional<Bytes> dngBackwardVersion = Bytes{1, 1, 0, 0};
    bool rawInSubIfd = false;  // IFD0 is then a small preview (NewSubFileType 1)
    bool writeCfaTags = true;
};

// A DNG of 16-bit raw samples, all zero.
void WriteDng(const std::wstring& path, const DngImage& raw);

// One entry of a hand-made little-endian TIFF directory; values of up to 4 bytes stand in the entry.
struct TiffEntry {
    uint16_t tag;
    uint16_t type;  // 3 SHORT, 4 LONG
    uint32_t count;
    uint32_t value;
};
// Header, one directory of the entries (sorted by the caller) and pixel bytes after it.
Bytes HandMadeTiff(const std::vector<TiffEntry>& entries, size_t pixelBytes);

// The bytes of such files, written to a scratch file of the temporary folder and read back.
Bytes PngBytes(uint32_t width, uint32_t height, int colorType, int bitDepth);
Bytes TiffBytes(uint32_t width, uint32_t height, uint16_t samplesPerPixel, bool bigEndian);
Bytes DngBytes(const DngImage& raw);

// Writes the bytes under the wide name; false when the file cannot be made.
bool WriteFile(const std::wstring& path, const Bytes& bytes);
Bytes ReadFile(const std::wstring& path);
bool FileExists(const std::wstring& path);
// A file of that size made by moving its end, not by writing the bytes.
bool MakeFileOfSize(const std::wstring& path, unsigned long long size);
// An existing file made that long by moving its end.
bool GrowFile(const std::wstring& path, unsigned long long size);

}  // namespace mediatest
