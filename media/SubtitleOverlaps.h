// Which items of a timed-text list intersect a given item, found through the items ordered by start
// rather than by comparing every pair: the list's own check (Subtitles::IsValid) and the pairing of
// subtitles with narration items stay quick for lists of tens of thousands of items.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/VideoSubtitle.h"

namespace KYV {

class SubtitleOverlaps {
public:
    // Takes the items' times; the list may be in any order and need not be valid (items may
    // intersect, have no length or end before they start).
    explicit SubtitleOverlaps(const Subtitles& list);

    // How many of the list's items intersect item (VideoSubtitle::Intersects), counting no further
    // than two.
    int Count(const VideoSubtitle& item) const;
    // Some two items of the list intersect.
    bool AnyIntersect() const;

private:
    // Count among the first `among` items in start order.
    int count_among(uint64_t start, uint64_t end, size_t among) const;

    // In nanoseconds, which is how times compare; taken once, as a time makes them anew each time.
    std::vector<uint64_t> m_starts;  // ascending
    std::vector<uint64_t> m_ends;    // of the same items
    // For the first k items in start order: the positions of the latest and second-latest ends,
    // or npos while there are fewer items.
    std::vector<size_t> m_latest;
    std::vector<size_t> m_second;
};

// Each item of items intersects at most one item of others.
bool PairsUp(const Subtitles& items, const Subtitles& others);

}  // namespace KYV
