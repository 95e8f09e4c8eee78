#include "media/TiffFile.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/kyv_reader_budget.h"
#include "common/kyv_reader_work.h"

namespace KYV {

namespace {

// What libtiff may allocate at once beyond the file's size: its directory and field tables.
constexpr unsigned long long kLibraryBookkeeping = 64 * 1024;

// The library registers every tag it does not know at each directory it reads, in time that grows
// with the square of their number: a directory of more entries than any picture's (a few hundred
// at most) is refused before the library reads it.
constexpr uint64_t kMostDirectoryEntries = 1024;

// What the library's reading of a directory costs, in the opening budget's units, charged to the
// budget before it reads one: it registers each tag it does not know by sorting its table of
// fields (about 200 known ones and those registered so far) anew, a cost the bytes it reads do not
// show. Measured under load at about 24 ns for each entry and field of the table: a directory of
// 50 entries takes 0.4 ms, one of 1,024 entries 30 ms. Each entry the file can hold is charged
// what it costs in the largest directory read (a bound, so that the charge follows the file), at 6
// units of 24 ns, a unit held to about 4 ns: a file of many large directories, or of offsets that
// name overlapping ones, is refused within about 1.5 processor seconds a megabyte, and a picture's
// few directories of a hundred entries cost a few million units, nothing beside their allowance.
// The fuzz driver's count (every byte the library reads) is left as it is: it looks for our own
// loops that multiply the input, and the library's sorting is not one.
constexpr uint64_t kKnownFields = 200;
constexpr uint64_t kUnitsPerEntryAndField = 6;
constexpr uint64_t kUnitsPerEntry = kUnitsPerEntryAndField * (kMostDirectoryEntries + kKnownFields);
constexpr uint64_t kEntryBytes = 12;

struct CloseFile {
    void operator()(FILE* file) const { std::fclose(file); }
};
struct FreeOptions {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

uint64_t Unsigned(const unsigned char* bytes, int size, bool bigEndian) {
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) value |= uint64_t(bytes[bigEndian ? size - 1 - i : i]) << (8 * i);
    return value;
}

// The count of entries of the directory at offset (0: the first), as the file's header reads it;
// 0 when the header or the count cannot be read. The file's place is left as it was. Where it
// starts, when the count could be read, is put in at.
uint64_t DirectoryEntries(FILE* file, uint64_t offset, uint64_t& start) {
    const long long at = _ftelli64(file);
    unsigned char header[16] = {};
    unsigned char count[8] = {};
    uint64_t entries = 0;
    if (_fseeki64(file, 0, SEEK_SET) == 0 && std::fread(header, 1, sizeof header, file) >= 8 &&
        (header[0] == 'I' || header[0] == 'M')) {
        const bool bigEndian = header[0] == 'M';
        const bool big = Unsigned(header + 2, 2, bigEndian) == 43;
        if (offset == 0) offset = big ? Unsigned(header + 8, 8, bigEndian) : Unsigned(header + 4, 4, bigEndian);
        const int size = big ? 8 : 2;
        if (offset <= static_cast<uint64_t>(INT64_MAX) &&
            _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0 &&
            std::fread(count, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size)) {
            entries = Unsigned(count, size, bigEndian);
            start = offset;
        }
    }
    _fseeki64(file, at, SEEK_SET);
    return entries;
}

unsigned long long FileSize(const string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return static_cast<unsigned long long>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

// The library reads the file through these, never through a mapping of it, so that every byte it
// reads, again when it reads a directory twice, is counted as the reader's work.
tmsize_t ReadFileBytes(thandle_t file, void* buffer, tmsize_t count) {
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(count), static_cast<FILE*>(file));
    CountReaderWork(got);
    return static_cast<tmsize_t>(got);
}
tmsize_t WriteNothing(thandle_t, void*, tmsize_t) { return 0; }
toff_t SeekFile(thandle_t file, toff_t offset, int whence) {
    if (_fseeki64(static_cast<FILE*>(file), static_cast<long long>(offset), whence) != 0)
        return static_cast<toff_t>(-1);
    return static_cast<toff_t>(_ftelli64(static_cast<FILE*>(file)));
}
int CloseLibraryFile(thandle_t file) { return std::fclose(static_cast<FILE*>(file)); }
toff_t SizeOfFile(thandle_t file) {
    FILE* f = static_cast<FILE*>(file);
    const long long at = _ftelli64(f);
    _fseeki64(f, 0, SEEK_END);
    const long long size = _ftelli64(f);
    _fseeki64(f, at, SEEK_SET);
    return size < 0 ? 0 : static_cast<toff_t>(size);
}
uint64_t FileSize(FILE* file) { return SizeOfFile(file); }
int MapNothing(thandle_t, void**, toff_t*) { return 0; }
void UnmapNothing(thandle_t, void*, toff_t) {}

// The name the library puts in its messages, as it makes it from a wide name.
std::string NarrowName(const string& path) {
    const int size = WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return "<unknown>";
    std::vector<char> name(static_cast<size_t>(size));
    WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, name.data(), size, nullptr, nullptr);
    return name.data();
}

}  // namespace

TiffFile::TiffFile(const string& path) {
    const std::unique_ptr<TIFFOpenOptions, FreeOptions> options{TIFFOpenOptionsAlloc()};
    if (options == nullptr) return;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), &TiffFile::OnError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), &TiffFile::OnWarning, this);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(FileSize(path) + kLibraryBookkeeping));
    if (std::unique_ptr<FILE, CloseFile> file{_wfopen(path.c_str(), L"rb")}) {
        AllowReaderWorkForFile(FileSize(path));
        if (!DirectoryWithinBound(file.get(), 0)) return;
        // The library closes the file once it is open; a failed opening leaves it to us.
        m_tiff = TIFFClientOpenExt(NarrowName(path).c_str(), "rm", file.get(), &ReadFileBytes, &WriteNothing,
                                   &SeekFile, &CloseLibraryFile, &SizeOfFile, &MapNothing, &UnmapNothing,
                                   options.get());
        if (m_tiff != nullptr) file.release();
    } else {
        m_tiff = TIFFOpenWExt(path.c_str(), "r", options.get());  // fails, with the library's words for why
    }
}

bool TiffFile::DirectoryWithinBound(FILE* file, uint64_t offset) {
    uint64_t start = 0;
    const uint64_t entries = DirectoryEntries(file, offset, start);
    if (entries > kMostDirectoryEntries) {
        if (m_firstError.empty())
            m_firstError.format(L"a directory holds %llu entries, more than %llu", entries, kMostDirectoryEntries);
        return false;
    }
    // The library reads no more entries than the file holds after the count.
    const uint64_t size = FileSize(file);
    const uint64_t held = size > start ? (size - start) / kEntryBytes : 0;
    ChargeReaderWork(kUnitsPerEntry * std::min(entries, held));
    return true;
}

bool TiffFile::SetSubDirectory(uint64_t offset) {
    return DirectoryWithinBound(static_cast<FILE*>(TIFFClientdata(m_tiff)), offset) &&
           TIFFSetSubDirectory(m_tiff, offset);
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
