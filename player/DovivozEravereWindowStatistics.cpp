// The player window's displayed statistics: the list that Create builds, with units, value formats,
// locked ranges and presentations, and the choice of what each corner shows.
#include <functional>
#include <memory>

#include "player/DovivozEravereWindow.h"

namespace KYV {

enum class StatisticPresentationKind { Numeric, RangedA, RangedB, RangedC };

struct DovivozEravereStatisticRow {
    int globalId;
    const wchar_t* name;
    MeasurementUnitID unit;
    const wchar_t* format;
    const wchar_t* rangeFormat;  // null: no range tracked
    bool hideUnits;
    double lockLow, lockHigh;  // lockHigh > lockLow: the range is locked to these bounds
    StatisticPresentationKind presentation;
    int smoothing;  // samples of a smoothed statistic; 0: not smoothed
    bool valueAsRange;
    NumericalStatistic* DovivozEravereStatistics::*member;
};

namespace {

using StatisticRow = DovivozEravereStatisticRow;
using Presentation = StatisticPresentationKind;
using S = DovivozEravereStatistics;
constexpr Presentation N = Presentation::Numeric;
constexpr Presentation A = Presentation::RangedA;
constexpr Presentation B = Presentation::RangedB;
constexpr Presentation C = Presentation::RangedC;

const StatisticRow kFirstRows[] = {
    {2, L"Frame", kNullUnitID, L"Integer", nullptr, false, 0, 0, N, 0, false, &S::frame},
    {3, L"Timecode", kSecondUnitID, L"Standard time", nullptr, true, 0, 0, N, 0, false, &S::timecode},
    {1000, L"Physical read rate", kBinaryMegabytesPerSecondUnitID, L"Standard MB/sec", nullptr, false, 0, 0,
     N, 0, false, &S::physical_read_rate},
};

const StatisticRow kBufferedRows[] = {
    {2000, L"Buffered read rate", kBinaryMegabytesPerSecondUnitID, L"Standard MB/sec", nullptr, false, 0, 0,
     N, 0, false, &S::buffered_read_rate},
    {22, L"Buffered vs. physical read rate", kPercentageUnitID, L"Integer", nullptr, false, 0, 0, N, 0, false,
     &S::buffered_vs_physical_read_rate},
};

const StatisticRow kRemainingRows[] = {
    {38, L"Frame blit time", kMillisecondUnitID, L"Standard milliseconds", nullptr, false, 0, 0, N, 0, false,
     &S::frame_blit_time},
    {37, L"Frame budgeted time", kMillisecondUnitID, L"Standard milliseconds", nullptr, false, 0, 0, N, 0,
     false, &S::frame_budgeted_time},
    {36, L"Frame update time", kMillisecondUnitID, L"Integer", nullptr, false, 0, 0, N, 0, false,
     &S::frame_update_time},
    {35, L"Statistics render time", kMillisecondUnitID, L"Integer", nullptr, false, 0, 0, N, 0, false,
     &S::statistics_render_time},
    {34, L"Read-ahead buffer size", kBinaryMegabyteUnitID, L"Integer", nullptr, false, 0, 0, N, 0, false,
     &S::read_ahead_buffer_size},
    {26, L"Frames", kNullUnitID, L"Integer", nullptr, false, 0, 0, N, 0, false, &S::frames},
    {27, L"Duration", kSecondUnitID, L"Standard time", nullptr, true, 0, 0, N, 0, false, &S::duration},
    {28, L"Played", kPercentageUnitID, L"Integer", L"Integer", false, 0, 100, A, 0, false,
     &S::percent_played},
    {29, L"Time remaining", kSecondUnitID, L"Standard time", nullptr, true, 0, 0, N, 0, false,
     &S::time_remaining},
    {43, L"Frame total time", kMillisecondUnitID, L"Standard milliseconds", nullptr, false, 0, 0, N, 0, false,
     &S::frame_total_time},
    {14, L"GOP", kNullUnitID, L"GOP count", nullptr, false, 0, 0, N, 0, false, &S::gop},
    {4, L"Elapsed", kSecondUnitID, L"Standard time", nullptr, true, 0, 0, N, 0, false, &S::elapsed_time},
    {5, L"Frame rate", kFramesPerSecondUnitID, L"Standard samples per second", nullptr, false, 0, 0, N, 0,
     false, &S::frame_rate},
    {6, L"Frames cached", kNullUnitID, L"Integer", nullptr, false, 0, 0, N, 0, false, &S::frames_cached},
    {8, L"Frame cache duration", kSecondUnitID, L"Standard time", nullptr, true, 0, 0, N, 0, false,
     &S::frame_cache_duration},
    {7, L"Frame cache usage", kPercentageUnitID, L"Integer", L"Integer", false, 0, 100, C, 0, false,
     &S::frame_cache_usage},
    {1, L"Max. decoding threads", kNullUnitID, L"Integer", nullptr, false, 0, 0, N, 0, false,
     &S::max_decoding_threads},
    {24, L"Active decoding threads", kNullUnitID, L"Integer", nullptr, false, 0, 0, N, 0, false,
     &S::active_decoding_threads},
    {23, L"Threaded decoding performance", kPercentageUnitID, L"Integer", nullptr, false, 0, 0, N, 0, false,
     &S::threaded_decoding_performance},
    {9, L"Frame size", kBinaryKilobyteUnitID, L"Integer", L"Integer", false, 0, 0, A, 0, false,
     &S::frame_size},
    {10, L"Frame budget", kPercentageUnitID, L"Integer", L"Integer", false, 0, 200, B, 0, false,
     &S::frame_budget},
    {25, L"Frame budget (smoothed over 72 frames)", kPercentageUnitID, L"Integer", L"Integer", false, 0, 200,
     B, 72, false, nullptr},
    {11, L"Frame decode time", kMillisecondUnitID, L"Standard milliseconds", nullptr, false, 0, 0, N, 0,
     false, &S::frame_decode_time},
    {18, L"Frame copy time", kMillisecondUnitID, L"Standard milliseconds", nullptr, false, 0, 0, N, 0, false,
     &S::frame_copy_time},
    {15, L"I/O bandwidth", kBinaryMegabitsPerSecondUnitID, L"Standard Mb/sec", nullptr, false, 0, 0, N, 0,
     false, &S::io_bandwidth},
    {17, L"File bandwidth", kBinaryMegabitsPerSecondUnitID, L"Standard Mb/sec", nullptr, false, 0, 0, N, 0,
     false, &S::file_bandwidth},
    {16, L"Bit rate", kBinaryMegabitsPerSecondUnitID, L"Standard Mb/sec", nullptr, false, 0, 0, N, 0, false,
     &S::bit_rate},
    {13, L"Frame type", kNullUnitID, L"Video frame type", nullptr, false, 0, 0, N, 0, false, &S::frame_type},
    {12, L"Block size", kPixelUnitID, L"Integer", L"Integer", false, 0, 0, N, 0, true, &S::block_size},
    {21, L"Frame lag", kNullUnitID, L"Integer", nullptr, false, 0, 0, N, 0, false, &S::frame_lag},
    {19, L"Statistics update time", kMillisecondUnitID, L"Standard milliseconds", nullptr, false, 0, 0, N, 0,
     false, &S::statistics_update_time},
    {30, L"Video compression ratio", kNullUnitID, L"Ratio", nullptr, false, 0, 0, N, 0, false,
     &S::video_compression_ratio},
    {31, L"Video compression percentage", kPercentageUnitID, L"FullPrecision", L"Integer", false, 0, 100, A,
     0, false, &S::video_compression_percentage},
    {32, L"Video compression ratio (zoomed)", kNullUnitID, L"Ratio", nullptr, false, 0, 0, N, 0, false,
     &S::zoomed_video_compression_ratio},
    {33, L"Video compression percentage (zoomed)", kPercentageUnitID, L"FullPrecision", L"Integer", false, 0,
     100, A, 0, false, &S::zoomed_video_compression_percentage},
    {39, L"Video stream compression ratio", kNullUnitID, L"Ratio", nullptr, false, 0, 0, N, 0, false,
     &S::stream_compression_ratio},
    {40, L"Video stream compression percentage", kPercentageUnitID, L"FullPrecision", L"Integer", false, 0,
     100, A, 0, false, &S::stream_compression_percentage},
    {41, L"Video stream compression ratio (zoomed)", kNullUnitID, L"Ratio", nullptr, false, 0, 0, N, 0, false,
     &S::zoomed_stream_compression_ratio},
    {42, L"Video stream compression percentage (zoomed)", kPercentageUnitID, L"FullPrecision", L"Integer",
     false, 0, 100, A, 0, false, &S::zoomed_stream_compression_percentage},
};

// The set a global identifier belongs to: its base and the local identifier within it.
void split_global_id(int globalId, int& base, int& local) {
    using D = ZuzidivUdizevStatisticDescriptions;
    base = globalId >= D::kBufferedReadBase ? D::kBufferedReadBase
           : globalId >= D::kFileReadBase   ? D::kFileReadBase
                                            : D::kContentBase;
    local = globalId - base;
}

using RowSink = std::function<void(const StatisticRow&, NumericalStatistic*)>;

// Makes the statistics of the rows in order and hands each to sink, then applies the row's settings.
template <size_t Count>
void build_rows(const StatisticRow (&rows)[Count], const ValueFormatFactory& formats, const RowSink& sink) {
    for (const StatisticRow& row : rows) {
        int base = 0, local = 0;
        split_global_id(row.globalId, base, local);
        const ValueFormat* format = formats.GetFormat(row.format);
        const ValueFormat* rangeFormat =
            row.rangeFormat != nullptr ? formats.GetFormat(row.rangeFormat) : nullptr;
        std::unique_ptr<NumericalStatistic> made(
            row.smoothing > 0 ? new SmoothNumericalStatistic(base, local, row.name, row.unit, format,
                                                             rangeFormat, row.smoothing)
                              : new NumericalStatistic(base, local, row.name, row.unit, format, rangeFormat));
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
    Broadcaster& recorder = row.globalId >= ZuzidivUdizevStatisticDescriptions::kBufferedReadBase
                                ? static_cast<Broadcaster&>(buffered_read_recorder)
                            : row.globalId >= ZuzidivUdizevStatisticDescriptions::kFileReadBase
                                ? static_cast<Broadcaster&>(file_read_recorder)
                                : static_cast<Broadcaster&>(*content_recorder);
    recorder.Subscribe(statistic);
    if (row.member != nullptr) displayed.*row.member = statistic;
    if (row.smoothing > 0)
        displayed.frame_budget_smoothed = static_cast<SmoothNumericalStatistic*>(statistic);

    statistic->SetPresentation(&numeric_presentation);
    switch (row.presentation) {
        case Presentation::RangedA:
            statistic->SetPresentation(&ranged_presentations[0]);
            break;
        case Presentation::RangedB:
            statistic->SetPresentation(&ranged_presentations[1]);
            break;
        case Presentation::RangedC:
            statistic->SetPresentation(&ranged_presentations[2]);
            break;
        case Presentation::Numeric:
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
    build_rows(kFirstRows, value_formats,
               [this](const StatisticRow& row, NumericalStatistic* s) { add_statistic_row(row, s); });
}

void DovivozEravereWindow::add_buffered_statistics() {
    build_rows(kBufferedRows, value_formats,
               [this](const StatisticRow& row, NumericalStatistic* s) { add_statistic_row(row, s); });
}

void DovivozEravereWindow::add_remaining_statistics() {
    build_rows(kRemainingRows, value_formats,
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
