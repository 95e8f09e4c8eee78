/*
 * Keeps frame ranges in the order noted, under one lock, and hands out copies.
 */
#include "player/DamagedFrames.h"

#include <algorithm>

namespace KYV {

void DamagedFrames::Note(int first, int last) {
    std::lock_guard<std::mutex> lock(mutex);
    // The first end stays: after (3, 5), noting (3, 9) changes nothing.
    if (std::any_of(ranges.begin(), ranges.end(), [&](const Range& r) { return r.first == first; })) return;
    // An end before the start gives one frame: (5, 3) becomes 5 to 5.
    ranges.push_back(Range{first, std::max(first, last)});
}

std::vector<DamagedFrames::Range> DamagedFrames::Ranges() const {
    std::lock_guard<std::mutex> lock(mutex);
    return ranges;
}

void DamagedFrames::Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    ranges.clear();
}

}  // namespace KYV
