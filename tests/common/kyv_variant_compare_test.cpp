// StrictVariant's kind checks, comparisons of both variant classes, and copying.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/kyv_error.h"
#include "common/kyv_variant.h"

namespace {

using KYV::LiberalVariant;
using KYV::StrictVariant;

// Reaches the tags that no assignment stores (kVariantNumber, unknown tags).
class TaggedStrict : public StrictVariant {
public:
    TaggedStrict(unsigned int tag, long long value) {
        // The assignment sets the tag itself, so the wanted tag has to be written after it. The
        // value stays stored as a 64-bit integer whatever the tag then claims.
        StrictVariant::operator=(value);
        m_type = tag;
    }
};

// Same trick for the liberal class; here it is used to reach an unknown tag.
class TaggedLiberal : public LiberalVariant {
public:
    TaggedLiberal(unsigned int tag, long long value) {
        LiberalVariant::operator=(value);
        m_type = tag;
    }
};

// The values index the messages and lines arrays of a row, and the test loops from kBool to
// kString, so the order must match the columns and kString must stay last.
enum Getter { kBool, kInt64, kInt, kReal, kString };

// Row of the strict table: the kind held, then per getter either "" (returns) or the message.
struct StrictRow {
    const char* held;
    unsigned int tag;
    const char* messages[5];
    // Line number the exception reports, different for each refused pair of held kind and getter.
    // A getter that returns has 0 here, which is never compared.
    int lines[5];
};

// A number may be read as int64, int or real, while an int may be read as int64 or int but not as
// real. The bool, string and real rows accept just their own getter.
const StrictRow kStrictRows[] = {
    {"bool", KYV::kVariantBool,
     {"", "Variant holds int64 type not bool", "Variant holds int type not bool", "Variant holds real type not bool",
      "Variant holds string type not bool"},
     {0, 440, 466, 492, 518}},
    {"string", KYV::kVariantString,
     {"Variant holds bool type not string", "Variant holds int64 type not string", "Variant holds int type not string",
      "Variant holds real type not string", ""},
     {426, 452, 478, 504, 0}},
    {"number", KYV::kVariantNumber,
     {"Variant holds bool type not number", "", "", "", "Variant holds string type not number"},
     {423, 0, 0, 0, 527}},
    {"int", KYV::kVariantInt,
     {"Variant holds bool type not int", "", "", "Variant holds real type not int", "Variant holds string type not int"},
     {417, 0, 0, 495, 521}},
    {"real", KYV::kVariantReal,
     {"Variant holds bool type not real", "Variant holds int64 type not real", "Variant holds int type not real", "",
      "Variant holds string type not real"},
     {420, 446, 472, 0, 524}},
};

// The caller owns the result. Kinds that an assignment can produce directly are built that way;
// int and number go through the tagged class so that both hold the same 64-bit value.
StrictVariant* make_strict(unsigned int tag) {
    switch (tag) {
    case KYV::kVariantBool: {
        auto* v = new StrictVariant;
        *v = true;
        return v;
    }
    // The text looks like a number on purpose: the numeric getters must refuse it for its kind,
    // not for its content.
    case KYV::kVariantString: {
        auto* v = new StrictVariant;
        *v = L"7";
        return v;
    }
    case KYV::kVariantReal: {
        auto* v = new StrictVariant;
        *v = 7.5;
        return v;
    }
    default:
        // 0x100000007 is 4294967303, too big for 32 bits, with 7 in its low half.
        return new TaggedStrict(tag, 0x100000007LL);
    }
}

// Results are dropped, since the caller only wants to know whether the getter throws.
void call(const StrictVariant& v, int getter) {
    switch (getter) {
    case kBool: v.GetBoolVal(); break;
    case kInt64: v.GetInt64Val(); break;
    case kInt: v.GetIntVal(); break;
    case kReal: v.GetRealVal(); break;
    default: v.GetStringVal(); break;
    }
}

TEST(StrictVariant, HandsOutOnlyTheKindHeld) {
    for (const StrictRow& row : kStrictRows) {
        // One variant serves the whole row, so a refused getter must leave it fit for the next
        // one.
        std::unique_ptr<StrictVariant> v(make_strict(row.tag));
        for (int g = kBool; g <= kString; ++g) {
            SCOPED_TRACE(std::string(row.held) + " getter " + std::to_string(g));
            if (row.messages[g][0] == 0) {
                EXPECT_NO_THROW(call(*v, g));
                continue;
            }
            try {
                call(*v, g);
                // Not fatal, so the remaining getters are still tried. An exception of another
                // type isn't caught here and fails the test.
                ADD_FAILURE() << "no exception";
            } catch (const KYV::incorrect_type_request_exception& e) {
                EXPECT_STREQ(row.messages[g], e.narrow_message());
                EXPECT_EQ(row.lines[g], e.line());
            }
        }
    }
}

TEST(StrictVariant, ValuesOfTheKindHeld) {
    TaggedStrict number(KYV::kVariantNumber, 0x100000007LL);
    EXPECT_EQ(0x100000007LL, number.GetInt64Val());
    // Narrowing keeps the low 32 bits of 0x100000007, so the result is 7 and no error is raised.
    EXPECT_EQ(7, number.GetIntVal());
    EXPECT_DOUBLE_EQ(4294967303.0, number.GetRealVal());
    StrictVariant i;
    i = -5;
    EXPECT_EQ(-5LL, i.GetInt64Val());
    StrictVariant t;
    t = L"abc";
    EXPECT_EQ(L"abc", t.GetStringVal());
    StrictVariant r;
    r = 0.25;
    EXPECT_DOUBLE_EQ(0.25, r.GetRealVal());
}

// Both classes read an unknown tag alike except for the text they give.
void ExpectNeutralValues(const KYV::Variant& v, const wchar_t* text) {
    // The callers store 99 under tag 7, so a zero or false shows that the getters go by the tag
    // and don't fall back on the stored value.
    EXPECT_FALSE(v.GetBoolVal());
    EXPECT_EQ(0, v.GetInt64Val());
    EXPECT_EQ(0, v.GetIntVal());
    EXPECT_EQ(0.0, v.GetRealVal());
    EXPECT_EQ(text, v.GetStringVal());
}

TEST(Variant, UnknownTagGivesNeutralValues) {
    {
        SCOPED_TRACE("strict");
        ExpectNeutralValues(TaggedStrict(7, 99), L"error");
    }
    {
        SCOPED_TRACE("liberal");
        ExpectNeutralValues(TaggedLiberal(7, 99), L"");
    }
}

// ---- comparisons ----

LiberalVariant lv_null() { return LiberalVariant(); }
// The overloads let a table row build its operand in one expression. Integers need the LL suffix:
// a plain int converts equally well to long long, double and bool, so the call would be ambiguous.
LiberalVariant lv(long long x) { LiberalVariant v; v = x; return v; }
LiberalVariant lv(double x) { LiberalVariant v; v = x; return v; }
LiberalVariant lv(bool x) { LiberalVariant v; v = x; return v; }
LiberalVariant lv(const wchar_t* x) { LiberalVariant v; v = x; return v; }

struct CompareCase {
    const char* name;
    LiberalVariant a;
    LiberalVariant b;
    // Both flags false means that a sorts after b.
    bool equal;
    bool less;
};

TEST(LiberalVariant, EqualityAndOrder) {
    // The left operand's kind decides how numbers compare. Int 3 against real 3.7 reads the right
    // side as 3, so they are equal; the other way round 3.7 is compared with 3.0 and they differ,
    // so equality isn't symmetric across kinds. Null equals null and sorts before the rest. Text
    // is never matched with a number by its digits: int 2 sorts before text "1". Two texts compare
    // by character, which puts "10" before "9".
    const CompareCase cases[] = {
        {"int 3 vs real 3.7", lv(3LL), lv(3.7), true, false},
        {"real 3.7 vs int 3", lv(3.7), lv(3LL), false, false},
        {"real 2.5 vs int 3", lv(2.5), lv(3LL), false, true},
        {"int 1 vs real 2.5", lv(1LL), lv(2.5), false, true},
        {"text 3 vs int 3", lv(L"3"), lv(3LL), false, false},
        {"int 3 vs text 3", lv(3LL), lv(L"3"), false, true},
        {"reals within 1e-9", lv(1.0), lv(1.0000000005), true, false},
        {"reals apart", lv(1.0), lv(1.00001), false, true},
        {"null vs null", lv_null(), lv_null(), true, false},
        {"null vs int", lv_null(), lv(-100LL), false, true},
        {"int vs null", lv(-100LL), lv_null(), false, false},
        {"null vs text", lv_null(), lv(L""), false, true},
        {"int 2 vs text 1", lv(2LL), lv(L"1"), false, true},
        {"text 1 vs int 2", lv(L"1"), lv(2LL), false, false},
        {"text 10 vs text 9", lv(L"10"), lv(L"9"), false, true},
        {"text case counts", lv(L"a"), lv(L"A"), false, false},
        {"same text", lv(L"abc"), lv(L"abc"), true, false},
        {"false vs true", lv(false), lv(true), false, true},
        {"true vs true", lv(true), lv(true), true, false},
        {"real vs flag", lv(0.5), lv(true), false, true},
        {"int vs int", lv(-2LL), lv(5LL), false, true},
        {"large ints", lv(5000000000LL), lv(5000000001LL), false, true},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.equal, c.a == c.b);
        EXPECT_EQ(c.less, c.a < c.b);
        // Nothing may sort before itself, a property that ordered containers and sorting rely on.
        EXPECT_FALSE(c.a < c.a);
    }
}

