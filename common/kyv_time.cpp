/*
 * Keeps a duration as separate fields from days to nanoseconds, and does arithmetic and comparison
 * by folding them into one unsigned 64-bit nanosecond total. Results are split back into fields by
 * SetTotalNanoseconds, which the floating-point setters also reach after scaling, rounding and a
 * range-limited conversion. The stopwatch is independent of this: it subtracts two
 * performance-counter readings, and the busy-wait at the end polls one until the time is up.
 */
#include "common/kyv_time.h"

#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "common/kyv_error.h"

namespace KYV {

namespace {

// Largest total that sums and products may reach, about 106751 days; it is also the most a signed
// 64-bit count can hold.
constexpr uint64_t kInt64Max = 9223372036854775807ull;

// Truncates toward zero like a plain cast, but defined for every input:
// negatives wrap as signed values do, and values beyond the range saturate.
uint64_t TruncateToTotal(double value) {
    // NaN fails every range test below and would reach a cast that is undefined for it.
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 18446744073709551616.0) {
        return UINT64_MAX;
    }
    // From 2^63 up to 2^64 the value fits only the unsigned type, so it is cast directly.
    if (value >= 9223372036854775808.0) {
        return static_cast<uint64_t>(value);
    }
    if (value <= -9223372036854775808.0) {
        return static_cast<uint64_t>(INT64_MIN);
    }
    // Going through the signed type gives negatives a defined result: -1.0 becomes 2^64 - 1.
    return static_cast<uint64_t>(static_cast<int64_t>(value));
}

int64_t TruncateToInt64(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // The bound is 2^63 because a double cannot represent INT64_MAX exactly.
    if (value >= 9223372036854775808.0) {
        return INT64_MAX;
    }
    if (value <= -9223372036854775808.0) {
        return INT64_MIN;
    }
    return static_cast<int64_t>(value);
}

}  // namespace

Time::Time(double hundredNanoseconds) {
    SetTotal100Nanoseconds(hundredNanoseconds);
}

Time::Time(uint64_t nanoseconds) {
    SetTotalNanoseconds(nanoseconds);
}

Time::Time(int days, int hours, int minutes, int seconds, int milliseconds, int nanoseconds)
    : m_days(days),
      m_hours(hours),
      m_minutes(minutes),
      m_seconds(seconds),
      m_milliseconds(milliseconds),
      m_nanoseconds(nanoseconds) {}

uint64_t Time::TotalNanoseconds() const {
    // Floating-point factors keep large day or hour counts from overflowing int. For 1 h, 2 ms and
    // 5 ns this part is 3600002000000.
    const double whole = m_days * 8.64e13 + m_hours * 3.6e12 + m_minutes * 6e10 +
                         m_seconds * 1e9 + m_milliseconds * 1e6;
    // The nanosecond field is added as an integer, since a double would start rounding its last
    // digits away beyond 2^53 ns, about 104 days.
    return static_cast<uint64_t>(TruncateToInt64(whole)) + static_cast<uint64_t>(int64_t{m_nanoseconds});
}

double Time::TotalSeconds() const {
    return static_cast<double>(TotalNanoseconds()) / 1e9;
}

double Time::TotalMilliseconds() const {
    return static_cast<double>(TotalNanoseconds()) / 1e6;
}

double Time::Total100Nanoseconds() const {
    return static_cast<double>(TotalNanoseconds()) / 100.0;
}

void Time::SetDays(int days) {
    m_days = days;
}

// Only the upper bound is checked, here and in the setters below: 24 throws and leaves the field
// as it was, while -5 is stored.
void Time::SetHours(int hours) {
    if (hours > 23) {
        KYV_THROW(range_check_exception, L"Hours cannot be more than 23");
    }
    m_hours = hours;
}

void Time::SetMinutes(int minutes) {
    if (minutes > 59) {
        KYV_THROW(range_check_exception, L"Minutes cannot be more than 59");
    }
    m_minutes = minutes;
}

void Time::SetSeconds(int seconds) {
    if (seconds > 59) {
        KYV_THROW(range_check_exception, L"Seconds cannot be more than 59");
    }
    m_seconds = seconds;
}

void Time::SetMilliseconds(int milliseconds) {
    if (milliseconds > 999) {
        KYV_THROW(range_check_exception, L"Milliseconds cannot be more than 999");
    }
    m_milliseconds = milliseconds;
}

// This field holds just the part below one millisecond, hence the limit of 999999.
void Time::SetNanoseconds(int nanoseconds) {
    if (nanoseconds > 999999) {
        KYV_THROW(range_check_exception, L"Nanoseconds cannot be more than 999999");
    }
    m_nanoseconds = nanoseconds;
}

void Time::SetNanoseconds(uint64_t nanoseconds) {
    // The check comes before the narrowing to int, so a huge value cannot wrap into the accepted
    // range.
    if (nanoseconds > 999999) {
        KYV_THROW(range_check_exception, L"Nanoseconds cannot be more than 999999");
    }
    m_nanoseconds = static_cast<int>(nanoseconds);
}

// Each field is the total in its own unit, reduced by the size of the next larger one.
// 90061002000003 gives 1 day, 25 % 24 = 1 hour, 1501 % 60 = 1 minute, 90061 % 60 = 1 second, 2 ms
// and 3 ns.
void Time::SetTotalNanoseconds(uint64_t total) {
    m_nanoseconds = static_cast<int>(total % 1000000u);
    const double x = static_cast<double>(total);
    m_days = static_cast<int>(x / 8.64e13);
    m_hours = static_cast<int>(static_cast<int64_t>(x / 3.6e12) % 24);
    m_minutes = static_cast<int>(static_cast<int64_t>(x / 6e10) % 60);
    m_seconds = static_cast<int>(static_cast<int64_t>(x / 1e9) % 60);
    m_milliseconds = static_cast<int>(static_cast<int64_t>(x / 1e6) % 1000);
}

