#pragma once
// The user's choice of statistics: one row per statistic the player can show, in the user's
// order, each with its corner and a visible flag, plus the row's selection in the manager's
// grid. The list is the grid's data, and its layout is kept in the registry: one sub-key per
// row named by the statistic's global identifier, holding "Order", "Name", "Description",
// "Location" and "Visible". UI thread only; no lock.

#include <vector>

#include "common/kyv_notify.h"
#include "common/kyv_string.h"
#include "statistics/StatisticsDisplay.h"
#include "ui/kyv_grid.h"
#include "ui/kyv_registry.h"

namespace KYV {

class StatisticOption {
public:
    StatisticOption() = default;
    StatisticOption(const StatisticOption&) = default;
    StatisticOption(StatisticOption&&) = default;
    StatisticOption& operator=(const StatisticOption&) = default;
    StatisticOption& operator=(StatisticOption&&) = default;
    ~StatisticOption() = default;

    string name;
    string description;
    int globalId = -1;
    int location = StatisticsDisplay::UpperLeft;  // a StatisticsDisplay::Location, 0 to 4
    bool visible = true;
    bool selected = false;  // the row's selection in the grid
};

// A saved row's place while the layout is read; ordered by order alone.
struct StatItemOrder {
    int globalId;
    int order;
    bool operator<(const StatItemOrder& other) const { return order < other.order; }
};

// Grid columns: 0 the visible flag (a pointer-sized boolean), 1 the name, 2 the location's
// name (pointers to texts that live as long as the row or the process).
class StatisticList : public IGridData, public std::vector<StatisticOption>, public Broadcaster {
public:
    StatisticList() = default;
    StatisticList(const StatisticList&) = default;
    // Copies the rows and the listeners.
    StatisticList& operator=(const StatisticList&) = default;
    ~StatisticList() override = default;

    const void* GetCellData(int column, int row) const override;
    void SetCellData(int column, int row, const void* value) override;
    bool IsCellSelected(int column, int row) const override;
    bool IsRowSelected(int row) const override;
    bool IsColumnSelected(int column) const override;
    int GetNumberOfColumns() const override;
    int GetNumberOfRows() const override;
    void SelectRow(int row, bool state) override;
    void SelectAll() override;
    void SelectNone() override;
    int GetNumberOfSelectedRows(bool state) const override;
    int GetFirstSelectedRow(bool state) const override;
    int GetLastSelectedRow(bool state) const override;
    void RemoveRow(int row) override;
    void RemoveSelectedRows(bool state) override;
    // Every row whose selection equals state moves |delta| places as one block towards the
    // end (delta > 0) or the start, stopping at the first or last position.
    void MoveSelectedRows(int delta, bool state) override;

    // The first row of that global identifier and its index; throws data_exception
    // "statistic item not found".
    StatisticOption& Get(int globalId, int& index);
    // "Upper left", "Upper right", "Lower left", "Lower right", else "Unknown".
    const string& LocationName(StatisticsDisplay::Location location) const;

private:
    bool has_row(int row) const { return row >= 0 && row < GetNumberOfRows(); }
};

// Writes the list under key (operation Write) or reads the saved layout from key over it (any
// other operation): locations, visible flags and the saved order; rows unknown to the key
// keep their defaults and follow the saved ones in their old order. Write failures throw the
// registry's narrow text; reading throws nothing for damaged or foreign sub-keys.
void GetOrSetStatisticsList(StatisticList& list, ApplicationSettings& settings, const string& key,
                            ApplicationSettings::Operation operation);
// The same over a key object and a path below it; writes only "Order", "Location" and
// "Visible".
void GetOrSetStatisticsList(StatisticList& list, WindowsRegistryKey& registryKey, const wchar_t* path,
                            WindowsRegistryKey::Operation operation);

}  // namespace KYV
