/*
 * Stores incoming values and turns them into text, or hands them to a presentation for drawing. A
 * notification reaches OnNotify, which filters on the local identifier and calls the virtual
 * Assign; operator= goes through Assign too, so range tracking and smoothing apply on both routes.
 * Assign casts an untyped pointer, so the sender must pass the type the receiving class reads.
 * Readers take the same mutex, and single numbers and flags are copied under it and formatted
 * afterwards. Render builds on these texts and hides the units only while it makes the two bound
 * texts.
 */
#include "statistics/Statistic.h"

#include "common/kyv_error.h"
#include "common/kyv_geometry.h"
#include "statistics/StatisticPresentation.h"

namespace KYV {

namespace {

// Stands in for a missing value format, so a statistic always has one.
const ValueFormat& default_format() {
    // Built on the first call and kept until exit, so the pointer stored in m_format stays valid.
    // C++ runs this construction once even when threads race for it.
    static const ValueFormat format;
    return format;
}

}  // namespace

// ---- Statistic ----

Statistic::Statistic(int baseId, int localId, const string& name, MeasurementUnitID unit,
                     const ValueFormat* format)
    : m_format(format ? format : &default_format()),
      m_localId(localId),
      m_globalId(baseId + localId),
      m_name(name),
      m_presentationUnit(g_measurementUnits.GetUnit(unit)),
      m_baseUnit(m_presentationUnit) {}

Statistic::~Statistic() = default;

void Statistic::OnNotify(Broadcaster&, int code, void* data) {
    // Must come before data is used, since a foreign code may carry another type behind the
    // pointer.
    if (code != GetLocalID()) return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Assign(data);
}

bool Statistic::ShowUnits(bool show) {
    const bool previous = m_showUnits;
    m_showUnits = show;
    return previous;
}

void Statistic::SetBaseUnits(MeasurementUnitID unit) {
    m_baseUnit = g_measurementUnits.GetUnit(unit);
    // Units are compared by category here, but the conversion to double compares the unit
    // pointers. A different unit of the same category passes this test, and reading the number
    // then throws until both units are the same again.
    if (m_baseUnit->GetCategory() != m_presentationUnit->GetCategory())
        KYV_THROW(data_exception, L"base unit of measure different than presentation unit of measure");
}

// ---- NumericalStatistic ----

NumericalStatistic::NumericalStatistic(int baseId, int localId, const string& name, MeasurementUnitID unit,
                                       const ValueFormat* format, const ValueFormat* rangeFormat)
    : Statistic(baseId, localId, name, unit, format), m_rangeFormat(rangeFormat) {}

void NumericalStatistic::Assign(const void* data) {
    const double value = *static_cast<const double*>(data);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (TracksRange() && !m_rangeLocked) {
        // Two separate tests, not an else: from the starting bounds 1e20 and -1e20, a first value
        // of 5 has to set both to 5. A NaN fails both comparisons, so it leaves the bounds alone
        // but is still stored as the value.
        if (value < m_minimum) m_minimum = value;
        if (value > m_maximum) m_maximum = value;
    }
    m_value = value;
}

NumericalStatistic::operator double() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (PresentationUnit() != BaseUnit())
        KYV_THROW(data_exception, L"different units of measure used, cannot translate yet");
    return m_value;
}

NumericalStatistic& NumericalStatistic::operator=(double value) {
    // The call is virtual: on a smoothed statistic the number joins the samples, and reading it
    // back gives the average.
    Assign(&value);
    return *this;
}

double NumericalStatistic::Minimum() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_minimum;
}

double NumericalStatistic::Maximum() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_maximum;
}

void NumericalStatistic::LockRange(bool on) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Values that arrive while the range is locked are not made up for later. With bounds 0 and
    // 10, a locked 15 leaves the maximum at 10, and unlocking does not bring it in.
    m_rangeLocked = on;
}

string& NumericalStatistic::Text(double value, string& out) const {
    const wchar_t* separator = L"";
    const wchar_t* unitText = L"";
    // With units off both parts stay empty, so the text has no trailing space.
    if (UnitsShown()) {
        separator = L" ";
        unitText = PresentationUnit()->Text().c_str();
    }
    // In this mode the value argument is ignored, so the minimum and maximum texts also read "low
    // to high". Testing TracksRange first keeps a null m_rangeFormat from being used below.
    if (TracksRange() && m_showValueAsRange) {
        string low, high;
        {
            // Both bounds from one moment, so a writer cannot pair an old minimum with a new maximum.
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            m_rangeFormat->Format(Minimum(), low);
            m_rangeFormat->Format(Maximum(), high);
        }
        return out.format(L"%ls to %ls%ls%ls", low.c_str(), high.c_str(), separator, unitText);
    }
    string number;
    m_format->Format(value, number);
    return out.format(L"%ls%ls%ls", number.c_str(), separator, unitText);
}

