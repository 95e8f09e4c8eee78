// libtiff over a file opened by its wide name and read through reads that count as the reader's
// work (common/kyv_reader_work.h). The library's errors and warnings are kept here instead of
// being printed, and no single allocation of the library may exceed the file's size by more than
// its own bookkeeping. Tags the library does not define are passed over: registered all at once
// before it reads each directory, so that it neither sorts its table of fields for each of them
// nor keeps their values.
#pragma once

#include <tiffio.h>

#include <cstdio>
#include <memory>

#include "common/kyv_string.h"

namespace KYV {

class TiffFile {
public:
    // Opens for reading and reads the first directory; IsOpen tells whether that worked.
    explicit TiffFile(const string& path);
    ~TiffFile();
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    bool IsOpen() const { return m_tiff != nullptr; }
    TIFF* get() const { return m_tiff; }
    // The first error libtiff reported (or the refusal of a directory of too many entries), or
    // empty text.
    string FirstError() const { return m_firstError; }
    // Reads the directory at offset, as TIFFSetSubDirectory does, unless it holds more entries
    // than any picture's directory (the library's time grows with their square). Each directory
    // read, the first too, is charged its cost to the opening's budget before the library reads it
    // (ChargeReaderWork), and throws as any charge does.
    bool SetSubDirectory(uint64_t offset);

    // What the library reads the file through, and the tags of the directory it is about to read
    // that it would otherwise register one by one (media/TiffFile.cpp).
    struct Source;

private:
    bool DirectoryWithinBound(uint64_t offset);

    static int OnError(TIFF* tiff, void* self, const char* module, const char* format, va_list args);
    static int OnWarning(TIFF* tiff, void* self, const char* module, const char* format, va_list args);

    std::unique_ptr<Source> m_source;  // outlives the library's handle: it closes the file
    TIFF* m_tiff = nullptr;
    string m_firstError;
};

}  // namespace KYV
