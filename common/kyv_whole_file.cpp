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

// True when the process is known to have ended; a process that cannot be looked at may be running.
bool process_ended(DWORD id) {
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

}  // namespace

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
    int removed = 0;
    do {
        const string name(found.cFileName);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !is_whole_file_temporary(name))
            continue;
        const DWORD id = wcstoul(name.c_str() + wcslen(kTemporaryPrefix), nullptr, 16);
        if (id == GetCurrentProcessId() || !process_ended(id)) continue;
        if (DeleteFileW((base + name).c_str())) ++removed;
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
