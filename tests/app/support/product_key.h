#pragma once
// The program's own key under the current user ("Software\ZUNK\VELOMA Zuzidiv Udizev\1.1"),
// deleted with everything in it when a case starts and when it ends. Test processes run in
// parallel over one Wine prefix, so a case holds a named mutex (shared by every process of the
// prefix) for its whole life: two cases never see each other's values.

#include <windows.h>

#include <stdexcept>

#include "app/prefs/VelomaPlayerPrefs.h"

namespace kyvtest {

class ProductKeyGuard {
public:
    ProductKeyGuard() : m_mutex(CreateMutexW(nullptr, FALSE, L"kyv_tests_veloma_product_key")) {
        // An abandoned mutex (a killed test) counts as acquired.
        const DWORD waited = WaitForSingleObject(m_mutex, 240000);
        if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
            CloseHandle(m_mutex);
            throw std::runtime_error("the product key stayed in use by another test");
        }
        RegDeleteTreeW(HKEY_CURRENT_USER, KYV::shell::kRegKey);
    }
    ~ProductKeyGuard() {
        RegDeleteTreeW(HKEY_CURRENT_USER, KYV::shell::kRegKey);
        RegDeleteKeyW(HKEY_CURRENT_USER, KYV::shell::kRegKey);
        ReleaseMutex(m_mutex);
        CloseHandle(m_mutex);
    }
    ProductKeyGuard(const ProductKeyGuard&) = delete;
    ProductKeyGuard& operator=(const ProductKeyGuard&) = delete;

    // Whether a key below the product key exists.
    static bool KeyExists(const wchar_t* subKey) {
        HKEY key = nullptr;
        const std::wstring path =
            std::wstring(KYV::shell::kRegKey) + (subKey && *subKey ? L"\\" : L"") + (subKey ? subKey : L"");
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }

private:
    HANDLE m_mutex;
};

}  // namespace kyvtest
