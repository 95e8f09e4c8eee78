#pragma once
// How the cost of a reading grows with its input: the readers' work count
// (common/kyv_reader_work.h) beside the processor time of the whole process, so that a loop that
// nobody counts shows as well as one that is counted. Growth checks, not timed tests: the readings
// of the small input are repeated until their processor time can be measured (the system's clock
// ticks in steps of 10 to 16 ms), those of the large one as often, and only the ratios are asked
// about, against wide bounds. The two sizes are timed in turns, several blocks each, and the
// fastest block of each size counts: another program that takes the processor's caches or its
// memory for a while slows the blocks it meets, not the ratio.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>

#include "kyv_processor_seconds.h"
#include "kyv_reader_work_count.h"

namespace kyvtest {

struct GrowthRun {
    uint64_t work = 0;     // of one reading
    double seconds = 0.0;  // of the fastest block of repeats
};

struct Growth {
    GrowthRun small;
    GrowthRun large;
    int repeats = 0;  // readings in a block
    int blocks = 0;   // blocks of each size

    double WorkRatio() const { return static_cast<double>(large.work) / static_cast<double>(std::max<uint64_t>(small.work, 1)); }
    // The small readings' time is at least the measured floor, so the ratio is never a division by 0.
    double TimeRatio() const { return large.seconds / std::max(small.seconds, 1e-3); }
};

inline std::ostream& operator<<(std::ostream& os, const Growth& g) {
    return os << "work " << g.small.work << " then " << g.large.work << " (x" << g.WorkRatio() << "), "
              << "the fastest of " << g.blocks << " blocks of " << g.repeats << " readings took " << g.small.seconds
              << " s then " << g.large.seconds << " s of processor time (x" << g.TimeRatio() << ")";
}

// Blocks of each size timed in turns.
constexpr int kGrowthBlocks = 3;

// Reads the input of size small and of size large (read(size) reads it once); each is made before
// the measuring starts (make(size) gives the reading).
inline Growth MeasureGrowth(const std::function<std::function<void()>(size_t size)>& make, size_t small,
                            size_t large, double measurable = 0.25) {
    Growth growth;
    const std::function<void()> readSmall = make(small);
    const std::function<void()> readLarge = make(large);
    {
        ReaderWorkCount count;
        readSmall();
        growth.small.work = count.units();
    }
    {
        ReaderWorkCount count;
        readLarge();
        growth.large.work = count.units();
    }
    // The first block of small readings sets how many readings a block has.
    double start = ProcessorSeconds();
    double smallest = 0.0;
    do {
        readSmall();
        ++growth.repeats;
        smallest = ProcessorSeconds() - start;
    } while (smallest < measurable && growth.repeats < 10000);
    const auto block = [&growth](const std::function<void()>& read) {
        const double from = ProcessorSeconds();
        for (int i = 0; i < growth.repeats; ++i) read();
        return ProcessorSeconds() - from;
    };
    double largest = block(readLarge);
    for (int b = 1; b < kGrowthBlocks; ++b) {
        smallest = std::min(smallest, block(readSmall));
        largest = std::min(largest, block(readLarge));
    }
    growth.blocks = kGrowthBlocks;
    growth.small.seconds = smallest;
    growth.large.seconds = largest;
    return growth;
}

// Four times the input may cost at most this many times the work and the processor time: linear
// growth gives about 4, a quadratic loop 16.
constexpr double kLinearBound = 8.0;

}  // namespace kyvtest
