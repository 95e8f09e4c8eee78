// The zoom levels a video stream offers, in the order they were added.
#pragma once

#include <vector>

#include "media/Ratio.h"

namespace KYV {

class ScalingFeatures {
public:
    ScalingFeatures() = default;
    explicit ScalingFeatures(std::vector<Ratio<unsigned long long>> levels) : m_levels(std::move(levels)) {}

    void SetScalingFeatures(const std::vector<Ratio<unsigned long long>>& levels) { m_levels = levels; }
    void AddScalingFeature(Ratio<unsigned long long> level) { m_levels.push_back(level); }
    std::vector<Ratio<unsigned long long>> GetScalingLevels() const { return m_levels; }

    // 16 bytes per level in list order: numerator, then denominator, each unsigned 64-bit
    // little-endian. No count, no header.
    std::vector<unsigned char> GetByteVector() const;
    // One level per whole 16 bytes; bytes past the last whole 16 are ignored.
    void SetFromByteVector(std::vector<unsigned char> bytes);

private:
    std::vector<Ratio<unsigned long long>> m_levels;
};

}  // namespace KYV
