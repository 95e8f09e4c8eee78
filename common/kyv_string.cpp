/*
 * Wide text on top of std::wstring, with free functions that compare, trim, split, replace and
 * convert it. Formatting runs from format through vformat and format_into to msvcrt's _vsnwprintf,
 * after rewrite_format has adapted the format to it. to_int and is_num share read_int_prefix and
 * judge a text by printing the value back and comparing. Failures are thrown in different kinds: a
 * const char* from vformat, a string from to_int, a data_exception from hex_to_int.
 */
#include "common/kyv_string.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "common/kyv_error.h"

#if defined(_UCRT)
#error "format relies on msvcrt's _vsnwprintf conventions"
#endif

namespace KYV {

namespace {

const char kFormatOverflow[] = "can't format string (too many characters)";

// Result limit of format: 2046 characters and the terminator.
constexpr size_t kFormatResult = 2047;
// Every conversion may grow by two characters in the rewrite ("%s" -> "%ls", "%zu" -> "%I64u"...).
constexpr size_t kRewrittenFormat = 2 * 2048 + 8;

void widen_append(std::wstring& out, const char* s) {
    // The cast by way of unsigned char keeps bytes above 127 from being sign-extended: 0xE9
    // becomes 0x00E9, not 0xFFE9.
    for (; *s; ++s) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*s)));
}

std::wstring widened(const char* s) {
    std::wstring out;
    widen_append(out, s);
    return out;
}

// The zero test is needed because wcschr also finds the terminator, and the scan in rewrite_format
// would then run past the end of the format.
bool in_flag_set(wchar_t c) { return c != 0 && std::wcschr(L"-+ #0123456789.*", c) != nullptr; }

// Brings the system's conventions to msvcrt's wide printf: bare "%s" and "%S" take wide text
// (msvcrt reads "%S" as narrow), "z" and "ll" become msvcrt's "I" and "I64". Returns false
// when the rewritten format doesn't fit (it is then cut).
bool rewrite_format(const wchar_t* fmt, wchar_t* out, size_t outCount) {
    // For example "%-5s %zu %lld" becomes "%-5ls %Iu %I64d". What follows a rewritten size prefix
    // is copied by the next turns as plain text, and so are "ls" and "hs", which pass unchanged.
    size_t o = 0;
    const size_t last = outCount - 1;
    auto put = [&](wchar_t c) {
        if (o >= last) return false;
        out[o++] = c;
        return true;
    };
    bool ok = true;
    const wchar_t* p = fmt;
    while (ok && *p) {
        if (*p != L'%') {
            ok = put(*p++);
            continue;
        }
        ok = put(*p++);
        if (*p == L'%') {
            // Copying the pair together keeps the second percent sign from starting a conversion:
            // the "s" in "%%s" stays plain text.
            ok = ok && put(*p++);
            continue;
        }
        while (ok && in_flag_set(*p)) ok = put(*p++);
        if (!ok) break;
        if (*p == L's' || *p == L'S') {
            ok = put(L'l') && put(L's');
            ++p;
        } else if (*p == L'z') {
            ok = put(L'I');
            ++p;
        } else if (p[0] == L'l' && p[1] == L'l') {
            ok = put(L'I') && put(L'6') && put(L'4');
            p += 2;
        }
    }
    out[o] = 0;
    return ok;
}

}  // namespace

thread_local string g_strErr;

int format_into(wchar_t* out, size_t outCount, const wchar_t* fmt, va_list args) {
    wchar_t rewritten[kRewrittenFormat];
    // A format too long to rewrite is cut; formatting what is left reads no extra argument.
    const bool whole = rewrite_format(fmt, rewritten, kRewrittenFormat);
    // outCount must be at least 1. With vformat's 2047 places a text of 2046 characters still
    // fits, and one of 2047 gives -1.
    const size_t room = outCount - 1;
    // msvcrt: returns -1 when the text doesn't fit in room, room itself (unterminated) when
    // it fits exactly.
    int n = _vsnwprintf(out, room, rewritten, args);
    if (!whole || n < 0 || static_cast<size_t>(n) > room) {
        out[room] = 0;
        return -1;
    }
    out[n] = 0;
    return n;
}

// ---- construction, assignment, appending ----

string::string(const std::string& s) : std::wstring(widened(s.c_str())) {}
// Narrow text is widened byte for byte with no code page and ends at its first zero byte, in a
// std::string too.
string::string(const char* s) : std::wstring(widened(s)) {}
string::string(char c) : std::wstring(1, static_cast<wchar_t>(static_cast<unsigned char>(c))) {}

