#pragma once
// Durations and times of day, the performance-counter stopwatch and time texts.

#include <cstdint>
#include <ctime>

#include "common/kyv_geometry.h"
#include "common/kyv_string.h"

namespace KYV {

// A duration split into fields. The total is in nanoseconds; a time built from
// a total holds hours 0-23, minutes and seconds 0-59, milliseconds 0-999 and
// nanoseconds 0-999999. The six-field constructor and the setters accept
// negative values.
class Time {
public:
    Time() = default;
    Time(const Time& other) = default;
    Time& operator=(const Time& other) = default;
    // hundredNanoseconds counts 100-ns units.
    Time(double hundredNanoseconds);
    Time(uint64_t nanoseconds);
    Time(int days, int hours, int minutes, int seconds, int milliseconds, int nanoseconds);
    virtual ~Time() = default;

    int Days() const { return m_days; }
    int Hours() const { return m_hours; }
    int Minutes() const { return m_minutes; }
    int Seconds() const { return m_seconds; }
    int Milliseconds() const { return m_milliseconds; }
    int Nanoseconds() const { return m_nanoseconds; }

    uint64_t TotalNanoseconds() const;
    double TotalSeconds() const;
    double TotalMilliseconds() const;
    double Total100Nanoseconds() const;

    void SetDays(int days);
    void SetHours(int hours);
    void SetMinutes(int minutes);
    void SetSeconds(int seconds);
    void SetMilliseconds(int milliseconds);
    void SetNanoseconds(int nanoseconds);
    void SetNanoseconds(uint64_t nanoseconds);

    void SetTotalNanoseconds(uint64_t total);
    // These round to the nearest nanosecond.
    void SetTotalSeconds(double seconds);
    void SetTotalMilliseconds(double milliseconds);
    void SetTotal100Nanoseconds(double hundredNanoseconds);

    // Totals combine as unsigned 64-bit nanoseconds. + and * throw
    // overflow_exception beyond the signed 64-bit range; a difference below
    // zero gives the zero time and a division by the zero time gives zero.
    Time operator+(const Time& other) const;
    Time operator-(const Time& other) const;
    Time operator*(const Time& other) const;
    Time operator/(const Time& other) const;
    Time& operator+=(const Time& other);
    Time& operator-=(const Time& other);
    Time& operator*=(const Time& other);
    Time& operator*=(uint64_t factor);

    bool operator==(const Time& other) const;
    bool operator!=(const Time& other) const;
    bool operator<(const Time& other) const;
    bool operator<=(const Time& other) const;
    bool operator>(const Time& other) const;
    bool operator>=(const Time& other) const;

    // Whole seconds since 1970-01-01 00:00 UTC.
    static Time GetCurrentSystemTime();

private:
    int m_days = 0;
    int m_hours = 0;
    int m_minutes = 0;
    int m_seconds = 0;
    int m_milliseconds = 0;
    int m_nanoseconds = 0;
};

// Elapsed wall time on the high-resolution performance counter.
class stopwatch {
public:
    stopwatch();
    void reset();
    // Seconds since the last reset.
    double elapsed() const;

private:
    int64_t m_frequency = 1;
    int64_t m_start = 0;
};

// Fields from the highest non-zero one (at least seconds; at least hours
// unless shortText) down to seconds, or to milliseconds with milliseconds set.
string StringFromTime(const Time& time, bool shortText, bool milliseconds);
// "[[[d:]h:]m:]s" or "[[[[d:]h:]m:]s.]ms"; throws data_exception on too many fields.
Time TimeFromString(const string& text);
// "hh:mm:ss[.mmm]" of a millisecond count; hours are not limited to 23.
string format_hms_time(double milliseconds, bool withMilliseconds);
void milliseconds_to_time(int count, int& hours, int& minutes, int& seconds, int& milliseconds);
// "Www Mmm dd hh:mm:ss AM" on the 12-hour clock; empty when the clock can't be read.
string GetCurrentLocalTimeAsText();
// The text above for a given broken-down local time.
string LocalTimeAsText(const std::tm& local);
// Years since 1900, month 0-11, day 1-31, hour, minute, second; unchanged on failure.
void GetCurrentLocalTime(int& year, int& month, int& day, int& hour, int& minute, int& second);
// Busy-waits: it never gives up the processor.
void delay(float seconds);

}  // namespace KYV
