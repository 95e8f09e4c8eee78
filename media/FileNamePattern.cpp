/*
 * Splits a printf-style pattern into the text before its number, the conversion and the text
 * after, and builds names by joining these pieces. Parse gets them from a pattern and FromPath
 * from the path of a numbered file. Both also keep the printf form in m_text, where percent signs
 * stay doubled, while m_before and m_after hold plain text. A change to one form must be made to
 * the other, as ResolvedAgainst does.
 */
#include "media/FileNamePattern.h"

#include <windows.h>

#include <vector>

#include "media/MediaThrow.h"

namespace KYV {

namespace {

// ASCII digits only, so that subtracting L'0' gives the digit's value.
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

[[noreturn]] void RefusePattern(const string& pattern) {
    const string message =
        L"A file name pattern takes one number conversion (d, u, I64u or llu) and %% for a percent sign: '" +
        pattern + L"'";
    media_throw<data_exception>(message.c_str(), "FileNamePattern", __LINE__);
}

// The conversion's type after "%", flags and width; its length in characters, or 0.
size_t ConversionAt(const string& text, size_t at, FileNamePattern::NumberKind& kind) {
    // When the pattern ends right after "%" or the width, at equals the text's size; nothing
    // matches then and the result is 0, which Parse refuses.
    const auto startsWith = [&](const wchar_t* what) { return text.compare(at, wcslen(what), what) == 0; };
    if (startsWith(L"d")) {
        kind = FileNamePattern::kInt32;
        return 1;
    }
    if (startsWith(L"u")) {
        kind = FileNamePattern::kUInt32;
        return 1;
    }
    if (startsWith(L"I64u")) {
        kind = FileNamePattern::kUInt64;
        return 4;
    }
    if (startsWith(L"llu")) {
        kind = FileNamePattern::kUInt64;
        return 3;
    }
    return 0;
}

unsigned long long MaxOf(FileNamePattern::NumberKind kind) {
    switch (kind) {
        case FileNamePattern::kInt32:
            return 2147483647ull;
        case FileNamePattern::kUInt32:
            return 4294967295ull;
        default:
            return ~0ull;
    }
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

string EscapePercent(const string& text) { return string_replace(text, L"%", L"%%"); }

string FolderOfFile(const string& path) {
    std::vector<wchar_t> full(MAX_PATH);
    // On success the call returns the length without the terminator, and for a short buffer the
    // size it needs, so a result not below the buffer's size means another try.
    DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length + 1);
        length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    // If the system gives no full path, the path is used as it came.
    string absolute = length == 0 || length >= full.size() ? path : string(full.data(), length);
    // "C:\a\b.png" gives "C:\a", and "C:\b.png" gives "C:"; ResolvedAgainst adds the separator
    // back.
    const size_t slash = absolute.find_last_of(L"\\/");
    return slash == string::npos ? string() : absolute.substr(0, slash);
}

FileNamePattern FileNamePattern::FromFormat(const string& pattern) { return Parse(pattern, true); }

FileNamePattern FileNamePattern::FromFormatOrName(const string& pattern) { return Parse(pattern, false); }

FileNamePattern FileNamePattern::Parse(const string& pattern, bool numberRequired) {
    FileNamePattern result;
    result.m_text = pattern;
    // Literal text goes to m_before until the conversion is found, then to m_after.
    string* literal = &result.m_before;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != L'%') {
            *literal += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == L'%') {
            *literal += L'%';
            ++i;
            continue;
        }
        // A kind already set means this is a second conversion.
        if (result.m_kind != kNoNumber) RefusePattern(pattern);
        size_t at = i + 1;
        // Zeros are taken before the width: "%05d" pads with zeros to 5, "%5d" pads with spaces.
        while (at < pattern.size() && pattern[at] == L'0') {
            result.m_zeroPadded = true;
            ++at;
        }
        while (at < pattern.size() && IsDigit(pattern[at])) {
            result.m_width = result.m_width * 10 + static_cast<size_t>(pattern[at] - L'0');
            // Tested at each digit, so the width cannot overflow however many digits follow.
            if (result.m_width > kMaxNameLength) RefusePattern(pattern);
            ++at;
        }
        const size_t length = ConversionAt(pattern, at, result.m_kind);
        if (length == 0) RefusePattern(pattern);
        // Stops on the conversion's last character, as the loop's own increment steps past it.
        i = at + length - 1;
        literal = &result.m_after;
    }
    if (numberRequired && result.m_kind == kNoNumber) RefusePattern(pattern);
    return result;
}

