#pragma once
// Displayed statistics: one named value each (a number with units, optional range and
// smoothing, a text or a flag), set by notification from a statistic set on any thread and
// read for drawing and logging on the UI thread. Each statistic guards its value with a
// recursive mutex of its own: OnNotify holds it while Assign takes it again. No two
// statistics' mutexes are ever held together.

#include <windows.h>

#include <mutex>

#include "common/kyv_drawing.h"
#include "common/kyv_notify.h"
#include "common/kyv_sampling_range.h"
#include "common/kyv_string.h"
#include "statistics/MeasurementUnits.h"
#include "statistics/ValueFormat.h"

namespace KYV {

class IStatisticPresentation;

class Statistic : public Listener {
public:
    // The global identifier is base + local; both units become the unit of that identifier
    // (unknown_measurement_id for an unknown one). format is not owned; null reads as "Default".
    Statistic(int baseId, int localId, const string& name, MeasurementUnitID unit, const ValueFormat* format);
    ~Statistic() override;
    Statistic(const Statistic&) = delete;
    Statistic& operator=(const Statistic&) = delete;

    // Takes the value when code is this statistic's local identifier; data points to the value.
    void OnNotify(Broadcaster& broadcaster, int code, void* data) override;
    virtual void Assign(const void* data) = 0;

    virtual int GetLocalID() const { return m_localId; }
    virtual int GetGlobalID() const { return m_globalId; }
    virtual void SetGlobalID(int id) { m_globalId = id; }
    virtual const string& GetName() const { return m_name; }
    virtual string& Text(string& out) const = 0;
    // Returns the previous flag, so callers can switch units off around a text and restore them.
    virtual bool ShowUnits(bool show);
    virtual void SetPresentation(IStatisticPresentation* presentation) { m_presentation = presentation; }
    // Hands the drawing to the presentation; without one nothing is drawn and widths stay as they are.
    // columns: the three column offsets from x; widths receives value, minimum, bar and maximum widths.
    virtual void Draw(HDC dc, TextProtectionMode mode, int x, const int* columns, int y, int* widths) = 0;
    // Throws unknown_measurement_id, or data_exception when the unit's category differs from the
    // presentation unit's (the unit then stays set).
    virtual void SetBaseUnits(MeasurementUnitID unit);

    bool UnitsShown() const { return m_showUnits; }
    const MeasurementUnit* PresentationUnit() const { return m_presentationUnit; }
    const MeasurementUnit* BaseUnit() const { return m_baseUnit; }
    const ValueFormat* GetValueFormat() const { return m_format; }
    IStatisticPresentation* Presentation() const { return m_presentation; }

protected:
    mutable std::recursive_mutex m_mutex;  // guards the value fields of every subclass
    const ValueFormat* m_format;           // never null

private:
    int m_localId;
    int m_globalId;
    string m_name;
    const MeasurementUnit* m_presentationUnit;
    const MeasurementUnit* m_baseUnit;
    bool m_showUnits = true;
    IStatisticPresentation* m_presentation = nullptr;  // not owned
};

// A number; with a range format it tracks its minimum and maximum.
class NumericalStatistic : public Statistic {
public:
    NumericalStatistic(int baseId, int localId, const string& name, MeasurementUnitID unit,
                       const ValueFormat* format, const ValueFormat* rangeFormat = nullptr);

    // data points to a double.
    void Assign(const void* data) override;
    string& Text(string& out) const override;
    void Draw(HDC dc, TextProtectionMode mode, int x, const int* columns, int y, int* widths) override;

    // "value unit " through the value format, or "min to max unit " when the value is shown as a range.
    virtual string& Text(double value, string& out) const;
    virtual string& MinimumText(string& out) const;
    virtual string& MaximumText(string& out) const;
    virtual double Minimum() const;
    virtual double Maximum() const;

    // Throws data_exception when the base unit is not the presentation unit (no conversions exist).
    operator double() const;
    NumericalStatistic& operator=(double value);
    bool TracksRange() const { return m_rangeFormat != nullptr; }
    void ShowValueAsRange(bool on) { m_showValueAsRange = on; }
    // Freezes minimum and maximum at their current values; the value itself still changes.
    void LockRange(bool on);

protected:
    // Replaces the value alone, leaving the range as it is; caller holds the mutex.
    void StoreValue(double value) { m_value = value; }

private:
    double m_value = 0.0;
    const ValueFormat* m_rangeFormat;  // not owned; null: no range tracked
    double m_minimum = 1e20;           // so the first value becomes both bounds
    double m_maximum = -1e20;
    bool m_showValueAsRange = false;
    bool m_rangeLocked = false;
};

// The average of the last N raw values; minimum and maximum follow the raw values.
class SmoothNumericalStatistic : public NumericalStatistic {
public:
    // sampleCount below 1 throws range_check_exception.
    SmoothNumericalStatistic(int baseId, int localId, const string& name, MeasurementUnitID unit,
                             const ValueFormat* format, const ValueFormat* rangeFormat, int sampleCount);

    using NumericalStatistic::operator=;
    void Assign(const void* data) override;
    int SampleCount() const { return m_sampleCount; }

private:
    SamplingRange m_samples;
    int m_sampleCount;
};

class TextualStatistic : public Statistic {
public:
    TextualStatistic(int baseId, int localId, const string& name, const ValueFormat* format);

    // data points to a KYV::string.
    void Assign(const void* data) override;
    string& Text(string& out) const override;
    void Draw(HDC dc, TextProtectionMode mode, int x, const int* columns, int y, int* widths) override;

    TextualStatistic& operator=(const string& value);
    string Value() const;

private:
    string m_value;
};

class BooleanStatistic : public Statistic {
public:
    BooleanStatistic(int baseId, int localId, const string& name, const ValueFormat* format);

    // data points to a bool.
    void Assign(const void* data) override;
    string& Text(string& out) const override;
    void Draw(HDC dc, TextProtectionMode mode, int x, const int* columns, int y, int* widths) override;

    BooleanStatistic& operator=(bool value);
    operator bool() const;

private:
    bool m_value = false;
};

// Switches a statistic's units off for its lifetime and restores the previous flag, even when
// a text in between throws.
class ScopedUnitsHidden {
public:
    explicit ScopedUnitsHidden(Statistic& statistic)
        : m_statistic(statistic), m_shown(statistic.ShowUnits(false)) {}
    ~ScopedUnitsHidden() { m_statistic.ShowUnits(m_shown); }
    ScopedUnitsHidden(const ScopedUnitsHidden&) = delete;
    ScopedUnitsHidden& operator=(const ScopedUnitsHidden&) = delete;

private:
    Statistic& m_statistic;
    bool m_shown;
};

// One line of text for any statistic: "name: text", with a 20-character gauge for ranged numbers.
string& Render(Statistic& statistic, string& out);

}  // namespace KYV
