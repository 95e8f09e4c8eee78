/*
 * Pins the text that the value formats give for numbers, flags and strings, and the rules of the
 * factory that hands them out. Tables of cases go through the factory, which finds a format by
 * name, and then through the format's Format overloads, which write into a string supplied by the
 * caller and return it. Other tests build formats directly, to set the thousands flag or to reach
 * one that the factory does not register. Two counting subclasses show who owns a registered
 * format: the factory deletes it, at once if its name is taken and otherwise when the factory
 * itself is destroyed.
 */
#include "statistics/ValueFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include "support/print_string.h"

namespace {

using KYV::string;

// Names a format instead of holding one, so each row also exercises the lookup by name.
struct NumberCase {
    const wchar_t* format;
    double value;
    const wchar_t* text;
};

// Every standard format's number form, with the examples it is known by.
const NumberCase kNumbers[] = {
    {L"Default", 2.5, L"2.500000"},
    {L"Default", -1.0, L"-1.000000"},
    {L"Default", 1234567.0, L"1234567.000000"},
    {L"FullPrecision", 2.5, L"2.5"},
    {L"FullPrecision", 2.0, L"2"},
    {L"FullPrecision", 0.0, L"0"},
    {L"FullPrecision", 0.125, L"0.125"},
    {L"FullPrecision", 1234567.0, L"1234567"},
    {L"FullPrecision", 100.0, L"100"},
    {L"Integer", 2.5, L"3"},
    {L"Integer", 2.4, L"2"},
    {L"Integer", 0.0, L"0"},
    {L"Integer", 1234567.0, L"1234567"},
    {L"Integer", 1e12, L"1000000000000"},
    {L"Integer", -1234.0, L"-1234"},
    {L"Integer", -2.5, L"-3"},
    {L"Integer", -2.4, L"-2"},
    {L"Standard samples per second", 24.0, L"24"},
    {L"Standard samples per second", 29.97, L"30"},
    {L"Standard time", 0.0, L"00:00:00.000"},
    {L"Standard time", 3725.5, L"01:02:05.500"},
    {L"Standard time", 90000.0, L"25:00:00.000"},
    {L"Standard time", 59.9999, L"00:01:00.000"},
    {L"Standard time", 0.0014, L"00:00:00.001"},
    {L"Standard milliseconds", 12.5, L"12.500"},
    {L"Standard milliseconds", 41.666666, L"41.667"},
    {L"Standard Mb/sec", 3.14159, L"3.142"},
    {L"Standard MB/sec", 250.0, L"250.000"},
    {L"Yes/no", 1.5, L"1.500000"},
    {L"True/false", 0.0, L"0.000000"},
    {L"On/off", 3.0, L"3.000000"},
    {L"Video frame type", 0.0, L"[I] P S"},
    {L"Video frame type", 1.0, L"I [P] S"},
    {L"Video frame type", 2.0, L"I [P] S"},
    {L"Video frame type", 2.9, L"I [P] S"},
    {L"Video frame type", 3.0, L"I P [S]"},
    {L"Ratio", 2.0 / 3.0, L"0.667"},
    {L"Ratio", 123456.0, L"123456.000"},
    {L"ThousandsSeparated", 999.0, L"999"},
    {L"ThousandsSeparated", 1000.0, L"1,000"},
    {L"ThousandsSeparated", 0.5, L"0.5"},
    {L"ThousandsSeparated", 42.0, L"42"},
    {L"ThousandsSeparated", 1234567.25, L"1,234,567.25"},
    {L"ThousandsSeparated", -1234.5, L"-1,234.5"},
    {L"ThousandsSeparated", -0.25, L"-0.25"},
    {L"ThousandsSeparated", -1000.0, L"-1,000"},
    {L"ThousandsSeparated", std::nan(""), L"NaN"},
    {L"ThousandsSeparated", HUGE_VAL, L"inf"},
    {L"ThousandsSeparated", -HUGE_VAL, L"-inf"},
    {L"ThousandsSeparated", 9007199254740994.0, L"9,007,199,254,740,994"},             // 2^53 + 2
    {L"ThousandsSeparated", 9223372036854775808.0, L"9,223,372,036,854,775,808"},      // 2^63
    {L"ThousandsSeparated", -18446744073709551616.0, L"-18,446,744,073,709,551,616"},  // -2^64
    {L"ThousandsSeparated", 1e22, L"10,000,000,000,000,000,000,000"},
    {L"ThousandsSeparated", 9223372036854774784.0, L"9,223,372,036,854,774,784"},  // below 2^63
};

// Integer rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3, so neither truncation nor
// rounding to even would pass. Standard time has to let rounding carry, as 59.9999 becomes
// 00:01:00.000, and its hours run past a day: 90000 seconds give 25:00:00.000. The
// ThousandsSeparated rows at 2^63, -2^64 and 1e22 do not fit a signed 64-bit integer, yet every
// digit must print.
TEST(ValueFormats, NumbersPrintAsEachStandardFormatSays) {
    KYV::ValueFormatFactory factory;
    for (const NumberCase& c : kNumbers) {
        // A new string for each case, so text left by one format cannot pass for the output of the
        // next.
        string out;
        EXPECT_EQ(factory.GetFormat(c.format)->Format(c.value, out), c.text) << c.format << " of " << c.value;
    }
}

// True/false and On/off have words of their own; the other formats listed, number formats among
// them, print Yes and No.
TEST(ValueFormats, FlagsPrintAsEachStandardFormatSays) {
    struct FlagCase {
        const wchar_t* format;
        const wchar_t* yes;
        const wchar_t* no;
    };
    const FlagCase cases[] = {
        {L"Default", L"Yes", L"No"},
        {L"FullPrecision", L"Yes", L"No"},
        {L"Integer", L"Yes", L"No"},
        {L"Standard time", L"Yes", L"No"},
        {L"Yes/no", L"Yes", L"No"},
        {L"True/false", L"True", L"False"},
        {L"On/off", L"On", L"Off"},
        {L"Ratio", L"Yes", L"No"},
        {L"ThousandsSeparated", L"Yes", L"No"},
    };
    KYV::ValueFormatFactory factory;
    for (const FlagCase& c : cases) {
        string out;
        EXPECT_EQ(factory.GetFormat(c.format)->Format(true, out), c.yes) << c.format;
        EXPECT_EQ(factory.GetFormat(c.format)->Format(false, out), c.no) << c.format;
    }
}

TEST(ValueFormats, EveryStandardFormatCopiesText) {
    KYV::ValueFormatFactory factory;
    // Goes over what the factory holds instead of a list of names, so a format added to the
    // standard set is covered too.
    for (const KYV::ValueFormat* format : factory.Formats()) {
        // Starts with other text, which Format has to replace and not append to.
        string out = L"old";
        EXPECT_EQ(format->Format(string(L"a, \"b\""), out), L"a, \"b\"") << format->GetName();
        // A pointer converts to bool by a standard conversion, which C++ prefers to a user-defined
        // one to string. Without an overload of its own, a C text would print as a flag.
        EXPECT_EQ(format->Format(L"c text", out), L"c text") << "a C text is text, not a flag";
    }
}

// Types 0 to 3 are known, with the fraction dropped: 2.9 counts as 2 in the table above. For other
// values the caller's string comes back untouched, so a caller can put a fallback in it first.
TEST(ValueFormats, UnknownFrameTypeLeavesTheCallersText) {
    KYV::VideoFrameTypeFormat format;
    // 4.0 is just past the last type and -1.0 below the first. 1e30 and NaN fit no int, and
    // converting them to one is undefined in C++.
    for (double value : {4.0, -1.0, 1e30, std::numeric_limits<double>::quiet_NaN()}) {
        string out = L"before";
        EXPECT_EQ(format.Format(value, out), L"before") << value;
    }
}

TEST(ValueFormats, FactoryRegistersTheFourteenStandardFormatsInOrder) {
    const wchar_t* names[] = {L"Default",         L"FullPrecision",
                              L"Integer",         L"Standard samples per second",
                              L"Standard time",   L"Standard milliseconds",
                              L"Standard Mb/sec", L"Standard MB/sec",
                              L"Yes/no",          L"True/false",
                              L"On/off",          L"Video frame type",
                              L"Ratio",           L"ThousandsSeparated"};
    KYV::ValueFormatFactory factory;
    // Fatal, because the loop below indexes fourteen entries.
    ASSERT_EQ(factory.Formats().size(), 14u);
    for (size_t i = 0; i < 14; ++i) {
        EXPECT_STREQ(factory.Formats()[i]->GetName(), names[i]);
        // The same address, not just the same name: the lookup hands out the factory's own object,
        // so a caller must not delete it.
        EXPECT_EQ(factory.GetFormat(names[i]), factory.Formats()[i]);
    }
}

TEST(ValueFormats, UnknownNameThrowsUnknownValueFormat) {
    KYV::ValueFormatFactory factory;
    // Names match exactly, so case and a trailing blank count. Standard K is the name of an
    // existing format class that the factory does not register.
    for (const wchar_t* name : {L"integer", L"INTEGER", L"Integer ", L"", L"Standard K", L"GOP count"}) {
        try {
            factory.GetFormat(name);
            ADD_FAILURE() << "no exception for '" << name << "'";
        } catch (const KYV::unknown_value_format& e) {
            EXPECT_EQ(e.describe_simple(), L"unknown value format: ")
                << "the name is not part of the message";
        }
    }
}

// Counts its own destruction, so the test sees the factory delete it.
class CountedRatioFormat : public KYV::RatioFormat {
public:
    // Keeps the GetName it inherits, so it competes for the name Ratio, which the factory already
    // holds.
    explicit CountedRatioFormat(int& deleted) : m_deleted(deleted) {}
    ~CountedRatioFormat() override { ++m_deleted; }

private:
    // Refers to the test's counter, which has to outlive the factory, since the destructor writes
    // to it.
    int& m_deleted;
};

class CountedFormat : public KYV::ValueFormat {
public:
    explicit CountedFormat(int& deleted) : m_deleted(deleted) {}
    ~CountedFormat() override { ++m_deleted; }
    // No standard format uses this name, so registration takes the object in.
    const wchar_t* GetName() const override { return L"High precision"; }
    using ValueFormat::Format;
    // Overriding one Format hides the inherited overloads for flags and text; the
    // using-declaration keeps them callable on this class.
    string& Format(double value, string& out) const override { return out.format(L"%.6f", value); }

private:
    int& m_deleted;
};

TEST(ValueFormats, RegisteringATakenNameKeepsTheFirstFormat) {
    int deleted = 0;
    {
        // The inner scope ends the factory's life before the last look at the counter.
        KYV::ValueFormatFactory factory;
        const KYV::ValueFormat* standard = factory.GetFormat(L"Ratio");
        // Returns the format already held, so a caller must go on with the result and not with the
        // pointer it passed in.
        EXPECT_EQ(factory.RegisterFormat(new CountedRatioFormat(deleted)), standard);
        EXPECT_EQ(deleted, 1) << "the new object is deleted at once";
        EXPECT_EQ(factory.GetFormat(L"Ratio"), standard);
        EXPECT_EQ(factory.Formats().size(), 14u);

        auto* added = new CountedFormat(deleted);
        EXPECT_EQ(factory.RegisterFormat(added), added);
        EXPECT_EQ(factory.GetFormat(L"High precision"), added);
        string out;
        EXPECT_EQ(factory.GetFormat(L"High precision")->Format(1.0 / 24.0, out), L"0.041667");
        // Still 1, as the added object lives as long as the factory.
        EXPECT_EQ(deleted, 1);
    }
    EXPECT_EQ(deleted, 2) << "the factory deletes what it holds";
}

// Only the digits left of the point are grouped, and a minus sign is not counted as a digit: -123
// stays as it is. ValueFormat itself and RatioFormat ignore the flag.
TEST(ValueFormats, ThousandsFlagGroupsTheIntegerPart) {
    struct Case {
        KYV::ValueFormat* format;
        double value;
        const wchar_t* text;
    };
    KYV::FullPrecisionFormat full;
    KYV::IntegerFormat integer;
    KYV::StandardMillisecondFormat milliseconds;
    KYV::StandardSamplesPerSecondFormat samples;
    KYV::StandardKilobyteFormat kilobytes;
    KYV::ValueFormat plain;
    KYV::RatioFormat ratio;
    const Case cases[] = {
        {&full, 1234567.25, L"1,234,567.25"},
        {&integer, 1234567.0, L"1,234,567"},
        {&integer, 999.0, L"999"},
        {&integer, -1234.0, L"-1,234"},
        {&full, -1234.5, L"-1,234.5"},
        {&full, -123.0, L"-123"},
        {&milliseconds, 12345.5, L"12,345.500"},
        {&samples, 100000.0, L"100,000"},
        {&kilobytes, 2048.4, L"2,048"},
        {&plain, 1234567.0, L"1234567.000000"},
        {&ratio, 123456.0, L"123456.000"},
    };
    for (const Case& c : cases) {
        // Some formats recur in the table and get the flag again, which changes nothing.
        c.format->SetThousandsSep(true);
        string out;
        EXPECT_EQ(c.format->Format(c.value, out), c.text) << c.format->GetName() << " of " << c.value;
    }
    // Calls the grouping step directly on a new object; with the flag set, 1234 would become
    // 1,234.
    string text = L"1234";
    EXPECT_EQ(KYV::IntegerFormat().FormatThousands(text), L"1234") << "the flag is off by default";
}

TEST(ValueFormats, StandardKilobyteRoundsAndIsNotRegistered) {
    string out;
    EXPECT_EQ(KYV::StandardKilobyteFormat().Format(2.5, out), L"3");
    EXPECT_STREQ(KYV::StandardKilobyteFormat().GetName(), L"Standard K");
    KYV::ValueFormatFactory factory;
    EXPECT_THROW(factory.GetFormat(L"Standard K"), KYV::unknown_value_format);
}

TEST(ValueFormats, NumbersOutsideTheIntegerRangeDoNotCrash) {
    string out;
    // 1e300 is held at the largest signed 64-bit integer, 2^63 - 1, while NaN prints as 0.
    EXPECT_EQ(KYV::IntegerFormat().Format(1e300, out), L"9223372036854775807");
    EXPECT_EQ(KYV::IntegerFormat().Format(std::numeric_limits<double>::quiet_NaN(), out), L"0");
    // Asks only that nothing is thrown; the text itself is left open.
    for (double value :
         {-1e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_NO_THROW(KYV::ThousandsSeparatedFormat().Format(value, out)) << value;
}

}  // namespace
