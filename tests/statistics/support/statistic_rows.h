// Rows of statistics lists made for the tests, and a list's columns read back row by row.
#pragma once

#include <vector>

#include "statistics/StatisticList.h"

namespace stat_test {

// A row with the given identifier, texts, location and visible flag.
inline KYV::StatisticOption Row(int id, const KYV::string& name, const KYV::string& description, int location,
                                bool visible) {
    KYV::StatisticOption row;
    row.globalId = id;
    row.name = name;
    row.description = description;
    row.location = location;
    row.visible = visible;
    return row;
}

// One column of the list, row by row: Column(list, &KYV::StatisticOption::location).
template <typename T>
std::vector<T> Column(const KYV::StatisticList& list, T KYV::StatisticOption::*field) {
    std::vector<T> out;
    for (const KYV::StatisticOption& row : list) out.push_back(row.*field);
    return out;
}

}  // namespace stat_test
