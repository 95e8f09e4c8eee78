/*
 * Implements the variant class that refuses to convert between kinds. Each getter first passes its
 * own table row to refuse_other_kinds, which throws for null or for a kind the row rejects, and
 * then reads the value. Assignments use the same base functions as LiberalVariant, so both classes
 * store values alike. Comparison checks the tags directly, but the shared ordering can still call
 * a getter and throw.
 */
#include <cmath>
#include <cwchar>
#include <string>

#include "common/kyv_error.h"
#include "common/kyv_variant.h"

namespace KYV {

namespace {

[[noreturn]] void wrong_kind(const wchar_t* message, int line, const char* getter) {
    throw incorrect_type_request_exception(message, L"Unknown file", line, getter);
}

[[noreturn]] void null_value(int line, const char* getter) {
    throw variant_null_exception(L"", L"Unknown file", line, getter);
}

// A getter of the strict class hands out its own kind (and an integer getter the number kind too) and
// refuses the others. Each refusal reports its own line; 0 marks a kind the getter hands out.
struct StrictGetter {
    const char* name;
    const wchar_t* own;  // the getter's kind as the message names it
    int nullLine, boolLine, intLine, realLine, numberLine, stringLine;
};

constexpr StrictGetter kGetBool{"GetBoolVal", L"bool", 429, 0, 417, 420, 423, 426};
constexpr StrictGetter kGetInt64{"GetInt64Val", L"int64", 455, 440, 0, 446, 0, 452};
constexpr StrictGetter kGetInt{"GetIntVal", L"int", 481, 466, 0, 472, 0, 478};
// The real getter accepts the number kind, whose entry is 0, but refuses the int kind, whose entry
// is 495.
constexpr StrictGetter kGetReal{"GetRealVal", L"real", 507, 492, 495, 0, 0, 504};
constexpr StrictGetter kGetString{"GetStringVal", L"string", 533, 518, 521, 524, 527, 0};

// The kinds a value can hold besides null, with the word the messages use for each.
struct HeldKind {
    unsigned int tag;
    const wchar_t* word;
    // A pointer to member, so one loop can pick the matching line field out of whichever getter
    // row it is given.
    int StrictGetter::*line;
};

constexpr HeldKind kHeldKinds[] = {
    {kVariantBool, L"bool", &StrictGetter::boolLine},       {kVariantInt, L"int", &StrictGetter::intLine},
    {kVariantReal, L"real", &StrictGetter::realLine},       {kVariantNumber, L"number", &StrictGetter::numberLine},
    {kVariantString, L"string", &StrictGetter::stringLine},
};

// Throws when the getter refuses the held kind; an unknown tag passes.
void refuse_other_kinds(unsigned int type, const StrictGetter& getter) {
    if (type == kVariantNull) {
        null_value(getter.nullLine, getter.name);
    }
    for (const HeldKind& kind : kHeldKinds) {
        const int line = getter.*kind.line;
        if (kind.tag == type && line != 0) {
            const std::wstring message = std::wstring(L"Variant holds ") + getter.own + L" type not " + kind.word;
            wrong_kind(message.c_str(), line, getter.name);
        }
    }
}

}  // namespace

StrictVariant::StrictVariant(const StrictVariant& other) : Variant() {
    // The base starts as null and the object already has this class's type here, so copy_from can
    // use the virtual string assignment.
    copy_from(other);
}

StrictVariant& StrictVariant::operator=(const StrictVariant& other) {
    copy_from(other);
    return *this;
}

StrictVariant& StrictVariant::operator=(long long value) {
    assign_int(value);
    return *this;
}

StrictVariant& StrictVariant::operator=(int value) {
    assign_int(value);
    return *this;
}

StrictVariant& StrictVariant::operator=(double value) {
    assign_real(value);
    return *this;
}

StrictVariant& StrictVariant::operator=(bool value) {
    assign_bool(value);
    return *this;
}

StrictVariant& StrictVariant::operator=(const string& value) {
    assign_string(value);
    return *this;
}

bool StrictVariant::GetBoolVal() const {
    refuse_other_kinds(m_type, kGetBool);
    // Past the check the tag is bool or unknown to the table; the tag test makes an unknown one
    // give false.
    return m_type == kVariantBool && flag();
}

long long StrictVariant::GetInt64Val() const {
    refuse_other_kinds(m_type, kGetInt64);
    return is_integer_tag(m_type) ? int_value() : 0;
}

int StrictVariant::GetIntVal() const {
    refuse_other_kinds(m_type, kGetInt);
    // Larger values are not refused but reduced to their low 32 bits: 4294967296 gives 0.
    return is_integer_tag(m_type) ? low_32_bits(int_value()) : 0;
}

double StrictVariant::GetRealVal() const {
    refuse_other_kinds(m_type, kGetReal);
    if (m_type == kVariantReal) {
        return real_value();
    }
    // Reached with an integer only for the number kind, as the check has already thrown for
    // kVariantInt.
    return is_integer_tag(m_type) ? static_cast<double>(int_value()) : 0.0;
}

string StrictVariant::GetStringVal() const {
    refuse_other_kinds(m_type, kGetString);
    // Every listed kind but text has thrown by now, so the word error can come back only for an
    // unknown tag.
    return m_type == kVariantString ? held_text() : string(L"error");
}

bool StrictVariant::operator==(const StrictVariant& other) const {
    // No conversion takes place: integer 3 and real 3.0 are unequal, and so are the int and number
    // kinds with the same value.
    if (m_type != other.m_type) {
        return false;
    }
    switch (m_type) {
    case kVariantNull:
        return true;
    case kVariantBool:
        return m_value.bytes[0] == other.m_value.bytes[0];
    case kVariantNumber:
    case kVariantInt:
        return int_value() == other.int_value();
    case kVariantString:
        // held_text is read directly, so a text cleared by destroy_string compares as empty.
        return std::wcscmp(held_text().c_str(), other.held_text().c_str()) == 0;
    default:
        return std::fabs(real_value() - other.real_value()) <= 1e-9;
    }
}

// May throw: a flag against text, or text against a flag, reaches a getter that refuses the other
// side. Numbers against text or flags are ranked without one.
bool StrictVariant::operator<(const StrictVariant& other) const {
    return less_than(*this, other, *this == other);
}

}  // namespace KYV
