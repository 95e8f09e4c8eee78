#include "media/TiffFile.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "common/kyv_reader_budget.h"
#include "common/kyv_reader_work.h"

namespace KYV {

// The library's client data: the file it reads, and the tags of the directory it is about to read,
// registered with it, all at once, as it sets that directory up (RegisterTags).
struct TiffFile::Source {
    struct Tag {
        uint16_t tag;
        uint16_t type;
    };
    // The file's header as a look at a directory needs it, read at the first look.
    struct Header {
        bool read = false;  // and of a TIFF
        bool bigEndian = false;
        bool big = false;  // BigTIFF
        uint64_t firstAt = 0;
        uint64_t fileSize = 0;
    };
    static constexpr size_t kNameSize = 12;  // "Tag 65535"

    ~Source() {
        if (file != nullptr) std::fclose(file);
    }
    void RegisterTags(TIFF* tiff);

    FILE* file = nullptr;  // closed by the library once it opened it
    Header header;
    // The first entry of each tag of the directory about to be read, in the directory's order.
    std::vector<Tag> tags;
    // What was registered for the directory the library reads now; the library keeps the names.
    std::vector<TIFFFieldInfo> fields;
    std::vector<std::array<char, kNameSize>> names;
};

namespace {

// What libtiff may allocate at once beyond the file's size: its directory and field tables.
constexpr unsigned long long kLibraryBookkeeping = 64 * 1024;

// A directory of more entries than any picture's (a few hundred at most) is refused before the
// library reads it: its reading's time grows with the square of their number (below).
constexpr uint64_t kMostDirectoryEntries = 1024;

// What the library's reading of a directory costs, in the opening budget's units, charged to the
// budget before it reads one. Left to itself, the library registers each tag it does not know by
// sorting its whole table of fields anew, then keeps the tag's values in a list it searches
// through for every value it sets: a directory of 1,024 such tags took 30 ms. Here every tag of
// the directory that no definition of the library's reads is registered before it reads the
// entries, all at once, as a tag whose values are not read (RegisterTags): the table is sorted once
// a directory, and no value of a tag none of our readers asks for is read or kept. A directory of
// 1,024 entries now takes about 0.5 ms (its search for duplicate tags still grows with their
// square), one of 60 about 50 us, nearly all of it the setting up of any directory: its table of
// fields made anew, and the look at the directory here (about 20 us a directory of one entry under
// a load of 8 on 8 cores; the look reads the file's header once, not at every directory).
// Each entry the file can hold is charged as in the largest directory, a bound that follows the
// file: 7,344 units, what an entry cost before the registration was moved here. It is kept rather
// than lowered to the cost: about 0.1 ns a unit now (bench/app/open_shapes_bench.cpp's DNG rows),
// far under the bound of a unit, so that a file of many large directories, or of offsets that name
// overlapping ones, is still refused early, while a picture's few directories of a hundred entries
// cost a few million units, nothing beside their allowance. Each directory is charged its setting
// up besides, 16,384 units: with an entry's, about 0.9 ns a unit for a file of directories of one
// entry each (the DngOneEntrySubIfds rows), which cost 3.6 ns a unit, 1.2 processor seconds a
// megabyte, charged their entries alone. The fuzz driver's count (every byte the library and the
// look at a directory read) is left as it is: it looks for our own loops that multiply the input,
// and the library's work is not one.
constexpr uint64_t kUnitsPerEntry = 7344;
constexpr uint64_t kUnitsPerDirectory = 16384;
constexpr uint64_t kEntryBytes = 12;
constexpr uint64_t kBigEntryBytes = 20;
// The library's field_bit of a tag whose entries it passes over (FIELD_IGNORE in its own headers,
// which it does not install).
constexpr unsigned short kFieldIgnored = 0;

struct FreeOptions {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

uint64_t Unsigned(const unsigned char* bytes, int size, bool bigEndian) {
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) value |= uint64_t(bytes[bigEndian ? size - 1 - i : i]) << (8 * i);
    return value;
}

uint64_t FileSize(FILE* file) {
    const long long at = _ftelli64(file);
    _fseeki64(file, 0, SEEK_END);
    const long long size = _ftelli64(file);
    _fseeki64(file, at, SEEK_SET);
    return size < 0 ? 0 : static_cast<uint64_t>(size);
}

struct Directory {
    uint64_t entries = 0;  // as its count says
    uint64_t held = 0;     // of them, those the file can hold after the count
};

// The directory at offset (0: the first), as the file's header and the directory read it: its count
// of entries (0 when the header or the count cannot be read), and, when the count is within
// kMostDirectoryEntries, the first entry of each tag among the entries the file holds, put in tags.
// The header is read at the first look only. The file's place is left as it was; the bytes read
// count as the reader's work.
Directory PeekAtDirectory(FILE* file, TiffFile::Source::Header& header, uint64_t offset, std::vector<TiffFile::Source::Tag>& tags) {
    Directory directory;
    tags.clear();
    const long long at = _ftelli64(file);
    if (!header.read) {
        unsigned char bytes[16] = {};
        if (_fseeki64(file, 0, SEEK_SET) == 0 && std::fread(bytes, 1, sizeof bytes, file) >= 8 &&
            (bytes[0] == 'I' || bytes[0] == 'M')) {
            CountReaderWork(sizeof bytes);
            header.read = true;
            header.bigEndian = bytes[0] == 'M';
            header.big = Unsigned(bytes + 2, 2, header.bigEndian) == 43;
            header.firstAt = header.big ? Unsigned(bytes + 8, 8, header.bigEndian) : Unsigned(bytes + 4, 4, header.bigEndian);
            header.fileSize = FileSize(file);
        }
    }
    if (header.read) {
        if (offset == 0) offset = header.firstAt;
        const int size = header.big ? 8 : 2;
        const uint64_t entryBytes = header.big ? kBigEntryBytes : kEntryBytes;
        unsigned char count[8] = {};
        if (offset <= static_cast<uint64_t>(INT64_MAX) &&
            _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0 &&
            std::fread(count, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size)) {
            CountReaderWork(static_cast<uint64_t>(size));
            directory.entries = Unsigned(count, size, header.bigEndian);
            // The library reads no more entries than the file holds after the count.
            const uint64_t fileSize = header.fileSize;
            directory.held = std::min(directory.entries, fileSize > offset ? (fileSize - offset) / entryBytes : 0);
        }
        if (directory.entries <= kMostDirectoryEntries && directory.held > 0) {
            std::vector<unsigned char> bytes(directory.held * entryBytes);
            const size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
            CountReaderWork(read);
            std::bitset<65536> seen;
            for (size_t i = 0; i + entryBytes <= read; i += entryBytes) {
                const auto tag = static_cast<uint16_t>(Unsigned(&bytes[i], 2, header.bigEndian));
                if (seen.test(tag)) continue;  // the library reads the first entry of a tag only
                seen.set(tag);
                tags.push_back({tag, static_cast<uint16_t>(Unsigned(&bytes[i + 2], 2, header.bigEndian))});
            }
        }
    }
    _fseeki64(file, at, SEEK_SET);
    return directory;
}

// The tags a codec of the library registers itself as the directory's compression is set (those
// its own check of which codec may hold which tag names): left to the library, so that the codec's
// definition of its tag is the one that reads it.
bool CodecTag(uint16_t tag) {
    switch (tag) {
        case TIFFTAG_PREDICTOR:
        case TIFFTAG_JPEGTABLES:
        case TIFFTAG_JPEGIFOFFSET:
        case TIFFTAG_JPEGIFBYTECOUNT:
        case TIFFTAG_JPEGQTABLES:
        case TIFFTAG_JPEGDCTABLES:
        case TIFFTAG_JPEGACTABLES:
        case TIFFTAG_JPEGPROC:
        case TIFFTAG_JPEGRESTARTINTERVAL:
        case TIFFTAG_BADFAXLINES:
        case TIFFTAG_CLEANFAXDATA:
        case TIFFTAG_CONSECUTIVEBADFAXLINES:
        case TIFFTAG_GROUP3OPTIONS:
        case TIFFTAG_GROUP4OPTIONS:
        case TIFFTAG_LERC_PARAMETERS:
            return true;
        default:
            return false;
    }
}

unsigned long long FileSize(const string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return static_cast<unsigned long long>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

// The library reads the file through these, never through a mapping of it, so that every byte it
// reads, again when it reads a directory twice, is counted as the reader's work.
tmsize_t ReadFileBytes(thandle_t source, void* buffer, tmsize_t count) {
    FILE* file = static_cast<TiffFile::Source*>(source)->file;
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(count), file);
    CountReaderWork(got);
    return static_cast<tmsize_t>(got);
}
tmsize_t WriteNothing(thandle_t, void*, tmsize_t) { return 0; }
toff_t SeekFile(thandle_t source, toff_t offset, int whence) {
    FILE* file = static_cast<TiffFile::Source*>(source)->file;
    if (_fseeki64(file, static_cast<long long>(offset), whence) != 0) return static_cast<toff_t>(-1);
    return static_cast<toff_t>(_ftelli64(file));
}
int CloseLibraryFile(thandle_t source) {
    FILE* file = std::exchange(static_cast<TiffFile::Source*>(source)->file, nullptr);
    return std::fclose(file);
}
toff_t SizeOfFile(thandle_t source) { return FileSize(static_cast<TiffFile::Source*>(source)->file); }
int MapNothing(thandle_t, void**, toff_t*) { return 0; }
void UnmapNothing(thandle_t, void*, toff_t) {}

// The library calls the tag extender as it sets up every directory, before it reads the
// directory's entries: a file of ours has the directory's tags it does not know registered then.
std::atomic<TIFFExtendProc> g_previousExtender{nullptr};

void RegisterDirectoryTags(TIFF* tiff) {
    if (const TIFFExtendProc previous = g_previousExtender.load()) previous(tiff);
    if (TIFFGetReadProc(tiff) == &ReadFileBytes) static_cast<TiffFile::Source*>(TIFFClientdata(tiff))->RegisterTags(tiff);
}

void InstallTagRegistration() {
    static const bool installed = [] {
        g_previousExtender.store(TIFFSetTagExtender(&RegisterDirectoryTags));
        return true;
    }();
    (void)installed;
}

// "Tag " and the number, as the library names a tag it does not know.
void NameTag(std::array<char, TiffFile::Source::kNameSize>& name, uint16_t tag) {
    char digits[5];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + tag % 10);
        tag = static_cast<uint16_t>(tag / 10);
    } while (tag != 0);
    size_t at = 0;
    for (const char c : {'T', 'a', 'g', ' '}) name[at++] = c;
    while (n > 0) name[at++] = digits[--n];
    name[at] = '\0';
}

