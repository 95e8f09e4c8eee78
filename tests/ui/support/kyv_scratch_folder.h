/*
 * Each object owns one directory for its lifetime. The process id keeps test programs running at
 * once apart, and the shared counter keeps folders within one process apart: process 4120 names
 * its second one kyv_ui_test_4120_2.
 */
#pragma once
// A fresh folder in the temporary folder, removed with everything in it at the end.

#include <windows.h>

#include <filesystem>
#include <string>

namespace kyvtest {

class ScratchFolder {
public:
    ScratchFolder() {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        m_path = std::filesystem::path(temp) / (L"kyv_ui_test_" + std::to_wstring(GetCurrentProcessId()) +
                                                L"_" + std::to_wstring(++s_count));
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder() {
        // With an error_code, a file still held open leaves the folder behind instead of throwing
        // out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::wstring file(const std::wstring& name) const { return (m_path / name).wstring(); }
    std::wstring path() const { return m_path.wstring(); }

private:
    inline static int s_count = 0;
    std::filesystem::path m_path;
};

}  // namespace kyvtest
