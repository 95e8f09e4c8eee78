#include "common/kyv_whole_file.h"

#include <windows.h>

#include <atomic>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "common/kyv_error.h"
#include "common/kyv_file_errors.h"
#include "common/kyv_file_faults.h"

namespace KYV {

namespace {

// "~kyvsave-<process id>-<number>.tmp": the process id tells a save under way from an abandoned one.
constexpr wchar_t kTemporaryPrefix[] = L"~kyvsave-";
constexpr wchar_t kTemporaryPattern[] = L"~kyvsave-%08lX-%04X.tmp";
constexpr size_t kTemporaryNameLength = 26;
// A temporary that no write has touched for this long, and that nothing holds open, is abandoned:
// a save under way holds its temporary open and writes on, and one between its steps (made, not
// yet opened for writing; written and closed, not yet renamed) is younger.
constexpr long long kAbandonedAfterMinutes = 10;

std::atomic<unsigned int> g_nextNumber{0};

[[noreturn]] void write_failed(const wchar_t* what, const string& target, unsigned long code) {
    throw_traced(cant_write_file(file_error_text(what, target, code).c_str(), L"Unknown file", __LINE__,
                                 "write_whole_file"));
}

// The folder of path, ending in a separator, from its full form.
string folder_of(const string& path) {
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) KYV_THROW(bad_filename, path);
    std::vector<wchar_t> full(size_t(needed) + 1, L'\0');
    wchar_t* namePart = nullptr;
    const DWORD length = GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), &namePart);
    if (length == 0 || length >= full.size() || namePart == nullptr) KYV_THROW(bad_filename, path);
    return string(std::wstring(full.data(), namePart));
}

// A new, empty temporary in folder; its name is free when it is made (CREATE_NEW).
string create_temporary(const string& folder, const string& target) {
    if (unsigned long code = file_fault(FileStep::kCreate, target))
        write_failed(L"can't create a new file in its folder", target, code);
    for (int attempt = 0; attempt < 0x10000; ++attempt) {
        string name;
        name.format(kTemporaryPattern, GetCurrentProcessId(), (g_nextNumber++) & 0xFFFF);
        const string temporary = folder + name;
        const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return temporary;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            write_failed(L"can't create a new file in its folder", target, error);
    }
    write_failed(L"can't create a new file in its folder", target, ERROR_FILE_EXISTS);
}

// The stream onto the temporary answers the target's name: the file's own records (a Matroska
// segment's file name) and every error name the file the user chose.
class TemporaryFileStream : public FileByteStream {
public:
    TemporaryFileStream(const string& temporary, const string& target)
        : FileByteStream(temporary, bytestream::mode_write), m_target(target) {}
    string GetFilename() override { return m_target; }

private:
    string m_target;
};

void replace_target(const string& temporary, const string& target) {
    unsigned long code = file_fault(FileStep::kReplace, target);
    if (code == 0 &&
        !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        code = GetLastError();
    if (code != 0) write_failed(L"can't replace the file", target, code);
}

// False when the process may be running: a running process of this machine keeps its temporaries
// whatever their age (a save may wait long for a slow disk). True says only that no such process
// runs here: a process of another machine writing to a shared folder, or of another Wine prefix,
// is not seen, so that alone never lets a temporary go.
bool process_ended(DWORD id) {
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

// The full name of the object behind handle as the system resolves it, links followed; empty when
// it cannot be told.
string resolved_name(HANDLE handle) {
    std::vector<wchar_t> name(MAX_PATH + 1);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length =
            GetFinalPathNameByHandleW(handle, name.data(), DWORD(name.size()), FILE_NAME_NORMALIZED);
        if (length == 0) return string();
        if (length < name.size()) return string(std::wstring(name.data(), length));
        name.resize(size_t(length) + 1);
    }
    return string();
}

// The handle is of a file with only this one name that no link led to: a plain file, not a folder,
// not a reparse point (a symbolic link, a junction, a file that stands for another), with one link,
// whose resolved name is the folder's resolved name and the name listed. The last check catches a
// link the system followed without saying so (Wine shows a symbolic link to a file as the file
// itself): deleting through it would delete its target.
bool is_plain_file_named(HANDLE file, const string& folderName, const string& name) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag)) return false;
    const DWORD notPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    if ((tag.FileAttributes & notPlain) != 0 || tag.ReparseTag != 0) return false;
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard)) return false;
    if (standard.NumberOfLinks != 1 || standard.Directory || standard.DeletePending) return false;
    if (folderName.empty()) return false;
    string expected = folderName;
    if (expected.back() != L'\\') expected += L'\\';
    expected += name;
    const string actual = resolved_name(file);
    return !actual.empty() && CompareStringOrdinal(actual.c_str(), int(actual.size()), expected.c_str(),
                                                   int(expected.size()), TRUE) == CSTR_EQUAL;
}