// Scans from the end: "C:\s2\img0042.png" gives the run "0042", firstIndex 42 and the text
// "C:\s2\img%04d.png". Digits in an extension count as well, so "a12.jp2" is numbered by its last
// 2.
FileNamePattern FileNamePattern::FromPath(const string& path, unsigned long long& firstIndex) {
    size_t end = path.size();
    while (end > 0 && !IsDigit(path[end - 1])) --end;
    size_t start = end;
    while (start > 0 && IsDigit(path[start - 1])) --start;
    FileNamePattern result;
    firstIndex = 0;
    if (start == end) {
        result.m_text = EscapePercent(path);
        result.m_before = path;
        return result;
    }
    const string run = path.substr(start, end - start);
    for (wchar_t digit : run) {
        firstIndex = firstIndex * 10 + static_cast<unsigned long long>(digit - L'0');
        // Tested at each digit, so a long run is refused before the 64-bit value can wrap.
        if (firstIndex > MaxOf(kInt32)) {
            const string message = L"The file number " + run + L" in '" + path + L"' is beyond 2147483647";
            media_throw<data_exception>(message.c_str(), "ExtractFilenamePattern", __LINE__);
        }
    }
    result.m_before = path.substr(0, start);
    result.m_after = path.substr(end);
    result.m_kind = kInt32;
    result.m_zeroPadded = true;
    result.m_width = run.size();
    string conversion;
    // Builds the conversion itself: a run of 4 digits gives "%04d".
    conversion.format(L"%%0%dd", static_cast<int>(run.size()));
    result.m_text = EscapePercent(result.m_before) + conversion + EscapePercent(result.m_after);
    return result;
}

// Without a conversion the number is ignored. Use name only after true: a literal name that is too
// long is still stored.
bool FileNamePattern::TryName(unsigned long long number, string& name) const {
    if (m_kind == kNoNumber) {
        name = m_before;
        return name.size() <= kMaxNameLength;
    }
    if (number > MaxOf(m_kind)) return false;
    std::wstring digits = std::to_wstring(number);
    // The width is a minimum: with width 3, 7 becomes "007" or is padded with spaces, and 1234
    // keeps its four digits.
    const size_t numberLength = digits.size() < m_width ? m_width : digits.size();
    if (m_before.size() + numberLength + m_after.size() > kMaxNameLength) return false;
    digits.insert(0, numberLength - digits.size(), m_zeroPadded ? L'0' : L' ');
    name = m_before + digits + m_after;
    return true;
}

string FileNamePattern::Name(unsigned long long number) const {
    string name;
    if (!TryName(number, name)) {
        string message;
        message.format(L"File number %I64u does not give a file name of at most %d characters with '", number,
                       static_cast<int>(kMaxNameLength));
        message += m_text + L"'";
        media_throw<data_exception>(message.c_str(), "FileNamePattern", __LINE__);
    }
    return name;
}

FileNamePattern FileNamePattern::ResolvedAgainst(const string& folder) const {
    const string& start = m_before;
    // Two leading separators of either kind count as absolute, as does a colon in second place,
    // which takes in "C:x".
    const bool unc = start.size() >= 2 && IsSeparator(start[0]) && IsSeparator(start[1]);
    const bool drive = start.size() >= 2 && start[1] == L':';
    if (unc || drive || folder.empty()) return *this;
    string prefix;
    if (!start.empty() && IsSeparator(start[0])) {
        // A folder without a drive letter, such as a network share, has none to lend, so the
        // pattern stays as it is.
        if (folder.size() < 2 || folder[1] != L':') return *this;
        // "\frames\%03d.png" with the folder "D:\work" becomes "D:\frames\%03d.png".
        prefix = folder.substr(0, 2);
    } else {
        prefix = folder + L"\\";
    }
    FileNamePattern resolved = *this;
    // The prefix goes in plain here and escaped into m_text: a folder "a%b" must appear there as
    // "a%%b".
    resolved.m_before = prefix + m_before;
    resolved.m_text = EscapePercent(prefix) + m_text;
    return resolved;
}

}  // namespace KYV
