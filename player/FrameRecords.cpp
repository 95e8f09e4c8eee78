/*
 * Looks records up through a table of atomic page pointers that Write fills and the readers go
 * through. Reset comes first: until then count is zero, so Write returns null and reads give the
 * shared unwritten record.
 */
#include "player/FrameRecords.h"

#include <new>

namespace KYV {

namespace {
const FramePerformanceInfo kUnwritten;
}

FrameRecords::~FrameRecords() { release(); }

void FrameRecords::release() {
    for (size_t i = 0; i < page_count; ++i) delete[] pages[i].load(std::memory_order_acquire);
    pages.reset();
    page_count = count = 0;
}

void FrameRecords::Reset(size_t frames) {
    // Emptied before the new table is allocated, so a throw there leaves no records, not a stale
    // count.
    release();
    // Rounded up: 4097 frames need (4097 + 4095) / 4096 = 2 pages.
    const size_t needed = (frames + kPageRecords - 1) / kPageRecords;
    pages.reset(new std::atomic<FramePerformanceInfo*>[needed]);
    for (size_t i = 0; i < needed; ++i) pages[i].store(nullptr, std::memory_order_relaxed);
    page_count = needed;
    count = frames;
}

FramePerformanceInfo* FrameRecords::Write(size_t frame) {
    if (frame >= count) return nullptr;
    std::atomic<FramePerformanceInfo*>& slot = pages[frame / kPageRecords];
    FramePerformanceInfo* page = slot.load(std::memory_order_acquire);
    if (page == nullptr) {
        page = new (std::nothrow) FramePerformanceInfo[kPageRecords];
        if (page == nullptr) return nullptr;
        FramePerformanceInfo* expected = nullptr;
        // Publishes the constructed records to readers that acquire the pointer; on failure
        // expected holds the page already there, which is used instead.
        if (!slot.compare_exchange_strong(expected, page, std::memory_order_acq_rel)) {
            delete[] page;
            page = expected;
        }
    }
    // Frame 5000 is record 904 of page 1.
    return &page[frame % kPageRecords];
}

const FramePerformanceInfo& FrameRecords::operator[](size_t frame) const {
    if (frame >= count) return kUnwritten;
    const FramePerformanceInfo* page = pages[frame / kPageRecords].load(std::memory_order_acquire);
    return page != nullptr ? page[frame % kPageRecords] : kUnwritten;
}

size_t FrameRecords::PagesMade() const {
    size_t made = 0;
    for (size_t i = 0; i < page_count; ++i)
        if (pages[i].load(std::memory_order_relaxed) != nullptr) ++made;
    return made;
}

}  // namespace KYV