string& string::operator=(const std::wstring& s) {
    std::wstring::operator=(s);
    return *this;
}
string& string::operator=(std::wstring&& s) {
    std::wstring::operator=(std::move(s));
    return *this;
}
string& string::operator=(const std::string& s) { return *this = s.c_str(); }
string& string::operator=(const char* s) {
    std::wstring w = widened(s);
    std::wstring::operator=(std::move(w));
    return *this;
}
string& string::operator=(const wchar_t* s) {
    std::wstring::operator=(s);
    return *this;
}
string& string::operator=(wchar_t c) {
    std::wstring::operator=(c);
    return *this;
}
string& string::operator=(char c) {
    std::wstring::operator=(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return *this;
}

string& string::operator+=(const string& s) {
    append(s);
    return *this;
}
string& string::operator+=(const std::wstring& s) {
    append(s);
    return *this;
}
string& string::operator+=(const std::string& s) { return *this += s.c_str(); }
string& string::operator+=(const char* s) {
    widen_append(*this, s);
    return *this;
}
string& string::operator+=(const wchar_t* s) {
    append(s);
    return *this;
}
string& string::operator+=(wchar_t c) {
    push_back(c);
    return *this;
}
string& string::operator+=(char c) {
    push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return *this;
}

string string::operator+(const string& s) const { return string(*this) += s; }
string string::operator+(const std::wstring& s) const { return string(*this) += s; }
string string::operator+(std::wstring&& s) const { return string(*this) += s; }
string string::operator+(const std::string& s) const { return string(*this) += s; }
string string::operator+(const wchar_t* s) const { return string(*this) += s; }
string string::operator+(const char* s) const { return string(*this) += s; }
string string::operator+(wchar_t c) const { return string(*this) += c; }
string string::operator+(char c) const { return string(*this) += c; }
string string::operator+(int n) const { return string(*this) += std::to_wstring(n); }

char* string::get(char* buf, uint64_t count) const {
    // A count of 0 means the whole text. buf must hold one more than the characters copied, for
    // the terminator: with count 3, "hello" fills buf[0] to buf[2] and puts the zero in buf[3].
    uint64_t n = size();
    if (count != 0) n = string_min<uint64_t>(count, n);
    for (uint64_t i = 0; i < n; ++i) {
        wchar_t c = (*this)[i];
        buf[i] = c < 128 ? static_cast<char>(c) : '_';
    }
    buf[n] = 0;
    return buf;
}

string& string::format(const wchar_t* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    try {
        vformat(fmt, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
    return *this;
}

string& string::vformat(const wchar_t* fmt, va_list args) {
    // Built apart from this string, so that an argument may point into it, as in s.format(L"%s!",
    // s.c_str()), and a failure leaves it unchanged.
    wchar_t result[kFormatResult];
    int n = format_into(result, kFormatResult, fmt, args);
    if (n < 0) throw kFormatOverflow;
    assign(result, static_cast<size_t>(n));
    return *this;
}

// ---- free text utilities ----

namespace {

wchar_t lower_az(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c; }

// _wtoi as the text describes it, with the int limits on overflow (msvcrt's own result for
// out-of-range values differs between versions).
int read_int_prefix(const wchar_t* p) {
    while (*p == L' ' || (*p >= L'\t' && *p <= L'\r')) ++p;
    bool negative = false;
    if (*p == L'-' || *p == L'+') negative = *p++ == L'-';
    long long v = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        v = v * 10 + (*p - L'0');
        // Held at 2147483648 so that no run of digits overflows v; the sign then picks the limit:
        // "3000000000" gives 2147483647 and "-3000000000" gives -2147483648.
        if (v > 2147483648LL) v = 2147483648LL;
    }
    if (negative) return static_cast<int>(-v);
    return v > 2147483647LL ? 2147483647 : static_cast<int>(v);
}

}  // namespace

bool strequal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
bool strequal(const wchar_t* a, const wchar_t* b) { return std::wcscmp(a, b) == 0; }
bool strequal(const std::wstring& a, const std::wstring& b) { return a == b; }

bool strequal_ci(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (lower_az(static_cast<unsigned char>(*a)) != lower_az(static_cast<unsigned char>(*b)))
            return false;
    }
    // The loop stops at the end of the shorter text, so this holds only when both end together:
    // "ab" and "ABC" leave 0 against 'C'.
    return *a == *b;
}
bool strequal_ci(const wchar_t* a, const wchar_t* b) {
    for (; *a && *b; ++a, ++b) {
        if (lower_az(*a) != lower_az(*b)) return false;
    }
    return *a == *b;
}
bool strequal_ci(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower_az(a[i]) != lower_az(b[i])) return false;
    }
    return true;
}

string left_justify(const wchar_t* text, int width) {
    string s(text);
    // The sign is tested first because a negative width would become a huge size_t. Longer text is
    // not cut.
    if (width > 0 && s.size() < static_cast<size_t>(width))
        s.append(static_cast<size_t>(width) - s.size(), L' ');
    return s;
}

string& toupper(string& s) {
    for (wchar_t& c : s) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
    }
    return s;
}

string& tolower(string& s) {
    for (wchar_t& c : s) c = lower_az(c);
    return s;
}

// Counts control characters, zero among them, as blanks too.
bool is_whitespace(wchar_t c) { return c <= 32; }

string& ltrim(string& s) {
    size_t i = 0;
    while (i < s.size() && is_whitespace(s[i])) ++i;
    s.erase(0, i);
    return s;
}

string& rtrim(string& s) {
    size_t n = s.size();
    while (n > 0 && is_whitespace(s[n - 1])) --n;
    s.erase(n);
    return s;
}

