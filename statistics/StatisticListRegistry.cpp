// The statistics list's layout in the registry: one sub-key per row, named by the row's
// global identifier in plain decimal. Reading matches sub-keys to rows, takes their location
// and visible flag, and orders the matched rows by their saved "Order" before the rest. A save
// that fails part way puts the rows' old values back.

#include <windows.h>

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <utility>
#include <vector>

#include "common/kyv_trace.h"
#include "statistics/StatisticList.h"

namespace KYV {

namespace {

string row_key(const string& key, int globalId) { return key + L"\\" + globalId; }

// The identifier a sub-key name stands for, or false for anything but an int in its plain
// decimal form ("7", "-3"; not "007", "x" or "00", which is_num lets through but to_int
// refuses).
bool identifier_of(const string& name, int& id) {
    bool isInteger = false;
    if (!is_num(name, isInteger) || !isInteger) return false;
    try {
        id = to_int(name);
        return true;
    } catch (const std::wstring&) {
        return false;
    }
}

// Takes a stored location only when it is one the displays know (4 hides them); anything
// else would index past the four corners.
void take_location(StatisticOption& row, int stored) {
    if (stored >= StatisticsDisplay::UpperLeft && stored <= StatisticsDisplay::Hidden) row.location = stored;
}

// The matched rows first, by saved order (ties keep the enumeration order), then the others
// in their old order. A matched row without an "Order" value goes after every saved one.
void reorder(StatisticList& list, std::vector<StatItemOrder>& records) {
    std::stable_sort(records.begin(), records.end());
    StatisticList old = list;
    std::vector<StatisticOption> rows;
    rows.reserve(list.size());
    for (const StatItemOrder& record : records) {
        int index = 0;
        rows.push_back(std::move(old.Get(record.globalId, index)));
        old.erase(old.begin() + index);
    }
    for (StatisticOption& row : old) rows.push_back(std::move(row));
    static_cast<std::vector<StatisticOption>&>(list) = std::move(rows);
}

// One pass over the sub-key names: read(subKey, row, order) takes a matched row's values.
template <class Read>
void read_layout(StatisticList& list, const std::vector<string>& names, const string& key, Read read) {
    std::vector<StatItemOrder> records;
    for (const string& name : names) {
        int id = 0;
        if (!identifier_of(name, id)) continue;
        auto row = std::find_if(list.begin(), list.end(),
                                [id](const StatisticOption& option) { return option.globalId == id; });
        if (row == list.end()) continue;
        int order = INT_MAX;
        read(key.empty() ? name : key + L"\\" + name, *row, order);
        records.push_back(StatItemOrder{id, order});
    }
    reorder(list, records);
}

// The values of the rows' sub-keys as they were before a save, put back when the save fails part
// way: a load after a failed save then finds the old layout, not old and new rows interleaved.
class LayoutRollback {
public:
    LayoutRollback(HKEY root, const string& key, const StatisticList& list,
                   std::initializer_list<const wchar_t*> valueNames) {
        for (const StatisticOption& row : list) {
            Row saved;
            saved.subKey = row_key(key, row.globalId);
            HKEY opened = nullptr;
            saved.existed = RegOpenKeyExW(root, saved.subKey.c_str(), 0, KEY_READ, &opened) == ERROR_SUCCESS;
            for (const wchar_t* name : valueNames) {
                Value value;
                value.name = name;
                DWORD size = 0;
                value.present = saved.existed && RegQueryValueExW(opened, name, nullptr, &value.type, nullptr,
                                                                  &size) == ERROR_SUCCESS;
                if (value.present) {
                    value.data.resize(size);
                    value.present = RegQueryValueExW(opened, name, nullptr, &value.type, value.data.data(),
                                                     &size) == ERROR_SUCCESS;
                    value.data.resize(size);
                }
                saved.values.push_back(std::move(value));
            }
            if (opened) RegCloseKey(opened);
            m_rows.push_back(std::move(saved));
        }
        m_root = root;
    }

