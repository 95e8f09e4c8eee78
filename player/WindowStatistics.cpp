// The player window's statistics: the list that the opening builds from the player's statistic
// table, with units, value formats, locked ranges and presentations, and what each corner shows.
#include "player/WindowStatistics.h"

#include <functional>
#include <memory>

#include "common/kyv_filelib.h"
#include "common/kyv_time.h"
#include "common/kyv_trace.h"
#include "player/PlayerStatistics.h"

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

namespace {
// The brushes that the statistics bars of every player window take from their brush maps.
BrushMapLibrary g_playerBrushMapLibrary;
}  // namespace

WindowStatistics::WindowStatistics() {
    for (int location = 0; location < 4; ++location)
        m_corners[location].SetLocation(static_cast<StatisticsDisplay::Location>(location));
    m_temperate.SetLibrary(&g_playerBrushMapLibrary);
    m_reverseTemperate.SetLibrary(&g_playerBrushMapLibrary);
    m_rainbow.SetLibrary(&g_playerBrushMapLibrary);
}

WindowStatistics::~WindowStatistics() {
    m_content.reset();
    // The corners and recorders only point at the statistics: they let go before the statistics go.
    ExcludeAll();
    for (Statistic* statistic : m_list) {
        m_fileRead.Unsubscribe(statistic);
        m_bufferedRead.Unsubscribe(statistic);
    }
    dispose_object_pointer_collection(m_list);
    m_list.clear();
}

void WindowStatistics::add_row(const DovivozEravereStatisticRow& row, NumericalStatistic* statistic) {
    m_list.push_back(statistic);  // owned from here on
    Broadcaster& recorder = row.base == ZuzidivUdizevStatisticDescriptions::kBufferedReadBase
                                ? static_cast<Broadcaster&>(m_bufferedRead)
                            : row.base == ZuzidivUdizevStatisticDescriptions::kFileReadBase
                                ? static_cast<Broadcaster&>(m_fileRead)
                                : static_cast<Broadcaster&>(*m_content);
    recorder.Subscribe(statistic);
    row.keep(m_displayed, statistic);

    statistic->SetPresentation(&m_numeric);
    switch (row.presentation) {
        case RangedA:
            statistic->SetPresentation(&m_ranged[0]);
            break;
        case RangedB:
            statistic->SetPresentation(&m_ranged[1]);
            break;
        case RangedC:
            statistic->SetPresentation(&m_ranged[2]);
            break;
        case Numeric:
            break;
    }
}

void WindowStatistics::AddFirst() {
    m_formats.RegisterFormat(new VideoFrameTypeFormat());
    m_formats.RegisterFormat(new RatioFormat());
    m_formats.RegisterFormat(new HighPrecisionFormat());
    m_formats.RegisterFormat(new GopCountFormat());

    m_content = std::make_unique<DovivozEravereStatRecorder>();
    m_fileRead.SetBaseStatId(ZuzidivUdizevStatisticDescriptions::kFileReadBase);
    m_bufferedRead.SetBaseStatId(ZuzidivUdizevStatisticDescriptions::kBufferedReadBase);

    // The bars: A keeps its own (plain) colouring, B is coloured by the rainbow map, C by the
    // reverse temperate map; neither lets a value run past the bar.
    m_ranged[1].SetBrushMap(&m_rainbow);
    m_ranged[1].SetAllowOverflow(false);
    m_ranged[2].SetBrushMap(&m_reverseTemperate);
    m_ranged[2].SetAllowOverflow(false);
    build_rows(First, m_formats, [this](const StatisticRow& row, NumericalStatistic* s) { add_row(row, s); });
}

void WindowStatistics::AddBuffered() {
    build_rows(Buffered, m_formats, [this](const StatisticRow& row, NumericalStatistic* s) { add_row(row, s); });
}

void WindowStatistics::AddRemaining() {
    build_rows(Remaining, m_formats, [this](const StatisticRow& row, NumericalStatistic* s) { add_row(row, s); });
}

void WindowStatistics::Record(int id, double value) {
    if (m_content != nullptr) m_content->Set(static_cast<DovivozEravereStatRecorder::StatID>(id), value);
}

const Statistic* WindowStatistics::Find(int globalId) const {
    for (Statistic* statistic : m_list)
        if (statistic->GetGlobalID() == globalId) return statistic;
    return nullptr;
}

void WindowStatistics::Include(int globalId, StatisticsDisplay::Location location, HDC dc) {
    // Only the four corners show statistics; the hidden location and anything else show nothing.
    if (location < StatisticsDisplay::UpperLeft || location > StatisticsDisplay::LowerRight) return;
    for (Statistic* statistic : m_list) {
        if (statistic->GetGlobalID() != globalId) continue;
        StatisticsDisplay& display = m_corners[location];
        display.push_back(statistic);
        display.Update(dc);
        return;
    }
}

void WindowStatistics::ExcludeAll() {
    for (StatisticsDisplay& display : m_corners) display.clear();
}

void WindowStatistics::SetTextProtection(TextProtectionMode mode) {
    for (StatisticsDisplay& display : m_corners) display.SetTextProtection(mode);
}

void WindowStatistics::SetLineDrawing(bool on) {
    for (StatisticsDisplay& display : m_corners) display.EnableLineDrawing(on);
}

void WindowStatistics::Draw(HDC dc, const RECT& rect) {
    for (StatisticsDisplay& display : m_corners) display.Draw(dc, rect);
}

void WindowStatistics::Update(HDC dc) {
    for (StatisticsDisplay& display : m_corners) display.Update(dc);
}

void WindowStatistics::OpenLog(const string& fileSpec) {
    // Wide all the way: a temporary folder or a file name outside the 8-bit code page still gives
    // a log the user can find.
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) {
        trace(L"No temporary folder for the statistics log\n");
        return;
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    GetCurrentLocalTime(year, month, day, hour, minute, second);
    string name = filename_from_filespec(fileSpec);
    if (name.size() > 255) name.resize(255);
    string base(folder);
    base += L"VELOMA\\logs\\stats\\stats_";
    base += name;
    string stamp;
    stamp.format(L"_%04d%02d%02d_%02d%02d%02d", year + 1900, month + 1, day, hour, minute, second);
    base += stamp;
    if (m_log.Open(base, m_list)) m_log_path = base + L".csv";
}

}  // namespace KYV
