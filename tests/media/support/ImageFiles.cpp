/*
 * Makes image fixtures in three ways: bytes laid out by hand, files written through libpng or
 * libtiff, and files given only a length. The functions that return PNG, TIFF or DNG bytes run the
 * matching path writer on a scratch file, read it back and delete it. Both TIFF writers open
 * through one helper, set a directory's tags and then let a shared function write zero pixels and
 * finish that directory. Image writers report failure by exception, the plain file helpers by
 * false or an empty result.
 */
#include "support/ImageFiles.h"

#include <windows.h>

#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <stdexcept>

namespace mediatest {

namespace {

// Stores the low byte first whatever the host's byte order; the caller must have sized b to hold
// at + 2 bytes.
void Put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A nonzero result tells libtiff the message is dealt with, so its global handlers stay silent
// too.
int QuietTiff(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* OpenTiffForWriting(const std::wstring& path, const char* mode) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, &QuietTiff, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &QuietTiff, nullptr);
    TIFF* tiff = TIFFOpenWExt(path.c_str(), mode, options);
    // The options are needed only during the open call; the handlers stay with the returned
    // handle.
    TIFFOpenOptionsFree(options);
    if (tiff == nullptr) throw std::runtime_error("libtiff cannot create the fixture");
    return tiff;
}

// Zero rows of the directory's size and layout, then the directory.
void WriteZeroRows(TIFF* tiff, uint32_t width, uint32_t height, uint16_t samples, uint16_t bits) {
    // One strip spans the whole height, so the single write to strip 0 below covers the image.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    // bits must be a multiple of 8. A 64 x 48 image with one 16-bit sample takes 64 * 48 * 1 * 2 =
    // 6144 bytes.
    std::vector<unsigned char> strip(static_cast<size_t>(width) * height * samples * (bits / 8));
    // The two calls signal failure differently: the strip write with -1, the directory write with
    // 0.
    if (TIFFWriteEncodedStrip(tiff, 0, strip.data(), static_cast<tmsize_t>(strip.size())) < 0 ||
        !TIFFWriteDirectory(tiff))
        throw std::runtime_error("libtiff cannot write the fixture's pixels");
}

// Runs the writer on a scratch file and returns what it wrote.
template <class Write>
Bytes WrittenBytes(Write write) {
    static unsigned counter = 0;
    wchar_t folder[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, folder);
    // The process id keeps test programs running side by side apart, and the counter separates
    // calls within one process.
    const std::wstring path = std::wstring(folder) + L"kyv_image_fixture_" +
                              std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(counter++);
    write(path);
    Bytes bytes = ReadFile(path);
    DeleteFileW(path.c_str());
    return bytes;
}

}  // namespace

Bytes PngBytes(uint32_t width, uint32_t height, int colorType, int bitDepth) {
    return WrittenBytes(
        [&](const std::wstring& path) { WritePng(path, width, height, colorType, bitDepth); });
}

Bytes TiffBytes(uint32_t width, uint32_t height, uint16_t samplesPerPixel, bool bigEndian) {
    return WrittenBytes(
        [&](const std::wstring& path) { WriteTiff(path, width, height, samplesPerPixel, bigEndian); });
}

Bytes DngBytes(const DngImage& raw) {
    return WrittenBytes([&](const std::wstring& path) { WriteDng(path, raw); });
}

Bytes BmpBytes(int32_t width, int32_t height, uint16_t bitsPerPixel) {
    const uint32_t rows = static_cast<uint32_t>(height < 0 ? -height : height);
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, so 16 bytes for 15 of pixels.
    const uint32_t rowSize = (static_cast<uint32_t>(width) * bitsPerPixel + 31) / 32 * 4;
    // Pixels start at 54, after the 14-byte file header and the 40-byte info header. Fields not
    // set below stay zero, among them the compression field, which means uncompressed.
    Bytes b(54 + static_cast<size_t>(rowSize) * rows);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    Put32(b, 10, 54);
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<uint32_t>(width));
    // The cast keeps the sign bits, so a reader taking the field as signed gets the negative
    // height back.
    Put32(b, 22, static_cast<uint32_t>(height));
    Put16(b, 26, 1);
    Put16(b, 28, bitsPerPixel);
    Put32(b, 34, rowSize * rows);
    for (size_t i = 54; i < b.size(); ++i) b[i] = static_cast<unsigned char>(i * 7);
    return b;
}

