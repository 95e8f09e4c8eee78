// The per-frame timing records of a clip, by zero-based frame number. Records are made a page at a
// time when a frame of the page is first written, so a clip costs memory for the frames the loader
// delivers, not for the count its header claims: a damaged count may claim two thousand million
// frames, 80 GiB of records.
//
// Threads: one writer at a time (the loader, or the UI thread while the loader is stopped) and
// readers on the UI thread. A page, once published, stays until Reset, which runs with the loader
// stopped; the fields of a record are relaxed atomics of their own.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

#include "player/FramePerformanceInfo.h"

namespace KYV {

class FrameRecords {
public:
    static constexpr size_t kPageRecords = 4096;

    FrameRecords() = default;
    ~FrameRecords();
    FrameRecords(const FrameRecords&) = delete;
    FrameRecords& operator=(const FrameRecords&) = delete;

    // Records for frames 0 to frames - 1, none made yet. Throws std::bad_alloc only for the page
    // table (8 bytes a page of records).
    void Reset(size_t frames);
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    // The frame's record, its page made on first use; null beyond the records or without memory for
    // the page (the frame then goes unrecorded).
    FramePerformanceInfo* Write(size_t frame);
    // The frame's record as written so far, a fresh one while its page is not made. frame < size().
    const FramePerformanceInfo& operator[](size_t frame) const;
    // Pages made so far.
    size_t PagesMade() const;

private:
    void release();

    size_t count = 0;
    size_t page_count = 0;
    std::unique_ptr<std::atomic<FramePerformanceInfo*>[]> pages;
};

}  // namespace KYV
