/*
 * Checks the wide string class and the free text helpers around it, mostly by comparing results
 * with std::wstring values or wide literals. Formatting cases sit in a table and run through one
 * parameterised test; the other tests call the code directly or loop over a small table of their
 * own. Narrow input is expected to widen byte by byte, and case changes to touch ASCII letters
 * only. Failures arrive as three different thrown types: a const char* from format, a string from
 * to_int and a data_exception from hex_to_int. The tests share no changing state, so they can run
 * in any order.
 */
#include "common/kyv_string.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/kyv_error.h"

namespace {

using KYV::string;

// Compared by content with EXPECT_STREQ, since format throws a plain const char* and not an
// exception object.
const char kTooMany[] = "can't format string (too many characters)";

// Each case has arguments of other types, so the call is wrapped in a closure that takes none. The
// formatting then happens inside the test body, where a throw is reported against that case.
struct FormatCase {
    const char* name;
    std::function<string()> run;
    const wchar_t* expected;
};

// Arguments are taken by value, so string literals decay to pointers before they are passed on to
// format.
template <typename... Args>
string formatted(const wchar_t* f, Args... args) {
    string s;
    s.format(f, args...);
    return s;
}

// GoogleTest finds this overload by argument-dependent lookup and shows the case name where it
// would otherwise dump the bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class FormatConventions : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatConventions, MatchesConvention) { EXPECT_EQ(GetParam().run(), GetParam().expected); }

// Both %s and %S take wide text here, and only %hs takes narrow text. A doubled percent must be
// consumed as a pair: in "%%s" the s is left as plain text, while "%%%s" is a literal percent
// followed by a real conversion. The 64-bit rows use values such as -9000000000 that do not fit in
// 32 bits, so a conversion that reads too few bytes shows up.
const FormatCase kFormatCases[] = {
    {"BareSWide", [] { return formatted(L"%s=%d", L"x", 5); }, L"x=5"},
    {"CapitalSWide", [] { return formatted(L"[%S]", L"wide"); }, L"[wide]"},
    {"LsWide", [] { return formatted(L"[%ls]", L"wide"); }, L"[wide]"},
    {"HsNarrow", [] { return formatted(L"[%hs]", "narrow"); }, L"[narrow]"},
    {"LeftJustified", [] { return formatted(L"%-5s|", L"ab"); }, L"ab   |"},
    {"RightJustified", [] { return formatted(L"%5S|", L"ab"); }, L"   ab|"},
    {"Precision", [] { return formatted(L"%.2s", L"abc"); }, L"ab"},
    {"StarWidth", [] { return formatted(L"%*s", 4, L"ab"); }, L"  ab"},
    {"NarrowWidth", [] { return formatted(L"%-4hs|", "ab"); }, L"ab  |"},
    {"DoubledPercentThenS", [] { return formatted(L"%%s"); }, L"%s"},
    {"DoubledPercentThenConversion", [] { return formatted(L"%%%s", L"x"); }, L"%x"},
    {"ZeroPadded", [] { return formatted(L"%02d:%02d", 7, 30); }, L"07:30"},
    {"I64Signed", [] { return formatted(L"%I64d", int64_t{-9000000000}); }, L"-9000000000"},
    {"I64Unsigned", [] { return formatted(L"%I64u", UINT64_MAX); }, L"18446744073709551615"},
    {"SizeZu", [] { return formatted(L"%zu", size_t{123456789012}); }, L"123456789012"},
    {"LongLong", [] { return formatted(L"%lld", -5000000000LL); }, L"-5000000000"},
    {"Hex", [] { return formatted(L"%x/%X", 255, 255); }, L"ff/FF"},
    {"Real", [] { return formatted(L"%.3f", 1.5); }, L"1.500"},
    {"Mixed", [] { return formatted(L"%s:%hs:%d:%ls", L"a", "b", -1, L"c"); }, L"a:b:-1:c"},
    {"NonAsciiWide", [] { return formatted(L"%s", L"caf\u00e9\u4e2d"); }, L"caf\u00e9\u4e2d"},
};

// The generator turns the case name into the test name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Format, FormatConventions, testing::ValuesIn(kFormatCases),
                         [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

// 2046 is the longest result accepted. Literal text counts as well: 2045 characters from the
// argument plus the exclamation mark reach the limit exactly.
TEST(Format, ResultOf2046CharactersFits) {
    const std::wstring body(2046, L'q');
    string s;
    s.format(L"%s", body.c_str());
    EXPECT_EQ(s, body);
    // The temporary wstring lives until the end of the full expression, so its c_str() stays valid
    // during the call.
    s.format(L"%s!", std::wstring(2045, L'q').c_str());
    EXPECT_EQ(s.size(), 2046u);
}

// 2047 is the first length refused. The string must still hold its old text after the throw, so
// format may not write to it before the result is known to fit.
TEST(Format, ResultOf2047CharactersThrowsAndKeepsContent) {
    for (size_t length : {2047u, 2048u, 5000u}) {
        const std::wstring body(length, L'q');
        string s(L"before");
        try {
            s.format(L"%s", body.c_str());
            // Records the failure without leaving the loop, so the remaining lengths are still
            // tried.
            ADD_FAILURE() << "no throw for " << length;
        } catch (const char* text) {
            EXPECT_STREQ(text, kTooMany);
        }
        EXPECT_EQ(s, L"before");
    }
}

// The limit also holds for a format without any conversions, here 2100 plain characters.
TEST(Format, LongLiteralFormatThrows) {
    const std::wstring f(2100, L'x');
    string s(L"keep");
    EXPECT_THROW(s.format(f.c_str()), const char*);
    EXPECT_EQ(s, L"keep");
}

// The limit counts the characters produced, not those of the format: 3000 characters of format
// shrink to 1500 percent signs and are accepted.
TEST(Format, LongFormatOfDoubledPercents) {
    std::wstring f;
    for (int i = 0; i < 1500; ++i) f += L"%%";
    string s;
    s.format(f.c_str());
    EXPECT_EQ(s, std::wstring(1500, L'%'));
}

TEST(Format, ReturnsTheStringItself) {
    string s;
    string& r = s.format(L"%d", 3);
    EXPECT_EQ(&r, &s);
}

TEST(StringConstruction, AllOperandKindsGiveTheSameText) {
    const std::wstring wide(L"ab");
    const std::string narrow("ab");
    EXPECT_EQ(string(wide), L"ab");
    EXPECT_EQ(string(narrow), L"ab");
    EXPECT_EQ(string(L"ab"), L"ab");
    EXPECT_EQ(string("ab"), L"ab");
    EXPECT_EQ(string(L'a'), L"a");
    EXPECT_EQ(string('a'), L"a");
    EXPECT_EQ(string(), L"");
}

// Bytes above 0x7F must widen without sign extension. Where char is signed, a plain conversion of
// '\xFF' would give 0xFFFF in a 16-bit wchar_t instead of 0x00FF.
TEST(StringConstruction, NarrowBytesWidenToSameValue) {
    const string s("caf\xE9");
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[3], L'\u00e9');
    EXPECT_EQ(string('\xFF'), std::wstring(1, L'\u00ff'));
    EXPECT_EQ(string(std::string("a\0b", 3)), L"a");  // up to the first zero byte
}

// The address checks show that assignment returns the object itself and not a copy. A single
// character replaces the whole text, just as a string does.
TEST(StringAssign, EveryKindReplacesAndReturnsItself) {
    string s(L"old");
    EXPECT_EQ(&(s = std::string("n")), &s);
    EXPECT_EQ(s, L"n");
    s = "caf\xE9";
    EXPECT_EQ(s, L"caf\u00e9");
    s = L'w';
    EXPECT_EQ(s, L"w");
    s = 'c';
    EXPECT_EQ(s, L"c");
    s = std::wstring(L"ws");
    EXPECT_EQ(s, L"ws");
    s = L"lit";
    EXPECT_EQ(s, L"lit");
}

// The std::string operand holds three bytes but adds only "d", because appending stops at the
// first zero byte, as construction does.
TEST(StringAppend, EveryKindAppends) {
    string s(L"a");
    s += string(L"b");
    s += std::wstring(L"c");
    s += std::string("d\0x", 3);
    s += L"e";
    s += "\xE9";
    s += L'f';
    s += 'g';
    EXPECT_EQ(s, L"abcde\u00e9fg");
}

TEST(StringConcat, LeavesLeftOperandUnchanged) {
    const string left(L"L");
    EXPECT_EQ(left + string(L"r"), L"Lr");
    EXPECT_EQ(left + std::wstring(L"r"), L"Lr");
    EXPECT_EQ(left + std::string("r"), L"Lr");
    EXPECT_EQ(left + L"r", L"Lr");
    EXPECT_EQ(left + "r", L"Lr");
    EXPECT_EQ(left + L'r', L"Lr");
    EXPECT_EQ(left + 'r', L"Lr");
    EXPECT_EQ(left, L"L");
}

// An int operand is appended as decimal text, not as a character code. The lowest int is written
// as -2147483647 - 1 because 2147483648 does not fit in an int literal. The 3000-character string
// shows that this path is not bound by the length limit of format.
TEST(StringConcat, IntegerAppendsDecimalDigits) {
    EXPECT_EQ(string(L"a") + 7, L"a7");
    EXPECT_EQ(string(L"n=") + (-2147483647 - 1), L"n=-2147483648");
    // Non-ASCII text survives the concatenation.
    EXPECT_EQ(string(L"\u00e9") + -3, L"\u00e9-3");
    const string longText(3000, L'\u4e2d');
    EXPECT_EQ(longText + 0, longText + L"0");
}

// Characters outside ASCII become an underscore, one for each character. A count of 0 copies the
// whole string, and a count beyond the length stops at the end: 10 for four characters still gives
// "caf_".
TEST(StringGet, NarrowsWithUnderscore) {
    char buf[16];
    const string s("caf\xE9");
    EXPECT_STREQ(s.get(buf, 10), "caf_");
    EXPECT_STREQ(string(L"\u4e2dx").get(buf, 0), "_x");
}

// The buffer is filled with 'Z' so that stray writes can be seen. A count of 3 writes three
// characters and a terminator at index 3, so a caller needs room for count + 1; index 4 must stay
// untouched.
TEST(StringGet, CopiesExactlyCountCharacters) {
    char buf[8];
    std::memset(buf, 'Z', sizeof buf);
    string(L"abcdef").get(buf, 3);
    EXPECT_EQ(std::string(buf, 4), std::string("abc\0", 4));
    EXPECT_EQ(buf[4], 'Z');
}

// Three insertions leave two elements, since the wide and the narrow "a" are equal and must hash
// alike.
TEST(StringHash, MatchesWideString) {
    std::unordered_set<string> set{string(L"a"), string("a"), string(L"b")};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(std::hash<string>{}(string(L"xy")), std::hash<std::wstring>{}(L"xy"));
}

TEST(StringMin, FirstOnTie) {
    EXPECT_EQ(KYV::string_min<uint64_t>(3, 5), 3u);
    EXPECT_EQ(KYV::string_min<uint64_t>(5, 3), 3u);
}

// The _ci versions ignore case, the others do not. A common prefix is not enough: "ab" and "abc"
// differ in both.
TEST(TextCompare, OrdinalAndCaseBlind) {
    EXPECT_TRUE(KYV::strequal("ab", "ab"));
    EXPECT_FALSE(KYV::strequal("ab", "aB"));
    EXPECT_FALSE(KYV::strequal(L"ab", L"abc"));
    EXPECT_TRUE(KYV::strequal(string(L"x"), L"x"));
    EXPECT_TRUE(KYV::strequal_ci("Hello", "hELLO"));
    EXPECT_TRUE(KYV::strequal_ci(L"Hello", L"hELLO"));
    EXPECT_FALSE(KYV::strequal_ci(L"ab", L"abc"));
    // Only A to Z fold.
    EXPECT_FALSE(KYV::strequal_ci(L"\u00e9", L"\u00c9"));
    // '[' is 0x5B and '{' is 0x7B, 0x20 apart like an upper and lower case letter, so folding by
    // that bit without a range check would make them equal.
    EXPECT_FALSE(KYV::strequal_ci("[", "{"));
    EXPECT_TRUE(KYV::strequal_ci(string(L"MiXeD"), string(L"mixed")));
}

// Both functions change their argument in place, so tolower here works on the text that toupper
// left behind.
TEST(TextCase, OnlyAsciiLettersChange) {
    string s(L"aZ\u00e9\u00c9-9");
    EXPECT_EQ(&KYV::toupper(s), &s);
    EXPECT_EQ(s, L"AZ\u00e9\u00c9-9");
    EXPECT_EQ(KYV::tolower(s), L"az\u00e9\u00c9-9");
}

// The width is a minimum: longer text is not cut, and a negative width adds nothing.
TEST(TextJustify, PadsToWidth) {
    EXPECT_EQ(KYV::left_justify(L"ab", 4), L"ab  ");
    EXPECT_EQ(KYV::left_justify(L"abcdef", 4), L"abcdef");
    EXPECT_EQ(KYV::left_justify(L"ab", -1), L"ab");
}

// Characters up to and including the space count as blank, control characters such as 0x01 among
// them, but the no-break space does not. Blanks inside the text stay, and text made only of blanks
// becomes empty.
TEST(TextTrim, RemovesControlsAndBlanks) {
    string s(L" \t\r\n a b \n\r\t\x01");
    EXPECT_EQ(&KYV::trim(s), &s);
    EXPECT_EQ(s, L"a b");
    string blanks(L"   ");
    EXPECT_EQ(KYV::trim(blanks), L"");
    string l(L"  x  "), r(L"  x  ");
    EXPECT_EQ(KYV::ltrim(l), L"x  ");
    EXPECT_EQ(KYV::rtrim(r), L"  x");
    EXPECT_TRUE(KYV::is_whitespace(L'\0'));
    EXPECT_TRUE(KYV::is_whitespace(L' '));
    EXPECT_FALSE(KYV::is_whitespace(L'!'));
    EXPECT_FALSE(KYV::is_whitespace(L'\u00a0'));
}

struct ExplodeCase {
    const wchar_t* text;
    const wchar_t* delimiters;
    std::vector<std::wstring> pieces;
};

// Each character of the delimiter text separates on its own, so L" ;" splits at a blank or a
// semicolon. Leading, trailing and repeated delimiters yield no empty pieces.
TEST(TextExplode, NeverEmptyPieces) {
    const ExplodeCase cases[] = {
        {L"a,,b,", L",", {L"a", L"b"}},
        {L",,,", L",", {}},
        {L"", L",", {}},
        {L",a", L",", {L"a"}},
        {L"one two;three", L" ;", {L"one", L"two", L"three"}},
        {L"abc", L",", {L"abc"}},
    };
    for (const ExplodeCase& c : cases) {
        // The old element must be gone afterwards: explode replaces the contents of the vector and
        // does not append to them.
        std::vector<string> pieces{string(L"stale")};
        KYV::explode(c.text, c.delimiters, pieces);
        std::vector<std::wstring> got(pieces.begin(), pieces.end());
        EXPECT_EQ(got, c.pieces) << "text: " << testing::PrintToString(std::wstring(c.text));
    }
}

// In "aaa" the match at index 0 becomes "b" and the search goes on behind it, leaving "ba".
// Replaced text is not searched again, or "a" to "aa" would never end. An empty search text
// changes nothing.
TEST(TextReplace, LeftToRightWithoutRescanning) {
    struct {
        const wchar_t *text, *search, *replacement, *expected;
    } cases[] = {
        {L"aaa", L"aa", L"b", L"ba"},  {L"abc", L"b", L"bb", L"abbc"},      {L"xyz", L"q", L"r", L"xyz"},
        {L"a.b.c", L".", L"", L"abc"}, {L"aaaa", L"a", L"aa", L"aaaaaaaa"}, {L"abc", L"", L"x", L"abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KYV::string_replace(c.text, c.search, c.replacement), c.expected) << c.text;
}

// Covers both ends of the int range, which must be accepted without overflow.
TEST(TextToInt, AcceptsCanonicalDecimal) {
    EXPECT_EQ(KYV::to_int(L"42"), 42);
    EXPECT_EQ(KYV::to_int(string(L"-42")), -42);
    EXPECT_EQ(KYV::to_int(L"0"), 0);
    EXPECT_EQ(KYV::to_int(L"2147483647"), 2147483647);
    EXPECT_EQ(KYV::to_int(L"-2147483648"), -2147483647 - 1);
}

// Leading zeros, a plus sign, surrounding blanks and "-0" are refused along with values out of
// range. 4294967296 is 2^32, which would pass as 0 if the value were cut to 32 bits before the
// check.
TEST(TextToInt, RefusesEverythingElseWithStringText) {
    for (const wchar_t* text : {L"042", L"+1", L"", L"2147483648", L"-2147483649", L"4294967296", L" 4",
                                L"4 ", L"-0", L"4.0", L"x"}) {
        try {
            KYV::to_int(text);
            ADD_FAILURE() << "accepted " << testing::PrintToString(std::wstring(text));
        } catch (const string& error) {
            EXPECT_EQ(error, L"'" + std::wstring(text) + L"' is not an integer");
        }
    }
}

// Leading blanks are skipped and reading stops at the first character that cannot continue the
// number: "  -2.5e2xyz" gives -250. Text without a number gives 0 and does not throw, so a caller
// cannot tell it from a real zero.
TEST(TextToDouble, LeadingNumberOrZero) {
    EXPECT_DOUBLE_EQ(KYV::to_double(L"1.5"), 1.5);
    EXPECT_DOUBLE_EQ(KYV::to_double(string(L"  -2.5e2xyz")), -250.0);
    EXPECT_DOUBLE_EQ(KYV::to_double(L"abc"), 0.0);
    EXPECT_DOUBLE_EQ(KYV::to_double(L""), 0.0);
}

// The flag is passed by reference, so each case gives its value before and after the call.
struct IsNumCase {
    const wchar_t* text;
    bool result;
    bool flagBefore;
    bool flagAfter;
};

// A true result does not mean that the text can be converted: "..", "--1", "5-" and the empty text
// all pass. The flag ends true for whole numbers such as 12 and -7, and false for 1.5 or for
// 99999999999, which exceeds an int. The two rows for "E" show that the flag can also come back as
// it was, so callers should set it first.
TEST(TextIsNum, CharacterSetRecognition) {
    const IsNumCase cases[] = {
        {L"12", true, false, true},
        {L"1.5", true, true, false},
        {L"--1", true, true, false},
        {L"-1-", false, true, true},
        {L"1e5e", false, true, false},
        {L"a1", false, true, false},
        {L"0", true, false, true},
        {L"000", true, false, true},
        {L"", true, false, true},
        {L".5", true, true, false},
        {L"-", true, true, false},
        {L"..", true, true, false},
        {L"1.2.3", true, true, false},
        {L"5-", true, true, false},
        {L"1e5", true, true, false},
        {L"1E-5", true, true, false},
        {L"E", true, true, true},
        {L"E", true, false, false},
        {L"1x", false, true, false},
        {L"-7", true, false, true},
        {L"0e1", true, true, true},
        {L"0.5e1e", false, false, false},
        {L"99999999999", true, true, false},
    };
    for (const IsNumCase& c : cases) {
        bool flag = c.flagBefore;
        EXPECT_EQ(KYV::is_num(c.text, flag), c.result) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(flag, c.flagAfter) << testing::PrintToString(std::wstring(c.text));
    }
}

// The second argument is 1 in each call, the index of the first 'e' in these texts. A second 'e'
// or another letter after it is refused.
TEST(TextScientific, NeedsExactlyOneExponent) {
    EXPECT_TRUE(KYV::handle_scientific_notation(L"1e5", 1));
    EXPECT_FALSE(KYV::handle_scientific_notation(L"1e5e", 1));
    EXPECT_FALSE(KYV::handle_scientific_notation(L"1ex", 1));
}

// Groups are counted from the right, and the sign gets no comma of its own: -123456 gives
// "-123,456". INT64_MIN is included because its magnitude does not fit in int64_t, so simply
// negating it would overflow.
TEST(TextNumbers, DigitGrouping) {
    struct {
        int64_t n;
        const wchar_t* expected;
    } cases[] = {
        {0, L"0"},
        {999, L"999"},
        {1000, L"1,000"},
        {1234567, L"1,234,567"},
        {1000000, L"1,000,000"},
        {-1234, L"-1,234"},
        {-123456, L"-123,456"},
        {INT64_MIN, L"-9,223,372,036,854,775,808"},
        {INT64_MAX, L"9,223,372,036,854,775,807"},
    };
    for (const auto& c : cases) EXPECT_EQ(KYV::format_large_number(c.n), c.expected) << c.n;
    EXPECT_EQ(KYV::ss(UINT64_MAX), L"18446744073709551615");
    EXPECT_EQ(KYV::ss(0), L"0");
}

TEST(TextHex, Digits) {
    const wchar_t digits[] = L"0123456789abcdefABCDEF";
    const int values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
    // Stops at 22 because the digits array has a 23rd element, the terminator, with no partner in
    // values.
    for (size_t i = 0; i < 22; ++i) EXPECT_EQ(KYV::hex_to_int(digits[i]), values[i]) << i;
}

// U+0161 has the low byte 0x61, the code of 'a', so cutting the character to eight bits before the
// check would wrongly accept it.
TEST(TextHex, InvalidDigitThrowsDataException) {
    for (wchar_t c : {L'g', L'G', L' ', L'\u0161', L'\uff21'}) {
        try {
            KYV::hex_to_int(c);
            ADD_FAILURE() << "accepted " << static_cast<int>(c);
        } catch (const KYV::data_exception& e) {
            EXPECT_EQ(e.describe_simple(), L"data error: invalid hex-ascii character");
            EXPECT_STREQ(e.function(), "hex_to_int");
            // The line number is taken from the exception itself, so the test does not depend on
            // where the throw stands.
            const std::wstring prefix = L"Unknown file(" + std::to_wstring(e.line()) + L"), hex_to_int: ";
            EXPECT_EQ(e.describe(), prefix + L"data error: invalid hex-ascii character");
        }
    }
}

// Digits are read from the most significant down: 00FF80 is 255 * 256 + 128 = 65408. Empty text
// gives 0, and an invalid digit in the middle fails the whole call instead of returning the part
// read so far.
TEST(TextHex, BigEndianText) {
    EXPECT_EQ(KYV::hex_to_int(string(L"00FF80")), 65408u);
    EXPECT_EQ(KYV::hex_to_int(string(L"")), 0u);
    EXPECT_EQ(KYV::hex_to_int(string(L"ffffffffffffffff")), UINT64_MAX);
    EXPECT_EQ(KYV::hex_to_int(string(L"1ffffffffffffffff")), UINT64_MAX);  // high digit shifts out
    EXPECT_THROW(KYV::hex_to_int(string(L"12z4")), KYV::data_exception);
}

}  // namespace
