// The statistics the player offers: their descriptions for the shell's preferences and statistics
// manager, and the player's two value formats of its own.
#pragma once

#include <vector>

#include "statistics/Stats.h"
#include "statistics/ValueFormat.h"

namespace KYV {

// One description per statistic of the player's sets, in the sets' order (global identifiers 0 to
// 43, 1000, 2000); the vector is replaced.
void EnumerateZuzidivUdizevStatistics(std::vector<StatisticDescription>& descriptions);

// "GOP count": "Calculating..." while no group has been measured (with " [n]" for a negative
// value -n), else the whole number of frames.
class GopCountFormat : public ValueFormat {
public:
    using ValueFormat::Format;
    const wchar_t* GetName() const override;
    string& Format(double value, string& out) const override;
};

// "High precision": six decimals.
class HighPrecisionFormat : public ValueFormat {
public:
    using ValueFormat::Format;
    const wchar_t* GetName() const override;
    string& Format(double value, string& out) const override;
};

}  // namespace KYV
