#pragma once
// The last N samples of a measured quantity in a ring, for smoothing a value.

#include <cstddef>
#include <vector>

namespace KYV {

class SamplingRange {
public:
    // windowSize must be at least 1 (throws range_check_exception otherwise).
    explicit SamplingRange(int windowSize);

    // Logically empties the ring and sets its size; slots that stay keep their
    // old values, new ones start at 0. A size below 1 throws and changes nothing.
    void reset(int windowSize);
    // Overwrites the oldest sample once the ring is full.
    void push_back(double value);
    // Mean of the samples pushed since the last reset; 0 when there is none.
    double average() const;
    // Mean of the slots first..last inclusive; throws range_check_exception
    // unless 0 <= first <= last < window size.
    double average(int first, int last) const;
    double average(unsigned long long first, unsigned long long last) const;

    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    bool full() const { return m_full; }

private:
    double SlotMean(std::size_t first, std::size_t last) const;

    std::vector<double> m_ring;
    double m_min = 1e20;
    double m_max = -1e20;
    int m_next = 0;  // the slot the next sample overwrites
    bool m_full = false;
};

}  // namespace KYV
