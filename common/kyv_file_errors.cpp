/*
 * Turns a system error code and a path into words for messages and exceptions. file_error_text
 * frames the cause that file_error_cause picks: fixed words for the codes it lists, the system's
 * own text for others, and for an access refusal a look at the file and its folder. That look
 * happens when the message is built, not when the operation failed. refuse_read_only uses the same
 * wording to stop a write before it starts, and runtime_error_code supplies the code after a
 * failed run-time call.
 */
#include "common/kyv_file_errors.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>

#include "common/kyv_error.h"
#include "common/kyv_filelib.h"

namespace KYV {

namespace {

bool has_attribute(const string& path, DWORD attribute) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all its bits set, so without the first test a missing path would
    // seem to carry whatever attribute is asked for.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & attribute) != 0;
}

// Another program holds the file open when it cannot be opened without sharing.
bool held_by_another_program(const string& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    // Other failures, such as a refused access, do not prove that the file is in use, so they
    // answer false.
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

string access_denied_cause(const string& path) {
    // The first match gives the cause, so the order matters: the path itself is examined before
    // its folder.
    if (has_attribute(path, FILE_ATTRIBUTE_DIRECTORY)) return L"a folder has that name";
    if (has_attribute(path, FILE_ATTRIBUTE_READONLY)) return L"the file is read-only";
    if (held_by_another_program(path)) return L"the file is in use by another program";
    if (has_attribute(parent_of_filespec(path), FILE_ATTRIBUTE_READONLY)) return L"the folder is read-only";
    return L"access is denied";
}

string system_text(unsigned long code) {
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system stores a pointer to its own memory in buffer,
    // hence the cast of its address. LocalFree has to release it.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    string text(buffer != nullptr ? std::wstring(buffer, length) : std::wstring());
    if (buffer != nullptr) LocalFree(buffer);
    // Trailing stops and line breaks would split the one-line message of file_error_text:
    // "Text.\r\n" becomes "Text".
    while (!text.empty() &&
           (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.' || text.back() == L' '))
        text.pop_back();
    if (text.empty()) text.format(L"system error %lu", code);
    return text;
}

}  // namespace

string file_error_cause(unsigned long code, const string& path) {
    switch (code) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return L"no space is left on the disk";
        case ERROR_ACCESS_DENIED:
            return access_denied_cause(path);
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
            return L"the file is in use by another program";
        case ERROR_WRITE_PROTECT:
            return L"the disk is write-protected";
        case ERROR_PATH_NOT_FOUND:
            return L"the folder does not exist";
        case ERROR_FILE_NOT_FOUND:
            return L"the file does not exist";
        case ERROR_FILENAME_EXCED_RANGE:
            return L"the path is too long";
        case ERROR_INVALID_NAME:
            return L"the name is not a valid file name";
        case ERROR_NOT_READY:
            return L"the drive is not ready";
        case ERROR_NEGATIVE_SEEK:
            return L"the position lies before the start of the file";
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
        case ERROR_PIPE_NOT_CONNECTED:
            return L"the receiving end is closed";
        case ERROR_SUCCESS:
            return L"the cause was not reported";
        default:
            return system_text(code);
    }
}

string file_error_text(const wchar_t* what, const string& path, unsigned long code) {
    string text;
    text.format(L"%s (\"%s\": %s)", what, path.c_str(), file_error_cause(code, path).c_str());
    return text;
}

bool is_read_only_file(const string& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

void refuse_read_only(const wchar_t* what, const string& path) {
    if (!is_read_only_file(path)) return;
    // ERROR_ACCESS_DENIED leads to access_denied_cause, which finds the read-only attribute
    // because a folder was already ruled out above.
    throw_traced(cant_write_file(file_error_text(what, path, ERROR_ACCESS_DENIED).c_str(), L"Unknown file",
                                 __LINE__, "refuse_read_only"));
}

unsigned long runtime_error_code() {
    // Neither value is cleared here, so call this right after the failure, before another run-time
    // call can overwrite them.
    if (_doserrno != 0) return _doserrno;
    switch (errno) {
        case ENOSPC:
            return ERROR_DISK_FULL;
        case EACCES:
            return ERROR_ACCESS_DENIED;
        case ENOENT:
            return ERROR_PATH_NOT_FOUND;
        case EPIPE:
            return ERROR_BROKEN_PIPE;
        case EROFS:
            return ERROR_WRITE_PROTECT;
        default:
            // file_error_cause words this code as "the cause was not reported".
            return ERROR_SUCCESS;
    }
}

}  // namespace KYV
