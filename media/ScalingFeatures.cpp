/*
 * Turns the list of levels into a flat array of 16-byte records and rebuilds it from one, so that
 * levels written by GetByteVector come back from SetFromByteVector in the same order.
 */
#include "media/ScalingFeatures.h"

#include "media/LittleEndian.h"

namespace KYV {

std::vector<unsigned char> ScalingFeatures::GetByteVector() const {
    std::vector<unsigned char> bytes(m_levels.size() * 16);
    for (size_t i = 0; i < m_levels.size(); ++i) {
        PutLE64(&bytes[i * 16], m_levels[i].Numerator());
        PutLE64(&bytes[i * 16 + 8], m_levels[i].Denominator());
    }
    return bytes;
}

void ScalingFeatures::SetFromByteVector(std::vector<unsigned char> bytes) {
    m_levels.clear();
    // The division rounds down: 40 bytes give 2 levels, and fewer than 16 leave the list empty.
    const size_t count = bytes.size() / 16;
    m_levels.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // Stored denominators are taken as they are, 0 included: the form is read, not checked.
        Ratio<unsigned long long> level;
        level.SetNumerator(GetLE64(&bytes[i * 16]));
        level.SetDenominator(GetLE64(&bytes[i * 16 + 8]));
        m_levels.push_back(level);
    }
}

}  // namespace KYV
