#pragma once
// Reading the crash log back, and a temporary folder of the test's own for it.

#include <cstdint>
#include <string>
#include <vector>

namespace apptest {

// A fresh folder under the working folder, with the process's TMP and TEMP pointing at it while the
// object lives; child processes started meanwhile inherit them. So neither the test nor its
// children write to the real temporary folder. The folder and its files go on destruction.
class TempFolderOverride {
public:
    // suffix is appended to the folder's name (to put characters in it).
    explicit TempFolderOverride(const std::wstring& suffix = L"");
    ~TempFolderOverride();
    TempFolderOverride(const TempFolderOverride&) = delete;
    TempFolderOverride& operator=(const TempFolderOverride&) = delete;

    // Full path, ending with a separator.
    const std::wstring& Folder() const { return m_folder; }
    // Where the crash log goes while the override stands.
    std::wstring LogPath() const;
    // Points TMP and TEMP somewhere else (the folder stays and is still removed at the end).
    void PointAt(const std::wstring& path) const;

private:
    std::wstring m_folder;
    std::wstring m_oldTmp, m_oldTemp;
    bool m_hadTmp = false, m_hadTemp = false;
};

struct CrashLogEntry {
    std::string header;              // the first line, without its line break
    std::vector<std::string> lines;  // the lines after it
};

struct CrashLog {
    bool exists = false;
    std::string bytes;
    bool crlfLines = true;  // every line ends with CR LF, none is left open
    std::vector<CrashLogEntry> entries;
};

// An entry starts at each line that begins with "[".
CrashLog ReadCrashLog(const std::wstring& path);

// "%p" of the Windows run time: 16 upper-case hexadecimal digits.
std::string Hex16(uint64_t value);
std::string Hex16(const void* value);

// Writes bytes to a file, replacing it.
void WriteWholeFile(const std::wstring& path, const std::string& bytes);
uint64_t FileSize(const std::wstring& path);  // 0 when missing
bool PathExists(const std::wstring& path);

}  // namespace apptest
