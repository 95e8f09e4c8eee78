/*
 * Joins the statistic ids of a global description set with wording from a static table, and turns
 * measured doubles into display text. Enumeration walks the set by index and looks each id up in
 * the table, so the set decides order and count and the table only the texts. The two formats keep
 * no state and write into the caller's string.
 */
#include "player/PlayerStatistics.h"

#include <cmath>
#include <limits>

#include "statistics/PlayerStatRecorder.h"

namespace KYV {

namespace {

struct OfferedStatistic {
    int id;
    const wchar_t* name;
    const wchar_t* description;
};

using Descriptions = ZuzidivUdizevStatisticDescriptions;

// The macros must stand before the include, which expands the table's rows through them into
// initializers.
const OfferedStatistic kOffered[] = {
#define KYV_CONTENT_STATISTIC(id, enumerator, name, description, ...) {id, name, description},
#define KYV_OFFERED_STATISTIC(id, enumerator, name, description) {id, name, description},
#define KYV_READ_RATE_STATISTIC(base, name, description, ...) \
    {Descriptions::base + ByteStreamStatRecorder::kReadRate, name, description},
#include "statistics/PlayerStatisticTable.h"
};

const OfferedStatistic* find_offered(int id) {
    for (const OfferedStatistic& s : kOffered)
        if (s.id == id) return &s;
    return nullptr;
}

// x truncated toward zero into an int; values beyond the range saturate.
int truncated(double x) {
    // Both bounds are tested before the cast, since converting an out-of-range double to int is
    // undefined. NaN would pass both tests, so callers must keep it out, as GopCountFormat does by
    // comparing with 0 first.
    if (x >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (x <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

}  // namespace

void EnumerateZuzidivUdizevStatistics(std::vector<StatisticDescription>& descriptions) {
    descriptions.clear();
    const int count = g_zuzidivUdizevStatDescs.GetStatCount();
    descriptions.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int id = g_zuzidivUdizevStatDescs.GetStatIdForIndex(i);
        const OfferedStatistic* offered = find_offered(id);
        // An id without a table row still fills its slot, with empty texts, so positions keep
        // matching the set's indexes.
        descriptions[static_cast<size_t>(i)] =
            offered ? StatisticDescription(id, offered->name, offered->description)
                    : StatisticDescription(id, L"", L"");
    }
}

const wchar_t* GopCountFormat::GetName() const { return L"GOP count"; }

string& GopCountFormat::Format(double value, string& out) const {
    // A fraction such as 0.5 counts as measured and shows "0".
    if (value > 0) return out.format(L"%d", truncated(value));
    // Nothing measured yet (and NaN, which is no count either).
    out = L"Calculating...";
    // -12.7 gives "Calculating... [12]"; 0 and NaN fail the test and get no bracket.
    if (value < 0) out += string().format(L" [%d]", truncated(-value));
    return out;
}

const wchar_t* HighPrecisionFormat::GetName() const { return L"High precision"; }

string& HighPrecisionFormat::Format(double value, string& out) const { return out.format(L"%.6f", value); }

}  // namespace KYV
