// Conversions of figures read from files or computed from them into unsigned integers: out of
// range values saturate instead of being undefined, NaN and negative figures give 0.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace KYV {

// Truncates towards zero into 0 .. 2^64 - 1.
inline unsigned long long TruncatedUInt64(double value) {
    if (!(value > 0.0)) return 0;
    if (value >= 18446744073709551615.0) return std::numeric_limits<unsigned long long>::max();
    return static_cast<unsigned long long>(value);
}

// Nearest whole number (halves up) into 0 .. 2^64 - 1.
inline unsigned long long RoundedUInt64(double value) {
    if (!(value > 0.0)) return 0;
    return TruncatedUInt64(std::floor(value + 0.5));
}

// Truncates towards zero into 0 .. 2^32 - 1.
inline uint32_t SaturatedUInt32(double value) {
    if (!(value > 0.0)) return 0;
    if (value >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}

}  // namespace KYV