// The conversion throws when the units differ, even in range mode where the number itself is not
// printed. The two bound texts below do not pass through that check.
string& NumericalStatistic::Text(string& out) const { return Text(static_cast<double>(*this), out); }

string& NumericalStatistic::MinimumText(string& out) const { return Text(Minimum(), out); }

string& NumericalStatistic::MaximumText(string& out) const { return Text(Maximum(), out); }

void NumericalStatistic::Draw(HDC dc, TextProtectionMode mode, int x, const int* columns, int y,
                              int* widths) {
    if (IStatisticPresentation* presentation = Presentation())
        presentation->Draw(dc, mode, x, columns, y, *this, widths);
}

// ---- SmoothNumericalStatistic ----

SmoothNumericalStatistic::SmoothNumericalStatistic(int baseId, int localId, const string& name,
                                                   MeasurementUnitID unit, const ValueFormat* format,
                                                   const ValueFormat* rangeFormat, int sampleCount)
    : NumericalStatistic(baseId, localId, name, unit, format, rangeFormat),
      m_samples(80),
      m_sampleCount(sampleCount) {
    m_samples.reset(sampleCount);
}

void SmoothNumericalStatistic::Assign(const void* data) {
    const double raw = *static_cast<const double*>(data);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The base call widens the range with the raw number but also stores it as the value, which
    // StoreValue then replaces. Holding the mutex across both keeps readers from seeing the raw
    // number. With room for two samples, 10 and then 20 give the range 10 to 20 and the value 15.
    NumericalStatistic::Assign(&raw);
    m_samples.push_back(raw);
    StoreValue(m_samples.average());
}

// ---- TextualStatistic ----

TextualStatistic::TextualStatistic(int baseId, int localId, const string& name, const ValueFormat* format)
    : Statistic(baseId, localId, name, kNullUnitID, format) {}

void TextualStatistic::Assign(const void* data) {
    const string& value = *static_cast<const string*>(data);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_value = value;
}

string& TextualStatistic::Text(string& out) const {
    // The lock spans the formatting because Format is given m_value itself, not a copy.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_format->Format(m_value, out);
}

TextualStatistic& TextualStatistic::operator=(const string& value) {
    Assign(&value);
    return *this;
}

string TextualStatistic::Value() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_value;
}

void TextualStatistic::Draw(HDC dc, TextProtectionMode mode, int x, const int* columns, int y, int* widths) {
    if (IStatisticPresentation* presentation = Presentation())
        presentation->Draw(dc, mode, x, columns, y, *this, widths);
}

// ---- BooleanStatistic ----

BooleanStatistic::BooleanStatistic(int baseId, int localId, const string& name, const ValueFormat* format)
    : Statistic(baseId, localId, name, kNullUnitID, format) {}

void BooleanStatistic::Assign(const void* data) {
    const bool value = *static_cast<const bool*>(data);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_value = value;
}

string& BooleanStatistic::Text(string& out) const { return m_format->Format(static_cast<bool>(*this), out); }

BooleanStatistic& BooleanStatistic::operator=(bool value) {
    Assign(&value);
    return *this;
}

BooleanStatistic::operator bool() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_value;
}

void BooleanStatistic::Draw(HDC dc, TextProtectionMode mode, int x, const int* columns, int y, int* widths) {
    if (IStatisticPresentation* presentation = Presentation())
        presentation->Draw(dc, mode, x, columns, y, *this, widths);
}

// ---- Render ----

string& Render(Statistic& statistic, string& out) {
    string text;
    // Made before the units are hidden, so the unit can follow the value but not the bounds.
    statistic.Text(text);
    auto* numeric = dynamic_cast<NumericalStatistic*>(&statistic);
    if (!numeric || !numeric->TracksRange())
        return out.format(L"%ls: %ls", statistic.GetName().c_str(), text.c_str());

    const double low = numeric->Minimum(), high = numeric->Maximum();
    int filled = 0;
    // Equal bounds leave the gauge empty instead of scaling over a range of zero width. If norm
    // puts 5 at 0.25 between 0 and 20, filled is 5: five '#' and fifteen '-'.
    if (low != high) filled = KYV::round(norm(static_cast<double>(*numeric), low, high) * 20.0);
    string gauge;
    // The loop also clips: a filled of 25 draws twenty '#' and -3 draws twenty '-', so the gauge
    // keeps its width when the value lies outside a locked range.
    for (int i = 0; i < 20; ++i) gauge += i < filled ? L'#' : L'-';
    string lowText, highText, gaugeText;
    {
        const ScopedUnitsHidden unitsHidden(*numeric);
        numeric->MinimumText(lowText);
        numeric->MaximumText(highText);
    }
    gaugeText.format(L"Min: %ls  [%ls]  Max: %ls", lowText.c_str(), gauge.c_str(), highText.c_str());
    return out.format(L"%ls: %ls  %ls", statistic.GetName().c_str(), text.c_str(), gaugeText.c_str());
}

}  // namespace KYV