Bytes WritePng(const std::wstring& path, uint32_t width, uint32_t height, int colorType, int bitDepth) {
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (file == nullptr) throw std::runtime_error("cannot create the PNG fixture");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here. Both pointers are set before this point and not
    // changed until the cleanup, so they still hold their values after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        throw std::runtime_error("libpng cannot write the fixture");
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A palette image must have its PLTE chunk before the pixel data; two entries are enough
    // because the rows use index 0 alone.
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
        png_set_PLTE(png, info, palette, 2);
    }
    png_text text = {};
    text.compression = PNG_TEXT_COMPRESSION_zTXt;
    text.key = const_cast<char*>("Comment");
    text.text = const_cast<char*>("written by the media tests");
    png_set_text(png, info, &text, 1);
    // This writes out what has been set so far, so the text chunk lands ahead of the pixels.
    png_write_info(png, info);
    // The row length comes from the header fields, so png_set_IHDR must come first; 10 pixels of 1
    // bit take 2 bytes. Palette rows are zero because 0x5A could name an entry beyond the two
    // defined.
    std::vector<unsigned char> row(png_get_rowbytes(png, info),
                                   colorType == PNG_COLOR_TYPE_PALETTE ? 0 : 0x5A);
    for (uint32_t y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the buffered bytes, so it has to come before the file is read back.
    std::fclose(file);
    return ReadFile(path);
}

void WriteTiff(const std::wstring& path, uint32_t width, uint32_t height, uint16_t samplesPerPixel,
               bool bigEndian) {
    // In libtiff's mode string b and l choose big-endian and little-endian order; b does not mean
    // binary here.
    TIFF* tiff = OpenTiffForWriting(path, bigEndian ? "wb" : "wl");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samplesPerPixel);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, samplesPerPixel >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // RGB accounts for three samples, so the fourth has to be declared as an extra one, here alpha
    // not multiplied into the colours.
    if (samplesPerPixel == 4) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    WriteZeroRows(tiff, width, height, samplesPerPixel, 8);
    TIFFClose(tiff);
}

