#pragma once
// Typed registry values under the current user. Colours, rectangles and fonts
// are composite values: a sub-key named by the value name holding REG_DWORD
// parts (and a REG_SZ "Name" for fonts). Reading never throws and leaves the
// caller's value in place for anything missing or of another type; failures to
// open a key or to write throw the bare narrow texts "cannot open or create
// registry key" and "cannot update registry value".

#include <windows.h>

#include <memory>
#include <vector>

#include "common/kyv_color.h"
#include "common/kyv_error.h"
#include "common/kyv_font.h"
#include "common/kyv_geometry.h"
#include "common/kyv_string.h"

namespace KYV {

KYV_EXCEPTION_CLASS(preferences_exception, exception, "preference operation error");

class WindowsRegistryKey {
public:
    // Write opens with KEY_ALL_ACCESS, any other value with KEY_READ; the key is created
    // when missing either way.
    enum Operation : int { Read = 0, Write = 1 };

    WindowsRegistryKey(HKEY root, const wchar_t* path, Operation operation);
    WindowsRegistryKey(const WindowsRegistryKey&) = delete;
    WindowsRegistryKey& operator=(const WindowsRegistryKey&) = delete;
    virtual ~WindowsRegistryKey();

    operator HKEY() const { return m_key; }

    void GetValue(bool& value, const wchar_t* subKey, const wchar_t* valueName) const;
    void GetValue(int& value, const wchar_t* subKey, const wchar_t* valueName) const;
    void GetValue(string& value, const wchar_t* subKey, const wchar_t* valueName) const;
    void GetValue(unsigned long& colour, const wchar_t* subKey, const wchar_t* valueName) const;
    void GetValue(RGBAColor& colour, const wchar_t* subKey, const wchar_t* valueName) const;
    void GetValue(RECT& rect, const wchar_t* subKey, const wchar_t* valueName) const;
    void GetValue(Rect& rect, const wchar_t* subKey, const wchar_t* valueName) const;
    void GetValue(Font& font, const wchar_t* subKey, const wchar_t* valueName) const;

    void SetValue(bool value, const wchar_t* subKey, const wchar_t* valueName);
    void SetValue(int value, const wchar_t* subKey, const wchar_t* valueName);
    void SetValue(const string& value, const wchar_t* subKey, const wchar_t* valueName);
    void SetValue(unsigned long colour, const wchar_t* subKey, const wchar_t* valueName);
    void SetValue(RGBAColor colour, const wchar_t* subKey, const wchar_t* valueName);
    void SetValue(const RECT& rect, const wchar_t* subKey, const wchar_t* valueName);
    void SetValue(const Rect& rect, const wchar_t* subKey, const wchar_t* valueName);
    void SetValue(const Font& font, const wchar_t* subKey, const wchar_t* valueName);

    // Removes a value; a missing one is no failure. Throws "cannot update registry value".
    void DeleteValue(const wchar_t* subKey, const wchar_t* valueName);
    // The names of the values in a sub-key (none when it is missing).
    void EnumValueNames(const wchar_t* subKey, std::vector<string>& names) const;
    // Opens (creating) the sub-key for writing and lists its sub-keys; returns their number.
    int EnumKeys(const wchar_t* subKey, std::vector<string>& names) const;

private:
    HKEY m_key = nullptr;
};

// The application's key under HKEY_CURRENT_USER, values addressed by sub-key and name.
class ApplicationSettings {
public:
    // Any value but Read opens the key with full access.
    enum Operation : int { Read = 0, Write = 1 };

    ApplicationSettings(const string& path, Operation operation);
    ApplicationSettings(const ApplicationSettings&) = delete;
    ApplicationSettings& operator=(const ApplicationSettings&) = delete;
    virtual ~ApplicationSettings();

    void GetValue(bool& value, const string& subKey, const string& valueName) const;
    void GetValue(int& value, const string& subKey, const string& valueName) const;
    void GetValue(string& value, const string& subKey, const string& valueName) const;
    void GetValue(Font& value, const string& subKey, const string& valueName) const;
    void GetValue(unsigned long& value, const string& subKey, const string& valueName) const;
    void GetValue(RECT& value, const string& subKey, const string& valueName) const;

    void SetValue(bool value, const string& subKey, const string& valueName);
    void SetValue(int value, const string& subKey, const string& valueName);
    void SetValue(const string& value, const string& subKey, const string& valueName);
    void SetValue(const Font& value, const string& subKey, const string& valueName);
    void SetValue(unsigned long value, const string& subKey, const string& valueName);
    void SetValue(const RECT& value, const string& subKey, const string& valueName);

    void DeleteValue(const string& subKey, const string& valueName);
    void EnumValueNames(const string& subKey, std::vector<string>& names) const;
    int EnumKeys(const string& subKey, std::vector<string>& names) const;

    WindowsRegistryKey& Key() { return *m_key; }

private:
    std::unique_ptr<WindowsRegistryKey> m_key;
};

}  // namespace KYV
