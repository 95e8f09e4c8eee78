/*
 * Smooths a measured value over its last samples: push_back fills a ring slot by slot, and the
 * averages read it back through SlotMean, which leaves the range check to its callers. The minimum
 * and maximum are kept since the last reset, so they may come from samples the ring has since
 * overwritten.
 */
#include "common/kyv_sampling_range.h"

#include "common/kyv_error.h"

namespace KYV {

SamplingRange::SamplingRange(int windowSize) {
    reset(windowSize);
}

void SamplingRange::reset(int windowSize) {
    // An empty ring would divide by zero on every push.
    if (windowSize < 1) {
        KYV_THROW(range_check_exception, L"Sampling range needs at least one slot");
    }
    m_ring.resize(static_cast<size_t>(windowSize), 0.0);
    m_next = 0;
    m_full = false;
    m_min = 1e20;
    m_max = -1e20;
}

void SamplingRange::push_back(double value) {
    m_ring[static_cast<size_t>(m_next)] = value;
    ++m_next;
    if (!(value > m_min)) {
        m_min = value;
    }
    if (value > m_max) {
        m_max = value;
    }
    // The wrap to slot 0 marks the ring full: with three slots the third push takes m_next from 3
    // to 0.
    m_next = static_cast<int>(static_cast<unsigned int>(m_next) % m_ring.size());
    if (m_next == 0) {
        m_full = true;
    }
}

double SamplingRange::SlotMean(size_t first, size_t last) const {
    double sum = m_ring[first];
    for (size_t i = first + 1; i <= last; ++i) {
        sum += m_ring[i];
    }
    return sum / static_cast<double>(last - first + 1);
}

double SamplingRange::average() const {
    if (m_full) {
        return SlotMean(0, m_ring.size() - 1);
    }
    // Nothing was pushed yet; without this test the last slot below would be 0 - 1, wrapped to a
    // huge index.
    if (m_next == 0) {
        return 0.0;
    }
    return SlotMean(0, static_cast<size_t>(m_next) - 1);
}

double SamplingRange::average(int first, int last) const {
    if (first < 0 || last < first || static_cast<size_t>(last) >= m_ring.size()) {
        KYV_THROW(range_check_exception, L"Sampling range slots out of range");
    }
    return SlotMean(static_cast<size_t>(first), static_cast<size_t>(last));
}

double SamplingRange::average(unsigned long long first, unsigned long long last) const {
    if (last < first || last >= m_ring.size()) {
        KYV_THROW(range_check_exception, L"Sampling range slots out of range");
    }
    return SlotMean(static_cast<size_t>(first), static_cast<size_t>(last));
}

}  // namespace KYV
