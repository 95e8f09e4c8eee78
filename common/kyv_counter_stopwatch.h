#pragma once
// A stopwatch for timings taken very often (a frame pull times itself, many thousand times a
// second for tiny frames). It reads the processor's time-stamp counter, about 10 ns a reading,
// where the performance counter behind KYV::stopwatch costs about 100 ns under Wine (a call into
// the system each time): two readings a pull were a third of what handing out a tiny frame costs.
// The time-stamp counter's rate is not told; it is measured against the performance counter over
// the watches' own first readings (CounterRate), and until it is known a watch reads the
// performance counter as well and answers with it. A processor whose time-stamp counter does not
// run at one rate in every state (CPUID) never uses it.

#include <cstdint>

namespace KYV {

// The time-stamp counter's seconds a count, measured from pairs of readings (performance counter,
// time-stamp counter) taken together. A pair is taken as stamp, performance reading, stamp; its
// bracket (the stamps' distance) is how far the two readings may lie apart. The first pair is kept
// as the base; a later one whose performance reading lies kSpanSeconds or more after the base's
// sets the rate when both brackets are within a ten-thousandth of the stamps between them (else a
// pre-empted pair could set a rate that is far off; the later pair becomes the base instead). Not
// thread-safe: the process-wide one is behind a lock of its own while the rate is not known.
class CounterRate {
public:
    static constexpr double kSpanSeconds = 0.05;
    static constexpr uint64_t kBracketShare = 10000;  // a bracket's most: 1/kBracketShare of the span

    // frequency: the performance counter's counts a second (more than 0).
    explicit CounterRate(int64_t frequency) : m_frequency(frequency) {}

    void Observe(uint64_t stampBefore, int64_t performance, uint64_t stampAfter);
    bool Known() const { return m_secondsPerStamp > 0.0; }
    double SecondsPerStamp() const { return m_secondsPerStamp; }
    // Seconds between two stamps at the known rate; 0 when to lies before from.
    static double Seconds(double secondsPerStamp, uint64_t from, uint64_t to) {
        return to > from ? static_cast<double>(to - from) * secondsPerStamp : 0.0;
    }

private:
    int64_t m_frequency;
    bool m_based = false;
    uint64_t m_baseStamp = 0;    // the middle of the base pair's bracket
    uint64_t m_baseBracket = 0;
    int64_t m_basePerformance = 0;
    double m_secondsPerStamp = 0.0;  // 0 while not known
};

class counter_stopwatch {
public:
    counter_stopwatch() { reset(); }
    void reset();
    // Seconds since the last reset.
    double elapsed() const;

    // Whether this process times with the time-stamp counter (its rate is known by now).
    static bool UsesStampCounter();

private:
    uint64_t m_stamp = 0;
    int64_t m_performance = 0;
    double m_secondsPerStamp = 0.0;  // the rate known at the reset; 0: the performance counter
};

}  // namespace KYV
