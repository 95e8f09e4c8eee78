/*
 * Checks how properties turn text into values and back, when they notify their listeners, and who
 * owns the items of lists and groups. Two tables drive the conversion tests: one pairs accepted
 * text with its canonical print, the other holds text that must be refused with the old value
 * kept. Their rows carry a factory instead of a property, so the tests start from fresh objects. A
 * subscribed NotificationRecorder collects the codes sent, which shows both that a set was
 * announced and that a refused or purely descriptive change was not.
 */
#include "ui/kyv_data_property.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "common/kyv_error.h"
#include "kyv_notification_recorder.h"
#include "ui/kyv_choice_list.h"

namespace {

using kyvtest::NotificationRecorder;

// One text form: it is read into a fresh property of the kind, and the property then prints
// `printed` (the canonical form).
struct TextCase {
    // Used unchanged as the gtest case name, so it must be unique in its table and hold only
    // letters, digits and underscores.
    const char* name;
    std::function<std::unique_ptr<KYV::DataProperty>()> make;
    const wchar_t* text;
    const wchar_t* printed;
};

// gtest finds this overload through the argument's namespace and prints the row's name instead of
// the bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// Hides the concrete kind P behind a base pointer so that rows of different kinds share one type.
// A new property is made at each call, and ReadsAndPrintsBack calls it twice.
template <class P>
std::function<std::unique_ptr<KYV::DataProperty>()> maker() {
    return [] { return std::make_unique<P>(); };
}

class PropertyText : public testing::TestWithParam<TextCase> {};

TEST_P(PropertyText, ReadsAndPrintsBack) {
    const TextCase& c = GetParam();
    std::unique_ptr<KYV::DataProperty> property = c.make();
    NotificationRecorder listener;
    property->Subscribe(&listener);
    property->SetValueFromText(c.text);
    KYV::string printed;
    EXPECT_EQ(property->GetValueAsText(printed), c.printed);
    // The canonical form reads back to itself.
    std::unique_ptr<KYV::DataProperty> again = c.make();
    // For example, "  3e2xyz" prints as "300", and "300" must print as "300" again. A second,
    // fresh property rules out a value left over from the first read.
    again->SetValueFromText(printed);
    KYV::string reprinted;
    EXPECT_EQ(again->GetValueAsText(reprinted), c.printed);
}

// The rows fix how lenient each kind is. Numbers skip leading blanks and stop at the first
// character they cannot use, so "  3e2xyz" gives 300 and "abc" gives 0. Booleans do not skip
// blanks: "t" is true but " true" is false. Colours keep the low 24 bits, so 7ff0000 becomes
// ff0000, and print in lower case. Fonts accept extra blanks and the style words in either order,
// yet print bold before italic.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PropertyText,
    testing::Values(
        TextCase{"Text", maker<KYV::TextProperty>(), L"hello world", L"hello world"},
        TextCase{"TextEmpty", maker<KYV::TextProperty>(), L"", L""},
        TextCase{"NumberHalf", maker<KYV::NumberProperty>(), L"2.5", L"2.5"},
        TextCase{"NumberWhole", maker<KYV::NumberProperty>(), L"100", L"100"},
        TextCase{"NumberNegative", maker<KYV::NumberProperty>(), L"-0.25", L"-0.25"},
        TextCase{"NumberTrailingZeros", maker<KYV::NumberProperty>(), L"1.50", L"1.5"},
        TextCase{"NumberTiny", maker<KYV::NumberProperty>(), L"0.0000001", L"0"},
        TextCase{"NumberExponentAndTail", maker<KYV::NumberProperty>(), L"  3e2xyz", L"300"},
        TextCase{"NumberNotANumber", maker<KYV::NumberProperty>(), L"abc", L"0"},
        TextCase{"Integer", maker<KYV::IntegerProperty>(), L"-7", L"-7"},
        TextCase{"BoolYes", maker<KYV::BooleanProperty>(), L"Yes", L"true"},
        TextCase{"BoolOne", maker<KYV::BooleanProperty>(), L"1", L"true"},
        TextCase{"BoolT", maker<KYV::BooleanProperty>(), L"t", L"true"},
        TextCase{"BoolEmpty", maker<KYV::BooleanProperty>(), L"", L"false"},
        TextCase{"BoolNo", maker<KYV::BooleanProperty>(), L"no", L"false"},
        TextCase{"BoolZero", maker<KYV::BooleanProperty>(), L"0", L"false"},
        TextCase{"BoolLeadingBlank", maker<KYV::BooleanProperty>(), L" true", L"false"},
        TextCase{"Colour", maker<KYV::RgbColorProperty>(), L"123456", L"123456"},
        TextCase{"ColourUpperCase", maker<KYV::RgbColorProperty>(), L"ABCDEF", L"abcdef"},
        TextCase{"ColourHighBitsIgnored", maker<KYV::RgbColorProperty>(), L"7ff0000", L"ff0000"},
        TextCase{"ColourEmptyIsBlack", maker<KYV::RgbColorProperty>(), L"", L"000000"},
        TextCase{"FontBold", maker<KYV::FontProperty>(), L"'Segoe UI' 10 bold", L"'Segoe UI' 10 bold"},
        TextCase{"FontItalicAnyCase", maker<KYV::FontProperty>(), L"'Arial' 12 ITALIC", L"'Arial' 12 italic"},
        TextCase{"FontBoth", maker<KYV::FontProperty>(), L"  'Courier New'   9  italic bold ",
                 L"'Courier New' 9 bold italic"},
        TextCase{"FontPlain", maker<KYV::FontProperty>(), L"'Tahoma' 8", L"'Tahoma' 8"},
        TextCase{"Image", maker<KYV::ImageProperty>(), L"c:\\pictures\\a.bmp", L"c:\\pictures\\a.bmp"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(DataProperty, EveryValueSetNotifiesEvenWhenUnchanged) {
    KYV::IntegerProperty property;
    NotificationRecorder first, second;
    property.Subscribe(&first);
    property.Subscribe(&second);
    // Assignment, SetValue and SetValueFromText each send 1010, even when 3 replaces 3. A listener
    // that cares about real changes has to compare the values itself.
    property = 3;
    property.SetValue(3);
    property.SetValueFromText(L"3");
    EXPECT_EQ(first.codes, (std::vector<int>{1010, 1010, 1010}));
    EXPECT_EQ(second.codes, first.codes);
    EXPECT_EQ(first.data_pointers, (std::vector<void*>{nullptr, nullptr, nullptr}));
}

TEST(DataProperty, EachValuedKindNotifiesOnSet) {
    NotificationRecorder listener;
    KYV::TextProperty text;
    KYV::NumberProperty number;
    KYV::BooleanProperty flag;
    KYV::RgbColorProperty colour;
    KYV::FontProperty font;
    for (KYV::DataProperty* p :
         std::initializer_list<KYV::DataProperty*>{&text, &number, &flag, &colour, &font})
        p->Subscribe(&listener);
    text = KYV::string(L"a");
    number = 1.5;
    flag = true;
    colour = 0x0000FFul;
    font = KYV::Font(L"Tahoma", false, false, 9, 9);
    // One recorder listens to all five properties, so five sets give five codes in its single
    // list.
    EXPECT_EQ(listener.codes.size(), 5u);
    EXPECT_EQ(double(number), 1.5);
    EXPECT_TRUE(bool(flag));
    EXPECT_EQ(KYV::Font(font).faceName, L"Tahoma");
}

TEST(DataProperty, SettersOfDescriptionNotifyNobody) {
    KYV::TextProperty property;
    NotificationRecorder listener;
    property.Subscribe(&listener);
    // None of these touches the value, so a listener is not told when limits, units or choices
    // change.
    property.SetID(L"id");
    property.SetName(L"Name");
    property.SetUnits(L"pts");
    property.SetMaxChars(5);
    property.SetDefaultChars(9);
    property.SetChoicesFixed(true);
    property.SetDefaultChoice(2);
    EXPECT_TRUE(listener.codes.empty());
}

TEST(DataProperty, ImageTextAndGroupsNotifyNobody) {
    KYV::ImageProperty image;
    KYV::GroupProperty group;
    NotificationRecorder listener;
    image.Subscribe(&listener);
    group.Subscribe(&listener);
    // An image takes its path as text but stays silent, unlike the kinds that send 1010 on a set.
    image.SetValueFromText(L"x.bmp");
    group.SetValueFromText(L"anything");
    // Filled beforehand because a group leaves the caller's string as it was; a caller that reuses
    // a string gets its old text back.
    KYV::string text = L"kept";
    EXPECT_EQ(group.GetValueAsText(text), L"kept");
    EXPECT_TRUE(listener.codes.empty());
}

TEST(DataProperty, ConstructorDefaults) {
    KYV::TextProperty text;
    KYV::NumberProperty number;
    KYV::IntegerProperty integer;
    EXPECT_EQ(text.GetMaxChars(), 0);
    EXPECT_EQ(text.GetDefaultChars(), 40);
    EXPECT_EQ(number.GetMaxChars(), 20);
    // The limit comes from the concrete kind; the CopyTo test relies on an integer starting at 10.
    EXPECT_EQ(integer.GetMaxChars(), 10);
    EXPECT_FALSE(text.IsChoiceBased());
    EXPECT_FALSE(text.AreChoicesFixed());
    EXPECT_EQ(text.GetDefaultChoice(), 0);
}

struct BadText {
    const char* name;
    std::function<std::unique_ptr<KYV::DataProperty>()> make;
    const wchar_t* good;
    const wchar_t* bad;
    const wchar_t* message;  // the bare text thrown, or null for a data_exception
};

void PrintTo(const BadText& c, std::ostream* os) { *os << c.name; }

class RefusedText : public testing::TestWithParam<BadText> {};

// The good value is set before the listener subscribes, so a code in the recorder could come only
// from the refused text. The new text must therefore be parsed completely before the stored value
// is replaced.
TEST_P(RefusedText, ThrowsAndKeepsTheValue) {
    const BadText& c = GetParam();
    std::unique_ptr<KYV::DataProperty> property = c.make();
    property->SetValueFromText(c.good);
    NotificationRecorder listener;
    property->Subscribe(&listener);
    KYV::string before;
    property->GetValueAsText(before);
    // Errors come in two types: a thrown KYV::string, whose words are compared, and a
    // data_exception, where the type alone is checked. EXPECT_THROW cannot compare the words,
    // hence the try block, with ADD_FAILURE for the case that nothing is thrown.
    if (c.message) {
        try {
            property->SetValueFromText(c.bad);
            ADD_FAILURE() << "no error";
        } catch (const KYV::string& text) {
            EXPECT_EQ(text, c.message);
        }
    } else {
        EXPECT_THROW(property->SetValueFromText(c.bad), KYV::data_exception);
    }
    KYV::string after;
    EXPECT_EQ(property->GetValueAsText(after), before);
    EXPECT_TRUE(listener.codes.empty());
}

// Integers are strict where numbers are lenient: an empty text, a plus sign, a leading zero or a
// leading blank is refused. A font's size goes by the same rule, so its message quotes only 'ten',
// not the whole font text. A font text without a size or with an open quote gives a data_exception
// instead.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RefusedText,
    testing::Values(
        BadText{"IntegerEmpty", maker<KYV::IntegerProperty>(), L"5", L"", L"'' is not an integer"},
        BadText{"IntegerPlus", maker<KYV::IntegerProperty>(), L"5", L"+3", L"'+3' is not an integer"},
        BadText{"IntegerLeadingZero", maker<KYV::IntegerProperty>(), L"5", L"07", L"'07' is not an integer"},
        BadText{"IntegerBlank", maker<KYV::IntegerProperty>(), L"5", L" 7", L"' 7' is not an integer"},
        BadText{"ColourNotHex", maker<KYV::RgbColorProperty>(), L"010203", L"12345g", nullptr},
        BadText{"FontBadSize", maker<KYV::FontProperty>(), L"'Arial' 10", L"'Arial' ten",
                L"'ten' is not an integer"},
        BadText{"FontOneField", maker<KYV::FontProperty>(), L"'Arial' 10", L"'Arial'", nullptr},
        BadText{"FontUnclosedQuote", maker<KYV::FontProperty>(), L"'Arial' 10", L"'Arial 10", nullptr}),
    [](const testing::TestParamInfo<BadText>& info) { return std::string(info.param.name); });

TEST(DataProperty, ColourTextIsRedGreenBlue) {
    KYV::RgbColorProperty colour;
    // RGB keeps red in the lowest byte, so this value is 0x563412 while its text is "123456". The
    // conversion has to swap red and blue both ways: "ff0000" reads as 0x0000FF.
    colour = static_cast<unsigned long>(RGB(0x12, 0x34, 0x56));
    KYV::string text;
    EXPECT_EQ(colour.GetValueAsText(text), L"123456");
    colour.SetValueFromText(L"ff0000");
    EXPECT_EQ(colour.GetValue(), static_cast<unsigned long>(RGB(255, 0, 0)));
}

// The text form has no field for leading, so the 10 in "'Segoe UI' 10 bold" supplies both size and
// leading.
TEST(DataProperty, FontTextSetsLeadingToTheSize) {
    KYV::FontProperty font;
    font.SetValueFromText(L"'Segoe UI' 10 bold");
    const KYV::Font value = font.GetValue();
    EXPECT_EQ(value.faceName, L"Segoe UI");
    EXPECT_EQ(value.size, 10);
    EXPECT_EQ(value.leading, 10);
    EXPECT_TRUE(value.bold);
    EXPECT_FALSE(value.italic);
}

// The source's widths 4 and 7 and its value 42 are set to differ from the target's, so a copied
// one would show. The choice list is shared by pointer, not cloned; it is declared first and so
// outlives both properties.
TEST(DataProperty, CopyToCopiesTheDescriptionButNotTheValueOrWidths) {
    KYV::ChoiceList choices;
    KYV::IntegerProperty from, to;
    from.SetID(L"id");
    from.SetName(L"Name");
    from.SetUnits(L"ms");
    from.SetChoiceList(&choices);
    from.SetChoicesFixed(true);
    from.SetDefaultChoice(3);
    from.SetMaxChars(4);
    from.SetDefaultChars(7);
    from = 42;
    to = 1;
    from.CopyTo(&to);
    EXPECT_EQ(to.GetID(), L"id");
    EXPECT_EQ(to.GetName(), L"Name");
    EXPECT_EQ(to.GetUnits(), L"ms");
    EXPECT_EQ(to.GetChoiceList(), &choices);
    EXPECT_TRUE(to.IsChoiceBased());
    EXPECT_TRUE(to.AreChoicesFixed());
    EXPECT_EQ(to.GetDefaultChoice(), 3);
    EXPECT_EQ(to.GetValue(), 1);
    EXPECT_EQ(to.GetMaxChars(), 10);
    EXPECT_EQ(to.GetDefaultChars(), 40);
}

// Returns a raw pointer for AddItem; the list then owns the item and deletes it, so it must go
// into one list only.
KYV::IntegerProperty* integer_item(int value, const wchar_t* name = L"") {
    auto* item = new KYV::IntegerProperty;
    item->SetName(name);
    *item = value;
    return item;
}

TEST(ChoiceList, EnumeratedListsGiveCaptionsAndNumbers) {
    KYV::EnumeratedChoiceList list(2);
    list.AddItem(integer_item(10, L"Low"));
    list.AddItem(integer_item(20, L"High"));
    KYV::string name;
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetItemName(0, name), L"Low");
    EXPECT_EQ(list.GetItemName(1, name), L"High");
    // In an enumerated list the caption is the item's name and the data its integer value, so
    // "Low" stands for 10.
    EXPECT_EQ(list.GetItemData(0), 10);
    EXPECT_EQ(list.GetItemData(1), 20);
}

TEST(ChoiceList, PlainListsGiveValueTextsAndNoData) {
    KYV::ChoiceList list;
    EXPECT_TRUE(list.IsEmpty());
    list.AddItem(integer_item(25));
    list.AddItem(integer_item(50));
    auto* text = new KYV::TextProperty;
    *text = KYV::string(L"Arial");
    list.AddItem(text);
    KYV::string name;
    EXPECT_EQ(list.GetItemName(0, name), L"25");
    EXPECT_EQ(list.GetItemName(1, name), L"50");
    EXPECT_EQ(list.GetItemName(2, name), L"Arial");
    // A plain list gives 0 as data even for the integer 25; callers must use the value text or the
    // item itself.
    EXPECT_EQ(list.GetItemData(0), 0);
    EXPECT_EQ(list.GetItemData(1), 0);
    EXPECT_EQ(list.GetItem(2), text);
}

// Counts its destructions, to see who deletes what.
class CountedProperty : public KYV::TextProperty {
public:
    // Takes the counter by reference, so the counter must outlive the property: the destructor
    // still writes to it.
    explicit CountedProperty(int& deaths) : m_deaths(deaths) {}
    ~CountedProperty() override { ++m_deaths; }

private:
    int& m_deaths;
};

TEST(ChoiceList, OwnsItsItemsButGroupsDoNot) {
    int deaths = 0;
    {
        // The inner scope ends the list's life before the count is read; its two items must be
        // deleted with it.
        KYV::ChoiceList list;
        list.AddItem(new CountedProperty(deaths));
        list.AddItem(new CountedProperty(deaths));
    }
    EXPECT_EQ(deaths, 2);
    deaths = 0;
    KYV::ChoiceList disposed;
    disposed.AddItem(new CountedProperty(deaths));
    // Dispose deletes the items at once and leaves the list empty, so its destructor has nothing
    // left to delete a second time.
    disposed.Dispose();
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(disposed.IsEmpty());

    deaths = 0;
    // Lives on the stack, so a group that deleted its children would free memory that was never
    // allocated with new. The group holds only the pointer, and the child has to outlive it.
    CountedProperty child(deaths);
    {
        KYV::GroupProperty group;
        group.Add(&child);
        EXPECT_EQ(group.GetCount(), 1);
        EXPECT_EQ(group.GetItem(0), &child);
    }
    EXPECT_EQ(deaths, 0);
}

}  // namespace
