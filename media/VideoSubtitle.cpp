#include "media/VideoSubtitle.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "common/kyv_disposal.h"
#include "common/kyv_error.h"
#include "common/kyv_reader_work.h"
#include "media/SubtitleOverlaps.h"

namespace KYV {

namespace {

// The item a replacement takes the place of: the one that starts at the old item's start. Only
// when none does, the first that covers that time; an item that merely ends there (the one before,
// touching it) is never taken for it.
int replaced_index(const Subtitles& list, const Time& start) {
    for (int i = 0; i < list.Count(); ++i) {
        if (list.GetConst(i).GetStartTime() == start) return i;
    }
    return list.GetIndex(start);
}

}  // namespace

VideoSubtitle::VideoSubtitle(const string& text, const Time& start, const Time& end)
    : m_text(text), m_start(start), m_end(end) {
    if (end < start) KYV_THROW(data_exception, L"bad subtitle timing");
}

void VideoSubtitle::SetDuration(const Time& duration) { m_end = m_start + duration; }

Time VideoSubtitle::Duration() const { return m_end - m_start; }

bool VideoSubtitle::Exists() const { return !m_text.empty() && m_end > m_start; }

bool VideoSubtitle::Intersects(const VideoSubtitle& other) const {
    return m_start < other.m_end && m_end > other.m_start;
}

bool VideoSubtitle::Intersects(const Time& time) const { return m_start <= time && time <= m_end; }

bool VideoSubtitle::operator<(const VideoSubtitle& other) const { return m_start < other.m_start; }

Subtitles::Subtitles(const Subtitles& other)
    : last_rendered(other.last_rendered), cursor(other.cursor), items(other.items), dirty(other.dirty) {
    if (other.current != nullptr) current = &items[other.current - other.items.data()];
}

Subtitles& Subtitles::operator=(const Subtitles& other) {
    if (this == &other) return *this;
    items = other.items;
    dirty = other.dirty;
    current = other.current != nullptr ? &items[other.current - other.items.data()] : nullptr;
    last_rendered = other.last_rendered;
    cursor = other.cursor;
    return *this;
}

void Subtitles::TakeItems(Subtitles& from) {
    if (this == &from) return;
    items = std::move(from.items);
    from.items.clear();
    for (Subtitles* list : {this, &from}) {
        list->current = nullptr;
        list->last_rendered = -1;
        list->cursor = 0;
    }
    const bool wasDirty = from.dirty;
    SetDirty(true);
    SetDirty(wasDirty);
}

// A few thousand items free in well under a millisecond: fewer are not worth a hand-over, and more
// are freed that many at a time.
constexpr size_t kFreedAtOnce = 2048;

// The steps of Sort's look at the order, and the comparisons of its sort, counted at once.
constexpr size_t kSortStepsCounted = 4096;
// A comparison of the sort of an unsorted list, with its share of the moves into the order found:
// 18 to 29 processor ns on a busy machine (bench/media/subtitle_bench.cpp, BM_SubtitlesSortUnsorted,
// the longer the list the more), so 5 units, well under the 7.5 ns a unit the work budget holds
// every unit to (common/kyv_reader_budget.h).
constexpr uint64_t kSortComparisonWeight = 5;

void Subtitles::DisposeItems() noexcept {
    if (items.size() > kFreedAtOnce) {
        try {
            auto held = std::make_shared<std::vector<VideoSubtitle>>(std::move(items));
            DisposeInSteps([held] {
                const size_t some = std::min(held->size(), kFreedAtOnce);
                held->erase(held->end() - static_cast<std::ptrdiff_t>(some), held->end());
                if (!held->empty()) return false;
                std::vector<VideoSubtitle>().swap(*held);
                return true;
            });
        } catch (...) {
            // Not handed over: the items are freed here after all (destructors call this).
        }
    }
    Subtitles none;
    TakeItems(none);
}

bool Subtitles::IsValid() const {
    if (SubtitleOverlaps(*this).AnyIntersect()) return false;
    if (current == nullptr || items.empty()) return true;
    return current >= items.data() && current < items.data() + items.size();
}

int Subtitles::Count() const { return static_cast<int>(items.size()); }

bool Subtitles::Exists() const { return !items.empty(); }

VideoSubtitle& Subtitles::Get(const Time& time, int* index) {
    int found = GetIndex(time);
    if (index != nullptr) *index = found;
    return Get(found);
}

VideoSubtitle& Subtitles::Get(int index) {
    if (index < 0 || index >= Count()) KYV_THROW(data_exception, L"subtitle not found");
    return items[static_cast<size_t>(index)];
}

const VideoSubtitle& Subtitles::GetConst(int index) const {
    if (index < 0 || index >= Count()) KYV_THROW(data_exception, L"subtitle not found");
    return items[static_cast<size_t>(index)];
}

int Subtitles::GetIndex(const Time& time) const {
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].Intersects(time)) return static_cast<int>(i);
    }
    return -1;
}