void Time::SetTotalSeconds(double seconds) {
    // The conversion truncates, so adding a half first rounds to nearest: 1234567899.6 ns becomes
    // 1234567900.
    SetTotalNanoseconds(TruncateToTotal(seconds * 1e9 + 0.5));
}

void Time::SetTotalMilliseconds(double milliseconds) {
    SetTotalNanoseconds(TruncateToTotal(milliseconds * 1e6 + 0.5));
}

void Time::SetTotal100Nanoseconds(double hundredNanoseconds) {
    SetTotalNanoseconds(TruncateToTotal(hundredNanoseconds * 100.0 + 0.5));
}

Time Time::operator+(const Time& other) const {
    // The sum is formed in 128 bits so that it cannot wrap before the limit is tested.
    const unsigned __int128 sum =
        static_cast<unsigned __int128>(TotalNanoseconds()) + other.TotalNanoseconds();
    if (sum > kInt64Max) {
        KYV_THROW(overflow_exception, L"Cannot add number too big for int64");
    }
    return Time(static_cast<uint64_t>(sum));
}

Time Time::operator-(const Time& other) const {
    const uint64_t a = TotalNanoseconds();
    const uint64_t b = other.TotalNanoseconds();
    // Durations do not go below zero; callers subtract the earlier time.
    return Time(a > b ? a - b : uint64_t{0});
}

// The other time serves as a plain factor, its nanosecond count: 2 s times a time of 3 ns is 6 s.
Time Time::operator*(const Time& other) const {
    const unsigned __int128 product =
        static_cast<unsigned __int128>(TotalNanoseconds()) * other.TotalNanoseconds();
    if (product > kInt64Max) {
        KYV_THROW(overflow_exception, L"Cannot multiply number too big for int64");
    }
    return Time(static_cast<uint64_t>(product));
}

Time Time::operator/(const Time& other) const {
    const uint64_t divisor = other.TotalNanoseconds();
    // The quotient is a whole ratio stored as nanoseconds: 10 s / 3 s gives a time of 3 ns.
    return Time(divisor == 0 ? uint64_t{0} : TotalNanoseconds() / divisor);
}

Time& Time::operator+=(const Time& other) {
    SetTotalNanoseconds(TotalNanoseconds() + other.TotalNanoseconds());
    return *this;
}

Time& Time::operator-=(const Time& other) {
    *this = *this - other;
    return *this;
}

Time& Time::operator*=(const Time& other) {
    return *this *= other.TotalNanoseconds();
}

Time& Time::operator*=(uint64_t factor) {
    const unsigned __int128 product = static_cast<unsigned __int128>(TotalNanoseconds()) * factor;
    if (product > kInt64Max) {
        KYV_THROW(overflow_exception, L"Cannot multiply number too big for int64");
    }
    // Reached only after the limit check, so a throw leaves this time unchanged.
    SetTotalNanoseconds(static_cast<uint64_t>(product));
    return *this;
}

// Comparing totals rather than fields makes differently split times equal: 90 s built with the
// six-field constructor equals 1 min 30 s.
bool Time::operator==(const Time& other) const {
    return TotalNanoseconds() == other.TotalNanoseconds();
}

bool Time::operator!=(const Time& other) const {
    return TotalNanoseconds() != other.TotalNanoseconds();
}

bool Time::operator<(const Time& other) const {
    return TotalNanoseconds() < other.TotalNanoseconds();
}

bool Time::operator<=(const Time& other) const {
    return TotalNanoseconds() <= other.TotalNanoseconds();
}

bool Time::operator>(const Time& other) const {
    return TotalNanoseconds() > other.TotalNanoseconds();
}

bool Time::operator>=(const Time& other) const {
    return TotalNanoseconds() >= other.TotalNanoseconds();
}

Time Time::GetCurrentSystemTime() {
    const __time64_t now = _time64(nullptr);
    // A negative result from the clock, such as -1 on failure, becomes the zero time.
    return Time(static_cast<uint64_t>(now < 0 ? 0 : now) * 1000000000ull);
}

stopwatch::stopwatch() {
    // A watch runs from its construction, with no separate start call.
    reset();
}

void stopwatch::reset() {
    // The counter's frequency is fixed at the system's start; asked once, since a query costs as
    // much as reading the counter, and a frame pull times itself with a watch.
    static const int64_t frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        // The fallback of 1 keeps elapsed() from dividing by zero.
        return value.QuadPart > 0 ? value.QuadPart : int64_t{1};
    }();
    m_frequency = frequency;
    LARGE_INTEGER value;
    // The counter is read last, so looking up the frequency is not part of the measured time.
    QueryPerformanceCounter(&value);
    m_start = value.QuadPart;
}

double stopwatch::elapsed() const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Subtracting as integers first keeps full precision however large the counter has grown;
    // 25000 ticks at 10000000 per second are 0.0025 s.
    return static_cast<double>(now.QuadPart - m_start) / static_cast<double>(m_frequency);
}

void delay(float seconds) {
    const stopwatch watch;
    // A zero or negative wait ends at the first test.
    while (watch.elapsed() < seconds) {
    }
}

}  // namespace KYV
