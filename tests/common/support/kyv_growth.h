#pragma once
// How the cost of a reading grows with its input: the readers' work count
// (common/kyv_reader_work.h) beside the processor time of the whole process, so that a loop that
// nobody counts shows as well as one that is counted. Growth checks, not timed tests: the readings
// of the small input are repeated until their processor time can be measured (the system's clock
// ticks in steps of 10 to 16 ms), those of the large one as often, and only the ratios are asked
// about, against wide bounds.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>

#include "kyv_processor_seconds.h"
#include "kyv_reader_work_count.h"

namespace kyvtest {

struct GrowthRun {
    uint64_t work = 0;     // of one reading
    double seconds = 0.0;  // of all the repeats
};

struct Growth {
    GrowthRun small;
    GrowthRun large;
    int repeats = 0;
    double WorkRatio() const { return static_cast<double>(large.work) / static_cast<double>(std::max<uint64_t>(small.work, 1)); }
    // The small readings' time is at least the measured floor, so the ratio is never a division by 0.
    double TimeRatio() const { return large.seconds / std::max(small.seconds, 1e-3); }
};

inline std::ostream& operator<<(std::ostream& os, const Growth& g) {
    return os << "work " << g.small.work << " then " << g.large.work << " (x" << g.WorkRatio() << "), "
              << g.repeats << " readings each took " << g.small.seconds << " s then " << g.large.seconds
              << " s of processor time (x" << g.TimeRatio() << ")";
}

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
    const double start = ProcessorSeconds();
    do {
        readSmall();
        ++growth.repeats;
        growth.small.seconds = ProcessorSeconds() - start;
    } while (growth.small.seconds < measurable && growth.repeats < 10000);
    {
        ReaderWorkCount count;
        readLarge();
        growth.large.work = count.units();
    }
    const double startLarge = ProcessorSeconds();
    for (int i = 0; i < growth.repeats; ++i) readLarge();
    growth.large.seconds = ProcessorSeconds() - startLarge;
    return growth;
}

// Four times the input may cost at most this many times the work and the processor time: linear
// growth gives about 4, a quadratic loop 16.
constexpr double kLinearBound = 8.0;

}  // namespace kyvtest
