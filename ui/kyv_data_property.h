#pragma once
// The property model behind the property editor: named, observable values with
// a text form. A property is the broadcaster of its own changes: every SetValue
// sends kPropertyValueSet (1010) to its listeners, the editor rows, whether or
// not the value changed. UI thread only; no locks.

#include <windows.h>

#include <vector>

#include "common/kyv_font.h"
#include "common/kyv_notify.h"
#include "common/kyv_string.h"

namespace KYV {

class ChoiceList;

// Sent by a property to its listeners after every SetValue (data pointer null).
constexpr int kPropertyValueSet = 1010;

class DataProperty : public Broadcaster {
public:
    DataProperty();
    // A copy would carry the listeners (editor rows) of the original: use CopyTo and SetValue.
    DataProperty(const DataProperty&) = delete;
    DataProperty& operator=(const DataProperty&) = delete;
    ~DataProperty() override;

    // Copies default choice, choices fixed, id, name, choice list and units; not the value
    // and not the widths.
    virtual void CopyTo(DataProperty* other) const;
    virtual const string& GetID() const;
    virtual void SetID(const string& id);
    virtual const string& GetName() const;
    virtual void SetName(const string& name);
    // The list is not owned; its owner keeps it alive while properties or editors use it.
    virtual void SetChoiceList(const ChoiceList* choices);
    virtual const ChoiceList* GetChoiceList() const;
    virtual bool AreChoicesFixed() const;
    virtual void SetChoicesFixed(bool fixed);
    virtual bool IsChoiceBased() const;
    virtual int GetDefaultChoice() const;
    virtual void SetDefaultChoice(int index);
    // Writes the value's text into text and returns it.
    virtual string& GetValueAsText(string& text) const = 0;
    virtual void SetValueFromText(const string& text) = 0;
    // 0 means no limit.
    virtual int GetMaxChars() const;
    virtual void SetMaxChars(int chars);
    virtual int GetDefaultChars() const;
    virtual void SetDefaultChars(int chars);
    virtual void SetUnits(const string& units);
    virtual const string& GetUnits() const;

protected:
    string m_id;
    string m_name;
    string m_units;
    int m_maxChars = 0;
    int m_defaultChars = 40;
    const ChoiceList* m_choiceList = nullptr;
    bool m_choicesFixed = false;
    int m_defaultChoice = 0;
};

class TextProperty : public DataProperty {
public:
    TextProperty() = default;
    string& GetValueAsText(string& text) const override;
    void SetValueFromText(const string& text) override;

    string& GetValue(string& out) const { return out = m_value; }
    void SetValue(const string& value);
    operator string() const { return m_value; }
    TextProperty& operator=(const string& value);

private:
    string m_value;
};

class NumberProperty : public DataProperty {
public:
    // Max chars 20.
    NumberProperty();
    // Fixed-point text without trailing zeros: 2.5, 100, -0.25.
    string& GetValueAsText(string& text) const override;
    // A leading decimal number as the standard conversion reads it; 0 when there is none.
    void SetValueFromText(const string& text) override;

    double GetValue() const { return m_value; }
    void SetValue(double value);
    operator double() const { return m_value; }
    NumberProperty& operator=(double value);

private:
    double m_value = 0.0;
};

class IntegerProperty : public DataProperty {
public:
    // Max chars 10.
    IntegerProperty();
    string& GetValueAsText(string& text) const override;
    // Only the canonical "%d" text; anything else throws the bare KYV::string
    // "'<text>' is not an integer" and keeps the value.
    void SetValueFromText(const string& text) override;

    int GetValue() const { return m_value; }
    void SetValue(int value);
    operator int() const { return m_value; }
    IntegerProperty& operator=(int value);

private:
    int m_value = 0;
};

class BooleanProperty : public DataProperty {
public:
    BooleanProperty() = default;
    // "true" or "false".
    string& GetValueAsText(string& text) const override;
    // True exactly when the first character is one of "tTyY1".
    void SetValueFromText(const string& text) override;

    bool GetValue() const { return m_value; }
    void SetValue(bool value);
    operator bool() const { return m_value; }
    BooleanProperty& operator=(bool value);

private:
    bool m_value = false;
};

class RgbColorProperty : public DataProperty {
public:
    RgbColorProperty() = default;
    // Six lower-case hexadecimal digits, red first: pure red is "ff0000".
    string& GetValueAsText(string& text) const override;
    // One hexadecimal number, red in bits 16 to 23; a non-hexadecimal character throws
    // data_exception "invalid hex-ascii character" and keeps the value.
    void SetValueFromText(const string& text) override;

    // A Win32 colour value: red in the low byte.
    unsigned long GetValue() const { return m_value; }
    void SetValue(unsigned long value);
    operator unsigned long() const { return m_value; }
    RgbColorProperty& operator=(unsigned long value);

private:
    unsigned long m_value = 0;
};

class FontProperty : public DataProperty {
public:
    FontProperty() = default;
    // "'<face>' <size>[ bold][ italic]".
    string& GetValueAsText(string& text) const override;
    // Reads that form back (leading = size). A size that is not an integer throws the
    // integer text; fewer than two fields or an unclosed quote throw data_exception.
    void SetValueFromText(const string& text) override;

    Font GetValue() const { return m_value; }
    void SetValue(const Font& value);
    operator Font() const { return m_value; }
    FontProperty& operator=(const Font& value);

    // The faces and sizes that the editor offers; not owned.
    void SetFontChoiceList(const ChoiceList* faces) { m_faces = faces; }
    const ChoiceList* GetFontChoiceList() const { return m_faces; }
    void SetSizeChoiceList(const ChoiceList* sizes) { m_sizes = sizes; }
    const ChoiceList* GetSizeChoiceList() const { return m_sizes; }
    void SetSizeChoicesFixed(bool fixed) { m_sizesFixed = fixed; }
    bool AreSizeChoicesFixed() const { return m_sizesFixed; }

private:
    Font m_value;
    const ChoiceList* m_faces = nullptr;
    const ChoiceList* m_sizes = nullptr;
    bool m_sizesFixed = false;
};

// A group of properties shown as a collapsible group. The children are not owned.
class GroupProperty : public DataProperty {
public:
    GroupProperty() = default;
    // Leaves text as it was.
    string& GetValueAsText(string& text) const override;
    // Does nothing.
    void SetValueFromText(const string& text) override;

    virtual int GetCount() const;
    virtual void Add(DataProperty* child);
    // Unchecked index.
    virtual DataProperty* GetItem(int index) const;

private:
    std::vector<DataProperty*> m_children;
};

// The path of a picture file.
class ImageProperty : public DataProperty {
public:
    ImageProperty() = default;
    string& GetValueAsText(string& text) const override;
    // Stores the path without notifying.
    void SetValueFromText(const string& text) override;

private:
    string m_path;
};

// A property that the application edits with a row built from a dialog template
// (ResourceBasedPropertyWindow); the application derives its own from it.
class ResourceBasedProperty : public DataProperty {
public:
    ResourceBasedProperty() = default;
};

}  // namespace KYV
