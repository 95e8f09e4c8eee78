#pragma once
// Files as another program or the host system leaves them beside the user's: a file whose last
// write lies in the past, a symbolic link made on the host side (a folder unpacked from an archive,
// a share), and a file held open by a writer.

#include <windows.h>

#include <cstdio>
#include <string>

namespace kyvtest {

// Sets the file's last write (and access) time to minutes before now. False when it cannot.
inline bool set_written_minutes_ago(const std::wstring& path, int minutes) {
    const HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER value{};
    value.LowPart = now.dwLowDateTime;
    value.HighPart = now.dwHighDateTime;
    value.QuadPart -= static_cast<unsigned long long>(minutes) * 60ULL * 10000000ULL;
    FILETIME then{value.LowPart, value.HighPart};
    const bool set = SetFileTime(file, nullptr, &then, &then) != 0;
    CloseHandle(file);
    return set;
}

// The host system's own file name of path (under Wine), empty where there is none.
inline std::string host_name_of(const std::wstring& path) {
    using UnixName = char*(CDECL*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == nullptr) return std::string();
    char* name = unixName(path.c_str());
    if (name == nullptr) return std::string();
    std::string result(name);
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// Makes link a symbolic link of the host system to target (the link's text as given: relative to
// the link's folder, or absolute in the host's terms), as `ln -s` makes it. Only under Wine; false
// elsewhere or when it failed.
inline bool make_host_symlink(const std::string& target, const std::wstring& link) {
    const std::string linkName = host_name_of(link);
    if (linkName.empty() || GetFileAttributesW(L"Z:\\bin\\ln") == INVALID_FILE_ATTRIBUTES) return false;
    // Wine runs a program of the host when asked to start one.
    std::wstring command = L"/bin/ln -s -- \"";
    command += std::wstring(target.begin(), target.end()) + L"\" \"";
    command += std::wstring(linkName.begin(), linkName.end()) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(L"Z:\\bin\\ln", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started))
        return false;
    if (started.hProcess) {
        WaitForSingleObject(started.hProcess, INFINITE);
        CloseHandle(started.hProcess);
    }
    if (started.hThread) CloseHandle(started.hThread);
    // Wine's handle of a host program may not follow it to its end: the link is looked for until it
    // is there (a link to nothing never shows).
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount64() > deadline) return false;
        Sleep(10);
    }
    return true;
}

// A writer's handle, opened as the program's own writer opens its temporary (the run time's
// fopen: sharing reading and writing), held for the object's life.
class HeldByWriter {
public:
    explicit HeldByWriter(const std::wstring& path) : m_file(_wfopen(path.c_str(), L"r+b")) {}
    ~HeldByWriter() {
        if (m_file) fclose(m_file);
    }
    HeldByWriter(const HeldByWriter&) = delete;
    HeldByWriter& operator=(const HeldByWriter&) = delete;
    bool valid() const { return m_file != nullptr; }

private:
    FILE* m_file;
};

}  // namespace kyvtest
