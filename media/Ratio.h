// A numerator and a denominator of one unsigned type: sample rates are Ratio<unsigned int>, zoom
// levels Ratio<unsigned long long>. AlignUp rounds up to a multiple.
#pragma once

#include <cmath>
#include <numeric>

#include "media/MediaThrow.h"

namespace KYV {

template <class T>
class Ratio {
public:
    Ratio() = default;
    Ratio(T numerator, T denominator) : m_numerator(numerator), m_denominator(denominator) {
        if (denominator == 0) media_throw<divide_by_zero_exception>(L"Denominator cannot be 0", "Ratio", 116);
    }

    T Numerator() const { return m_numerator; }
    T Denominator() const { return m_denominator; }
    // Stored unchanged, 0 included.
    void SetNumerator(T numerator) { m_numerator = numerator; }
    void SetDenominator(T denominator) { m_denominator = denominator; }

    double AsDouble() const { return static_cast<double>(m_numerator) / static_cast<double>(m_denominator); }

    // Divides both terms by their greatest common divisor; a ratio with a zero term stays as it is.
    void Simplify() {
        if (m_numerator == 0 || m_denominator == 0) return;
        T g = std::gcd(m_numerator, m_denominator);
        m_numerator /= g;
        m_denominator /= g;
    }

    // value x 10^digits over 10^digits, each truncated to a 64-bit integer and cut to T, then
    // simplified: 29.97 with 3 digits is 2997/100.
    void SetFromDouble(double value, unsigned int digits) {
        const double scale = std::pow(10.0, static_cast<double>(digits));
        m_numerator = static_cast<T>(TruncateToInt64(scale * value));
        m_denominator = static_cast<T>(TruncateToInt64(scale));
        Simplify();
    }

    // Component equality: 2/2 is not 1/1.
    bool operator==(Ratio other) const {
        return m_numerator == other.m_numerator && m_denominator == other.m_denominator;
    }

private:
    // Toward zero; NaN gives 0 and values beyond the range saturate instead of being undefined.
    static long long TruncateToInt64(double x) {
        if (!(x == x)) return 0;
        if (x >= 9223372036854775807.0) return 9223372036854775807LL;
        if (x <= -9223372036854775808.0) return -9223372036854775807LL - 1;
        return static_cast<long long>(x);
    }

    T m_numerator = 1;
    T m_denominator = 1;
};

// The smallest multiple of alignment not below value, in T's wrap-around arithmetic (as long as
// value + alignment - 1 does not wrap). An alignment of 0 returns the value.
template <class T>
T AlignUp(T value, T alignment) {
    if (alignment == 0) return value;
    T sum = static_cast<T>(value + alignment - 1);
    return static_cast<T>(sum - sum % alignment);
}

}  // namespace KYV
