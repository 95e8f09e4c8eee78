#pragma once
// Variants: one value of null, flag, text, 64-bit integer or real.
// LiberalVariant converts between kinds on the way out; StrictVariant hands the
// value out only as the kind it holds.

#include <cstdint>

#include "common/kyv_string.h"

namespace KYV {

enum VariantType : unsigned int {
    kVariantNull = 0,
    kVariantBool = 11,
    kVariantString = 12,
    kVariantNumber = 13,  // read like kVariantInt; nothing here stores it
    kVariantInt = 14,
    kVariantReal = 15,
};

class Variant {
public:
    Variant() = default;
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    virtual ~Variant();

    virtual Variant& operator=(long long value) = 0;
    virtual Variant& operator=(int value) = 0;
    virtual Variant& operator=(double value) = 0;
    virtual Variant& operator=(bool value) = 0;
    virtual Variant& operator=(const string& value) = 0;

    virtual operator bool() const = 0;
    virtual operator long long() const = 0;
    virtual operator int() const = 0;
    virtual operator double() const = 0;
    virtual operator string() const = 0;

    virtual VariantType GetVariantType() const;

    virtual bool GetBoolVal() const = 0;
    virtual long long GetInt64Val() const = 0;
    virtual int GetIntVal() const = 0;
    virtual double GetRealVal() const = 0;
    virtual string GetStringVal() const = 0;

    // Takes a copy of other's value; text is copied, never shared.
    virtual void copy_from(const Variant& other);

    // Frees the owned text and clears the pointer; the tag stays.
    void destroy_string();

protected:
    // Shared by both variant classes so that their assignments behave alike.
    void assign_int(long long value);
    void assign_real(double value);
    void assign_bool(bool value);
    void assign_string(const string& value);

    bool flag() const { return m_value.bytes[0] != 0; }
    long long int_value() const { return m_value.i; }
    double real_value() const { return m_value.d; }
    const string* text() const { return m_value.s; }
    static bool is_integer_tag(unsigned int tag) { return tag == kVariantInt || tag == kVariantNumber; }
    static int low_32_bits(long long value) { return static_cast<int>(static_cast<unsigned int>(value)); }
    // The held text; empty when destroy_string has cleared it.
    string held_text() const;
    // The ordering both classes share; equal is the caller's own operator== result.
    static bool less_than(const Variant& a, const Variant& b, bool equal);

    unsigned int m_type = kVariantNull;
    union {
        unsigned char bytes[8];  // a flag lives in bytes[0] alone
        long long i;
        double d;
        string* s;  // owned while m_type is kVariantString
    } m_value{};
};

class LiberalVariant : public Variant {
public:
    LiberalVariant() = default;
    LiberalVariant(const LiberalVariant& other);
    LiberalVariant& operator=(const LiberalVariant& other);

    LiberalVariant& operator=(long long value) override;
    LiberalVariant& operator=(int value) override;
    LiberalVariant& operator=(double value) override;
    LiberalVariant& operator=(bool value) override;
    LiberalVariant& operator=(const string& value) override;
    // Keeps a text literal from binding to the bool assignment.
    LiberalVariant& operator=(const wchar_t* value) { return *this = string(value); }

    operator bool() const override { return GetBoolVal(); }
    operator long long() const override { return GetInt64Val(); }
    operator int() const override { return GetIntVal(); }
    operator double() const override { return GetRealVal(); }
    operator string() const override { return GetStringVal(); }

    bool GetBoolVal() const override;
    long long GetInt64Val() const override;
    int GetIntVal() const override;
    double GetRealVal() const override;
    string GetStringVal() const override;

    // Mixed integer and real compare in this side's kind (integer 3 == real 3.7, not the reverse).
    virtual bool operator==(const LiberalVariant& other) const;
    // Nulls first, then numbers, then texts and flags.
    virtual bool operator<(const LiberalVariant& other) const;
};

class StrictVariant : public Variant {
public:
    StrictVariant() = default;
    StrictVariant(const StrictVariant& other);
    StrictVariant& operator=(const StrictVariant& other);

    StrictVariant& operator=(long long value) override;
    StrictVariant& operator=(int value) override;
    StrictVariant& operator=(double value) override;
    StrictVariant& operator=(bool value) override;
    StrictVariant& operator=(const string& value) override;
    StrictVariant& operator=(const wchar_t* value) { return *this = string(value); }

    operator bool() const override { return GetBoolVal(); }
    operator long long() const override { return GetInt64Val(); }
    operator int() const override { return GetIntVal(); }
    operator double() const override { return GetRealVal(); }
    operator string() const override { return GetStringVal(); }

    bool GetBoolVal() const override;
    long long GetInt64Val() const override;
    int GetIntVal() const override;
    double GetRealVal() const override;
    string GetStringVal() const override;

    virtual bool operator==(const StrictVariant& other) const;
    virtual bool operator<(const StrictVariant& other) const;
};

}  // namespace KYV