void Subtitles::Add(const VideoSubtitle& item) {
    if (!CanAdd(item)) KYV_THROW(data_exception, L"cannot add subtitle; temporal overlap");
    current = nullptr;  // the append may move the items
    items.push_back(item);
    try {
        Sort();
    } catch (...) {
        // Stopped or refused within the sort, which left the items as they were: the list too.
        items.pop_back();
        throw;
    }
    SetDirty(true);
}

void Subtitles::Remove(const Time& time) {
    int index = GetIndex(time);
    if (index >= 0) Remove(index);
}

void Subtitles::Remove(int index) {
    if (index < 0 || index >= Count()) return;
    current = nullptr;
    items.erase(items.begin() + index);
    SetDirty(true);
}

void Subtitles::Replace(const VideoSubtitle& oldItem, const VideoSubtitle& newItem) {
    if (!CanReplace(oldItem, newItem))
        KYV_THROW(exception, L"replacement subtitle overlaps existing subtitle");
    // A copy: the argument may be an item of this list.
    const VideoSubtitle replacement = newItem;
    Remove(replaced_index(*this, oldItem.GetStartTime()));
    Add(replacement);
}

bool Subtitles::CanAdd(const VideoSubtitle& item) const {
    for (const VideoSubtitle& existing : items) {
        if (existing.Intersects(item)) return false;
    }
    return true;
}

bool Subtitles::CanReplace(const VideoSubtitle& oldItem, const VideoSubtitle& newItem) const {
    const int replaced = replaced_index(*this, oldItem.GetStartTime());
    for (size_t i = 0; i < items.size(); ++i) {
        if (static_cast<int>(i) != replaced && items[i].Intersects(newItem)) return false;
    }
    return true;
}

void Subtitles::Sort() {
    // Items read from a file or added one by one are mostly in order already: a stable sort of
    // them would move every item for nothing. The look counts as a reader's work (a unit a step,
    // a few thousand at a time), so that a reading that sorts a long list stops or is refused
    // within it.
    bool sorted = true;
    for (size_t i = 1; i < items.size() && sorted; ++i) {
        if (i % kSortStepsCounted == 0) CountReaderWork(kSortStepsCounted);
        sorted = !(items[i] < items[i - 1]);
    }
    if (!sorted) SortCounted();
    current = nullptr;
}

void Subtitles::SortCounted() {
    // The order is found over the items' places, every comparison counted at its weight (a few
    // thousand at a time, well under a millisecond's work), and the items are moved into it only
    // once it is known: a count that throws (a stop, a refusal) leaves them as they were, where a
    // sort of the items themselves would leave some of them in its scratch room.
    std::vector<const VideoSubtitle*> order(items.size());
    for (size_t i = 0; i < items.size(); ++i) order[i] = &items[i];
    size_t compared = 0;
    std::stable_sort(order.begin(), order.end(), [&compared](const VideoSubtitle* a, const VideoSubtitle* b) {
        if (++compared == kSortStepsCounted) {
            CountReaderWork(kSortStepsCounted * kSortComparisonWeight);
            compared = 0;
        }
        return *a < *b;
    });
    CountReaderWork(compared * kSortComparisonWeight);
    std::vector<VideoSubtitle> inOrder;
    inOrder.reserve(items.size());
    for (const VideoSubtitle* item : order)
        inOrder.push_back(std::move(items[static_cast<size_t>(item - items.data())]));
    items.swap(inOrder);
}

void Subtitles::Seek(const Time& time) {
    const int old = cursor;
    cursor = Count();
    for (size_t i = 0; i < items.size(); ++i) {
        if (time < items[i].GetEndTime()) {
            cursor = static_cast<int>(i);
            break;
        }
    }
    if (cursor >= Count()) return;
    if (cursor == old && current != nullptr) return;
    current = GetNext();
}

VideoSubtitle* Subtitles::GetNext() {
    if (cursor < 0 || cursor >= Count()) return nullptr;
    return &items[static_cast<size_t>(cursor++)];
}

bool Subtitles::IsDirty() const { return dirty; }

void Subtitles::SetDirty(bool flag) { dirty = flag; }

}  // namespace KYV
