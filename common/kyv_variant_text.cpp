/*
 * Turns number texts and reals into the values the variant getters need. The text functions let
 * is_num decide what counts as a number and return false, leaving the output alone, when the text
 * does not qualify or fit. The truncate functions cannot fail: they clamp to the range of the
 * target and turn NaN into 0.
 */
#include "common/kyv_variant_text.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace KYV {

namespace {

// An optional minus sign and at least one digit, nothing else.
bool is_plain_decimal(const string& text) {
    size_t start = !text.empty() && text[0] == L'-' ? 1 : 0;
    // A lone minus sign fails the size test, and so does an empty text.
    return text.size() > start && text.find_first_not_of(L"0123456789", start) == std::wstring::npos;
}

// Exact 64-bit parse of a plain decimal text; false when it does not fit.
bool parse_decimal_int64(const string& text, long long& out) {
    const bool negative = text[0] == L'-';
    const unsigned long long limit =
        negative ? 9223372036854775808ull : static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    unsigned long long magnitude = 0;
    for (size_t i = negative ? 1 : 0; i < text.size(); ++i) {
        const unsigned digit = static_cast<unsigned>(text[i] - L'0');
        // Tests before multiplying, so magnitude cannot overflow. With 922337203685477580 read so
        // far, a next digit 7 fits a positive value and 8 does not.
        if (magnitude > (limit - digit) / 10) {
            return false;
        }
        magnitude = magnitude * 10 + digit;
    }
    // Negating as unsigned lets the smallest 64-bit value through without signed overflow.
    out = negative ? static_cast<long long>(0ull - magnitude) : static_cast<long long>(magnitude);
    return true;
}

}  // namespace

long long truncate_to_int64(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // The bound is 2^63, which a double holds exactly, unlike the largest 64-bit integer.
    if (value >= 9223372036854775808.0) {
        return std::numeric_limits<long long>::max();
    }
    if (value < -9223372036854775808.0) {
        return std::numeric_limits<long long>::min();
    }
    return static_cast<long long>(value);
}

int truncate_to_int(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483648.0) {
        return std::numeric_limits<int>::max();
    }
    // Values between this bound and -2147483648 still truncate into range, so they go to the cast.
    if (value <= -2147483649.0) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

bool number_text_to_int64(const string& text, long long& out) {
    bool isInteger = false;
    if (!is_num(text, isInteger)) {
        return false;
    }
    if (is_plain_decimal(text)) {
        return parse_decimal_int64(text, out);
    }
    if (isInteger) {
        out = _wtoi(text.c_str());
        return true;
    }
    // Halves round upward: 2.5 gives 3 and -2.5 gives -2.
    const double rounded = std::floor(_wtof(text.c_str()) + 0.5);
    // Written as a negated range test so that NaN is rejected too.
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) {
        return false;
    }
    out = static_cast<long long>(rounded);
    return true;
}

bool number_text_to_real(const string& text, double& out) {
    bool isInteger = false;
    if (!is_num(text, isInteger)) {
        return false;
    }
    out = _wtof(text.c_str());
    return true;
}

bool number_text_is_positive(const string& text, bool& positive) {
    bool isInteger = false;
    if (!is_num(text, isInteger)) {
        return false;
    }
    // Rounding comes before the sign test, so a non-integer 0.5 is positive and 0.4 is not.
    positive = isInteger ? _wtoi(text.c_str()) > 0 : std::floor(_wtof(text.c_str()) + 0.5) > 0.0;
    return true;
}

}  // namespace KYV
