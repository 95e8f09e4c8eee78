#include <cmath>
#include <cwchar>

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

}  // namespace

StrictVariant::StrictVariant(const StrictVariant& other) : Variant() {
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
    switch (m_type) {
    case kVariantNull:
        null_value(429, "GetBoolVal");
    case kVariantBool:
        return flag();
    case kVariantInt:
        wrong_kind(L"Variant holds bool type not int", 417, "GetBoolVal");
    case kVariantReal:
        wrong_kind(L"Variant holds bool type not real", 420, "GetBoolVal");
    case kVariantNumber:
        wrong_kind(L"Variant holds bool type not number", 423, "GetBoolVal");
    case kVariantString:
        wrong_kind(L"Variant holds bool type not string", 426, "GetBoolVal");
    default:
        return false;
    }
}

long long StrictVariant::GetInt64Val() const {
    switch (m_type) {
    case kVariantNull:
        null_value(455, "GetInt64Val");
    case kVariantBool:
        wrong_kind(L"Variant holds int64 type not bool", 440, "GetInt64Val");
    case kVariantReal:
        wrong_kind(L"Variant holds int64 type not real", 446, "GetInt64Val");
    case kVariantString:
        wrong_kind(L"Variant holds int64 type not string", 452, "GetInt64Val");
    case kVariantNumber:
    case kVariantInt:
        return int_value();
    default:
        return 0;
    }
}

int StrictVariant::GetIntVal() const {
    switch (m_type) {
    case kVariantNull:
        null_value(481, "GetIntVal");
    case kVariantBool:
        wrong_kind(L"Variant holds int type not bool", 466, "GetIntVal");
    case kVariantReal:
        wrong_kind(L"Variant holds int type not real", 472, "GetIntVal");
    case kVariantString:
        wrong_kind(L"Variant holds int type not string", 478, "GetIntVal");
    case kVariantNumber:
    case kVariantInt:
        return low_32_bits(int_value());
    default:
        return 0;
    }
}

double StrictVariant::GetRealVal() const {
    switch (m_type) {
    case kVariantNull:
        null_value(507, "GetRealVal");
    case kVariantBool:
        wrong_kind(L"Variant holds real type not bool", 492, "GetRealVal");
    case kVariantInt:
        wrong_kind(L"Variant holds real type not int", 495, "GetRealVal");
    case kVariantString:
        wrong_kind(L"Variant holds real type not string", 504, "GetRealVal");
    case kVariantNumber:
        return static_cast<double>(int_value());
    case kVariantReal:
        return real_value();
    default:
        return 0.0;
    }
}

string StrictVariant::GetStringVal() const {
    switch (m_type) {
    case kVariantNull:
        null_value(533, "GetStringVal");
    case kVariantBool:
        wrong_kind(L"Variant holds string type not bool", 518, "GetStringVal");
    case kVariantInt:
        wrong_kind(L"Variant holds string type not int", 521, "GetStringVal");
    case kVariantReal:
        wrong_kind(L"Variant holds string type not real", 524, "GetStringVal");
    case kVariantNumber:
        wrong_kind(L"Variant holds string type not number", 527, "GetStringVal");
    case kVariantString:
        return held_text();
    default:
        return string(L"error");
    }
}

bool StrictVariant::operator==(const StrictVariant& other) const {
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
        return std::wcscmp(held_text().c_str(), other.held_text().c_str()) == 0;
    default:
        return std::fabs(real_value() - other.real_value()) <= 1e-9;
    }
}

bool StrictVariant::operator<(const StrictVariant& other) const {
    return less_than(*this, other, *this == other);
}

}  // namespace KYV
