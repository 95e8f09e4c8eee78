#include "media/SubtitleOverlaps.h"

#include <algorithm>

namespace KYV {

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

}  // namespace

SubtitleOverlaps::SubtitleOverlaps(const Subtitles& list) {
    const size_t count = static_cast<size_t>(list.Count());
    struct Times {
        uint64_t start, end;
    };
    std::vector<Times> items(count);
    for (size_t i = 0; i < count; ++i) {
        const VideoSubtitle& item = list.GetConst(int(i));
        items[i] = {item.GetStartTime().TotalNanoseconds(), item.GetEndTime().TotalNanoseconds()};
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const Times& a, const Times& b) { return a.start < b.start; });
    m_starts.reserve(count);
    m_ends.reserve(count);
    m_latest.assign(count + 1, kNone);
    m_second.assign(count + 1, kNone);
    for (size_t k = 0; k < count; ++k) {
        m_starts.push_back(items[k].start);
        m_ends.push_back(items[k].end);
        size_t latest = m_latest[k];
        size_t second = m_second[k];
        if (latest == kNone || m_ends[latest] < m_ends[k]) {
            second = latest;
            latest = k;
        } else if (second == kNone || m_ends[second] < m_ends[k]) {
            second = k;
        }
        m_latest[k + 1] = latest;
        m_second[k + 1] = second;
    }
}

int SubtitleOverlaps::count_among(uint64_t start, uint64_t end, size_t among) const {
    // An item o intersects [start, end] when o starts before end and ends after start. Those that
    // start before end are a prefix of the start order; among them, at least n end after start
    // exactly when the n-th latest end does.
    const size_t before =
        static_cast<size_t>(std::lower_bound(m_starts.begin(), m_starts.end(), end) - m_starts.begin());
    const size_t prefix = std::min(before, among);
    int count = 0;
    if (m_latest[prefix] != kNone && start < m_ends[m_latest[prefix]]) ++count;
    if (m_second[prefix] != kNone && start < m_ends[m_second[prefix]]) ++count;
    return count;
}

int SubtitleOverlaps::Count(const VideoSubtitle& item) const {
    return count_among(item.GetStartTime().TotalNanoseconds(), item.GetEndTime().TotalNanoseconds(),
                       m_starts.size());
}

bool SubtitleOverlaps::AnyIntersect() const {
    // Each pair is looked at once, from its later item in start order.
    for (size_t k = 0; k < m_starts.size(); ++k)
        if (count_among(m_starts[k], m_ends[k], k) > 0) return true;
    return false;
}

bool PairsUp(const Subtitles& items, const Subtitles& others) {
    const SubtitleOverlaps overlaps(others);
    for (int i = 0; i < items.Count(); ++i)
        if (overlaps.Count(items.GetConst(i)) >= 2) return false;
    return true;
}

}  // namespace KYV
