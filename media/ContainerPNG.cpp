// The PNG probe: libpng reads the signature and the header chunk, nothing more.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <io.h>

#include "common/kyv_reader_budget.h"
#include "common/kyv_reader_work.h"
#include "media/MediaMemory.h"
#include "media/MediaThrow.h"
#include "media/StillImageProbes.h"

namespace KYV {

namespace {

constexpr size_t kSignatureSize = 8;

struct PngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int colorType = 0;
    int bitDepth = 0;
    char error[256] = {};
};

// libpng's errors end in a jump back to ReadHeader; its warnings are dropped.
void OnPngError(png_structp png, png_const_charp message) {
    auto* header = static_cast<PngHeader*>(png_get_error_ptr(png));
    std::snprintf(header->error, sizeof header->error, "%s", message != nullptr ? message : "libpng error");
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// libpng's reads of the file, counted as the reader's work.
void ReadPngBytes(png_structp png, png_bytep data, size_t length) {
    const size_t got = std::fread(data, 1, length, static_cast<FILE*>(png_get_io_ptr(png)));
    CountReaderWork(got);
    if (got != length) png_error(png, "Read Error");
}

png_voidp PngMalloc(png_structp, png_alloc_size_t size) { return media_malloc(size); }
void PngFree(png_structp, png_voidp block) { std::free(block); }

// Plain C between setjmp and longjmp: no object with a destructor lives in this frame. The
// read struct is released on every path; the caller closes the file.
bool ReadHeader(FILE* file, png_alloc_size_t fileSize, PngHeader& header) {
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &header, &OnPngError, &OnPngWarning,
                                               nullptr, &PngMalloc, &PngFree);
    if (png == nullptr) {
        std::snprintf(header.error, sizeof header.error, "libpng could not start");
        return false;
    }
    // Made before setjmp, so that nothing the jump returns to was changed after it.
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(header.error, sizeof header.error, "libpng could not start");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, file, &ReadPngBytes);
    png_set_sig_bytes(png, static_cast<int>(kSignatureSize));
    // Only the header chunk matters: every ancillary chunk is skipped unread, and no chunk may
    // make libpng allocate more than the file holds.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(png, fileSize != 0 ? fileSize : 1);
    png_read_info(png, info);
    header.width = png_get_image_width(png, info);
    header.height = png_get_image_height(png, info);
    header.colorType = png_get_color_type(png, info);
    header.bitDepth = png_get_bit_depth(png, info);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// The file, at its first byte after the signature, when it opens and bears the PNG signature.
FILE* OpenPng(const string& path) {
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) return nullptr;
    const long long size = _filelengthi64(_fileno(file));
    if (size > 0) AllowReaderWorkForFile(static_cast<uint64_t>(size));
    unsigned char signature[kSignatureSize];
    if (std::fread(signature, 1, kSignatureSize, file) != kSignatureSize ||
        png_sig_cmp(signature, 0, kSignatureSize) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

[[noreturn]] void Refuse(const string& what, const string& path) {
    RefuseFile(what, path, "createVideoMediaStream");
}

}  // namespace

bool ContainerPNG::IsContainerPNGFile(const string& path) {
    FILE* file = OpenPng(path);
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

VideoMediaStream* ContainerPNG::createVideoMediaStream(const string& path) {
    FILE* file = OpenPng(path);
    if (file == nullptr) Refuse(L"Not a readable PNG file", path);
    _fseeki64(file, 0, SEEK_END);
    const long long size = _ftelli64(file);
    _fseeki64(file, static_cast<long long>(kSignatureSize), SEEK_SET);
    PngHeader header;
    const bool read = ReadHeader(file, size > 0 ? static_cast<png_alloc_size_t>(size) : 0, header);
    std::fclose(file);
    if (!read) Refuse(L"Damaged PNG file (" + string(header.error) + L"):", path);
    if (header.bitDepth != 8 ||
        (header.colorType != PNG_COLOR_TYPE_RGB && header.colorType != PNG_COLOR_TYPE_RGBA)) {
        string what;
        what.format(L"Only 8-bit RGB and RGBA PNG pictures are described (colour type %d, bit depth %d):",
                    header.colorType, header.bitDepth);
        Refuse(what, path);
    }
    return NewStillImageStream(header.colorType == PNG_COLOR_TYPE_RGB ? kSubtypePNG24 : kSubtypePNG32,
                               header.width, header.height);
}

}  // namespace KYV
