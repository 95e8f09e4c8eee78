#pragma once
// Files for the CSV log tests: a fresh folder under the temporary folder, removed with its
// contents afterwards, and a whole file read back as bytes.

#include <windows.h>

#include <cstdio>
#include <string>

#include "common/kyv_string.h"

namespace stat_test {

// Removes a folder and everything in it; missing paths are ignored.
inline void remove_tree(const KYV::string& path) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const KYV::string name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const KYV::string child = path + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                remove_tree(child);
            else
                DeleteFileW(child.c_str());
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
}

class TempFolder {
public:
    explicit TempFolder(const wchar_t* prefix) {
        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        // A few tries, in case a folder of an earlier run has the same name.
        for (int n = 0; n < 100; ++n) {
            m_path.format(L"%s%s-%lu-%d", temp, prefix, GetCurrentProcessId(), n);
            if (CreateDirectoryW(m_path.c_str(), nullptr)) break;
        }
    }
    ~TempFolder() { remove_tree(m_path); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // Without a trailing separator.
    const KYV::string& path() const { return m_path; }

private:
    KYV::string m_path;
};

// The file's bytes; empty when it cannot be read.
inline std::string read_bytes(const KYV::string& path) {
    std::string bytes;
    if (FILE* file = _wfopen(path.c_str(), L"rb")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
        fclose(file);
    }
    return bytes;
}

}  // namespace stat_test
