/*
 * Holds the value handling shared by both variant classes and the converting class LiberalVariant.
 * Assignments go through the assign functions, which free any owned text before setting a new tag
 * and value. The getters switch on the tag and convert, throwing for null and for text that does
 * not fit the request. Equality decides first in the ordering: operator< passes its result to
 * less_than, which then ranks by kind and value.
 */
#include "common/kyv_variant.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <limits>
#include <memory>
#include <string>

#include "common/kyv_error.h"
#include "common/kyv_variant_text.h"

namespace KYV {

namespace {

// An absolute tolerance, not scaled to the size of the values: 1.0 and 1.0000000005 count as
// equal, and so do any two reals closer to 0 than half of it.
constexpr double kRealTolerance = 1e-9;

bool reals_equal(double a, double b) {
    return std::fabs(a - b) <= kRealTolerance;
}

bool texts_equal(const string& a, const string& b) {
    return std::wcscmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace

// ---- Variant ----

Variant::~Variant() {
    destroy_string();
}

VariantType Variant::GetVariantType() const {
    return static_cast<VariantType>(m_type);
}

// Relies on the tag to know that the union holds a pointer, so it must run before m_type or
// m_value is overwritten. Clearing the pointer makes a second call harmless.
void Variant::destroy_string() {
    if (m_type == kVariantString && m_value.s != nullptr) {
        delete m_value.s;
        m_value.s = nullptr;
    }
}

void Variant::copy_from(const Variant& other) {
    if (&other == this) {
        return;
    }
    // Text goes through the virtual string assignment, which allocates a new copy. Copying the
    // union instead would leave two variants deleting the same pointer.
    if (other.m_type == kVariantString) {
        const string* t = other.m_value.s;
        *this = t != nullptr ? *t : string();
        return;
    }
    destroy_string();
    m_type = other.m_type;
    // Only kinds without owned memory get here, so copying the whole union is enough.
    m_value = other.m_value;
}

void Variant::assign_int(long long value) {
    destroy_string();
    m_type = kVariantInt;
    m_value.i = value;
}

void Variant::assign_real(double value) {
    destroy_string();
    m_type = kVariantReal;
    m_value.d = value;
}

void Variant::assign_bool(bool value) {
    destroy_string();
    m_type = kVariantBool;
    // Only this byte is written; the other seven keep whatever the previous value left there,
    // which is why flags are read and compared through bytes[0] alone.
    m_value.bytes[0] = value ? 1 : 0;
}

void Variant::assign_string(const string& value) {
    // Copy first: a failed allocation leaves the old value, and value may be our own text.
    auto copy = std::make_unique<string>(value);
    destroy_string();
    m_type = kVariantString;
    m_value.s = copy.release();
}

string Variant::held_text() const {
    return m_value.s != nullptr ? *m_value.s : string();
}

// Ranks null lowest, then decides by the kind of a. Testing equal first means that values the
// caller treats as equal, such as reals within the tolerance, are never less than each other.
bool Variant::less_than(const Variant& a, const Variant& b, bool equal) {
    if (equal) {
        return false;
    }
    if (a.m_type == kVariantNull) {
        return true;
    }
    if (b.m_type == kVariantNull) {
        return false;
    }
    // Only false against true is less. In LiberalVariant, false is less than integer 5, which
    // converts to true; StrictVariant throws when b is neither null nor a flag.
    if (a.m_type == kVariantBool) {
        // Both sides are read even when this flag is true: the other side's conversion may throw.
        const bool mine = a.GetBoolVal();
        const bool theirs = b.GetBoolVal();
        return !mine && theirs;
    }
    if (is_integer_tag(a.m_type)) {
        if (is_integer_tag(b.m_type)) {
            return a.m_value.i < b.m_value.i;
        }
        if (b.m_type == kVariantReal) {
            // The real is cut to an integer, matching integer equality: 3 is less than 4.2 because
            // 3 < 4, while 3 against 3.7 was already equal.
            return a.m_value.i < truncate_to_int64(b.m_value.d);
        }
        // What is left for b is text or a flag, and a number comes before both without any
        // conversion.
        return true;
    }
    if (a.m_type == kVariantReal) {
        if (is_integer_tag(b.m_type)) {
            return a.m_value.d < static_cast<double>(b.m_value.i);
        }
        if (b.m_type == kVariantReal) {
            return a.m_value.d < b.m_value.d;
        }
        return true;
    }
    // Here a holds text, so numbers in b come first. If b is a flag, its GetStringVal gives the
    // word true or false in LiberalVariant and throws in StrictVariant.
    if (is_integer_tag(b.m_type) || b.m_type == kVariantReal) {
        return false;
    }
    // UTF-16 code unit order (wchar_t is unsigned 16-bit here).
    return static_cast<const std::wstring&>(a.GetStringVal()) < static_cast<const std::wstring&>(b.GetStringVal());
}

// ---- LiberalVariant ----

LiberalVariant::LiberalVariant(const LiberalVariant& other) : Variant() {
    // By the time this body runs the object is already a LiberalVariant with a null tag, so the
    // virtual string assignment inside copy_from finds this class's override.
    copy_from(other);
}

LiberalVariant& LiberalVariant::operator=(const LiberalVariant& other) {
    copy_from(other);
    return *this;
}

LiberalVariant& LiberalVariant::operator=(long long value) {
    assign_int(value);
    return *this;
}

// Widens to the 64-bit kind; the 32-bit origin is not remembered.
LiberalVariant& LiberalVariant::operator=(int value) {
    assign_int(value);
    return *this;
}

LiberalVariant& LiberalVariant::operator=(double value) {
    assign_real(value);
    return *this;
}

LiberalVariant& LiberalVariant::operator=(bool value) {
    assign_bool(value);
    return *this;
}

LiberalVariant& LiberalVariant::operator=(const string& value) {
    assign_string(value);
    return *this;
}

// Numbers are true only above 0, so -5 gives false. Text is tried as a number first, then as the
// exact lower-case words true and false; other text throws.
bool LiberalVariant::GetBoolVal() const {
    switch (m_type) {
    case kVariantNull:
        throw variant_null_exception(L"", L"Unknown file", 187, "GetBoolVal");
    case kVariantBool:
        return flag();
    case kVariantString: {
        const string t = held_text();
        bool positive = false;
        if (number_text_is_positive(t, positive)) {
            return positive;
        }
        if (texts_equal(t, L"true")) {
            return true;
        }
        if (texts_equal(t, L"false")) {
            return false;
        }
        throw cant_convert_to_int_exception(L"string value passed has no bool representation", L"Unknown file",
                                            184, "GetBoolVal");
    }
    case kVariantNumber:
    case kVariantInt:
        return int_value() > 0;
    case kVariantReal:
        return real_value() > 0.0;
    default:
        return false;
    }
}

// Reals are cut toward zero but non-integer number texts are rounded, so real 2.7 gives 2 and the
// text 2.7 gives 3.
long long LiberalVariant::GetInt64Val() const {
    switch (m_type) {
    case kVariantNull:
        throw variant_null_exception(L"", L"Unknown file", 223, "GetInt64Val");
    case kVariantBool:
        return flag() ? 1 : 0;
    case kVariantString: {
        long long value = 0;
        if (!number_text_to_int64(held_text(), value)) {
            throw cant_convert_to_int_exception(L"string value passed has no integer representation",
                                                L"Unknown file", 220, "GetInt64Val");
        }
        return value;
    }
    case kVariantNumber:
    case kVariantInt:
        return int_value();
    case kVariantReal:
        return truncate_to_int64(real_value());
    default:
        return 0;
    }
}

// Each kind narrows in its own way. Text outside the int range throws, an integer keeps its low 32
// bits (4294967297 gives 1), and a real is clamped (3e9 gives 2147483647).
int LiberalVariant::GetIntVal() const {
    switch (m_type) {
    case kVariantNull:
        throw variant_null_exception(L"", L"Unknown file", 258, "GetIntVal");
    case kVariantBool:
        return flag() ? 1 : 0;
    case kVariantString: {
        long long value = 0;
        if (!number_text_to_int64(held_text(), value) || value < std::numeric_limits<int>::min() ||
            value > std::numeric_limits<int>::max()) {
            throw cant_convert_to_int_exception(L"string value passed has no integer representation",
                                                L"Unknown file", 255, "GetIntVal");
        }
        return static_cast<int>(value);
    }
    case kVariantNumber:
    case kVariantInt:
        return low_32_bits(int_value());
    case kVariantReal:
        return truncate_to_int(real_value());
    default:
        return 0;
    }
}

double LiberalVariant::GetRealVal() const {
    switch (m_type) {
    case kVariantNull:
        throw variant_null_exception(L"", L"Unknown file", 287, "GetRealVal");
    case kVariantBool:
        return flag() ? 1.0 : 0.0;
    case kVariantString: {
        double value = 0.0;
        if (!number_text_to_real(held_text(), value)) {
            throw cant_convert_to_int_exception(L"string value passed has no integer representation",
                                                L"Unknown file", 284, "GetRealVal");
        }
        return value;
    }
    case kVariantNumber:
    case kVariantInt:
        // Integers beyond 2^53 in size may lose their lowest digits here, since a double cannot
        // hold them all exactly.
        return static_cast<double>(int_value());
    case kVariantReal:
        return real_value();
    default:
        return 0.0;
    }
}

string LiberalVariant::GetStringVal() const {
    switch (m_type) {
    case kVariantNull:
        throw variant_null_exception(L"", L"Unknown file", 316, "GetStringVal");
    case kVariantBool:
        // These are the same words that GetBoolVal reads back from text.
        return flag() ? string(L"true") : string(L"false");
    case kVariantString:
        return held_text();
    case kVariantNumber:
    case kVariantInt:
        return string(std::to_wstring(int_value()));
    case kVariantReal:
        return string().format(L"%f", real_value());
    default:
        return string();
    }
}

bool LiberalVariant::operator==(const LiberalVariant& other) const {
    const bool thisNull = m_type == kVariantNull;
    // Settling null here keeps it away from the getters below, which would throw on it.
    if (thisNull != (other.m_type == kVariantNull)) {
        return false;
    }
    if (m_type != other.m_type) {
        // Text never equals another kind, so the text 3 differs from integer 3, and no conversion
        // of text can throw.
        if (m_type == kVariantString || other.m_type == kVariantString) {
            return false;
        }
        // Converted to this side's kind; so integer 3 equals real 3.7 but not the reverse.
        if (is_integer_tag(m_type)) {
            return int_value() == other.GetInt64Val();
        }
        // This side is a flag or a real, and the other is cut to an integer first: flag true
        // equals real 1.9, because both sides become 1.0.
        return reals_equal(GetRealVal(), static_cast<double>(other.GetInt64Val()));
    }
    switch (m_type) {
    case kVariantBool:
        return m_value.bytes[0] == other.m_value.bytes[0];
    case kVariantNumber:
    case kVariantInt:
        return int_value() == other.int_value();
    case kVariantReal:
        return reals_equal(real_value(), other.real_value());
    case kVariantString:
        return texts_equal(GetStringVal(), other.GetStringVal());
    // Two nulls end up here and are equal.
    default:
        return true;
    }
}

bool LiberalVariant::operator<(const LiberalVariant& other) const {
    return less_than(*this, other, *this == other);
}

}  // namespace KYV
