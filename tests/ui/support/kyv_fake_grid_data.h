/*
 * Keeps the grid's rows in one public vector that a test fills and inspects directly, while the
 * grid reads and changes the same rows through the KYV::IGridData overrides. Selection is a flag
 * inside each row, so it travels with the row when rows are moved or erased. The counters and the
 * list of moves tell a test afterwards which calls arrived.
 */
#pragma once
// A grid data model for grid tests: rows of one check box and two texts, with
// a selection flag each, that records what the grid asked of it.

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/kyv_string.h"
#include "common/kyv_thread.h"
#include "ui/kyv_grid.h"

namespace kyvtest {

class FakeGridData : public KYV::IGridData {
public:
    struct Row {
        bool checked = false;
        KYV::string name;
        KYV::string detail;
        bool selected = false;
    };

    // FakeGridData(2) gives a checked "row 0" and an unchecked "row 1"; columns is merely reported
    // back and adds no cells.
    explicit FakeGridData(int rows = 0, int columns = 3) : m_columns(columns) {
        for (int i = 0; i < rows; ++i)
            Add(i % 2 == 0, L"row " + std::to_wstring(i), L"detail " + std::to_wstring(i));
    }
    void Add(bool checked, const KYV::string& name, const KYV::string& detail) {
        rows.push_back(Row{checked, name, detail, false});
    }
    std::vector<int> Selected() const {
        std::vector<int> out;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].selected) out.push_back(int(i));
        return out;
    }
    std::vector<KYV::string> Names() const {
        std::vector<KYV::string> out;
        for (const Row& row : rows) out.push_back(row.name);
        return out;
    }

    // A row the grid must not ask for (out of range) is counted and answered by a spare row.
    Row& at(int row) const {
        // The cast lets const queries and setters share this lookup. Writes to a bad row land in
        // m_spare and stay there, so a later bad read sees them.
        if (row >= 0 && row < int(rows.size())) return const_cast<Row&>(rows[size_t(row)]);
        ++badCalls;
        return m_spare;
    }

    const void* GetCellData(int column, int row) const override {
        const Row& r = at(row);
        // The check box state travels in the pointer value itself, whereas texts are returned by
        // address into rows, valid until the vector changes.
        if (column == 0) return KYV::BooleanToVoidPtr(r.checked);
        return column == 1 ? &r.name : &r.detail;
    }
    void SetCellData(int column, int row, const void* value) override {
        // Text columns are counted but not stored, and a bad row number there does not reach
        // badCalls.
        if (column == 0) at(row).checked = KYV::VoidPtrToBoolean(value);
        ++cellsSet;
    }
    bool IsCellSelected(int column, int row) const override {
        return column == selectedTextColumn && at(row).selected;
    }
    bool IsRowSelected(int row) const override { return at(row).selected; }
    bool IsColumnSelected(int) const override { return false; }
    int GetNumberOfColumns() const override { return m_columns; }
    int GetNumberOfRows() const override { return int(rows.size()); }
    void SelectRow(int row, bool state) override { at(row).selected = state; }
    void SelectAll() override {
        for (Row& row : rows) row.selected = true;
    }
    void SelectNone() override {
        for (Row& row : rows) row.selected = false;
    }
    int GetNumberOfSelectedRows(bool state) const override {
        return int(
            std::count_if(rows.begin(), rows.end(), [state](const Row& r) { return r.selected == state; }));
    }
    int GetFirstSelectedRow(bool state) const override {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].selected == state) return int(i);
        return -1;
    }
    int GetLastSelectedRow(bool state) const override {
        // The test runs before the decrement, so the unsigned index visits size - 1 down to 0 and
        // an empty vector is skipped.
        for (size_t i = rows.size(); i-- > 0;)
            if (rows[i].selected == state) return int(i);
        return -1;
    }
    void RemoveRow(int row) override {
        // Called just to count a bad row; the erase below has its own range check.
        at(row);
        if (row >= 0 && row < int(rows.size())) rows.erase(rows.begin() + row);
    }
    void RemoveSelectedRows(bool state) override {
        rows.erase(
            std::remove_if(rows.begin(), rows.end(), [state](const Row& r) { return r.selected == state; }),
            rows.end());
    }
    // The rows of that state, in their order, go delta places further, clamped to the ends.
    void MoveSelectedRows(int delta, bool state) override {
        moves.push_back(delta);
        // The target is measured from the first matching row, and scattered rows end up as one
        // block. With A B C D, B and C selected and delta 1, staying is A D and the insert
        // position is 1 + 1 = 2, giving A D B C.
        const int first = GetFirstSelectedRow(state);
        if (first < 0) return;
        std::vector<Row> moving, staying;
        for (const Row& row : rows) (row.selected == state ? moving : staying).push_back(row);
        const int at = std::clamp(first + delta, 0, int(staying.size()));
        staying.insert(staying.begin() + at, moving.begin(), moving.end());
        rows = staying;
    }

    std::vector<Row> rows;
    // Holds the delta of calls that found no row to move as well.
    std::vector<int> moves;
    int cellsSet = 0;
    mutable int badCalls = 0;
    int selectedTextColumn = 1;

private:
    int m_columns;
    mutable Row m_spare;
};

}  // namespace kyvtest
