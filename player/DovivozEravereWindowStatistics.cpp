// The player window's displayed statistics: the list that Create builds, with units, value formats,
// locked ranges and presentations, and the choice of what each corner shows.
#include <functional>
#include <memory>

#include "player/DovivozEravereWindow.h"

namespace KYV {

enum class StatisticPresentationKind { Numeric, RangedA, RangedB, RangedC };
// When Create adds a statistic: before the file is read, only with buffered reading, or after the
// content's streams are open.
enum class StatisticGroup { First, Buffered, Remaining };

struct DovivozEravereStatisticRow {
    int base;   // the base identifier of the statistic's set
    int local;  // its local identifier within the set
    StatisticGroup group;
    const wchar_t* name;
    MeasurementUnitID unit;
    const wchar_t* format;
    const wchar_t* rangeFormat;  // null: no range tracked
    bool hideUnits;
    double lockLow, lockHigh;  // lockHigh > lockLow: the range is locked to these bounds
    StatisticPresentationKind presentation;
    int smoothing;  // samples of a smoothed statistic; 0: not smoothed
    bool valueAsRange;
    // Points the row's member of the window's displayed statistics at the statistic made for it.
    void (*keep)(DovivozEravereStatistics& displayed, NumericalStatistic* statistic);
};

namespace {

using StatisticRow = DovivozEravereStatisticRow;
using enum StatisticPresentationKind;
using enum StatisticGroup;
using Descriptions = ZuzidivUdizevStatisticDescriptions;

#define KYV_SHOWN_COLUMNS(...) __VA_ARGS__
#define KYV_KEEP_IN(member)                                                    \
    [](DovivozEravereStatistics& displayed, NumericalStatistic* statistic) {   \
        displayed.member = static_cast<decltype(displayed.member)>(statistic); \
    }
const StatisticRow kRows[] = {
#define KYV_CONTENT_STATISTIC(id, enumerator, name, description, member, shown)                   \
    {Descriptions::kContentBase, DovivozEravereStatRecorder::enumerator, KYV_SHOWN_COLUMNS shown, \
     KYV_KEEP_IN(member)},
#define KYV_READ_RATE_STATISTIC(base, name, description, member, shown) \
    {Descriptions::base, ByteStreamStatRecorder::kReadRate, KYV_SHOWN_COLUMNS shown, KYV_KEEP_IN(member)},
#include "statistics/PlayerStatisticTable.h"
};
#undef KYV_KEEP_IN
#undef KYV_SHOWN_COLUMNS

using RowSink = std::function<void(const StatisticRow&, NumericalStatistic*)>;

// Makes the statistics of the group's rows in table order and hands each to sink, then applies
// the row's settings.
void build_rows(StatisticGroup group, const ValueFormatFactory& formats, const RowSink& sink) {
    for (const StatisticRow& row : kRows) {
        if (row.group != group) continue;
        const ValueFormat* format = formats.GetFormat(row.format);
        const ValueFormat* rangeFormat =
            row.rangeFormat != nullptr ? formats.GetFormat(row.rangeFormat) : nullptr;
        std::unique_ptr<NumericalStatistic> made(
            row.smoothing > 0
                ? new SmoothNumericalStatistic(row.base, row.local, row.name, row.unit, format, rangeFormat,
                                               row.smoothing)
                : new NumericalStatistic(row.base, row.local, row.name, row.unit, format, rangeFormat));
        NumericalStatistic* statistic = made.get();
        sink(row, made.release());
        if (row.hideUnits) statistic->ShowUnits(false);
        if (row.lockHigh > row.lockLow) {
            // Both bounds pass through the value so that minimum and maximum hold them, then freeze.
            *statistic = row.lockLow;
            *statistic = row.lockHigh;
            statistic->LockRange(true);
        }
        if (row.valueAsRange) statistic->ShowValueAsRange(true);
    }
}

}  // namespace

void DovivozEravereWindow::add_statistic_row(const DovivozEravereStatisticRow& row,
                                             NumericalStatistic* statistic) {
    statistics.push_back(statistic);  // owned from here on
    Broadcaster& recorder = row.base == ZuzidivUdizevStatisticDescriptions::kBufferedReadBase
                                ? static_cast<Broadcaster&>(buffered_read_recorder)
                            : row.base == ZuzidivUdizevStatisticDescriptions::kFileReadBase
                                ? static_cast<Broadcaster&>(file_read_recorder)
                                : static_cast<Broadcaster&>(*content_recorder);
    recorder.Subscribe(statistic);
    row.keep(displayed, statistic);

    statistic->SetPresentation(&numeric_presentation);
    switch (row.presentation) {
        case RangedA:
            statistic->SetPresentation(&ranged_presentations[0]);
            break;
        case RangedB:
            statistic->SetPresentation(&ranged_presentations[1]);
            break;
        case RangedC:
            statistic->SetPresentation(&ranged_presentations[2]);
            break;
        case Numeric:
            break;
    }
}

void DovivozEravereWindow::add_first_statistics() {
    // The bars: A keeps its own (plain) colouring, B is coloured by the rainbow map, C by the
    // reverse temperate map; neither lets a value run past the bar.
    ranged_presentations[1].SetBrushMap(&rainbow_brush_map);
    ranged_presentations[1].SetAllowOverflow(false);
    ranged_presentations[2].SetBrushMap(&reverse_temperate_brush_map);
    ranged_presentations[2].SetAllowOverflow(false);
    build_rows(First, value_formats,
               [this](const StatisticRow& row, NumericalStatistic* s) { add_statistic_row(row, s); });
}

void DovivozEravereWindow::add_buffered_statistics() {
    build_rows(Buffered, value_formats,
               [this](const StatisticRow& row, NumericalStatistic* s) { add_statistic_row(row, s); });
}

void DovivozEravereWindow::add_remaining_statistics() {
    build_rows(Remaining, value_formats,
               [this](const StatisticRow& row, NumericalStatistic* s) { add_statistic_row(row, s); });
}

void DovivozEravereWindow::IncludeStatistic(int globalId, StatisticsDisplay::Location location) {
    // Only the four corners show statistics; the hidden location and anything else show nothing.
    if (location < StatisticsDisplay::UpperLeft || location > StatisticsDisplay::LowerRight) return;
    for (Statistic* statistic : statistics) {
        if (statistic->GetGlobalID() != globalId) continue;
        StatisticsDisplay& display = statistics_displays[location];
        display.push_back(statistic);
        display.Update(dib().dc());
        return;
    }
}

void DovivozEravereWindow::ExcludeAllStatistics() {
    for (StatisticsDisplay& display : statistics_displays) display.clear();
}

void DovivozEravereWindow::SetStatisticsTextProtection(TextProtectionMode mode) {
    for (StatisticsDisplay& display : statistics_displays) display.SetTextProtection(mode);
}

void DovivozEravereWindow::SetStatisticsLineDrawing(bool on) {
    for (StatisticsDisplay& display : statistics_displays) display.EnableLineDrawing(on);
}

}  // namespace KYV
