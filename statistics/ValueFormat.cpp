/*
 * Turns numbers, flags and texts into display text through a family of named formats. Each Format
 * writes into the caller's string and returns that same string, so no format keeps a result.
 * Several number formats print first and then let FormatThousands insert commas if their flag is
 * on; the thousands-separated one groups without asking the flag. The factory creates the standard
 * formats in its constructor, finds them by name and deletes them with itself.
 */
#include "statistics/ValueFormat.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "common/kyv_geometry.h"
#include "common/kyv_time.h"

namespace KYV {

namespace {

// Truncates towards zero; NaN gives 0 and values beyond the 64-bit range saturate,
// where a plain conversion would be undefined.
int64_t truncate_to_int64(double value) {
    if (std::isnan(value)) return 0;
    // As a double this literal is 2^63, one above INT64_MAX, so the test has to include equality:
    // 2^63 itself would not fit the conversion.
    if (value >= 9223372036854775807.0) return INT64_MAX;
    if (value <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(value);
}

const wchar_t* yes_no(bool value, const wchar_t* yes, const wchar_t* no) { return value ? yes : no; }

// From 2^53 up every double is a whole number, and beyond 2^63 no 64-bit integer holds it.
constexpr double kWholeFrom = 9007199254740992.0;

// Every decimal digit of a whole double, grouped by thousands: the 53-bit mantissa doubled
// exponent times in decimal, so no digit is lost to the printf of the runtime.
string grouped_whole_digits(double value) {
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    // The fraction lies from 0.5 up to below 1, so 53 bits of it make a whole mantissa without
    // loss. For 2^53 it is 0.5 with exponent 54: the mantissa is 2^52 and one doubling restores
    // the value. Values below 2^52 would need halving, which the loop can't do.
    uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
    std::vector<int> digits;  // least significant first
    for (; mantissa > 0; mantissa /= 10) digits.push_back(int(mantissa % 10));
    for (int doubling = 0; doubling < exponent - 53; ++doubling) {
        int carry = 0;
        for (int& digit : digits) {
            // A doubled digit plus carry is at most 19, so the carry is 0 or 1 and one doubling
            // adds at most one digit.
            const int twice = digit * 2 + carry;
            digit = twice % 10;
            carry = twice / 10;
        }
        if (carry) digits.push_back(carry);
    }
    string out;
    if (value < 0) out += L'-';
    for (size_t i = digits.size(); i-- > 0;) {
        out += wchar_t(L'0' + digits[i]);
        // Here i is the number of digits still to come, so 1234 gets its comma after the 1.
        if (i > 0 && i % 3 == 0) out += L',';
    }
    return out;
}

// The millisecond and rate formats: "%.3f", grouped when the format's flag asks for it.
string& three_decimals(const ValueFormat& format, double value, string& out) {
    out.format(L"%.3f", value);
    return format.FormatThousands(out);
}

}  // namespace

// ---- ValueFormat ("Default") ----

const wchar_t* ValueFormat::GetName() const { return L"Default"; }

string& ValueFormat::Format(double value, string& out) const { return out.format(L"%f", value); }

string& ValueFormat::Format(bool value, string& out) const {
    out = yes_no(value, L"Yes", L"No");
    return out;
}

string& ValueFormat::Format(const string& value, string& out) const {
    out = value;
    return out;
}

// Returns the format itself so that the call can be chained. The factory hands formats out as
// const, so the flag is best set before registering.
ValueFormat& ValueFormat::SetThousandsSep(bool on) {
    m_thousandsSep = on;
    return *this;
}

string& ValueFormat::FormatThousands(string& text) const {
    if (!m_thousandsSep) return text;
    const size_t dot = text.find(L'.');
    const std::wstring whole = text.substr(0, dot);
    const std::wstring fraction = dot == std::wstring::npos ? std::wstring() : text.substr(dot);
    // The sign stays in front of the groups, so "-123" never becomes "-,123".
    const size_t signLength = !whole.empty() && whole[0] == L'-' ? 1 : 0;
    string grouped = whole.substr(0, signLength);
    const size_t digits = whole.size() - signLength;
    for (size_t i = 0; i < digits; ++i) {
        // For "-1234567.5" the seven digits get a comma where six and then three are left, giving
        // "-1,234,567.5". The text must not be grouped already, since its commas would be counted
        // as digits.
        if (i > 0 && (digits - i) % 3 == 0) grouped += L',';
        grouped += whole[signLength + i];
    }
    text = grouped + fraction;
    return text;
}

// ---- Number formats ----

const wchar_t* FullPrecisionFormat::GetName() const { return L"FullPrecision"; }

string& FullPrecisionFormat::Format(double value, string& out) const {
    out.format(L"%f", value);
    if (out.find(L'.') != string::npos) {
        // The point stops the search, so zeros of the whole part survive: "100.000000" becomes
        // "100." and then "100", while "2.500000" becomes "2.5".
        const size_t last = out.find_last_not_of(L'0');
        out.erase(last + 1);
        if (!out.empty() && out.back() == L'.') out.pop_back();
    }
    return FormatThousands(out);
}

const wchar_t* IntegerFormat::GetName() const { return L"Integer"; }

string& IntegerFormat::Format(double value, string& out) const {
    // Half away from zero on both sides: adding 0.5 alone would print -1234 as -1233.
    const double rounded = value < 0.0 ? value - 0.5 : value + 0.5;
    // 2.5 prints as 3 and -2.5 as -3; NaN prints as 0, and numbers too large stop at the 64-bit
    // limits.
    out.format(L"%I64d", static_cast<long long>(truncate_to_int64(rounded)));
    return FormatThousands(out);
}

const wchar_t* StandardSamplesPerSecondFormat::GetName() const { return L"Standard samples per second"; }

string& StandardSamplesPerSecondFormat::Format(double value, string& out) const {
    out.format(L"%.0f", value);
    return FormatThousands(out);
}

const wchar_t* StandardTimeFormat::GetName() const { return L"Standard time"; }

string& StandardTimeFormat::Format(double value, string& out) const {
    int hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
    // Rounding to whole milliseconds comes before the split, so the fields share one rounded
    // total: 3661.5 is split as 3661500 and reads 01:01:01.500.
    milliseconds_to_time(KYV::round(value * 1000.0), hours, minutes, seconds, milliseconds);
    return out.format(L"%02d:%02d:%02d.%03d", hours, minutes, seconds, milliseconds);
}

const wchar_t* StandardMillisecondFormat::GetName() const { return L"Standard milliseconds"; }

string& StandardMillisecondFormat::Format(double value, string& out) const {
    return three_decimals(*this, value, out);
}

const wchar_t* StandardMegabitsPerSecondFormat::GetName() const { return L"Standard Mb/sec"; }

string& StandardMegabitsPerSecondFormat::Format(double value, string& out) const {
    return three_decimals(*this, value, out);
}

const wchar_t* StandardMegabytesPerSecondFormat::GetName() const { return L"Standard MB/sec"; }

string& StandardMegabytesPerSecondFormat::Format(double value, string& out) const {
    return three_decimals(*this, value, out);
}

const wchar_t* VideoFrameTypeFormat::GetName() const { return L"Video frame type"; }

string& VideoFrameTypeFormat::Format(double value, string& out) const {
    // Converting NaN or a number outside the range of int would be undefined, so out is returned
    // with whatever the caller had in it. Values in range lose their fraction in the switch: 2.9
    // counts as 2.
    if (std::isnan(value) || value <= -2147483648.0 || value >= 2147483648.0) return out;
    switch (static_cast<int>(value)) {
        case 0:
            out = L"[I] P S";
            break;
        case 1:
        case 2:
            out = L"I [P] S";
            break;
        case 3:
            out = L"I P [S]";
            break;
        default:
            break;  // an unknown type leaves the caller's text
    }
    return out;
}

const wchar_t* RatioFormat::GetName() const { return L"Ratio"; }

string& RatioFormat::Format(double value, string& out) const { return out.format(L"%.3f", value); }

const wchar_t* ThousandsSeparatedFormat::GetName() const { return L"ThousandsSeparated"; }

string& ThousandsSeparatedFormat::Format(double value, string& out) const {
    if (std::isnan(value)) return out = L"NaN";
    if (std::isinf(value)) return out = value < 0 ? L"-inf" : L"inf";
    // Infinity would pass this test and has no digits to extract, so it must be handled before.
    // Below 2^53 the whole part converts to 64 bits and back exactly, so the subtraction further
    // down leaves the true fraction.
    if (std::fabs(value) >= kWholeFrom) return out = grouped_whole_digits(value);
    const int64_t whole = truncate_to_int64(value);
    out = format_large_number(whole);
    double fraction = value - static_cast<double>(whole);
    if (fraction != 0.0) {  // NaN included
        // The sign belongs to the whole number: -1.5 reads "-1.5", -0.5 reads "-0.5".
        if (fraction < 0.0) {
            fraction = -fraction;
            // A whole part of 0 carries no sign, so without this -0.5 would read "0.5".
            if (whole == 0) out = L"-0";
        }
        string digits;
        FullPrecisionFormat().Format(fraction, digits);
        // The fraction is printed as a number of its own, so its leading zero has to go: for -1.5,
        // "0.5" is cut to ".5" and joins "-1".
        if (!digits.empty() && digits[0] == L'0') digits.erase(0, 1);
        out += digits;
    }
    return out;
}

const wchar_t* StandardKilobyteFormat::GetName() const { return L"Standard K"; }

string& StandardKilobyteFormat::Format(double value, string& out) const {
    out.format(L"%d", KYV::round(value));
    return FormatThousands(out);
}

// ---- Flag formats ----

const wchar_t* YesNoFormat::GetName() const { return L"Yes/no"; }

string& YesNoFormat::Format(bool value, string& out) const {
    out = yes_no(value, L"Yes", L"No");
    return out;
}

const wchar_t* TrueFalseFormat::GetName() const { return L"True/false"; }

string& TrueFalseFormat::Format(bool value, string& out) const {
    out = yes_no(value, L"True", L"False");
    return out;
}

const wchar_t* OnOffFormat::GetName() const { return L"On/off"; }

string& OnOffFormat::Format(bool value, string& out) const {
    out = yes_no(value, L"On", L"Off");
    return out;
}

// ---- ValueFormatFactory ----

ValueFormatFactory::ValueFormatFactory() { RegisterStandardValueFormats(); }

ValueFormatFactory::~ValueFormatFactory() {
    // Deletion through the base pointer relies on ValueFormat's virtual destructor; registered
    // formats must come from new and have no other owner.
    for (const ValueFormat* format : m_formats) delete format;
}

void ValueFormatFactory::RegisterStandardValueFormats() {
    // Formats() lists the formats in this order. Their names must differ, or the later one is
    // deleted at once.
    RegisterFormat(new ValueFormat);
    RegisterFormat(new FullPrecisionFormat);
    RegisterFormat(new IntegerFormat);
    RegisterFormat(new StandardSamplesPerSecondFormat);
    RegisterFormat(new StandardTimeFormat);
    RegisterFormat(new StandardMillisecondFormat);
    RegisterFormat(new StandardMegabitsPerSecondFormat);
    RegisterFormat(new StandardMegabytesPerSecondFormat);
    RegisterFormat(new YesNoFormat);
    RegisterFormat(new TrueFalseFormat);
    RegisterFormat(new OnOffFormat);
    RegisterFormat(new VideoFrameTypeFormat);
    RegisterFormat(new RatioFormat);
    RegisterFormat(new ThousandsSeparatedFormat);
}

const ValueFormat* ValueFormatFactory::RegisterFormat(const ValueFormat* format) {
    if (!format) return nullptr;
    for (const ValueFormat* registered : m_formats) {
        if (strequal(registered->GetName(), format->GetName())) {
            // Registering the same object again must not delete it, since the list still holds it.
            // With a different object of that name the caller's pointer is dead afterwards, and
            // only the returned one may be used.
            if (registered != format) delete format;
            return registered;
        }
    }
    m_formats.push_back(format);
    return format;
}

const ValueFormat* ValueFormatFactory::GetFormat(const wchar_t* name) const {
    for (const ValueFormat* format : m_formats)
        if (strequal(format->GetName(), name)) return format;
    // An unknown name ends in an exception, so a caller never gets null from here.
    KYV_THROW(unknown_value_format, L"");
}

}  // namespace KYV