// The name the library puts in its messages, as it makes it from a wide name.
std::string NarrowName(const string& path) {
    const int size = WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return "<unknown>";
    std::vector<char> name(static_cast<size_t>(size));
    WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, name.data(), size, nullptr, nullptr);
    return name.data();
}

}  // namespace

// Registers, in one call, each tag of the directory that no definition of the library's (nor a
// codec's, which may come with the directory's compression) reads, as a tag whose entries the
// library passes over: our readers ask only for tags the library defines. Left to itself, the
// library would register them one by one as it reads the entries, sorting its table of fields anew
// each time, and keep their values; merged at once, it sorts the table once and reads no value of
// them. The library has let go of the fields registered for the directory before (and their names)
// by the time it asks.
void TiffFile::Source::RegisterTags(TIFF* tiff) {
    fields.clear();
    names.resize(tags.size());
    for (const Tag& t : tags) {
        if (CodecTag(t.tag) || TIFFFindField(tiff, t.tag, TIFF_ANY) != nullptr) continue;
        std::array<char, kNameSize>& name = names[fields.size()];
        NameTag(name, t.tag);
        fields.push_back(TIFFFieldInfo{t.tag, TIFF_VARIABLE2, TIFF_VARIABLE2, static_cast<TIFFDataType>(t.type),
                                       kFieldIgnored, 1, 1, name.data()});
    }
    if (!fields.empty()) TIFFMergeFieldInfo(tiff, fields.data(), static_cast<uint32_t>(fields.size()));
}

