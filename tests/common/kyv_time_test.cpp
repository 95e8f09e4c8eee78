/*
 * Checks a time value that is held as separate fields, from days down to nanoseconds, and
 * converted to and from a total in nanoseconds. Arithmetic and comparison are judged by that
 * total, while setters and text functions are judged by the fields. Refused values are expected to
 * throw, and a helper turns the exception into text so that its message and function name can be
 * compared. Formatting and parsing run over tables of cases. The clock and stopwatch tests read
 * real time and therefore check only bounds.
 */
#include "common/kyv_time.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <ostream>
#include <string>

#include "common/kyv_error.h"

namespace {

using KYV::Time;

// Listed in the order of the six-field constructor. The nanoseconds are only the part below one
// millisecond, 0 to 999999 in a normalised time.
struct Fields {
    int days, hours, minutes, seconds, milliseconds, nanoseconds;
};

void ExpectFields(const Time& t, const Fields& f) {
    EXPECT_EQ(t.Days(), f.days);
    EXPECT_EQ(t.Hours(), f.hours);
    EXPECT_EQ(t.Minutes(), f.minutes);
    EXPECT_EQ(t.Seconds(), f.seconds);
    EXPECT_EQ(t.Milliseconds(), f.milliseconds);
    EXPECT_EQ(t.Nanoseconds(), f.nanoseconds);
}

// Returns the message of an exception of type T, or a marker text if another type or nothing was
// thrown, so a plain EXPECT_EQ covers all three outcomes. The function name is written only when T
// is caught; otherwise the string keeps the value of an earlier call.
template <class T>
std::wstring ThrownMessage(const std::function<void()>& f, std::string* function = nullptr) {
    try {
        f();
    } catch (const T& e) {
        if (function) {
            *function = e.function();
        }
        return e.describe_simple();
    } catch (...) {
        return L"<other exception>";
    }
    return L"<no exception>";
}

// 90061 seconds are 1 day, 1 hour, 1 minute and 1 second; the remaining 1000001 ns are 1 ms and 1
// ns, so each field must come out as 1.
TEST(Time, TotalDecomposesAndComesBack) {
    // The argument type decides the unit: uint64_t is a count of nanoseconds, while a double
    // counts units of 100 ns.
    const Time t(uint64_t{90061001000001});
    ExpectFields(t, {1, 1, 1, 1, 1, 1});
    EXPECT_EQ(t.TotalNanoseconds(), 90061001000001u);
    EXPECT_DOUBLE_EQ(t.TotalSeconds(), 90061.001000001);
    EXPECT_DOUBLE_EQ(t.TotalMilliseconds(), 90061001.000001);
    EXPECT_DOUBLE_EQ(t.Total100Nanoseconds(), 900610010000.01);

    // Hours wrap into days; days are not limited.
    ExpectFields(Time(uint64_t{3} * 86400000000000u + 23 * 3600000000000u + 999999999), {3, 23, 0, 0, 999, 999999});
}

// Converting must round and not cut: 1.0000000006 s is 1000000000.6 ns and becomes 1000000001,
// while 1.0000000004 s goes down to 1000000000.
TEST(Time, DoublesRoundToTheNearestNanosecond) {
    // Ten million units of 100 ns make one second.
    const Time fromHundreds(10000000.0);
    ExpectFields(fromHundreds, {0, 0, 0, 1, 0, 0});

    struct Case {
        double seconds;
        uint64_t total;
    };
    for (const Case& c : {Case{1.0000000004, 1000000000u}, Case{1.0000000006, 1000000001u},
                          Case{0.0, 0u}, Case{86400.5, 86400500000000u}}) {
        Time t;
        t.SetTotalSeconds(c.seconds);
        EXPECT_EQ(t.TotalNanoseconds(), c.total) << c.seconds;
    }
    Time ms;
    ms.SetTotalMilliseconds(1.5);
    EXPECT_EQ(ms.TotalNanoseconds(), 1500000u);
    Time hundreds;
    hundreds.SetTotal100Nanoseconds(2.5);
    EXPECT_EQ(hundreds.TotalNanoseconds(), 250u);
}

TEST(Time, TotalOfUncheckedFields) {
    // The six-field constructor keeps values beyond the ranges; the total adds them up.
    const Time t(0, 25, 61, 0, 1500, 7);
    EXPECT_EQ(t.Hours(), 25);
    EXPECT_EQ(t.TotalNanoseconds(), 25 * 3600000000000u + 61 * 60000000000u + 1500000000u + 7u);
}

// Member function pointers let one test body serve all the setters. The function name is the one
// the thrown exception must report.
struct SetterCase {
    void (Time::*setter)(int);
    int (Time::*getter)() const;
    int highestAccepted;
    const wchar_t* message;
    const char* function;
};

void PrintTo(const SetterCase& c, std::ostream* os) { *os << c.function; }

class TimeSetterTest : public testing::TestWithParam<SetterCase> {};

// Only the upper end of the range is guarded: one above the limit throws and leaves the field
// unchanged, but -1 is stored as given.
TEST_P(TimeSetterTest, RefusesAboveTheRangeOnly) {
    const SetterCase& c = GetParam();
    Time t;
    (t.*c.setter)(c.highestAccepted);
    EXPECT_EQ((t.*c.getter)(), c.highestAccepted);
    std::string function;
    EXPECT_EQ(ThrownMessage<KYV::range_check_exception>([&] { (t.*c.setter)(c.highestAccepted + 1); },
                                                        &function),
              std::wstring(L"out of range: ") + c.message);
    EXPECT_EQ(function, c.function);
    EXPECT_EQ((t.*c.getter)(), c.highestAccepted);  // kept its old value
    (t.*c.setter)(-1);
    EXPECT_EQ((t.*c.getter)(), -1);
}

// SetNanoseconds has an overload for int and one for uint64_t, so the cast is needed to choose the
// one that fits the setter pointer. Its limit is 999999 because a million nanoseconds already make
// the next millisecond.
INSTANTIATE_TEST_SUITE_P(
    Fields, TimeSetterTest,
    testing::Values(
        SetterCase{&Time::SetHours, &Time::Hours, 23, L"Hours cannot be more than 23", "SetHours"},
        SetterCase{&Time::SetMinutes, &Time::Minutes, 59, L"Minutes cannot be more than 59", "SetMinutes"},
        SetterCase{&Time::SetSeconds, &Time::Seconds, 59, L"Seconds cannot be more than 59", "SetSeconds"},
        SetterCase{&Time::SetMilliseconds, &Time::Milliseconds, 999,
                   L"Milliseconds cannot be more than 999", "SetMilliseconds"},
        SetterCase{static_cast<void (Time::*)(int)>(&Time::SetNanoseconds), &Time::Nanoseconds, 999999,
                   L"Nanoseconds cannot be more than 999999", "SetNanoseconds"}));

TEST(Time, UnsignedNanosecondSetterAndDays) {
    Time t;
    t.SetNanoseconds(uint64_t{999999});
    EXPECT_EQ(t.Nanoseconds(), 999999);
    EXPECT_THROW(t.SetNanoseconds(uint64_t{1000000}), KYV::range_check_exception);
    // The low 32 bits of 2^40 are all zero, so a check made after narrowing to int would see 0 and
    // accept it.
    EXPECT_THROW(t.SetNanoseconds(uint64_t{1} << 40), KYV::range_check_exception);
    // Days have no upper limit here, unlike the other fields.
    t.SetDays(100000);
    EXPECT_EQ(t.Days(), 100000);
}

// Each operator works on total nanoseconds, and so does its result: one hour divided by half an
// hour is a Time of 2 ns, not a plain number.
TEST(Time, ArithmeticOnTotals) {
    const Time a(0, 1, 0, 0, 0, 0);
    const Time b(0, 0, 30, 0, 0, 0);
    EXPECT_EQ((a + b).TotalNanoseconds(), 5400000000000u);
    EXPECT_EQ((a - b).TotalNanoseconds(), 1800000000000u);
    EXPECT_EQ((a / b).TotalNanoseconds(), 2u);
    EXPECT_EQ((Time(uint64_t{3}) * Time(uint64_t{4})).TotalNanoseconds(), 12u);
    // Our choices: a longer time taken from a shorter one gives zero, division by zero gives zero.
    EXPECT_EQ((b - a).TotalNanoseconds(), 0u);
    EXPECT_EQ((a / Time()).TotalNanoseconds(), 0u);

    // One value is carried through the compound operators: 1 h, then 1 h 30 min, 30 min, 1 h and
    // at last 3 h. Each step depends on the one before.
    Time c = a;
    c += b;
    EXPECT_EQ(c, a + b);
    c -= a;
    EXPECT_EQ(c, b);
    c *= uint64_t{2};
    EXPECT_EQ(c, a);
    c *= Time(uint64_t{3});
    ExpectFields(c, {0, 3, 0, 0, 0, 0});
}

// The limit is that of a signed 64-bit total. Twice 53375 days 23 hours is 106751 days 22 hours
// and fits; twice 53376 days is 106752 days and does not.
TEST(Time, AddAndMultiplyRefuseOverflow) {
    // 106751 days and a little are the most that 2^63 - 1 nanoseconds hold.
    const Time half(53375, 23, 0, 0, 0, 0);
    const Time overHalf(53376, 0, 0, 0, 0, 0);
    EXPECT_EQ((half + half).Days(), 106751);

    std::string function;
    EXPECT_EQ(ThrownMessage<KYV::overflow_exception>([&] { (void)(overHalf + overHalf); }, &function),
              L"overflow: Cannot add number too big for int64");
    EXPECT_EQ(function, "operator+");

    // 3037000499^2 fits in 63 bits, 3037000500^2 does not.
    const Time root(uint64_t{3037000499});
    // Totals this large keep about 16 digits through the field decomposition.
    EXPECT_EQ((root * root).Days(), 106751);
    const Time above(uint64_t{3037000500});
    EXPECT_EQ(ThrownMessage<KYV::overflow_exception>([&] { (void)(above * above); }, &function),
              L"overflow: Cannot multiply number too big for int64");
    EXPECT_EQ(function, "operator*");

    // Both forms of *= must throw before they store anything, so c still has its 53376 days
    // afterwards.
    Time c = overHalf;
    EXPECT_EQ(ThrownMessage<KYV::overflow_exception>([&] { c *= uint64_t{2}; }, &function),
              L"overflow: Cannot multiply number too big for int64");
    EXPECT_EQ(function, "operator*=");
    EXPECT_EQ(ThrownMessage<KYV::overflow_exception>([&] { c *= Time(uint64_t{2}); }, &function),
              L"overflow: Cannot multiply number too big for int64");
    EXPECT_EQ(function, "operator*=");
    EXPECT_EQ(c.Days(), 53376);
    // A product that wraps 64 bits is caught too.
    Time big(uint64_t{1} << 32);
    // The true product is 2^64 + 2^32, which wraps to 2^32 and looks harmless, so checking only
    // the wrapped result against the limit would miss it.
    EXPECT_THROW(big *= (uint64_t{1} << 32) + 1, KYV::overflow_exception);
}

// One minute and sixty seconds are equal although their fields differ, so comparing field by field
// would be wrong.
TEST(Time, ComparisonsUseTheTotal) {
    const Time a(0, 0, 1, 0, 0, 0);
    const Time b(0, 0, 0, 60, 0, 0);  // same total, other fields
    const Time c(0, 0, 0, 61, 0, 0);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_TRUE(a < c);
    EXPECT_TRUE(a <= b);
    EXPECT_TRUE(c > a);
    EXPECT_TRUE(c >= c);
    EXPECT_FALSE(c < a);
}

// Both arguments are changed in place: 5 and 3 seconds come back as 3 and 5.
TEST(Time, OrderPutsTheSmallerFirst) {
    Time first(0, 0, 0, 5, 0, 0);
    Time second(0, 0, 0, 3, 0, 0);
    KYV::order(first, second);
    EXPECT_EQ(first.Seconds(), 3);
    EXPECT_EQ(second.Seconds(), 5);
}

// The first flag asks for the short form, the second adds the milliseconds.
struct TextCase {
    Fields fields;
    bool shortText;
    bool milliseconds;
    const wchar_t* text;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << testing::PrintToString(std::wstring(c.text)) << (c.shortText ? " short" : "")
        << (c.milliseconds ? " ms" : "");
}

class StringFromTimeTest : public testing::TestWithParam<TextCase> {};

TEST_P(StringFromTimeTest, PrintsFromTheHighestField) {
    const TextCase& c = GetParam();
    const Fields& f = c.fields;
    const Time t(f.days, f.hours, f.minutes, f.seconds, f.milliseconds, f.nanoseconds);
    EXPECT_EQ(KYV::StringFromTime(t, c.shortText, c.milliseconds), c.text);
}

// The short form drops leading zero fields but keeps the seconds, so zero prints as "00" and five
// seconds as "05" instead of "00:00:05". Days appear only when they are not zero, without padding.
// Once a field is printed, all lower ones follow, as in "12:00:00:00.250".
INSTANTIATE_TEST_SUITE_P(
    Cases, StringFromTimeTest,
    testing::Values(TextCase{{0, 1, 2, 3, 4, 0}, false, false, L"01:02:03"},
                    TextCase{{0, 1, 2, 3, 4, 0}, false, true, L"01:02:03.004"},
                    TextCase{{0, 1, 2, 3, 4, 0}, true, false, L"01:02:03"},
                    TextCase{{0, 0, 0, 5, 0, 0}, true, false, L"05"},
                    TextCase{{0, 0, 0, 5, 0, 0}, false, false, L"00:00:05"},
                    TextCase{{0, 0, 0, 5, 0, 0}, true, true, L"05.000"},
                    TextCase{{1, 2, 0, 0, 0, 0}, false, false, L"1:02:00:00"},
                    TextCase{{0, 0, 7, 0, 0, 0}, true, true, L"07:00.000"},
                    TextCase{{0, 0, 0, 0, 0, 0}, true, false, L"00"},
                    TextCase{{12, 0, 0, 0, 250, 0}, true, true, L"12:00:00:00.250"}));

struct ParseCase {
    const wchar_t* text;
    Fields fields;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << testing::PrintToString(std::wstring(c.text)); }

class TimeFromStringTest : public testing::TestWithParam<ParseCase> {};

// The last field is always the seconds, so "1:2:3:4.5" starts with days while "99:75" starts with
// minutes.
TEST_P(TimeFromStringTest, ReadsFieldsFromTheRight) {
    ExpectFields(KYV::TimeFromString(KYV::string(GetParam().text)), GetParam().fields);
}

// The digits behind the dot are a count of milliseconds, not a decimal fraction: "1.5" is 1 s and
// 5 ms, not 500 ms. Empty or non-numeric fields such as "x" read as 0, and values beyond the usual
// range are kept, so "99:75" stays 99 minutes and 75 seconds.
INSTANTIATE_TEST_SUITE_P(Cases, TimeFromStringTest,
                         testing::Values(ParseCase{L"01:02:03", {0, 1, 2, 3, 0, 0}},
                                         ParseCase{L"1:02:03.250", {0, 1, 2, 3, 250, 0}},
                                         ParseCase{L"1.5", {0, 0, 0, 1, 5, 0}},
                                         ParseCase{L"1:2:3:4.5", {1, 2, 3, 4, 5, 0}},
                                         ParseCase{L"1::5", {0, 0, 1, 5, 0, 0}},
                                         ParseCase{L"", {0, 0, 0, 0, 0, 0}},
                                         ParseCase{L"x:7", {0, 0, 0, 7, 0, 0}},
                                         ParseCase{L"99:75", {0, 0, 99, 75, 0, 0}}));

// Four fields separated by colons are the most accepted, and a fraction at the end does not change
// that.
TEST(TimeFromString, TooManyFields) {
    std::string function;
    for (const wchar_t* text : {L"1:2:3:4:5", L"1:2:3:4:5.6"}) {
        EXPECT_EQ(ThrownMessage<KYV::data_exception>([&] { KYV::TimeFromString(KYV::string(text)); },
                                                     &function),
                  L"data error: too many time elements specified");
        EXPECT_EQ(function, "TimeFromString");
    }
}

TEST(TimeText, HoursMinutesSeconds) {
    EXPECT_EQ(KYV::format_hms_time(3723004.4, true), L"01:02:03.004");
    EXPECT_EQ(KYV::format_hms_time(90000000.0, false), L"25:00:00");
    EXPECT_EQ(KYV::format_hms_time(999.5, true), L"00:00:01.000");

    int h = 0, m = 0, s = 0, ms = 0;
    // For a negative time every part carries the sign, not only the highest one.
    KYV::milliseconds_to_time(-3723004, h, m, s, ms);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(m, -2);
    EXPECT_EQ(s, -3);
    EXPECT_EQ(ms, -4);
}

struct ClockCase {
    int hour;
    const wchar_t* text;
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << "hour " << c.hour; }

class LocalTimeTextTest : public testing::TestWithParam<ClockCase> {};

// In std::tm the months count from 0 and the weekdays from Sunday, so these values mean Tuesday, 5
// March. The weekday is set by hand and has to agree with the date.
TEST_P(LocalTimeTextTest, TwelveHourClock) {
    std::tm t = {};
    t.tm_year = 124;  // 2024
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_wday = 2;
    t.tm_hour = GetParam().hour;
    t.tm_min = 30;
    t.tm_sec = 7;
    EXPECT_EQ(KYV::LocalTimeAsText(t), GetParam().text);
}

// Noon and midnight are the special cases: hour 12 stays 12 with PM, and hour 0 becomes 12 with
// AM. From 13 on, 12 is subtracted, so 23 prints as 11 PM.
INSTANTIATE_TEST_SUITE_P(Hours, LocalTimeTextTest,
                         testing::Values(ClockCase{12, L"Tue Mar 05 12:30:07 PM"},
                                         ClockCase{0, L"Tue Mar 05 12:30:07 AM"},
                                         ClockCase{13, L"Tue Mar 05 01:30:07 PM"},
                                         ClockCase{11, L"Tue Mar 05 11:30:07 AM"},
                                         ClockCase{23, L"Tue Mar 05 11:30:07 PM"}));

TEST(TimeText, CurrentClockReadings) {
    const KYV::string now = KYV::GetCurrentLocalTimeAsText();
    // 22 is the length of a text such as "Tue Mar 05 12:30:07 PM"; every part has a fixed width.
    ASSERT_EQ(now.size(), 22u);
    EXPECT_TRUE(now.ends_with(L" AM") || now.ends_with(L" PM"));

    // The start value -1 lies outside each range checked below, so a field that is never written
    // fails. The year counts from 1900 and the month from 0, as in std::tm.
    int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
    KYV::GetCurrentLocalTime(year, month, day, hour, minute, second);
    EXPECT_GE(year, 124);
    EXPECT_TRUE(month >= 0 && month <= 11);
    EXPECT_TRUE(day >= 1 && day <= 31);
    EXPECT_TRUE(hour >= 0 && hour <= 23);

    const Time system = Time::GetCurrentSystemTime();
    // The system time comes in whole seconds, with nothing in the fields below.
    EXPECT_EQ(system.TotalNanoseconds() % 1000000000u, 0u);
    EXPECT_GT(system.TotalSeconds(), 1.7e9);  // after 2023
}

// The wait is checked only from below, because a busy machine may stretch it. 0.002f is slightly
// above 0.002 as a double, so a wait of the requested length satisfies the bound.
TEST(Stopwatch, MeasuresForwardAndDelayWaits) {
    KYV::stopwatch watch;
    KYV::delay(0.002f);
    const double first = watch.elapsed();
    EXPECT_GE(first, 0.002);
    EXPECT_GE(watch.elapsed(), first);
    // After a reset the watch measures an interval inside the outer one.
    const KYV::stopwatch outer;
    // The order matters: outer starts before this reset and is read after inner, so its interval
    // encloses the inner one however long the steps take.
    watch.reset();
    const double inner = watch.elapsed();
    EXPECT_GE(inner, 0.0);
    EXPECT_LE(inner, outer.elapsed());
}

}  // namespace
