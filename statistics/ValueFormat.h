#pragma once
// Named formatters that turn a statistic's number, flag or text into the text that the
// statistics display and the CSV log show, and the factory that finds them by name.

#include <vector>

#include "common/kyv_error.h"
#include "common/kyv_string.h"

namespace KYV {

KYV_EXCEPTION_CLASS(unknown_value_format, exception, "unknown value format");

// The "Default" format: "%f", "Yes"/"No", text copied. Each Format writes into out and returns it.
class ValueFormat {
public:
    ValueFormat() = default;
    virtual ~ValueFormat() = default;

    virtual const wchar_t* GetName() const;
    virtual string& Format(double value, string& out) const;
    virtual string& Format(bool value, string& out) const;
    virtual string& Format(const string& value, string& out) const;
    virtual ValueFormat& SetThousandsSep(bool on);

    // A C text would otherwise pick the flag overload (pointer to bool beats the conversion to string).
    string& Format(const wchar_t* value, string& out) const { return Format(string(value), out); }

    // With the separator flag on, puts "," between groups of three digits of the integer part.
    string& FormatThousands(string& text) const;
    bool ThousandsSep() const { return m_thousandsSep; }

private:
    bool m_thousandsSep = false;  // off in every format the player makes
};

// Declares a format that overrides its name and the number form.
#define KYV_NUMBER_FORMAT_CLASS(Name)                             \
    class Name : public ValueFormat {                             \
    public:                                                       \
        using ValueFormat::Format;                                \
        const wchar_t* GetName() const override;                  \
        string& Format(double value, string& out) const override; \
    }

// Declares a format that overrides its name and the flag form.
#define KYV_FLAG_FORMAT_CLASS(Name)                             \
    class Name : public ValueFormat {                           \
    public:                                                     \
        using ValueFormat::Format;                              \
        const wchar_t* GetName() const override;                \
        string& Format(bool value, string& out) const override; \
    }

KYV_NUMBER_FORMAT_CLASS(FullPrecisionFormat);               // "%f" less trailing zeros and "."
KYV_NUMBER_FORMAT_CLASS(IntegerFormat);                     // rounded half away from zero, 64-bit
KYV_NUMBER_FORMAT_CLASS(StandardSamplesPerSecondFormat);    // "%.0f"
KYV_NUMBER_FORMAT_CLASS(StandardTimeFormat);                // seconds as hh:mm:ss.mmm, hours unwrapped
KYV_NUMBER_FORMAT_CLASS(StandardMillisecondFormat);         // "%.3f"
KYV_NUMBER_FORMAT_CLASS(StandardMegabitsPerSecondFormat);   // "%.3f"
KYV_NUMBER_FORMAT_CLASS(StandardMegabytesPerSecondFormat);  // "%.3f"
KYV_FLAG_FORMAT_CLASS(YesNoFormat);
KYV_FLAG_FORMAT_CLASS(TrueFalseFormat);
KYV_FLAG_FORMAT_CLASS(OnOffFormat);
KYV_NUMBER_FORMAT_CLASS(VideoFrameTypeFormat);      // 0 "[I] P S", 1 and 2 "I [P] S", 3 "I P [S]"
KYV_NUMBER_FORMAT_CLASS(RatioFormat);               // "%.3f", never grouped
KYV_NUMBER_FORMAT_CLASS(ThousandsSeparatedFormat);  // "1,234,567.25"
KYV_NUMBER_FORMAT_CLASS(StandardKilobyteFormat);    // "%d" rounded; not registered by the factory

#undef KYV_NUMBER_FORMAT_CLASS
#undef KYV_FLAG_FORMAT_CLASS

// Owns its formats; pointers it hands out stay valid for the factory's lifetime.
class ValueFormatFactory {
public:
    // Registers the fourteen standard formats.
    ValueFormatFactory();
    virtual ~ValueFormatFactory();
    ValueFormatFactory(const ValueFormatFactory&) = delete;
    ValueFormatFactory& operator=(const ValueFormatFactory&) = delete;

    // Takes ownership. When the name is taken, deletes the new format and returns the registered one.
    const ValueFormat* RegisterFormat(const ValueFormat* format);
    // Exact, case-sensitive name; throws unknown_value_format for a name not registered.
    const ValueFormat* GetFormat(const wchar_t* name) const;
    const std::vector<const ValueFormat*>& Formats() const { return m_formats; }

private:
    void RegisterStandardValueFormats();

    std::vector<const ValueFormat*> m_formats;
};

}  // namespace KYV
