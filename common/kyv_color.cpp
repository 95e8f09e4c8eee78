/*
 * Does per-channel arithmetic on 8-bit and float colors, with and without alpha. Tables of member
 * pointers list the channels of each type, and shared templates walk them, so most public methods
 * just pass the object and its table. Byte results wrap to their low eight bits instead of
 * saturating. Float results are narrowed from double; the float operators, Lerp and Mix then call
 * Clamp, while Pow and ToneMap do not.
 */
#include "common/kyv_color.h"

#include <cmath>
#include <cstddef>

#include "common/kyv_geometry.h"

namespace KYV {

namespace {

// Truncation toward zero that is defined for every double (NaN gives 0, the
// rest saturates), so that wild arithmetic never faults.
long long Truncate(double value) {
    // NaN must be caught first: it compares false with both bounds and would reach the cast, which
    // is undefined for it.
    if (std::isnan(value)) {
        return 0;
    }
    // As a double this literal rounds up to 2^63, the first value too large for long long, so >=
    // catches exactly what the cast could not hold at this end.
    if (value >= 9223372036854775807.0) {
        return 9223372036854775807LL;
    }
    if (value <= -9223372036854775807.0) {
        return -9223372036854775807LL;
    }
    return static_cast<long long>(value);
}

// Wraps: 300.7 gives 44 and -1.5 gives 255. Positive infinity saturates in Truncate and so gives
// 255, while NaN gives 0.
uint8_t LowByte(double value) {
    return static_cast<uint8_t>(Truncate(value) & 0xFF);
}

// Scales 1.0 to 255 and drops the fraction, so 0.5 gives 127. The result is not limited to a byte:
// 2.0 gives 510, and only the range of int bounds it.
int ToByteValue(float channel) {
    const long long v = Truncate(255.0 * channel);
    return v > 2147483647LL ? 2147483647 : v < -2147483647LL ? -2147483647 : static_cast<int>(v);
}

// The templates deduce N from the table's length, so a channel takes part in the shared operations
// only if it is listed here.
constexpr uint8_t RGB8BitColor::* kRgb8[] = {&RGB8BitColor::red, &RGB8BitColor::green,
                                             &RGB8BitColor::blue};
constexpr uint8_t RGBA8BitColor::* kRgba8[] = {&RGBA8BitColor::red, &RGBA8BitColor::green,
                                               &RGBA8BitColor::blue, &RGBA8BitColor::alpha};
constexpr float RGBColor::* kRgb[] = {&RGBColor::red, &RGBColor::green, &RGBColor::blue};
constexpr float RGBAColor::* kRgba[] = {&RGBAColor::red, &RGBAColor::green, &RGBAColor::blue,
                                        &RGBAColor::alpha};

// The 8-bit operations, shared by the three- and four-channel types.
template <class C, size_t N>
void AddBytes(C& c, uint8_t (C::*const (&channels)[N]), int delta) {
    for (auto m : channels) {
        // The sum is made in int and then cut to a byte: 250 + 10 stores 4, and 3 - 5 stores 254.
        c.*m = static_cast<uint8_t>(c.*m + delta);
    }
}

template <class C, size_t N>
void ScaleBytes(C& c, uint8_t (C::*const (&channels)[N]), double factor, bool divide) {
    for (auto m : channels) {
        // Dividing directly matters because the fraction is dropped: 49 / 49 stores 1, while 49 *
        // (1.0 / 49) falls just below 1 and would store 0. Dividing by 0 stores 255 for a nonzero
        // channel (infinity) and 0 for a zero one (NaN).
        c.*m = LowByte(divide ? c.*m / factor : c.*m * factor);
    }
}

template <class C, size_t N>
void MixBytes(C& c, uint8_t (C::*const (&channels)[N]), const C& a, const C& b, double t) {
    for (auto m : channels) {
        // Lerp passes the same object as c and a. That works because each channel is read before
        // it is stored and no other channel depends on it.
        c.*m = LowByte(lerp(a.*m, b.*m, t));
    }
}

template <class C, size_t N>
void PowBytes(C& c, uint8_t (C::*const (&channels)[N]), double exponent) {
    for (auto m : channels) {
        // The power is taken on a 0 to 1 scale, so 0 and 255 stay put under a positive exponent.
        // 128 with exponent 2 gives about 64.25, stored as 64; exponent 0 turns every channel into
        // 255.
        c.*m = LowByte(std::pow(c.*m / 255.0, exponent) * 255.0);
    }
}

template <class C, size_t N>
void ToneMapBytes(C& c, uint8_t (C::*const (&channels)[N]), double inLow, double inHigh,
                  double outLow, double outHigh) {
    for (auto m : channels) {
        // The four limits are on a 0 to 1 scale, not in bytes, hence the division by 255. A mapped
        // value of 1.5 becomes 382.5 and is stored as 126.
        const double t = norm(c.*m / 255.0, inLow, inHigh);
        c.*m = LowByte(c.Clamp(lerp(outLow, outHigh, t)) * 255.0);
    }
}

// The float operations, shared likewise; callers clamp where the operation does.
template <class C, size_t N>
void ApplyFloats(C& c, float (C::*const (&channels)[N]), double value, char op) {
    for (auto m : channels) {
        double v = c.*m;
        // Any op other than '+', '-' and '*' divides. The work is done in double and rounded to
        // float once, at the store.
        switch (op) {
            case '+': v += value; break;
            case '-': v -= value; break;
            case '*': v *= value; break;
            default: v /= value; break;
        }
        c.*m = static_cast<float>(v);
    }
}

template <class C, size_t N>
void MixFloats(C& c, float (C::*const (&channels)[N]), const C& a, const C& b, double t) {
    for (auto m : channels) {
        c.*m = static_cast<float>(lerp(a.*m, b.*m, t));
    }
}

template <class C, size_t N>
void PowFloats(C& c, float (C::*const (&channels)[N]), double exponent) {
    for (auto m : channels) {
        // 0.5 with exponent 2 gives 0.25. A negative channel with a fractional exponent becomes
        // NaN.
        c.*m = static_cast<float>(std::pow(c.*m, exponent));
    }
}

template <class C, size_t N>
void ToneMapFloats(C& c, float (C::*const (&channels)[N]), double inLow, double inHigh,
                   double outLow, double outHigh) {
    for (auto m : channels) {
        c.*m = static_cast<float>(lerp(outLow, outHigh, norm(c.*m, inLow, inHigh)));
    }
}

}  // namespace

// Makes a gray, not a color unpacked from value: only the low byte counts, so 0x112233 sets each
// channel to 0x33.
RGB8BitColor::RGB8BitColor(unsigned int value)
    : red(static_cast<uint8_t>(value)), green(static_cast<uint8_t>(value)), blue(static_cast<uint8_t>(value)) {}

RGB8BitColor& RGB8BitColor::operator+=(uint8_t value) { AddBytes(*this, kRgb8, value); return *this; }
// The uint8_t is promoted to int before the minus, so a value of 5 passes a delta of -5, not 251.
RGB8BitColor& RGB8BitColor::operator-=(uint8_t value) { AddBytes(*this, kRgb8, -value); return *this; }
RGB8BitColor& RGB8BitColor::operator*=(double value) { ScaleBytes(*this, kRgb8, value, false); return *this; }
RGB8BitColor& RGB8BitColor::operator/=(double value) { ScaleBytes(*this, kRgb8, value, true); return *this; }
void RGB8BitColor::Lerp(const RGB8BitColor& other, double t) { MixBytes(*this, kRgb8, *this, other, t); }
void RGB8BitColor::Mix(const RGB8BitColor& a, const RGB8BitColor& b, double t) { MixBytes(*this, kRgb8, a, b, t); }
void RGB8BitColor::Pow(double exponent) { PowBytes(*this, kRgb8, exponent); }
void RGB8BitColor::ToneMap(double inLow, double inHigh, double outLow, double outHigh) {
    ToneMapBytes(*this, kRgb8, inLow, inHigh, outLow, outHigh);
}
double RGB8BitColor::Clamp(double value) const { return value; }

// Alpha is cut to its low byte like the gray value, so 256 gives 0.
RGBA8BitColor::RGBA8BitColor(unsigned int value, unsigned int alphaValue)
    : red(static_cast<uint8_t>(value)),
      green(static_cast<uint8_t>(value)),
      blue(static_cast<uint8_t>(value)),
      alpha(static_cast<uint8_t>(alphaValue)) {}

RGBA8BitColor& RGBA8BitColor::operator+=(uint8_t value) { AddBytes(*this, kRgba8, value); return *this; }
RGBA8BitColor& RGBA8BitColor::operator-=(uint8_t value) { AddBytes(*this, kRgba8, -value); return *this; }
RGBA8BitColor& RGBA8BitColor::operator*=(double value) { ScaleBytes(*this, kRgba8, value, false); return *this; }
RGBA8BitColor& RGBA8BitColor::operator/=(double value) { ScaleBytes(*this, kRgba8, value, true); return *this; }
void RGBA8BitColor::Lerp(const RGBA8BitColor& other, double t) { MixBytes(*this, kRgba8, *this, other, t); }
void RGBA8BitColor::Mix(const RGBA8BitColor& a, const RGBA8BitColor& b, double t) { MixBytes(*this, kRgba8, a, b, t); }
void RGBA8BitColor::Pow(double exponent) { PowBytes(*this, kRgba8, exponent); }
void RGBA8BitColor::ToneMap(double inLow, double inHigh, double outLow, double outHigh) {
    ToneMapBytes(*this, kRgba8, inLow, inHigh, outLow, outHigh);
}
double RGBA8BitColor::Clamp(double value) const { return value; }

int RGBColor::ByteR() const { return ToByteValue(red); }
int RGBColor::ByteG() const { return ToByteValue(green); }
int RGBColor::ByteB() const { return ToByteValue(blue); }
RGBColor& RGBColor::operator+=(double value) { ApplyFloats(*this, kRgb, value, '+'); Clamp(); return *this; }
RGBColor& RGBColor::operator-=(double value) { ApplyFloats(*this, kRgb, value, '-'); Clamp(); return *this; }
RGBColor& RGBColor::operator*=(double value) { ApplyFloats(*this, kRgb, value, '*'); Clamp(); return *this; }
RGBColor& RGBColor::operator/=(double value) { ApplyFloats(*this, kRgb, value, '/'); Clamp(); return *this; }
void RGBColor::Lerp(const RGBColor& other, double t) { MixFloats(*this, kRgb, *this, other, t); Clamp(); }
void RGBColor::Mix(const RGBColor& a, const RGBColor& b, double t) { MixFloats(*this, kRgb, a, b, t); Clamp(); }
void RGBColor::Pow(double exponent) { PowFloats(*this, kRgb, exponent); }
void RGBColor::ToneMap(double inLow, double inHigh, double outLow, double outHigh) {
    ToneMapFloats(*this, kRgb, inLow, inHigh, outLow, outHigh);
}
void RGBColor::Clamp() { ClampUpper(); ClampLower(); }
void RGBColor::ClampUpper() {}
void RGBColor::ClampLower() {}

int RGBAColor::ByteR() const { return ToByteValue(red); }
int RGBAColor::ByteG() const { return ToByteValue(green); }
int RGBAColor::ByteB() const { return ToByteValue(blue); }
int RGBAColor::ByteA() const { return ToByteValue(alpha); }
RGBAColor& RGBAColor::operator+=(double value) { ApplyFloats(*this, kRgba, value, '+'); Clamp(); return *this; }
RGBAColor& RGBAColor::operator-=(double value) { ApplyFloats(*this, kRgba, value, '-'); Clamp(); return *this; }
RGBAColor& RGBAColor::operator*=(double value) { ApplyFloats(*this, kRgba, value, '*'); Clamp(); return *this; }
// Alpha is in kRgba, so dividing by 2 halves it along with the colors; the other shared operations
// treat it the same way.
RGBAColor& RGBAColor::operator/=(double value) { ApplyFloats(*this, kRgba, value, '/'); Clamp(); return *this; }
void RGBAColor::Lerp(const RGBAColor& other, double t) { MixFloats(*this, kRgba, *this, other, t); Clamp(); }
void RGBAColor::Mix(const RGBAColor& a, const RGBAColor& b, double t) { MixFloats(*this, kRgba, a, b, t); Clamp(); }
void RGBAColor::Pow(double exponent) { PowFloats(*this, kRgba, exponent); }
void RGBAColor::ToneMap(double inLow, double inHigh, double outLow, double outHigh) {
    ToneMapFloats(*this, kRgba, inLow, inHigh, outLow, outHigh);
}
void RGBAColor::Clamp() { ClampUpper(); ClampLower(); }
void RGBAColor::ClampUpper() {}
void RGBAColor::ClampLower() {}

}  // namespace KYV
