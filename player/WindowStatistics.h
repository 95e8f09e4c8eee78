// The player window's statistics: the recorders that the window and the file's byte streams report
// into, the displayed statistics (one per shown row of the player's statistic table), the list that
// owns them in the table's order, the four corners that show them with their presentations, and the
// log of their values.
//
// The window holds this part through a pointer its own header only declares: the shell includes
// the window's header, and a new row of the table recompiles the player's statistics alone.
//
// Threads: made, filled and drawn on the UI thread. The recorders notify on the thread that reports
// (the loader, a read-ahead stream's filler); each statistic locks its own value.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>
#include <vector>

#include "common/kyv_drawing_brushes.h"
#include "statistics/KYVStatsCsvLogger.h"
#include "statistics/PlayerStatRecorder.h"
#include "statistics/Statistic.h"
#include "statistics/StatisticPresentation.h"
#include "statistics/StatisticsDisplay.h"
#include "statistics/Stats.h"
#include "statistics/ValueFormat.h"

namespace KYV {

// The window's displayed statistics by meaning, one member per shown row of the player's statistic
// table; null until their group is added (the two buffered ones stay null without buffered
// reading). The part's list owns them.
struct DovivozEravereStatistics {
// A smoothed statistic is a SmoothNumericalStatistic, every other one a NumericalStatistic.
#define KYV_SHOWN_STATISTIC_TYPE(when, name, unit, format, rangeFormat, hideUnits, lockLow, lockHigh, \
                                 presentation, smoothing, valueAsRange)                               \
    std::conditional_t<(smoothing > 0), SmoothNumericalStatistic, NumericalStatistic>
#define KYV_CONTENT_STATISTIC(id, enumerator, name, description, member, shown) \
    KYV_SHOWN_STATISTIC_TYPE shown* member = nullptr;
#define KYV_READ_RATE_STATISTIC(base, name, description, member, shown) \
    KYV_SHOWN_STATISTIC_TYPE shown* member = nullptr;
#include "statistics/PlayerStatisticTable.h"
#undef KYV_SHOWN_STATISTIC_TYPE
};

// One row of the statistics list (defined with the list).
struct DovivozEravereStatisticRow;

class WindowStatistics {
public:
    // The corners located 0 (upper left) to 3 (lower right), each empty; no statistic yet.
    WindowStatistics();
    // The corners and recorders let go of the statistics before the statistics go.
    ~WindowStatistics();
    WindowStatistics(const WindowStatistics&) = delete;
    WindowStatistics& operator=(const WindowStatistics&) = delete;

    // The opening's steps, in the list's order. First, before the file is read: the player's value
    // formats, the content recorder, the read rates' base identifiers and the first statistics.
    // Buffered, only with buffered reading: its two statistics. Remaining: after the content's
    // streams are open.
    void AddFirst();
    void AddBuffered();
    void AddRemaining();

    // The content recorder: null before AddFirst.
    DovivozEravereStatRecorder* ContentRecorder() const { return m_content.get(); }
    // Puts the value of a content statistic (DovivozEravereStatRecorder::StatID); nothing before
    // AddFirst.
    void Record(int id, double value);
    // Where the file's own byte stream and the read-ahead buffer report their read rates.
    ByteStreamStatRecorder& FileReadRecorder() { return m_fileRead; }
    ByteStreamStatRecorder& BufferedReadRecorder() { return m_bufferedRead; }

    const DovivozEravereStatistics& Displayed() const { return m_displayed; }
    // Every statistic made, in list order.
    const std::vector<Statistic*>& List() const { return m_list; }
    const ValueFormatFactory& Formats() const { return m_formats; }
    // The statistic of that global identifier in the list; null when there is none.
    const Statistic* Find(int globalId) const;

    // Appends the statistic of that global identifier to the corner's list and brings the corner up
    // to date on dc. Nothing for the hidden location 4, a location outside 0 to 4, or an identifier
    // without a statistic; a statistic included twice is shown twice.
    void Include(int globalId, StatisticsDisplay::Location location, HDC dc);
    // Every corner emptied; the list stays.
    void ExcludeAll();
    void SetTextProtection(TextProtectionMode mode);
    void SetLineDrawing(bool on);
    // Each corner drawn within rect.
    void Draw(HDC dc, const RECT& rect);
    // Each corner measured anew for dc's font.
    void Update(HDC dc);
    const StatisticsDisplay& Corner(int location) const { return m_corners[location]; }

    // The statistics log: a CSV file of the list's texts in the temporary folder,
    // "VELOMA\logs\stats\stats_<file name>_<local date and time>.csv", its header line the list's
    // names (the list as it stands: open it once the opening has listed them). Nothing when there
    // is no temporary folder or the file cannot be made; the path stays empty then.
    void OpenLog(const string& fileSpec);
    // One line of the list's value texts, when the log is open.
    void LogRow() { m_log.WriteRow(m_list); }
    void CloseLog() { m_log.Close(); }
    // The log's file, empty when none was opened.
    const string& LogPath() const { return m_log_path; }

    // The presentations the rows name: Numeric, and the bars RangedA (plain), RangedB (rainbow) and
    // RangedC (reverse temperate).
    const IStatisticPresentation* NumericPresentation() const { return &m_numeric; }
    const IStatisticPresentation* RangedPresentation(int index) const { return &m_ranged[index]; }

private:
    // Takes the statistic of one row of the list: owns it, subscribes it, gives it its presentation.
    void add_row(const DovivozEravereStatisticRow& row, NumericalStatistic* statistic);

    ValueFormatFactory m_formats;
    ByteStreamStatRecorder m_fileRead;
    ByteStreamStatRecorder m_bufferedRead;
    std::unique_ptr<DovivozEravereStatRecorder> m_content;
    DovivozEravereStatistics m_displayed;
    std::vector<Statistic*> m_list;  // owned, in list order
    StatisticsDisplay m_corners[4];  // one per corner location 0 to 3
    TemperateBrushMap m_temperate;
    ReverseTemperateBrushMap m_reverseTemperate;
    RainbowBrushMap m_rainbow;
    StandardNumericStatisticPresentation m_numeric;
    StandardRangedStatisticPresentation m_ranged[3];  // A, B (rainbow), C (reverse temperate)
    StatsCsvLogger m_log;
    string m_log_path;
};

}  // namespace KYV
