// The names of an image sequence's files: a printf-style pattern whose one integer conversion takes
// the file's number. Patterns are parsed and formatted here, never handed to printf, so a "%" in a
// folder name or a stray conversion cannot read arguments that were never passed.
#pragma once

#include "common/kyv_string.h"

namespace KYV {

class FileNamePattern {
public:
    // What the conversion takes: "d" a signed 32-bit number, "u" an unsigned 32-bit one, "I64u" and
    // "llu" an unsigned 64-bit one. A pattern without a conversion names one file.
    enum NumberKind { kNoNumber, kInt32, kUInt32, kUInt64 };

    // The limit of the system's formatting, kept so that a name is never longer than it.
    static constexpr size_t kMaxNameLength = 2046;

    FileNamePattern() = default;

    // A pattern as a container header gives it: text, "%%" for a percent sign, and exactly one
    // conversion "%" [zeros] [width] then "d", "u", "I64u" or "llu". Anything else throws
    // data_exception naming the pattern.
    static FileNamePattern FromFormat(const string& pattern);
    // As FromFormat, but a pattern without a conversion is accepted too.
    static FileNamePattern FromFormatOrName(const string& pattern);
    // The pattern of a numbered file: every "%" of the path escaped, then the last run of decimal
    // digits (folders included) replaced by "%0<run length>d"; firstIndex is the run's value. A
    // path without digits gives a pattern without a conversion and firstIndex 0. A run above
    // 2147483647 throws data_exception.
    static FileNamePattern FromPath(const string& path, unsigned long long& firstIndex);

    // The printf form.
    const string& Text() const { return m_text; }
    NumberKind Kind() const { return m_kind; }
    bool HasNumber() const { return m_kind != kNoNumber; }

    // The name of file number; false when the number does not fit the conversion's type or the
    // name would be longer than kMaxNameLength.
    bool TryName(unsigned long long number, string& name) const;
    // As TryName, with a data_exception for a number or name that does not fit.
    string Name(unsigned long long number) const;

    // A relative pattern with the folder put in front ("%" escaped), so that it names the same
    // files whatever the current folder; a rooted one ("\frames\...") gets the folder's drive.
    // Absolute patterns and drive-relative ones ("C:x") stay as they are.
    FileNamePattern ResolvedAgainst(const string& folder) const;

private:
    static FileNamePattern Parse(const string& pattern, bool numberRequired);

    string m_text;
    // The literal text before and after the conversion, unescaped.
    string m_before;
    string m_after;
    NumberKind m_kind = kNoNumber;
    bool m_zeroPadded = false;
    size_t m_width = 0;
};

// "%" doubled, for literal text put into a pattern.
string EscapePercent(const string& text);
// The absolute folder of a file (GetFullPathName), without a trailing separator.
string FolderOfFile(const string& path);

}  // namespace KYV