TEST(LiberalVariant, FlagAgainstTextConvertsTheText) {
    // The text is read as a flag, giving false < true.
    EXPECT_TRUE(lv(false) < lv(L"true"));
    EXPECT_FALSE(lv(true) < lv(L"1"));
    // This text has no reading as a flag, so the comparison throws instead of giving an answer.
    // The exception type is the one named for integers.
    EXPECT_THROW(lv(false) < lv(L"maybe"), KYV::cant_convert_to_int_exception);
    // The other side is converted whatever this flag holds.
    EXPECT_THROW(lv(true) < lv(L"maybe"), KYV::cant_convert_to_int_exception);
}

TEST(StrictVariant, EqualityNeedsTheSameKind) {
    StrictVariant i, r, r2, t, t2, n1, n2;
    i = 3;
    r = 3.0;
    // Differs from r by about 1e-10, which is within the tolerance for equal reals.
    r2 = 3.0000000001;
    t = L"x";
    t2 = L"x";
    // Unlike the liberal class, an int and a real are unequal here even when their values agree.
    EXPECT_FALSE(i == r);
    EXPECT_TRUE(r == r2);
    EXPECT_TRUE(t == t2);
    EXPECT_TRUE(n1 == n2);
    EXPECT_FALSE(n1 == i);
    // Comparing a null is allowed although reading one throws; it sorts below the int.
    EXPECT_TRUE(n1 < i);
    EXPECT_TRUE(i < t);
    EXPECT_TRUE(r < t);
    EXPECT_FALSE(t < i);
    StrictVariant flag;
    flag = true;
    // A text against a flag reads the flag as text, which a strict variant refuses.
    EXPECT_THROW(t < flag, KYV::incorrect_type_request_exception);
    // A flag against anything but a flag reads the other side as a flag, refused likewise.
    StrictVariant falseFlag;
    falseFlag = false;
    // With a flag on both sides no conversion is needed, so nothing is refused.
    EXPECT_TRUE(falseFlag < flag);
    EXPECT_FALSE(flag < falseFlag);
    EXPECT_THROW(flag < i, KYV::incorrect_type_request_exception);
    EXPECT_THROW(falseFlag < t, KYV::incorrect_type_request_exception);
}

