#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

namespace KYV {

// The system's text type: UTF-16, no fields of its own, usable wherever a std::wstring is.
// Narrow text is widened byte by byte (byte value == character value, no code page).
class string : public std::wstring {
public:
    using std::wstring::wstring;

    string() = default;
    string(const string&) = default;
    string(string&&) = default;
    string(const std::wstring& s) : std::wstring(s) {}
    string(std::wstring&& s) : std::wstring(std::move(s)) {}
    string(const std::string& s);  // widened up to its first zero byte
    string(const wchar_t* s) : std::wstring(s) {}
    string(const char* s);
    string(wchar_t c) : std::wstring(1, c) {}
    string(char c);

    string& operator=(const string& s) = default;
    string& operator=(string&& s) = default;
    string& operator=(const std::wstring& s);
    string& operator=(std::wstring&& s);
    string& operator=(const std::string& s);
    string& operator=(const wchar_t* s);
    string& operator=(const char* s);
    string& operator=(wchar_t c);
    string& operator=(char c);

    string& operator+=(const string& s);
    string& operator+=(const std::wstring& s);
    string& operator+=(const std::string& s);
    string& operator+=(const wchar_t* s);
    string& operator+=(const char* s);
    string& operator+=(wchar_t c);
    string& operator+=(char c);

    string operator+(const string& s) const;
    string operator+(const std::wstring& s) const;
    string operator+(std::wstring&& s) const;  // else ambiguous with std::operator+ on rvalues
    string operator+(const std::string& s) const;
    string operator+(const wchar_t* s) const;
    string operator+(const char* s) const;
    string operator+(wchar_t c) const;
    string operator+(char c) const;
    string operator+(int n) const;  // appends the decimal digits

    // Narrows into buf (every character from 128 up becomes '_'): the first count characters,
    // or all of them when count is 0, then a zero byte. buf holds count + 1 (length + 1) bytes.
    char* get(char* buf, uint64_t count) const;

    // printf-style, "%s", "%S", "%ls" wide text, "%hs" narrow text, I64 and z sizes.
    // At most 2046 characters of result; longer throws the bare narrow text
    // "can't format string (too many characters)" and leaves the content unchanged.
    string& format(const wchar_t* fmt, ...);
    string& vformat(const wchar_t* fmt, va_list args);
};

// Formats into out (capacity outCount >= 1, always terminated). Returns the length written, or -1
// when the result needed more than outCount - 1 characters (out then holds the cut text).
int format_into(wchar_t* out, size_t outCount, const wchar_t* fmt, va_list args);

// Written by to_int before it throws; per thread so concurrent conversions don't race.
extern thread_local string g_strErr;

template <typename T>
inline T string_min(T a, T b) {
    return b < a ? b : a;
}

bool strequal(const char* a, const char* b);
bool strequal(const wchar_t* a, const wchar_t* b);
bool strequal(const std::wstring& a, const std::wstring& b);
bool strequal_ci(const char* a, const char* b);  // case-blind for A-Z only
bool strequal_ci(const wchar_t* a, const wchar_t* b);
bool strequal_ci(const std::wstring& a, const std::wstring& b);

string left_justify(const wchar_t* text, int width);
string& toupper(string& s);
string& tolower(string& s);
bool is_whitespace(wchar_t c);  // 0 to 32 inclusive
string& ltrim(string& s);
string& rtrim(string& s);
string& trim(string& s);

// Pieces between runs of delimiters; never an empty piece.
void explode(const string& text, const string& delimiters, std::vector<string>& pieces);
string string_replace(const string& text, const string& search, const string& replacement);

// Canonical decimal form only; anything else throws a KYV::string "'<text>' is not an integer".
int to_int(const string& text);
int to_int(const wchar_t* text);
double to_double(const string& text);
double to_double(const wchar_t* text);

bool is_num(const string& text, bool& isInteger);
bool handle_scientific_notation(const string& text, size_t e);

string format_large_number(int64_t n);  // 1234567 -> "1,234,567"
string ss(uint64_t n);
int hex_to_int(wchar_t c);  // throws KYV::data_exception for a non-hex digit
uint64_t hex_to_int(const string& text);

}  // namespace KYV

// Lets KYV::string key unordered containers like std::wstring.
template <>
struct std::hash<KYV::string> : std::hash<std::wstring> {};
