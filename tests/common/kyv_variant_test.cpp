/*
 * Pins down what the variant getters return or throw for values of different kinds. Most of it is
 * one table of liberal conversions: a row assigns a value to a fresh variant, then each getter's
 * result is compared with an expected value or with an expected message and line. A second,
 * smaller table drives the null checks, where the getters of both variant classes must throw. The
 * rest covers the conversion operators, literal assignment and the full text of a conversion
 * error.
 */
#include "common/kyv_variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "common/kyv_error.h"

namespace {

using KYV::LiberalVariant;
using KYV::StrictVariant;

// Expected outcome of one getter: a value, or an exception message (without its
// categories) and the line it reports.
template <class T>
struct Outcome {
    // If this is empty and error is null too, the outcome is unspecified and the getter isn't
    // called. That is what {} in the table stands for.
    std::optional<T> value;
    const char* error = nullptr;
    int line = 0;
};

template <class T>
Outcome<T> ok(T v) {
    return Outcome<T>{v, nullptr, 0};
}

// T can't be deduced from the arguments, so callers have to name it, as in fails<int>.
template <class T>
Outcome<T> fails(const char* message, int line) {
    return Outcome<T>{std::nullopt, message, line};
}

template <class T, class Getter>
void expect_outcome(const Outcome<T>& expected, Getter get, const char* what) {
    SCOPED_TRACE(what);
    if (expected.value) {
        // Reals are compared with a few units in the last place of slack, other types exactly.
        if constexpr (std::is_same_v<T, double>) {
            EXPECT_DOUBLE_EQ(*expected.value, get());
        } else {
            EXPECT_EQ(*expected.value, get());
        }
        return;
    }
    // Catches the common base, so the exception's exact type isn't checked here; message and line
    // tell the failures apart.
    try {
        get();
        ADD_FAILURE() << "no exception";
    } catch (const KYV::exception& e) {
        EXPECT_STREQ(expected.error, e.narrow_message());
        EXPECT_EQ(expected.line, e.line());
    }
}

// ---- LiberalVariant conversions ----

struct LiberalCase {
    const char* name;
    std::function<void(LiberalVariant&)> assign;
    // Kind expected right after the assignment, and again once the getters have run.
    KYV::VariantType tag;
    // A number is true when positive, so -5 and -2.7 are false while 0.5 is true. Text may also be
    // "true" or "false" in exactly that case; "True" throws.
    Outcome<bool> asBool;
    // A real is cut toward zero, so -2.7 gives -2, but text is rounded with halves going up: "2.5"
    // gives 3, "-2.5" gives -2 and "-1.7" gives -2. Whole-number text must not pass through a
    // double: "9007199254740993" keeps its last digit here, while asReal ends in 2.
    Outcome<long long> asInt64;
    // A stored integer is narrowed to its low 32 bits: 5000000000 - 4294967296 = 705032704, and
    // the int64 minimum gives 0. Text beyond 32 bits throws instead, and a real such as 1e300
    // stops at the largest int.
    Outcome<int> asInt;
    Outcome<double> asReal;
    // Text comes back untouched, leading zeros and blanks included. Reals print with six decimals,
    // so 0.5 becomes "0.500000".
    Outcome<std::wstring> asString;
};

constexpr const char* kNoBool = "string value passed has no bool representation";
// Also the message expected when text can't be read as a real; there is no separate one for that.
constexpr const char* kNoInt = "string value passed has no integer representation";

// The lambda keeps the pointer and not a copy, so the argument must outlive the table. String
// literals do.
std::function<void(LiberalVariant&)> text(const wchar_t* t) {
    return [t](LiberalVariant& v) { v = KYV::string(t); };
}

// Rows sit on the edges where a rule changes: halves, 32-bit and 64-bit limits, precision beyond a
// double, and text that is nearly valid. The printed form of 1e300 and the real and text forms of
// NaN are left unspecified.
const LiberalCase kLiberalCases[] = {
    {"int -5", [](LiberalVariant& v) { v = -5; }, KYV::kVariantInt, ok(false), ok(-5LL), ok(-5), ok(-5.0),
     ok(std::wstring(L"-5"))},
    {"int64 5000000000", [](LiberalVariant& v) { v = 5000000000LL; }, KYV::kVariantInt, ok(true),
     ok(5000000000LL), ok(static_cast<int>(5000000000LL - 4294967296LL)), ok(5e9), ok(std::wstring(L"5000000000"))},
    {"int64 min", [](LiberalVariant& v) { v = std::numeric_limits<long long>::min(); }, KYV::kVariantInt, ok(false),
     ok(std::numeric_limits<long long>::min()), ok(0), ok(-9223372036854775808.0),
     ok(std::wstring(L"-9223372036854775808"))},
    {"text 2.5", text(L"2.5"), KYV::kVariantString, ok(true), ok(3LL), ok(3), ok(2.5), ok(std::wstring(L"2.5"))},
    {"text -2.5", text(L"-2.5"), KYV::kVariantString, ok(false), ok(-2LL), ok(-2), ok(-2.5),
     ok(std::wstring(L"-2.5"))},
    {"text -1.7 rounds half up", text(L"-1.7"), KYV::kVariantString, ok(false), ok(-2LL), ok(-2), ok(-1.7),
     ok(std::wstring(L"-1.7"))},
    {"text 0.4", text(L"0.4"), KYV::kVariantString, ok(false), ok(0LL), ok(0), ok(0.4), ok(std::wstring(L"0.4"))},
    {"text 42", text(L"42"), KYV::kVariantString, ok(true), ok(42LL), ok(42), ok(42.0), ok(std::wstring(L"42"))},
    {"text -1", text(L"-1"), KYV::kVariantString, ok(false), ok(-1LL), ok(-1), ok(-1.0), ok(std::wstring(L"-1"))},
    {"text 007", text(L"007"), KYV::kVariantString, ok(true), ok(7LL), ok(7), ok(7.0), ok(std::wstring(L"007"))},
    {"text 1e5", text(L"1e5"), KYV::kVariantString, ok(true), ok(100000LL), ok(100000), ok(1e5),
     ok(std::wstring(L"1e5"))},
    {"text beyond 32 bits", text(L"5000000000"), KYV::kVariantString, ok(true), ok(5000000000LL),
     fails<int>(kNoInt, 255), ok(5e9), ok(std::wstring(L"5000000000"))},
    {"text exact beyond double", text(L"9007199254740993"), KYV::kVariantString, ok(true), ok(9007199254740993LL),
     fails<int>(kNoInt, 255), ok(9007199254740992.0), ok(std::wstring(L"9007199254740993"))},
    {"text int64 max", text(L"9223372036854775807"), KYV::kVariantString, ok(true),
     ok(std::numeric_limits<long long>::max()), fails<int>(kNoInt, 255), ok(9223372036854775807.0),
     ok(std::wstring(L"9223372036854775807"))},
    {"text int64 min", text(L"-9223372036854775808"), KYV::kVariantString, ok(false),
     ok(std::numeric_limits<long long>::min()), fails<int>(kNoInt, 255), ok(-9223372036854775808.0),
     ok(std::wstring(L"-9223372036854775808"))},
    {"text past int64", text(L"9223372036854775808"), KYV::kVariantString, ok(true), fails<long long>(kNoInt, 220),
     fails<int>(kNoInt, 255), ok(9223372036854775808.0), ok(std::wstring(L"9223372036854775808"))},
    {"text real past int64", text(L"1e30"), KYV::kVariantString, ok(true), fails<long long>(kNoInt, 220),
     fails<int>(kNoInt, 255), ok(1e30), ok(std::wstring(L"1e30"))},
    {"text true", text(L"true"), KYV::kVariantString, ok(true), fails<long long>(kNoInt, 220),
     fails<int>(kNoInt, 255), fails<double>(kNoInt, 284), ok(std::wstring(L"true"))},
    {"text false", text(L"false"), KYV::kVariantString, ok(false), fails<long long>(kNoInt, 220),
     fails<int>(kNoInt, 255), fails<double>(kNoInt, 284), ok(std::wstring(L"false"))},
    {"text True", text(L"True"), KYV::kVariantString, fails<bool>(kNoBool, 184), fails<long long>(kNoInt, 220),
     fails<int>(kNoInt, 255), fails<double>(kNoInt, 284), ok(std::wstring(L"True"))},
    {"text of letters", text(L"abc"), KYV::kVariantString, fails<bool>(kNoBool, 184),
     fails<long long>(kNoInt, 220), fails<int>(kNoInt, 255), fails<double>(kNoInt, 284),
     ok(std::wstring(L"abc"))},
    {"text with blank", text(L" 1"), KYV::kVariantString, fails<bool>(kNoBool, 184), fails<long long>(kNoInt, 220),
     fails<int>(kNoInt, 255), fails<double>(kNoInt, 284), ok(std::wstring(L" 1"))},
    {"real 0.5", [](LiberalVariant& v) { v = 0.5; }, KYV::kVariantReal, ok(true), ok(0LL), ok(0), ok(0.5),
     ok(std::wstring(L"0.500000"))},
    {"real -2.7", [](LiberalVariant& v) { v = -2.7; }, KYV::kVariantReal, ok(false), ok(-2LL), ok(-2), ok(-2.7),
     ok(std::wstring(L"-2.700000"))},
    {"real beyond every integer", [](LiberalVariant& v) { v = 1e300; }, KYV::kVariantReal, ok(true),
     ok(std::numeric_limits<long long>::max()), ok(std::numeric_limits<int>::max()), ok(1e300), {}},
    {"real NaN", [](LiberalVariant& v) { v = std::nan(""); }, KYV::kVariantReal, ok(false), ok(0LL), ok(0),
     {}, {}},
    {"bool true", [](LiberalVariant& v) { v = true; }, KYV::kVariantBool, ok(true), ok(1LL), ok(1), ok(1.0),
     ok(std::wstring(L"true"))},
    {"bool false", [](LiberalVariant& v) { v = false; }, KYV::kVariantBool, ok(false), ok(0LL), ok(0), ok(0.0),
     ok(std::wstring(L"false"))},
};

// GoogleTest finds this overload through the argument's namespace and shows the row's name instead
// of dumping its bytes.
void PrintTo(const LiberalCase& c, std::ostream* os) {
    *os << c.name;
}

class LiberalConversion : public ::testing::TestWithParam<LiberalCase> {};

TEST_P(LiberalConversion, GettersConvertOrThrow) {
    const LiberalCase& c = GetParam();
    LiberalVariant v;
    c.assign(v);
    EXPECT_EQ(c.tag, v.GetVariantType());
    // Rows with an unspecified outcome are skipped, since an empty one would otherwise be taken
    // for an expected exception.
    if (c.asBool.value || c.asBool.error) expect_outcome(c.asBool, [&] { return v.GetBoolVal(); }, "bool");
    if (c.asInt64.value || c.asInt64.error) expect_outcome(c.asInt64, [&] { return v.GetInt64Val(); }, "int64");
    if (c.asInt.value || c.asInt.error) expect_outcome(c.asInt, [&] { return v.GetIntVal(); }, "int");
    if (c.asReal.value || c.asReal.error) expect_outcome(c.asReal, [&] { return v.GetRealVal(); }, "real");
    if (c.asString.value || c.asString.error) {
        expect_outcome(c.asString, [&] { return static_cast<std::wstring>(v.GetStringVal()); }, "string");
    }
    // A failed getter leaves the variant as it was.
    EXPECT_EQ(c.tag, v.GetVariantType());
}

INSTANTIATE_TEST_SUITE_P(Cases, LiberalConversion, ::testing::ValuesIn(kLiberalCases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n) {
                                 // Test names may hold just letters, digits and underscores. The
                                 // cast matters because isalnum is undefined for negative char
                                 // values.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             // Names must stay distinct after the replacement: "text 2.5" becomes
                             // text_2_5 and "text -2.5" becomes text__2_5, so a new row that
                             // differs in punctuation alone could collide.
                             return n;
                         });

TEST(LiberalVariant, ConversionOperatorsFollowTheGetters) {
    LiberalVariant v;
    v = KYV::string(L"2.5");
    // 3 and not 2: the operator has to round text as GetIntVal does, not cut it.
    EXPECT_EQ(3, static_cast<int>(v));
    EXPECT_EQ(3LL, static_cast<long long>(v));
    EXPECT_DOUBLE_EQ(2.5, static_cast<double>(v));
    EXPECT_TRUE(static_cast<bool>(v));
    EXPECT_EQ(L"2.5", static_cast<KYV::string>(v));
}

TEST(LiberalVariant, TextLiteralAssignsText) {
    LiberalVariant v;
    // A pointer converts to bool by a built-in rule, so without an assignment for wide text this
    // would store true.
    v = L"word";
    EXPECT_EQ(KYV::kVariantString, v.GetVariantType());
    EXPECT_EQ(L"word", v.GetStringVal());
}

// ---- null variants ----

struct NullCase {
    const char* getter;
    // The two classes throw from different places, so each getter has one expected line per class.
    int liberalLine;
    int strictLine;
};

const NullCase kNullCases[] = {
    {"GetBoolVal", 187, 429}, {"GetInt64Val", 223, 455}, {"GetIntVal", 258, 481},
    {"GetRealVal", 287, 507}, {"GetStringVal", 316, 533},
};

// The results don't matter. A name that matches no getter calls nothing, and the caller then
// reports a missing exception.
template <class V>
void call_getter(const V& v, const std::string& getter) {
    if (getter == "GetBoolVal") v.GetBoolVal();
    if (getter == "GetInt64Val") v.GetInt64Val();
    if (getter == "GetIntVal") v.GetIntVal();
    if (getter == "GetRealVal") v.GetRealVal();
    if (getter == "GetStringVal") v.GetStringVal();
}

template <class V>
void expect_null_error(const V& v, const NullCase& c, int line) {
    try {
        call_getter(v, c.getter);
        ADD_FAILURE() << c.getter << " did not throw";
    } catch (const KYV::variant_null_exception& e) {
        // A null error has no message of its own; the description is made up entirely of its
        // categories, the narrower one first.
        EXPECT_STREQ("", e.narrow_message());
        EXPECT_EQ(L"variant is null: Variant error: ", e.describe_simple());
        EXPECT_EQ(line, e.line());
        // The same name picks the getter and is expected in the exception, so a getter that
        // reports another's name fails.
        EXPECT_STREQ(c.getter, e.function());
        EXPECT_STREQ("Unknown file", e.narrow_file());
    }
}

TEST(VariantNull, EveryGetterThrowsNullError) {
    LiberalVariant liberal;
    StrictVariant strict;
    EXPECT_EQ(KYV::kVariantNull, liberal.GetVariantType());
    EXPECT_EQ(KYV::kVariantNull, strict.GetVariantType());
    // The two variants are reused for each row, so a failed read must leave them null.
    for (const NullCase& c : kNullCases) {
        SCOPED_TRACE(c.getter);
        expect_null_error(liberal, c, c.liberalLine);
        expect_null_error(strict, c, c.strictLine);
    }
}

TEST(VariantNull, ConversionErrorCarriesItsCategories) {
    LiberalVariant v;
    v = L"x";
    try {
        v.GetRealVal();
        // Fatal, so the test ends here if nothing was thrown.
        FAIL();
    } catch (const KYV::cant_convert_to_int_exception& e) {
        // The categories come first, from specific to general, and the message closes the text.
        // They speak of int even though a real was asked for.
        EXPECT_EQ(L"string cannot be converted to int: cannot cast or convert object to desired type: "
                  L"string value passed has no integer representation",
                  e.describe_simple());
        // The function name is therefore what shows which getter really failed.
        EXPECT_STREQ("GetRealVal", e.function());
    }
}

}  // namespace
