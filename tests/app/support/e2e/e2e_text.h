// Text as the end-to-end tools exchange it with the host: UTF-8.
#pragma once

#include <windows.h>

#include <string>

namespace e2e {

inline std::string Utf8(const std::wstring& text) {
    // The conversion call fails on a length of zero, so empty text returns early.
    if (text.empty()) return {};
    // The explicit length keeps a terminator out of n and lets embedded nulls through; L"é" gives
    // n = 2.
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

inline std::wstring Wide(const std::string& text) {
    if (text.empty()) return {};
    // Here n counts UTF-16 units: a four-byte sequence yields 2, a surrogate pair.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

}  // namespace e2e
