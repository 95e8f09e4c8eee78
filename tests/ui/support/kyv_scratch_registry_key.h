#pragma once
// A key of the test's own under the current user, deleted with everything in
// it at the end. Tests never touch the application's key.

#include <windows.h>

#include <string>

namespace kyvtest {

class ScratchRegistryKey {
public:
    ScratchRegistryKey()
        : m_path(L"Software\\KYV Player Tests\\ui_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                 std::to_wstring(++s_count)) {
        RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
    }
    ~ScratchRegistryKey() {
        RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\KYV Player Tests");  // only when empty
    }
    ScratchRegistryKey(const ScratchRegistryKey&) = delete;
    ScratchRegistryKey& operator=(const ScratchRegistryKey&) = delete;

    // The path below HKEY_CURRENT_USER.
    const std::wstring& path() const { return m_path; }

private:
    inline static int s_count = 0;
    std::wstring m_path;
};

}  // namespace kyvtest
