/*
 * Saves a picture through a bitmap copy, and copies files through Win32 handles after checking
 * that source and destination differ. Files are compared by the identity Windows reports for open
 * handles, since paths can differ for one file. The copy keeps its source handle open from that
 * check to the last block, so what was compared is what is read. Failures leave as exceptions, and
 * the handles close as the stack unwinds.
 */
#include "player/FrameFiles.h"

#include <windows.h>

#include <vector>

#include "common/kyv_bitmap.h"
#include "common/kyv_bitmap_cv.h"
#include "common/kyv_error.h"
#include "common/kyv_file_errors.h"
#include "common/kyv_filelib.h"
#include "common/kyv_whole_file.h"

namespace KYV {

namespace {

// Sharing read, write and delete lets these opens succeed beside other handles that already write
// to the file or may delete it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kCopyBlock = 0x20000;

// Owns one handle and closes it once. Copying is deleted because two owners would close the same
// handle twice.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : m_handle(handle) {}
    ~FileHandle() { close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool exists() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }
    bool close() {
        if (!exists()) return true;
        const bool closed = CloseHandle(m_handle) != FALSE;
        // Cleared even when closing failed, so the destructor does not try the same handle again.
        m_handle = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE m_handle;
};

HANDLE open_for_reading(const string& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

bool identity_of(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
    return GetFileInformationByHandle(file, &info) != FALSE;
}

bool same_identity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

// The error code arrives as an argument, read by the caller right after the failed call, before
// building the text can change the thread's last error.
[[noreturn]] void copy_failed(const wchar_t* what, const string& path, unsigned long code, int line) {
    throw_traced(cant_copy_file(file_error_text(what, path, code).c_str(), L"Unknown file", line,
                                "copy_file_unless_same"));
}

void copy_contents(HANDLE from, const string& source, IByteStream& to) {
    std::vector<unsigned char> buffer(kCopyBlock);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(from, buffer.data(), kCopyBlock, &read, nullptr))
            copy_failed(L"can't read source file", source, GetLastError(), __LINE__);
        // A successful read of 0 bytes is the end of the file. A file of 300000 bytes comes as
        // 131072, 131072 and 37856, then 0; an empty one writes nothing.
        if (read == 0) return;
        to.Write(buffer.data(), read);
    }
}

}  // namespace

void save_picture_as_bmp(const dibsection& picture, const string& path) {
    if (!picture.exists()) KYV_THROW(cant_write_file, L"there is no picture to save");
    CBitmap bitmap;
    copy(picture, bitmap);
    bitmap.SaveFile(path, 24);
}

bool same_file(const string& a, const string& b) {
    FileHandle first(open_for_reading(a));
    FileHandle second(open_for_reading(b));
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    // The order matters: identities are compared only once both were read. Two zeroed structures
    // would compare equal and make two unreadable files look like one.
    return first.exists() && second.exists() && identity_of(first.get(), x) && identity_of(second.get(), y) &&
           same_identity(x, y);
}

void refuse_open_file(const string& target, const string& open) {
    // The text comparison comes first and needs no handle, so a matching name is refused even when
    // the file cannot be opened.
    if (strequal_ci(target, open) || same_file(target, open))
        KYV_THROW(data_exception, L"can't overwrite currently open file");
}

void copy_file_unless_same(const string& source, const string& destination) {
    FileHandle from(open_for_reading(source));
    if (!from.exists()) copy_failed(L"can't open source file", source, GetLastError(), __LINE__);
    BY_HANDLE_FILE_INFORMATION sourceInfo{};
    if (!identity_of(from.get(), sourceInfo))
        copy_failed(L"can't read source file", source, GetLastError(), __LINE__);
    // The destination may be the source under another name: compared before anything is written.
    {
        // The inner scope closes this handle before the writing starts, so it is not still held on
        // the destination then. A destination that cannot be opened or identified, such as one
        // that does not exist yet, counts as a different file.
        FileHandle existing(open_for_reading(destination));
        BY_HANDLE_FILE_INFORMATION destinationInfo{};
        if (existing.exists() && identity_of(existing.get(), destinationInfo) &&
            same_identity(sourceInfo, destinationInfo))
            KYV_THROW(data_exception, L"can't overwrite currently open file");
    }
    // Reading errors are thrown from inside the callback, so they pass through the whole-file
    // writer before they reach the caller.
    write_whole_file(destination, [&](FileByteStream& to) { copy_contents(from.get(), source, to); });
}

}  // namespace KYV
