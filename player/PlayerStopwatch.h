// The playback clock's stopwatches read seconds from a time source: the performance counter, or a
// source of the tests' own so that the clock runs on virtual time.
#pragma once

#include "common/kyv_time.h"

namespace KYV {

class IPlayerTimeSource {
public:
    virtual ~IPlayerTimeSource() = default;
    // Seconds from any fixed origin, never decreasing.
    virtual double Now() const = 0;
};

class PlayerStopwatch {
public:
    // Null: the performance counter.
    void SetSource(const IPlayerTimeSource* source) {
        m_source = source;
        reset();
    }
    void reset() { m_start = now(); }
    double elapsed() const { return now() - m_start; }

private:
    double now() const { return m_source != nullptr ? m_source->Now() : m_counter.elapsed(); }

    stopwatch m_counter;  // never reset: the origin of the real clock
    const IPlayerTimeSource* m_source = nullptr;
    double m_start = 0.0;
};

}  // namespace KYV
