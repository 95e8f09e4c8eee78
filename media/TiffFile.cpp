#include "media/TiffFile.h"

#include <windows.h>

#include <cstdio>

namespace KYV {

namespace {

// What libtiff may allocate at once beyond the file's size: its directory and field tables.
constexpr unsigned long long kLibraryBookkeeping = 64 * 1024;

unsigned long long FileSize(const string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return static_cast<unsigned long long>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

}  // namespace

TiffFile::TiffFile(const string& path) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) return;
    TIFFOpenOptionsSetErrorHandlerExtR(options, &TiffFile::OnError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &TiffFile::OnWarning, this);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(FileSize(path) + kLibraryBookkeeping));
    m_tiff = TIFFOpenWExt(path.c_str(), "r", options);
    TIFFOpenOptionsFree(options);
}

TiffFile::~TiffFile() {
    if (m_tiff != nullptr) TIFFClose(m_tiff);
}

int TiffFile::OnError(TIFF*, void* self, const char* module, const char* format, va_list args) {
    auto* file = static_cast<TiffFile*>(self);
    if (file->m_firstError.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        file->m_firstError = string(module != nullptr ? module : "") + L": " + string(text);
    }
    return 1;  // handled: nothing is printed
}

int TiffFile::OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace KYV
