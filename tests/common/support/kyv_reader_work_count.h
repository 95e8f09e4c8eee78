#pragma once
// Counts the readers' work (common/kyv_reader_work.h) while it lives: the watch of the process,
// so one at a time.

#include <atomic>
#include <cstdint>

#include "common/kyv_reader_work.h"

namespace kyvtest {

class ReaderWorkCount {
public:
    ReaderWorkCount() {
        s_units = 0;
        KYV::SetReaderWorkWatch(&Add);
    }
    ~ReaderWorkCount() { KYV::SetReaderWorkWatch(nullptr); }
    ReaderWorkCount(const ReaderWorkCount&) = delete;
    ReaderWorkCount& operator=(const ReaderWorkCount&) = delete;

    uint64_t units() const { return s_units; }
    void reset() { s_units = 0; }

private:
    static void Add(uint64_t units) { s_units += units; }
    static inline std::atomic<uint64_t> s_units{0};
};

}  // namespace kyvtest
