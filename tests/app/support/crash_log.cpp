/*
 * Gives a test a temporary folder of its own and reads back what was logged there.
 * TempFolderOverride creates the folder, remembers TMP and TEMP and redirects them until its
 * destructor restores both and deletes the tree. ReadCrashLog loads a file whole and splits it
 * into entries, keeping the raw bytes beside them. The rest are small file helpers and the number
 * format for addresses.
 */
#include "support/crash_log.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

#include "app/crash/CrashDiagInternal.h"

using namespace KYV::shell;

namespace apptest {

namespace {

// False for a missing variable and for an empty one alike, as the call returns 0 for both; a
// return of at least the buffer size means the value did not fit.
bool GetVariable(const wchar_t* name, std::wstring& value) {
    wchar_t buffer[32768];
    const DWORD n = GetEnvironmentVariableW(name, buffer, 32768);
    if (n == 0 || n >= 32768) return false;
    value.assign(buffer, n);
    return true;
}

// folder must end with a backslash, since names are appended directly. The entries . and .. are
// skipped, or the recursion would leave the folder and delete its parent's files.
void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW((folder + L"*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(folder + name + L"\\");
            else
                DeleteFileW((folder + name).c_str());
        } while (FindNextFileW(find, &found));
        // An open search handle would keep the folder from being removed below.
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

TempFolderOverride::TempFolderOverride(const std::wstring& suffix) {
    static std::atomic<int> counter{0};
    wchar_t name[64];
    swprintf(name, 64, L"crashdiag-%lu-%d", GetCurrentProcessId(), counter++);
    wchar_t full[MAX_PATH];
    const DWORD n = GetFullPathNameW((std::wstring(name) + suffix).c_str(), MAX_PATH, full, nullptr);
    EXPECT_TRUE(n > 0 && n < MAX_PATH);
    m_folder.assign(full, n);
    // Clears what an earlier process with the same id may have left, which would make
    // CreateDirectoryW fail.
    RemoveTree(m_folder + L"\\");
    EXPECT_TRUE(CreateDirectoryW(m_folder.c_str(), nullptr)) << GetLastError();
    m_folder += L"\\";
    // The old values must be saved before PointAt replaces them.
    m_hadTmp = GetVariable(L"TMP", m_oldTmp);
    m_hadTemp = GetVariable(L"TEMP", m_oldTemp);
    PointAt(m_folder);
}

TempFolderOverride::~TempFolderOverride() {
    SetEnvironmentVariableW(L"TMP", m_hadTmp ? m_oldTmp.c_str() : nullptr);
    SetEnvironmentVariableW(L"TEMP", m_hadTemp ? m_oldTemp.c_str() : nullptr);
    RemoveTree(m_folder);
}

std::wstring TempFolderOverride::LogPath() const { return m_folder + kCrashDiagLogName; }

void TempFolderOverride::PointAt(const std::wstring& path) const {
    SetEnvironmentVariableW(L"TMP", path.c_str());
    SetEnvironmentVariableW(L"TEMP", path.c_str());
}

CrashLog ReadCrashLog(const std::wstring& path) {
    CrashLog log;
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return log;
    log.exists = true;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) log.bytes.append(buffer, got);
    CloseHandle(file);

    size_t start = 0;
    while (start < log.bytes.size()) {
        const size_t lf = log.bytes.find('\n', start);
        // An LF at the line's very start has no CR in that line, and testing this first keeps lf -
        // 1 from wrapping at offset 0.
        if (lf == std::string::npos || lf == start || log.bytes[lf - 1] != '\r') log.crlfLines = false;
        const size_t end = lf == std::string::npos ? log.bytes.size() : lf;
        std::string line = log.bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Lines before the first header belong to no entry and stay only in bytes.
        if (!line.empty() && line[0] == '[')
            log.entries.push_back({line, {}});
        else if (!log.entries.empty())
            log.entries.back().lines.push_back(line);
        start = end + 1;
    }
    return log;
}

std::string Hex16(uint64_t value) {
    char text[17];
    snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(value));
    return text;
}

std::string Hex16(const void* value) { return Hex16(reinterpret_cast<uint64_t>(value)); }

void WriteWholeFile(const std::wstring& path, const std::string& bytes) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    EXPECT_EQ(written, bytes.size());
    CloseHandle(file);
}

uint64_t FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    // The high half is widened before the shift, which would not fit in 32 bits: a 5 GiB file has
    // high 1 and low 0x40000000, giving 5368709120.
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool PathExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace apptest