string& trim(string& s) { return ltrim(rtrim(s)); }

void explode(const string& text, const string& delimiters, std::vector<string>& pieces) {
    // text and delimiters must not be elements of pieces, which are destroyed here before the two
    // are read.
    pieces.clear();
    // Like wcstok_s, the text ends at its first zero character.
    const std::wstring whole(text.c_str());
    const std::wstring delims(delimiters.c_str());
    // A run of delimiters counts as one and gives no empty piece: ",a,,b" split at "," gives "a"
    // and "b". Without delimiters the whole text is one piece; an empty text gives none.
    size_t start = whole.find_first_not_of(delims);
    while (start != std::wstring::npos) {
        size_t end = whole.find_first_of(delims, start);
        pieces.emplace_back(whole.substr(start, end == std::wstring::npos ? end : end - start));
        if (end == std::wstring::npos) break;
        start = whole.find_first_not_of(delims, end);
    }
}

string string_replace(const string& text, const string& search, const string& replacement) {
    if (search.empty()) return text;  // nothing to find; avoids an endless scan
    string result;
    size_t rest = 0;
    for (size_t at = text.find(search, rest); at != std::wstring::npos; at = text.find(search, rest)) {
        result.append(text, rest, at - rest);
        result += replacement;
        // The search goes on after the match, so a replacement is not searched itself: replacing
        // "a" by "aa" ends, and "aaa" with "aa" replaced by "b" gives "ba".
        rest = at + search.size();
    }
    result.append(text, rest, std::wstring::npos);
    return result;
}

int to_int(const string& text) {
    int v = read_int_prefix(text.c_str());
    // Printing the value back accepts one spelling only: "12" and "-5" pass, while "+5", " 5",
    // "007", "12a" and "3000000000" (held at 2147483647) do not.
    if (std::to_wstring(v) == static_cast<const std::wstring&>(text)) return v;
    g_strErr.format(L"'%s' is not an integer", text.c_str());
    throw string(g_strErr);
}

int to_int(const wchar_t* text) { return to_int(string(text)); }

double to_double(const string& text) { return _wtof(text.c_str()); }
double to_double(const wchar_t* text) { return _wtof(text); }

bool handle_scientific_notation(const string& text, size_t e) {
    // e is the first E or e in text. When it is also the last, neither half holds another, so the
    // calls of is_num below go no deeper.
    if (text.find_last_of(L"Ee") != e) return false;
    bool scratch = false;
    if (!is_num(text.substr(0, e), scratch)) return false;
    return is_num(text.substr(e + 1), scratch);
}

bool is_num(const string& text, bool& isInteger) {
    const int v = read_int_prefix(text.c_str());
    const std::wstring s = std::to_wstring(v);
    if (text.find_first_not_of(L"0123456789.-Ee") != std::wstring::npos) {
        isInteger = false;
        return false;
    }
    const size_t e = text.find_first_of(L"Ee");
    // An integer is a text that its int value prints as: "12" is one, while "12.5" and
    // "3000000000" (held at 2147483647) are numbers only.
    const bool sameAsPrinted = static_cast<const std::wstring&>(text) == s;
    if (v != 0) {
        if (text.find(L'-') != text.rfind(L'-')) return false;
        if (sameAsPrinted) {
            isInteger = true;
            return true;
        }
        isInteger = false;
        return e == std::wstring::npos ? true : handle_scientific_notation(text, e);
    }
    if (e != std::wstring::npos) return handle_scientific_notation(text, e);
    // The prefix is 0 here: "0" and "000" are integers, "0.5" is a number only.
    isInteger = sameAsPrinted || text.find_first_not_of(L'0') == std::wstring::npos;
    return true;
}

string format_large_number(int64_t n) {
    // Digits are grouped without the sign, so a negative number never gets "-,".
    const bool negative = n < 0;
    // Negating in unsigned arithmetic also holds for the lowest int64_t, whose magnitude
    // 9223372036854775808 no int64_t can take.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    const std::wstring digits = std::to_wstring(magnitude);
    string out;
    if (negative) out += L'-';
    for (size_t i = 0; i < digits.size(); ++i) {
        size_t fromRight = digits.size() - i;
        // A comma goes in where a multiple of three digits is left: 1234567 gets one with 6 left
        // and one with 3, giving "1,234,567". The test of i keeps 123 from becoming ",123".
        if (i > 0 && fromRight % 3 == 0) out += L',';
        out += digits[i];
    }
    return out;
}

string ss(uint64_t n) { return string(std::to_wstring(n)); }

int hex_to_int(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    KYV_THROW(data_exception, L"invalid hex-ascii character");
}

uint64_t hex_to_int(const string& text) {
    // Beyond 16 digits the high digits shift out of the 64-bit value.
    uint64_t v = 0;
    // Each digit moves the value up four bits: "1F" gives 1, then 16 + 15 = 31. Empty text gives
    // 0, and a "0x" prefix throws at the x.
    for (wchar_t c : text) v = (v << 4) | static_cast<uint64_t>(hex_to_int(c));
    return v;
}

}  // namespace KYV
