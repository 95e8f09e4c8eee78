/*
 * Holds one value per property type, converts it to and from text and tells the listeners about
 * changes. For the types with a SetValue, text is parsed first and then passed to it, and SetValue
 * stores and broadcasts; assignment takes the same route. Group and image properties have no
 * SetValue, and text given to them notifies nobody. Choice lists and group children are borrowed
 * pointers that must stay valid while in use.
 */
#include "ui/kyv_data_property.h"

#include "common/kyv_error.h"

namespace KYV {

DataProperty::DataProperty() = default;

DataProperty::~DataProperty() = default;

// Works through the virtual setters, so overrides in the target take effect. The choice list is
// shared, not duplicated, and a null target is ignored.
void DataProperty::CopyTo(DataProperty* other) const {
    if (!other) return;
    other->SetDefaultChoice(m_defaultChoice);
    other->SetChoicesFixed(m_choicesFixed);
    other->SetID(m_id);
    other->SetName(m_name);
    other->SetChoiceList(m_choiceList);
    other->SetUnits(m_units);
}

const string& DataProperty::GetID() const { return m_id; }
void DataProperty::SetID(const string& id) { m_id = id; }
const string& DataProperty::GetName() const { return m_name; }
void DataProperty::SetName(const string& name) { m_name = name; }
void DataProperty::SetChoiceList(const ChoiceList* choices) { m_choiceList = choices; }
const ChoiceList* DataProperty::GetChoiceList() const { return m_choiceList; }
bool DataProperty::AreChoicesFixed() const { return m_choicesFixed; }
void DataProperty::SetChoicesFixed(bool fixed) { m_choicesFixed = fixed; }
// Depends on the pointer alone: an empty list still makes the property choice based, and setting
// null ends that.
bool DataProperty::IsChoiceBased() const { return m_choiceList != nullptr; }
int DataProperty::GetDefaultChoice() const { return m_defaultChoice; }
void DataProperty::SetDefaultChoice(int index) { m_defaultChoice = index; }
int DataProperty::GetMaxChars() const { return m_maxChars; }
void DataProperty::SetMaxChars(int chars) { m_maxChars = chars; }
int DataProperty::GetDefaultChars() const { return m_defaultChars; }
void DataProperty::SetDefaultChars(int chars) { m_defaultChars = chars; }
void DataProperty::SetUnits(const string& units) { m_units = units; }
const string& DataProperty::GetUnits() const { return m_units; }

// Text.

string& TextProperty::GetValueAsText(string& text) const { return text = m_value; }

void TextProperty::SetValueFromText(const string& text) { SetValue(text); }

// The value is stored before the broadcast, so a listener that reads it back sees the new one. The
// other SetValue methods keep this order.
void TextProperty::SetValue(const string& value) {
    m_value = value;
    NotifyListeners(kPropertyValueSet, nullptr);
}

TextProperty& TextProperty::operator=(const string& value) {
    SetValue(value);
    return *this;
}

// Number.

NumberProperty::NumberProperty() { m_maxChars = 20; }

string& NumberProperty::GetValueAsText(string& text) const {
    // %f writes six decimals, so 2.5 starts as "2.500000", and a value such as 0.0000001 comes out
    // as "0".
    text.format(L"%f", m_value);
    // Only a text ending in "0" is trimmed, so "inf" and "nan" stay as they are.
    if (!text.empty() && text.back() == L'0') {
        // The decimal point stops the trimming, so zeros of the whole part survive: "100.000000"
        // becomes "100." and then "100".
        text.erase(text.find_last_not_of(L'0') + 1);
        if (!text.empty() && text.back() == L'.') text.pop_back();
    }
    return text;
}

void NumberProperty::SetValueFromText(const string& text) { SetValue(to_double(text)); }

void NumberProperty::SetValue(double value) {
    m_value = value;
    NotifyListeners(kPropertyValueSet, nullptr);
}

NumberProperty& NumberProperty::operator=(double value) {
    SetValue(value);
    return *this;
}

// Integer.

IntegerProperty::IntegerProperty() { m_maxChars = 10; }

string& IntegerProperty::GetValueAsText(string& text) const { return text.format(L"%d", m_value); }

// The conversion runs before SetValue, so when it throws, neither the value nor the listeners are
// touched.
void IntegerProperty::SetValueFromText(const string& text) { SetValue(to_int(text)); }

void IntegerProperty::SetValue(int value) {
    m_value = value;
    NotifyListeners(kPropertyValueSet, nullptr);
}

IntegerProperty& IntegerProperty::operator=(int value) {
    SetValue(value);
    return *this;
}

// Boolean.

string& BooleanProperty::GetValueAsText(string& text) const { return text = m_value ? L"true" : L"false"; }

void BooleanProperty::SetValueFromText(const string& text) {
    // Looks at the first character only: "yes" and "10" are true, while " true" with a leading
    // blank and an empty text are false.
    SetValue(!text.empty() && string(L"tTyY1").find(text[0]) != string::npos);
}

void BooleanProperty::SetValue(bool value) {
    m_value = value;
    NotifyListeners(kPropertyValueSet, nullptr);
}

BooleanProperty& BooleanProperty::operator=(bool value) {
    SetValue(value);
    return *this;
}

// Colour.

string& RgbColorProperty::GetValueAsText(string& text) const {
    return text.format(L"%02x%02x%02x", GetRValue(m_value), GetGValue(m_value), GetBValue(m_value));
}

void RgbColorProperty::SetValueFromText(const string& text) {
    const uint64_t n = hex_to_int(text);
    // The text has red highest and the Win32 value has it lowest, so the bytes swap: "ff8000"
    // gives 0x0080FF. Digits above the lowest six are masked off.
    SetValue(RGB((n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF));
}

void RgbColorProperty::SetValue(unsigned long value) {
    m_value = value;
    NotifyListeners(kPropertyValueSet, nullptr);
}

RgbColorProperty& RgbColorProperty::operator=(unsigned long value) {
    SetValue(value);
    return *this;
}

// Font.

string& FontProperty::GetValueAsText(string& text) const {
    // The quotes keep a face name with blanks in one field when the text is read back. The leading
    // is not written.
    return text.format(L"'%s' %d%s%s", m_value.faceName.c_str(), m_value.size, m_value.bold ? L" bold" : L"",
                       m_value.italic ? L" italic" : L"");
}

namespace {
[[noreturn]] void refuse_font_text(const string& text) {
    string message;
    message.format(L"'%s' is not a font text", text.c_str());
    KYV_THROW(data_exception, message);
}

// Fields between blanks; a field that opens with a quote runs to the next quote, blanks included.
std::vector<string> font_fields(const string& text) {
    // The text 'Mono Sans' 12 bold gives the fields 'Mono Sans', 12 and bold; the quotes stay on
    // for the caller to strip. Only the blank separates, and a quote counts only at the start of a
    // field.
    std::vector<string> fields;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == L' ') {
            ++i;
            continue;
        }
        size_t end;
        if (text[i] == L'\'') {
            const size_t close = text.find(L'\'', i + 1);
            if (close == string::npos) refuse_font_text(text);
            // The field ends right after the closing quote, so a size may follow without a blank.
            end = close + 1;
        } else {
            end = text.find(L' ', i);
            if (end == string::npos) end = text.size();
        }
        fields.push_back(text.substr(i, end - i));
        i = end;
    }
    return fields;
}
}  // namespace