    // Best effort: the save's own error is the one reported.
    void Restore() const noexcept {
        for (const Row& row : m_rows) {
            if (!row.existed) {
                RegDeleteTreeW(m_root, row.subKey.c_str());
                RegDeleteKeyW(m_root, row.subKey.c_str());
                continue;
            }
            HKEY opened = nullptr;
            if (RegOpenKeyExW(m_root, row.subKey.c_str(), 0, KEY_SET_VALUE, &opened) != ERROR_SUCCESS)
                continue;
            for (const Value& value : row.values) {
                if (value.present)
                    RegSetValueExW(opened, value.name.c_str(), 0, value.type, value.data.data(),
                                   DWORD(value.data.size()));
                else
                    RegDeleteValueW(opened, value.name.c_str());
            }
            RegCloseKey(opened);
        }
    }

private:
    struct Value {
        string name;
        bool present = false;
        DWORD type = 0;
        std::vector<BYTE> data;
    };
    struct Row {
        string subKey;
        bool existed = false;
        std::vector<Value> values;
    };
    HKEY m_root = nullptr;
    std::vector<Row> m_rows;
};

// Runs write; when it throws, the rows' old values are put back before the error goes on.
template <class Write>
void write_layout(HKEY root, const string& key, const StatisticList& list,
                  std::initializer_list<const wchar_t*> valueNames, Write write) {
    const LayoutRollback rollback(root, key, list, valueNames);
    try {
        write();
    } catch (...) {
        rollback.Restore();
        throw;
    }
}

}  // namespace

void GetOrSetStatisticsList(StatisticList& list, ApplicationSettings& settings, const string& key,
                            ApplicationSettings::Operation operation) {
    if (operation == ApplicationSettings::Write) {
        write_layout(settings.Key(), key, list, {L"Order", L"Name", L"Description", L"Location", L"Visible"},
                     [&] {
                         for (int i = 0; i < int(list.size()); ++i) {
                             const StatisticOption& row = list[size_t(i)];
                             const string subKey = row_key(key, row.globalId);
                             settings.SetValue(i, subKey, L"Order");
                             settings.SetValue(row.name, subKey, L"Name");
                             settings.SetValue(row.description, subKey, L"Description");
                             settings.SetValue(row.location, subKey, L"Location");
                             settings.SetValue(row.visible, subKey, L"Visible");
                             trace(L"Set registry stat '%ls' = {Name=\"%ls\",Order=%d,Loc=%d,Visible=%d}\n",
                                   subKey.c_str(), row.name.c_str(), i, row.location, row.visible ? 1 : 0);
                         }
                     });
        return;
    }
    std::vector<string> names;
    settings.EnumKeys(key, names);
    read_layout(list, names, key, [&settings](const string& subKey, StatisticOption& row, int& order) {
        int location = row.location;
        settings.GetValue(location, subKey, L"Location");
        take_location(row, location);
        settings.GetValue(row.visible, subKey, L"Visible");
        settings.GetValue(order, subKey, L"Order");
        string savedName;
        settings.GetValue(savedName, subKey, L"Name");
        trace(L"Get registry stat '%ls' = {Name=\"%ls\",Order=%d,Loc=%d,Visible=%d} into {Name=%ls}\n",
              subKey.c_str(), savedName.c_str(), order, row.location, row.visible ? 1 : 0, row.name.c_str());
    });
}

void GetOrSetStatisticsList(StatisticList& list, WindowsRegistryKey& registryKey, const wchar_t* path,
                            WindowsRegistryKey::Operation operation) {
    const string key = path ? path : L"";
    if (operation == WindowsRegistryKey::Write) {
        write_layout(registryKey, key, list, {L"Order", L"Location", L"Visible"}, [&] {
            for (int i = 0; i < int(list.size()); ++i) {
                const StatisticOption& row = list[size_t(i)];
                const string subKey = row_key(key, row.globalId);
                registryKey.SetValue(i, subKey.c_str(), L"Order");
                registryKey.SetValue(row.location, subKey.c_str(), L"Location");
                registryKey.SetValue(row.visible, subKey.c_str(), L"Visible");
            }
        });
        return;
    }
    WindowsRegistryKey opened(registryKey, key.c_str(), WindowsRegistryKey::Read);
    std::vector<string> names;
    opened.EnumKeys(L"", names);
    read_layout(list, names, L"", [&opened](const string& subKey, StatisticOption& row, int& order) {
        trace(L"Loading stat id %d from registry\n", row.globalId);
        int location = row.location;
        opened.GetValue(location, subKey.c_str(), L"Location");
        take_location(row, location);
        opened.GetValue(row.visible, subKey.c_str(), L"Visible");
        opened.GetValue(order, subKey.c_str(), L"Order");
    });
}

}  // namespace KYV