void WriteDng(const std::wstring& path, const DngImage& raw) {
    TIFF* tiff = OpenTiffForWriting(path, "wl");
    // Fills the directory that is current when it is called and writes it, so the same code serves
    // IFD0 and the SubIFD.
    const auto writeRaw = [&] {
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, raw.width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, raw.height);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, raw.samplesPerPixel);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, raw.photometric);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // libtiff reads two values through the dimensions pointer without knowing the vector's
        // length, so cfaDimensions must hold at least two. The pattern passes its own count.
        if (raw.writeCfaTags) {
            TIFFSetField(tiff, TIFFTAG_CFAREPEATPATTERNDIM, raw.cfaDimensions.data());
            TIFFSetField(tiff, TIFFTAG_CFAPATTERN, static_cast<uint16_t>(raw.cfaPattern.size()),
                         raw.cfaPattern.data());
        }
        // Crop size and scale are also read as two floats each, so a vector that is set needs
        // both.
        if (raw.defaultCropSize) TIFFSetField(tiff, TIFFTAG_DEFAULTCROPSIZE, raw.defaultCropSize->data());
        if (raw.defaultScale) TIFFSetField(tiff, TIFFTAG_DEFAULTSCALE, raw.defaultScale->data());
        WriteZeroRows(tiff, raw.width, raw.height, raw.samplesPerPixel, 16);
    };
    const auto writeIfd0Tags = [&] {
        // Each version is read as four bytes, so these vectors must not be shorter.
        TIFFSetField(tiff, TIFFTAG_DNGVERSION, raw.dngVersion.data());
        if (raw.dngBackwardVersion)
            TIFFSetField(tiff, TIFFTAG_DNGBACKWARDVERSION, raw.dngBackwardVersion->data());
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, raw.orientation);
        TIFFSetField(tiff, TIFFTAG_MAKE, "media tests");
    };
    if (!raw.rawInSubIfd) {
        // Without a SubIFD one directory carries both sets of tags, so they must all be set before
        // writeRaw writes it out.
        writeIfd0Tags();
        writeRaw();
    } else {
        // IFD0 is an 8 x 6 RGB preview; the raw image is its one SubIFD.
        writeIfd0Tags();
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 8);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 6);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // The zero is a placeholder. With a count of 1, libtiff takes the next directory written
        // as the SubIFD and fills in its offset, so writeRaw must directly follow the preview.
        uint64_t subIfd[1] = {0};
        TIFFSetField(tiff, TIFFTAG_SUBIFD, 1, subIfd);
        WriteZeroRows(tiff, 8, 6, 3, 8);
        writeRaw();
    }
    TIFFClose(tiff);
}

Bytes HandMadeTiff(const std::vector<TiffEntry>& entries, size_t pixelBytes) {
    // An entry count of 2 bytes, 12 bytes per entry and a 4-byte link to the next directory. Three
    // entries give 42, so the pixels start at 8 + 42 = 50. The link stays zero, which ends the
    // chain.
    const size_t directorySize = 2 + 12 * entries.size() + 4;
    Bytes b(8 + directorySize + pixelBytes);
    b[0] = 'I';
    b[1] = 'I';
    Put16(b, 2, 42);
    Put32(b, 4, 8);
    Put16(b, 8, static_cast<uint16_t>(entries.size()));
    size_t at = 10;
    for (const TiffEntry& e : entries) {
        Put16(b, at, e.tag);
        Put16(b, at + 2, e.type);
        Put32(b, at + 4, e.count);
        // A single SHORT fills the first two bytes of the value field and is cut to 16 bits:
        // 0x12345 is stored as 0x2345. Anything else is stored as given, unchecked against type or
        // count.
        if (e.type == 3 && e.count == 1)
            Put16(b, at + 8, static_cast<uint16_t>(e.value));
        else
            Put32(b, at + 8, e.value);
        at += 12;
    }
    return b;
}

bool WriteFile(const std::wstring& path, const Bytes& bytes) {
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (file == nullptr) return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; it can also fail
    // itself when flushing the last bytes.
    return std::fclose(file) == 0 && written;
}

// A file that cannot be opened gives an empty result, the same as an empty file.
Bytes ReadFile(const std::wstring& path) {
    Bytes bytes;
    if (FILE* file = _wfopen(path.c_str(), L"rb")) {
        unsigned char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(file);
    }
    return bytes;
}

// True for a folder as well, since only the attributes are queried.
bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// Opens the file as disposition says and moves its end to size.
bool SetFileSize(const std::wstring& path, unsigned long long size, DWORD disposition) {
    // Share mode 0 makes the open fail while another handle to the file is in use.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    // Moving the pointer alone leaves the length as it was; SetEndOfFile then sets it there.
    const bool made = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return made;
}

}  // namespace

// Replaces an existing file, dropping its contents.
bool MakeFileOfSize(const std::wstring& path, unsigned long long size) {
    return SetFileSize(path, size, CREATE_ALWAYS);
}

// Fails if the file is missing; a size below the current one shortens it.
bool GrowFile(const std::wstring& path, unsigned long long size) {
    return SetFileSize(path, size, OPEN_EXISTING);
}

}  // namespace mediatest