void FontProperty::SetValueFromText(const string& text) {
    const std::vector<string> fields = font_fields(text);
    if (fields.size() < 2) refuse_font_text(text);
    // Filled apart from m_value, so a size that fails to convert leaves the current font alone.
    // What the text does not mention takes the defaults of Font, not the current settings.
    Font font;
    const string& face = fields[0];
    const bool quoted = face.size() >= 2 && face.front() == L'\'' && face.back() == L'\'';
    // A face without quotes must be one word: in Mono Sans 12 the second field is Sans, which is
    // refused as a size.
    font.faceName = quoted ? string(face.substr(1, face.size() - 2)) : face;
    font.size = to_int(fields[1]);
    font.leading = font.size;
    // Style words may come in either order and any case; unknown words are skipped.
    for (size_t i = 2; i < fields.size(); ++i) {
        if (strequal_ci(fields[i], L"bold")) font.bold = true;
        if (strequal_ci(fields[i], L"italic")) font.italic = true;
    }
    SetValue(font);
}

void FontProperty::SetValue(const Font& value) {
    m_value = value;
    NotifyListeners(kPropertyValueSet, nullptr);
}

FontProperty& FontProperty::operator=(const Font& value) {
    SetValue(value);
    return *this;
}

// Group.

string& GroupProperty::GetValueAsText(string& text) const { return text; }

void GroupProperty::SetValueFromText(const string&) {}

int GroupProperty::GetCount() const { return static_cast<int>(m_children.size()); }

void GroupProperty::Add(DataProperty* child) { m_children.push_back(child); }

// The index must lie between 0 and GetCount() - 1; a negative one would turn into a huge size_t.
DataProperty* GroupProperty::GetItem(int index) const { return m_children[size_t(index)]; }

// Image.

string& ImageProperty::GetValueAsText(string& text) const { return text = m_path; }

void ImageProperty::SetValueFromText(const string& text) { m_path = text; }

}  // namespace KYV
