// Path texts, existence tests and folders.
#include "common/kyv_filelib.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <sys/stat.h>
#include <vector>

#include "common/kyv_bytestream.h"
#include "common/kyv_error.h"
#include "common/kyv_file_errors.h"
#include "common/kyv_thread.h"

namespace KYV {

const wchar_t* const kPathSep = L"\\";
const wchar_t* const kDblQuote = L"\"";

namespace {
constexpr size_t kMaxPath = 260;  // the platform's path limit, terminator included

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Position of the last "\" or "/", or npos.
size_t last_separator(const string& path) {
    // npos is the largest size_t, so it must be ruled out before the two positions are compared.
    // "C:\a/b" has them at 2 and 4 and gives 4.
    size_t back = path.rfind(L'\\');
    size_t fwd = path.rfind(L'/');
    if (back == string::npos) return fwd;
    if (fwd == string::npos) return back;
    return back > fwd ? back : fwd;
}
}  // namespace

// Leaves m_file null, so the destructor or a second close does nothing and returns 0. A failed
// flush overrides the result of fclose, and fclose runs either way.
int file_handle::close() {
    int result = 0;
    if (m_file != nullptr) {
        // Flushed on its own: this run time's fclose can drop the failure of held-back bytes.
        int flushed = fflush(m_file);
        result = fclose(m_file);
        if (flushed != 0) result = flushed;
        m_file = nullptr;
    }
    return result;
}

// Returns the index of the dot, or -1. The backward scan stops at a separator, so "a\b.txt" gives
// 3 and "a.b\c" gives -1. Index 0 lies outside the loop and is tested on its own: ".txt" gives 0,
// an empty path -1.
int filename_extension_position(const wchar_t* path) {
    int length = static_cast<int>(wcslen(path));
    for (int i = length - 1; i > 0; --i) {
        if (path[i] == L'.') return i;
        if (is_separator(path[i])) return -1;
    }
    return length > 0 && path[0] == L'.' ? 0 : -1;
}

int filename_extension_position(const string& path) { return filename_extension_position(path.c_str()); }

wchar_t* set_filename_extension(wchar_t* buffer, size_t bufferSize, const wchar_t* extension) {
    // wcsnlen stops at bufferSize, so a buffer without a terminator is refused instead of being
    // read past its end.
    size_t length = wcsnlen(buffer, bufferSize);
    if (length >= bufferSize)
        throw_traced(data_exception(L"filespec too long", L"Unknown file", 230, "set_filename_extension"));
    int dot = filename_extension_position(buffer);
    size_t stem = dot >= 0 ? static_cast<size_t>(dot) : length;
    size_t extLength = extension != nullptr ? wcslen(extension) : 0;
    // For "a.txt" and "kyv" the stem is 1 and the result 1 + 1 + 3 = 5 characters, so bufferSize
    // must be at least 6. Both length checks come before the first write, so a throw leaves the
    // buffer unchanged.
    size_t resultLength = extLength > 0 ? stem + 1 + extLength : stem;
    if (resultLength >= bufferSize)
        throw_traced(
            data_exception(L"resulting filespec too long", L"Unknown file", 237, "set_filename_extension"));
    buffer[stem] = L'\0';
    if (extLength > 0) {
        buffer[stem] = L'.';
        // wmemcpy needs separate memory, so extension must not point into buffer.
        wmemcpy(buffer + stem + 1, extension, extLength);
        buffer[stem + 1 + extLength] = L'\0';
    }
    return buffer;
}

string& set_filename_extension(string& path, const string& extension) {
    // At most 259 characters pass, because the copy below takes the terminator too. path is
    // assigned only after the buffer version succeeds, so a throw leaves it as it was.
    if (path.size() >= kMaxPath)
        throw_traced(data_exception(L"filespec too long", L"Unknown file", 230, "set_filename_extension"));
    wchar_t buffer[kMaxPath];
    wmemcpy(buffer, path.c_str(), path.size() + 1);
    set_filename_extension(buffer, kMaxPath, extension.c_str());
    path = buffer;
    return path;
}

bool contains_wildcard(const string& text) { return text.find_first_of(L"*?") != string::npos; }

// A path that ends in a separator gives an empty name.
string filename_from_filespec(const string& path) {
    size_t sep = last_separator(path);
    return sep == string::npos ? path : string(path.substr(sep + 1));
}

// "C:\a\b.txt" gives "C:\a", and "C:\b.txt" gives "C:" without its separator. A path with no
// separator comes back whole, not empty.
string parent_of_filespec(const string& path) {
    size_t sep = last_separator(path);
    return sep == string::npos ? path : string(path.substr(0, sep));
}

string quoted_filename(const string& path) {
    if (path.find(L' ') == string::npos) return path;
    return string(kDblQuote) + path + kDblQuote;
}

// ":", "*" and "?" are not in the set; contains_wildcard tests for the last two.
bool path_has_illegal_characters(const wchar_t* path) { return wcspbrk(path, L"|<>\"+,;=[]") != nullptr; }

bool filename_extension_is(const wchar_t* path, const wchar_t* extensions) {
    int dot = filename_extension_position(path);
    // A name without a dot matches no list. Otherwise the text behind the last dot is compared
    // whole, so "a.kyv" matches "kyv|mkv" and "a.ky" does not.
    if (dot < 0) return false;
    const wchar_t* extension = path + dot + 1;
    std::vector<string> items;
    explode(extensions, L"|", items);
    for (const string& item : items) {
        if (strequal_ci(extension, item.c_str())) return true;
    }
    return false;
}

bool filename_extension_is(const string& path, const string& extensions) {
    return filename_extension_is(path.c_str(), extensions.c_str());
}

bool file_exists(const wchar_t* path) {
    struct _stat64i32 info;
    // _wstat64i32 succeeds for folders too, so the mode bit has to rule them out.
    return _wstat64i32(path, &info) == 0 && (info.st_mode & _S_IFDIR) == 0;
}

bool file_exists(const string& path) { return file_exists(path.c_str()); }

bool folder_exists(const wchar_t* path) {
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(path, &data);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    // The search finds files as well as folders, so the attribute decides the answer.
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool folder_exists(const string& path) { return folder_exists(path.c_str()); }

string application_folder() {
    // Zero-filled, so that a failed call leaves an empty name and the result is empty.
    wchar_t name[kMaxPath] = {};
    GetModuleFileNameW(nullptr, name, kMaxPath);
    return parent_of_filespec(name);
}

string current_folder() {
    // A folder longer than the first buffer gets a buffer of the size the system asks for.
    std::vector<wchar_t> buffer(kMaxPath + 1);
    // On success the length excludes the terminator; when the buffer is too small it is the size
    // needed, terminator included. A folder of 300 characters thus answers 301, which is at least
    // 261, and is asked for again.
    DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length >= buffer.size()) {
        buffer.assign(length + 1, L'\0');
        length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        // The folder can change to a longer one between the two calls; the result is then empty. A
        // failed call returns 0 and also ends as an empty text.
        if (length >= buffer.size()) return string();
    }
    return string(buffer.data(), length);
}

string relative_pathspec_to_absolute(const string& path) {
    wchar_t full[kMaxPath];
    if (_wfullpath(full, path.c_str(), kMaxPath) == nullptr)
        throw_traced(io_exception(L"cannot convert relative pathspec to absolute", L"Unknown file", 391,
                                  "relative_pathspec_to_absolute"));
    return full;
}

string relative_pathspec_to_absolute(const string& path, const string& base) {
    // Paths with a drive or two leading separators do not use base at all. With base "C:\data",
    // "\a.txt" becomes "C:\a.txt" and "sub\a.txt" becomes "C:\data\sub\a.txt".
    bool driveQualified = path.size() >= 2 && path[1] == L':';
    bool rooted = !path.empty() && is_separator(path[0]);
    if (driveQualified || (rooted && path.size() >= 2 && is_separator(path[1])))
        return relative_pathspec_to_absolute(path);
    string absoluteBase = relative_pathspec_to_absolute(base);
    string combined;
    if (rooted) {
        // Rooted on the base's drive ("C:"); a base without a drive leaves the path as it is.
        combined = absoluteBase.size() >= 2 && absoluteBase[1] == L':' ? string(absoluteBase.substr(0, 2))
                                                                       : string();
        combined += path;
    } else {
        combined = absoluteBase;
        if (!combined.empty() && !is_separator(combined.back())) combined += kPathSep;
        combined += path;
    }
    // The second conversion folds dot segments: "..\a.txt" on "C:\data" is joined as
    // "C:\data\..\a.txt" and ends as "C:\a.txt".
    return relative_pathspec_to_absolute(combined);
}

void create_folder(const string& path) {
    if (CreateDirectoryW(path.c_str(), nullptr)) return;
    DWORD error = GetLastError();
    // An existing folder counts as success, so callers need not test for it first. Only the last
    // level of the path is created; a missing parent throws below.
    if (error == ERROR_ALREADY_EXISTS) {
        if (folder_exists(path)) return;
        throw io_exception(L"can't create folder; a file with that name already exists", L"Unknown file", 493,
                           "create_folder");
    }
    if (error == ERROR_PATH_NOT_FOUND)
        throw io_exception(L"can't create folder: parent path not found", L"Unknown file", 501,
                           "create_folder");
    throw io_exception(L"can't create folder", L"Unknown file", 504, "create_folder");
}

unsigned long long file_size(IByteStream& stream) {
    // Saved before the jump to the end, because the size is simply the position found there. The
    // stream must be able to seek.
    unsigned long long old = stream.GetPosition();
    stream.SetPosition(0, kSeekEnd);
    unsigned long long size = stream.GetPosition();
    stream.SetPosition(static_cast<long long>(old), kSeekBegin);
    return size;
}

long long file_size(file_handle& file) {
    // A failed _ftelli64 gives -1. Seeking back to that fails too, so the error surfaces at the
    // second throw.
    long long old = _ftelli64(file);
    if (_fseeki64(file, 0, SEEK_END) != 0)
        throw cant_determine_file_size(L"", L"Unknown file", 426, "file_size");
    long long size = _ftelli64(file);
    if (_fseeki64(file, old, SEEK_SET) != 0)
        throw cant_determine_file_size(L"can't conclude operation", L"Unknown file", 430, "file_size");
    return size;
}

namespace {
void copy_bytes(FILE* source, FILE* destination, std::vector<unsigned char>& buffer, size_t length,
                int readLine, int writeLine) {
    // One item of length bytes makes the read all or nothing: a short read returns 0 and throws.
    // length must not exceed the buffer's size.
    if (fread(buffer.data(), length, 1, source) != 1)
        throw cant_copy_file(L"can't read source file", L"Unknown file", readLine, "file_copy");
    if (fwrite(buffer.data(), length, 1, destination) != 1)
        throw cant_copy_file(L"can't write destination file", L"Unknown file", writeLine, "file_copy");
}
}  // namespace

void file_copy(const wchar_t* source, const wchar_t* destination, file_copy_progress progress, void* user) {
    constexpr size_t kBlock = 0x20000;
    // The source is opened first, so a missing source throws before "wb" can empty the
    // destination. The read-only test has to come before that opening for the same reason.
    file_handle in(_wfopen(source, L"rb"));
    if (!in.exists()) throw cant_copy_file(L"can't open source file", L"Unknown file", 440, "file_copy");
    if (is_read_only_file(destination))
        throw cant_copy_file(L"can't open destination file: it is read-only", L"Unknown file", __LINE__,
                             "file_copy");
    file_handle out(_wfopen(destination, L"wb"));
    if (!out.exists())
        throw cant_copy_file(L"can't open destination file", L"Unknown file", 444, "file_copy");

    unsigned long long size = static_cast<unsigned long long>(file_size(in));
    // A file of 300000 bytes gives 2 blocks of 131072 and a remainder of 37856. progress then
    // receives 0, 0.5 and finally 1. Below one block the loop does not run, so there is no
    // division by zero, and only the final 1 is reported.
    unsigned long long blocks = size / kBlock;
    size_t remainder = static_cast<size_t>(size % kBlock);
    std::vector<unsigned char> buffer(kBlock);
    for (unsigned long long i = 0; i < blocks; ++i) {
        copy_bytes(in, out, buffer, kBlock, 460, 463);
        if (progress != nullptr) progress(static_cast<float>(i) / static_cast<float>(blocks), user);
    }
    if (remainder > 0) copy_bytes(in, out, buffer, remainder, 472, 475);
    // The last bytes reach the disk only when the file is closed.
    if (out.close() != 0)
        throw cant_copy_file(L"can't write destination file", L"Unknown file", __LINE__, "file_copy");
    if (progress != nullptr) progress(1.0f, user);
}

void file_copy(const string& source, const string& destination, file_copy_progress progress, void* user) {
    file_copy(source.c_str(), destination.c_str(), progress, user);
}

void rename_file(const string& oldName, const string& newName, bool force) {
    // The comparison ignores case, so a new name that differs only in case is refused as well.
    if (_wcsicmp(oldName.c_str(), newName.c_str()) == 0)
        throw_traced(io_exception(L"cannot rename file to itself", L"Unknown file", 622, "rename_file"));
    // A folder named newName does not count as an existing file and falls through to MoveFileW,
    // which fails when the target exists.
    if (force && file_exists(newName)) {
        if (is_read_only_file(newName))
            throw_traced(io_exception(L"cannot force rename file over a read-only file", L"Unknown file",
                                      __LINE__, "rename_file"));
        // Replaced in one step: the target is never deleted before the move has succeeded.
        if (!MoveFileExW(oldName.c_str(), newName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
            throw_traced(io_exception(L"cannot force rename file", L"Unknown file", 626, "rename_file"));
        return;
    }
    if (!MoveFileW(oldName.c_str(), newName.c_str()))
        throw_traced(io_exception(L"cannot rename file", L"Unknown file", 630, "rename_file"));
}

string get_temporary_filespec(const wchar_t* extension) {
    wchar_t folder[kMaxPath];
    DWORD length = GetTempPathW(kMaxPath, folder);
    // When the buffer is too small, GetTempPathW returns the size it needs, which is above
    // kMaxPath.
    if (length == 0 || length > kMaxPath)
        throw_traced(
            io_exception(L"can't get temporary pathspec", L"Unknown file", 652, "get_temporary_filespec"));
    if (extension == nullptr || extension[0] == L'\0') {
        wchar_t name[kMaxPath];
        // The 0 asks the system to pick an unused number and to create the file, which reserves
        // the name.
        if (GetTempFileNameW(folder, L"ZUN", 0, name) == 0)
            throw_traced(io_exception(L"can't get temporary pathspec", L"Unknown file", 659,
                                      "get_temporary_filespec"));
        return name;
    }
    for (int attempt = 0; attempt < 20; ++attempt) {
        time_t now = time(nullptr);
        string name;
        name.format(L"%sZUN_%I64u.%s", folder, static_cast<unsigned long long>(now), extension);
        // CREATE_NEW fails when the name is taken, so testing and claiming it are one step. Any
        // other failure also costs an attempt, so a folder that cannot be written to throws only
        // after 20 clock changes.
        HANDLE file =
            CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return name;
        }
        // The name carries whole seconds: the next one needs the clock to move on.
        while (time(nullptr) == now) Sleep(10);
    }
    throw_traced(
        io_exception(L"cannot create temporary file", L"Unknown file", 685, "get_temporary_filespec"));
}

void find(ByteStream& stream, const char* pattern, unsigned long long window, unsigned long long) {
    unsigned long long length = strlen(pattern);
    unsigned long long start = stream.GetPosition();
    std::vector<unsigned char> buffer(window, 0);  // bytes a short read leaves out stay 0
    stream.Read(buffer.data(), window);
    // The difference in the loop is unsigned and would wrap to a huge value if the pattern were
    // longer than the window.
    if (window >= length) {
        // The last start still holds a whole pattern: window 16 and length 3 allow i up to 13.
        for (unsigned long long i = 0; i <= window - length; ++i) {
            if (memequal(buffer.data() + i, pattern, length)) {
                // The read has moved the stream, so the position is counted from start: a match at
                // i = 5 of 3 bytes, read from 100, leaves it at 108. Without a match it stays
                // where the read ended.
                stream.SetPosition(start + i + length);
                return;
            }
        }
    }
    throw_traced(data_exception(L"string not found in file", L"Unknown file", 535, "find"));
}

}  // namespace KYV