// No write has touched the file for kAbandonedAfterMinutes: a save under way writes on (a time
// ahead of the clock, as a share's may be, is not old).
bool untouched_long_enough(HANDLE file) {
    FILE_BASIC_INFO times{};
    if (!GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times)) return false;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const long long current = (static_cast<long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    const long long limit = kAbandonedAfterMinutes * 60LL * 10000000LL;  // in 100 ns
    return times.LastWriteTime.QuadPart > 0 && current - times.LastWriteTime.QuadPart > limit;
}

// Deletes path when it is provably an abandoned temporary. The checks and the deletion are made on
// one handle, opened without following a reparse point and without sharing: while any other
// handle to the file is open (its writer's) the opening fails, and once it has succeeded no other
// can be opened; a name that comes to mean another file meanwhile changes nothing.
bool remove_if_abandoned(const string& path, const string& folderName, const string& name) {
    const HANDLE file = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool removed = false;
    if (is_plain_file_named(file, folderName, name) && untouched_long_enough(file)) {
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        removed =
            SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
    }
    CloseHandle(file);
    return removed;
}

// The folder's full name as the system resolves it (links followed), for is_plain_file_named.
string resolved_folder_name(const string& folder) {
    const HANDLE handle = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return string();
    string name = resolved_name(handle);
    CloseHandle(handle);
    return name;
}

}  // namespace

bool is_program_temporary_name(const string& name) {
    // Exactly as create_temporary writes it: the prefix, 8 and 4 upper-case hexadecimal digits.
    if (name.size() != kTemporaryNameLength ||
        name.compare(0, wcslen(kTemporaryPrefix), kTemporaryPrefix) != 0 ||
        name.compare(kTemporaryNameLength - 4, 4, L".tmp") != 0)
        return false;
    for (size_t i = wcslen(kTemporaryPrefix); i < kTemporaryNameLength - 4; ++i) {
        const wchar_t c = name[i];
        const bool digit = (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F');
        if (i == wcslen(kTemporaryPrefix) + 8 ? c != L'-' : !digit) return false;
    }
    return true;
}

bool is_whole_file_temporary(const string& name) {
    // The prefix, 8 hexadecimal digits, "-", 4 more and ".tmp", in any letter case.
    const size_t prefix = wcslen(kTemporaryPrefix);
    if (name.size() != kTemporaryNameLength || _wcsnicmp(name.c_str(), kTemporaryPrefix, prefix) != 0 ||
        _wcsicmp(name.c_str() + prefix + 13, L".tmp") != 0 || name[prefix + 8] != L'-')
        return false;
    for (size_t i = prefix; i < prefix + 13; ++i)
        if (i != prefix + 8 && !iswxdigit(name[i])) return false;
    return true;
}

int remove_abandoned_temporaries(const string& folder) {
    string pattern = folder;
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L"\\";
    const string base = pattern;
    pattern += kTemporaryPrefix;
    pattern += L"*.tmp";
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    const string folderName = resolved_folder_name(base);
    int removed = 0;
    do {
        const string name(found.cFileName);
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
            !is_program_temporary_name(name))
            continue;
        const DWORD id = wcstoul(name.c_str() + wcslen(kTemporaryPrefix), nullptr, 16);
        if (id == GetCurrentProcessId() || !process_ended(id)) continue;
        if (remove_if_abandoned(base + name, folderName, name)) ++removed;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return removed;
}

void write_whole_file(const string& target, const std::function<void(FileByteStream&)>& write) {
    const string folder = folder_of(target);
    remove_abandoned_temporaries(folder);
    // A read-only file is never replaced; nor is a folder. Both are told before any work is done.
    refuse_read_only(L"can't replace the file", target);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        write_failed(L"can't replace the file", target, ERROR_ACCESS_DENIED);
    const string temporary = create_temporary(folder, target);
    try {
        TemporaryFileStream stream(temporary, target);
        write(stream);
        stream.Flush(true);
        stream.Close();
        replace_target(temporary, target);
    } catch (...) {
        DeleteFileW(temporary.c_str());
        throw;
    }
}

}  // namespace KYV