// ---- ownership of text ----

TEST(LiberalVariant, CopiesOwnTheirText) {
    LiberalVariant a;
    a = L"first";
    LiberalVariant b(a);
    LiberalVariant c;
    c = a;
    // Replacing the source text after both copies were made shows whether either of them still
    // shares its storage.
    a = L"second";
    EXPECT_EQ(L"first", b.GetStringVal());
    EXPECT_EQ(L"first", c.GetStringVal());
    // Assigning a number over text has to replace the tag along with the value.
    b = 5;
    EXPECT_EQ(KYV::kVariantInt, b.GetVariantType());
    EXPECT_EQ(5, b.GetIntVal());
    // The reference makes this a self-assignment. An operator that released its old text before
    // copying would lose the very text it is about to copy.
    LiberalVariant& self = c;
    c = self;
    EXPECT_EQ(L"first", c.GetStringVal());
}

TEST(LiberalVariant, CopyOfNumberKeepsTagAndValue) {
    LiberalVariant a;
    a = 2.75;
    LiberalVariant b;
    // The target starts out with text, so taking over a real must switch both tag and value and
    // leave no trace of the text.
    b = L"text to be released";
    b = a;
    EXPECT_EQ(KYV::kVariantReal, b.GetVariantType());
    EXPECT_DOUBLE_EQ(2.75, b.GetRealVal());
}

TEST(StrictVariant, CopiesOwnTheirText) {
    StrictVariant a;
    a = L"kept";
    StrictVariant b(a);
    StrictVariant c;
    c.copy_from(a);
    // The source gives up its text here, so b and c can pass only with copies of their own.
    a = 1;
    EXPECT_EQ(L"kept", b.GetStringVal());
    EXPECT_EQ(L"kept", c.GetStringVal());
}

TEST(Variant, DestroyStringKeepsTheTag) {
    LiberalVariant v;
    v = L"gone";
    // The text goes but the tag stays, so the variant reads as an empty string and not as null.
    v.destroy_string();
    EXPECT_EQ(KYV::kVariantString, v.GetVariantType());
    EXPECT_EQ(L"", v.GetStringVal());
    // Copying must cope with a string tag that has no text behind it.
    LiberalVariant copy(v);
    EXPECT_EQ(L"", copy.GetStringVal());
}

}  // namespace