TiffFile::TiffFile(const string& path) : m_source(std::make_unique<Source>()) {
    const std::unique_ptr<TIFFOpenOptions, FreeOptions> options{TIFFOpenOptionsAlloc()};
    if (options == nullptr) return;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), &TiffFile::OnError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), &TiffFile::OnWarning, this);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(FileSize(path) + kLibraryBookkeeping));
    m_source->file = _wfopen(path.c_str(), L"rb");
    if (m_source->file != nullptr) {
        AllowReaderWorkForFile(FileSize(path));
        if (!DirectoryWithinBound(0)) return;
        InstallTagRegistration();
        // The library closes the file once it is open; a failed opening leaves it to the source.
        m_tiff = TIFFClientOpenExt(NarrowName(path).c_str(), "rm", m_source.get(), &ReadFileBytes, &WriteNothing,
                                   &SeekFile, &CloseLibraryFile, &SizeOfFile, &MapNothing, &UnmapNothing,
                                   options.get());
    } else {
        m_tiff = TIFFOpenWExt(path.c_str(), "r", options.get());  // fails, with the library's words for why
    }
}

bool TiffFile::DirectoryWithinBound(uint64_t offset) {
    // A file the library opened by itself (it could not be opened here) has no directory read
    // beyond its first: none could be charged.
    if (m_source->file == nullptr) return false;
    const Directory directory = PeekAtDirectory(m_source->file, m_source->header, offset, m_source->tags);
    if (directory.entries > kMostDirectoryEntries) {
        if (m_firstError.empty())
            m_firstError.format(L"a directory holds %llu entries, more than %llu", directory.entries,
                                kMostDirectoryEntries);
        return false;
    }
    ChargeReaderWork(kUnitsPerDirectory + kUnitsPerEntry * directory.held);
    return true;
}

bool TiffFile::SetSubDirectory(uint64_t offset) {
    return DirectoryWithinBound(offset) && TIFFSetSubDirectory(m_tiff, offset);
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
