/*
 * Serves the rows to the grid and edits them in place, with the vector's order as the display
 * order. Row numbers are plain indices, so a removal or move changes which row a number means.
 * Most row access passes through has_row, which turns a bad index into a null, a false or no
 * action. The methods that take a state work on the unselected rows when it is false. Nothing here
 * notifies the listeners.
 */
#include "statistics/StatisticList.h"

#include <utility>

#include "common/kyv_error.h"
#include "common/kyv_thread.h"

namespace KYV {

namespace {
enum Column : int { kVisibleColumn = 0, kNameColumn = 1, kLocationColumn = 2, kColumnCount = 3 };
}  // namespace

const void* StatisticList::GetCellData(int column, int row) const {
    if (!has_row(row)) return nullptr;
    const StatisticOption& option = (*this)[size_t(row)];
    switch (column) {
        case kVisibleColumn:
            // The flag travels in the pointer itself, so the caller must decode it and not
            // dereference it.
            return BooleanToVoidPtr(option.visible);
        case kNameColumn:
            // Points into the row, so removing or moving rows can leave it dangling or showing
            // another name.
            return &option.name;
        case kLocationColumn:
            return &LocationName(StatisticsDisplay::Location(option.location));
        default:
            return nullptr;
    }
}

void StatisticList::SetCellData(int column, int row, const void* value) {
    // Only the visible flag can be edited; writes to other columns are ignored.
    if (column == kVisibleColumn && has_row(row)) (*this)[size_t(row)].visible = VoidPtrToBoolean(value);
}

bool StatisticList::IsCellSelected(int, int row) const { return IsRowSelected(row); }

bool StatisticList::IsRowSelected(int row) const { return has_row(row) && (*this)[size_t(row)].selected; }

bool StatisticList::IsColumnSelected(int) const { return false; }

int StatisticList::GetNumberOfColumns() const { return kColumnCount; }

int StatisticList::GetNumberOfRows() const { return int(size()); }

void StatisticList::SelectRow(int row, bool state) {
    if (has_row(row)) (*this)[size_t(row)].selected = state;
}

void StatisticList::SelectAll() {
    for (int row = 0; row < GetNumberOfRows(); ++row) SelectRow(row, true);
}

void StatisticList::SelectNone() {
    for (int row = 0; row < GetNumberOfRows(); ++row) SelectRow(row, false);
}

int StatisticList::GetNumberOfSelectedRows(bool state) const {
    int count = 0;
    for (const StatisticOption& option : *this)
        if (option.selected == state) ++count;
    return count;
}

int StatisticList::GetFirstSelectedRow(bool state) const {
    for (int row = 0; row < GetNumberOfRows(); ++row)
        if ((*this)[size_t(row)].selected == state) return row;
    return -1;
}

int StatisticList::GetLastSelectedRow(bool state) const {
    for (int row = GetNumberOfRows() - 1; row >= 0; --row)
        if ((*this)[size_t(row)].selected == state) return row;
    return -1;
}

void StatisticList::RemoveRow(int row) {
    if (has_row(row)) erase(begin() + row);
}

void StatisticList::RemoveSelectedRows(bool state) {
    while (!empty()) {
        // Searched afresh each time because a removal shifts the later rows down. With the first
        // and third of three rows selected, it removes index 0 and then index 1.
        const int row = GetFirstSelectedRow(state);
        if (row == -1) break;
        RemoveRow(row);
    }
}

void StatisticList::MoveSelectedRows(int delta, bool state) {
    if (delta == 0 || GetFirstSelectedRow(state) == -1) return;
    const int step = delta > 0 ? 1 : -1;
    const int rows = GetNumberOfRows();
    // Walking from the end the rows move towards, a row swaps with its neighbour only when
    // the neighbour stays behind; so a block moves as a whole and stops at the edge.
    for (int pass = 0; pass < (delta > 0 ? delta : -delta); ++pass) {
        // A swapped row lands on a place already visited, so it moves one place per pass. With B
        // and C selected in A B C D and delta 1, C passes D, then B passes D, giving A D B C.
        for (int i = 0; i < rows; ++i) {
            const int b = step > 0 ? rows - 1 - i : i;
            const int target = b + step;
            if ((*this)[size_t(b)].selected != state || target < 0 || target >= rows) continue;
            if ((*this)[size_t(target)].selected != state)
                std::swap((*this)[size_t(b)], (*this)[size_t(target)]);
        }
    }
}

// When nothing matches, index is left untouched. The returned reference holds only until rows are
// added, removed or moved.
StatisticOption& StatisticList::Get(int globalId, int& index) {
    for (size_t row = 0; row < size(); ++row) {
        if ((*this)[row].globalId == globalId) {
            index = int(row);
            return (*this)[row];
        }
    }
    KYV_THROW(data_exception, L"statistic item not found");
}

const string& StatisticList::LocationName(StatisticsDisplay::Location location) const {
    static const string names[] = {L"Upper left", L"Upper right", L"Lower left", L"Lower right"};
    static const string unknown = L"Unknown";
    // The bounds check keeps the index within the four names; a hidden location, 4, reads as
    // "Unknown".
    return location >= StatisticsDisplay::UpperLeft && location <= StatisticsDisplay::LowerRight
               ? names[location]
               : unknown;
}

}  // namespace KYV
