/*
 * Turns nanoseconds since the start of 2001 into date text and back. Both ways go through whole
 * seconds and a day count from 1970, shifted by kEpoch2001, with the calendar arithmetic in
 * DaysFromCivil and its inverse CivilFromDays. Fractions of a second are lost in the text, so a
 * round trip gives back whole seconds only.
 */
#include "mkv/ZUNK_VELOMA_KYV_MKV_Records.h"

#include <cstdio>

namespace MKV {

namespace {

constexpr long long kSecondsPerDay = 86400;
// 2001-01-01 counted in days from 1970-01-01.
constexpr long long kEpoch2001 = 11323;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
long long DaysFromCivil(long long year, unsigned month, unsigned day) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    year -= month <= 2;
    long long era = (year >= 0 ? year : year - 399) / 400;
    long long yearOfEra = year - era * 400;
    long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(long long days, long long& year, unsigned& month, unsigned& day) {
    days += 719468;
    long long era = (days >= 0 ? days : days - 146096) / 146097;
    long long dayOfEra = days - era * 146097;
    long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    long long mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<unsigned>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    year = yearOfEra + era * 400 + (month <= 2);
}

// Rounds down where plain division rounds toward zero: -1 over 1000 gives -1, not 0, so times
// before 2001 keep a second of day from 0 to 86399.
long long FloorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

std::string& _SegmentInfo::int64ToDateString(long long value) {
    long long milliseconds = value / 1000000;  // toward zero
    long long seconds = FloorDiv(milliseconds, 1000);
    long long days = FloorDiv(seconds, kSecondsPerDay);
    long long secondOfDay = seconds - days * kSecondsPerDay;
    long long year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days + kEpoch2001, year, month, day);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", year, month, day,
                  secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
    dateUTC = text;
    return dateUTC;
}

long long _SegmentInfo::dateStringToInt64(const std::string& text) {
    int year = 0;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int consumed = 0;
    // %n adds nothing to sscanf's result, hence 6 for six fields; consumed proves that the closing
    // Z matched too.
    if (text.size() != 20 ||
        std::sscanf(text.c_str(), "%4d-%2u-%2uT%2u:%2u:%2uZ%n", &year, &month, &day, &hour, &minute, &second,
                    &consumed) != 6 ||
        consumed != 20 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 59)
        return 1;
    long long seconds = (DaysFromCivil(year, month, day) - kEpoch2001) * kSecondsPerDay + hour * 3600LL +
                        minute * 60LL + second;
    // About 292 years either side of 2001 fit into signed 64-bit nanoseconds.
    constexpr long long kLimit = 9223372036LL;
    // Keeps the product below in range; 1 cannot be mistaken for a date, as each valid result is a
    // multiple of 1000000000.
    if (seconds > kLimit || seconds < -kLimit) return 1;
    return seconds * 1000000000LL;
}

}  // namespace MKV
