/*
 * Times intervals with the time-stamp counter once its rate is known and with the performance
 * counter before that. reset() chooses the counter for a watch and elapsed() keeps to that choice,
 * so one measurement does not mix the two. While the rate is unknown, both pass their readings
 * through ObservedPerformance to the shared CounterRate, under its lock. The finished rate is
 * published in an atomic, which later resets read without the lock.
 */
#include "common/kyv_counter_stopwatch.h"

#include <windows.h>
#include <intrin.h>

#include <atomic>
#include <mutex>

namespace KYV {

void CounterRate::Observe(uint64_t stampBefore, int64_t performance, uint64_t stampAfter) {
    if (Known() || stampAfter < stampBefore) return;
    const uint64_t bracket = stampAfter - stampBefore;
    const uint64_t middle = stampBefore + bracket / 2;
    const auto rebase = [&] {
        m_based = true;
        m_baseStamp = middle;
        m_baseBracket = bracket;
        m_basePerformance = performance;
    };
    // Past this test counts is not negative and stamps is above 0, so the division below cannot be
    // by zero.
    if (!m_based || performance < m_basePerformance || middle <= m_baseStamp) {
        rebase();
        return;
    }
    const int64_t counts = performance - m_basePerformance;
    if (static_cast<double>(counts) < kSpanSeconds * static_cast<double>(m_frequency)) return;
    const uint64_t stamps = middle - m_baseStamp;
    // At 10,000,000 counts and 3,000,000,000 stamps a second, the least span is 500,000 counts or
    // 150,000,000 stamps, which allows a bracket of 15,000. A wider base gives way to this pair
    // and a new span starts; a wider later pair is dropped and the base kept.
    if (m_baseBracket > stamps / kBracketShare) {
        rebase();
        return;
    }
    if (bracket > stamps / kBracketShare) return;
    m_secondsPerStamp =
        static_cast<double>(counts) / static_cast<double>(m_frequency) / static_cast<double>(stamps);
}

namespace {

bool StampCounterIsInvariant() {
    int registers[4] = {};
    __cpuid(registers, static_cast<int>(0x80000000u));
    if (static_cast<unsigned>(registers[0]) < 0x80000007u) return false;
    __cpuid(registers, static_cast<int>(0x80000007u));
    return (static_cast<unsigned>(registers[3]) & (1u << 8)) != 0;  // EDX bit 8: invariant TSC
}

int64_t PerformanceFrequency() {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return value.QuadPart > 0 ? value.QuadPart : int64_t{1};
}

// frequency must stay declared before rate, whose initialiser reads it.
struct SharedRate {
    const bool usable = StampCounterIsInvariant();
    const int64_t frequency = PerformanceFrequency();
    std::mutex lock;
    CounterRate rate{frequency};
    std::atomic<double> secondsPerStamp{0.0};  // published once the rate is known
};

SharedRate& Shared() {
    static SharedRate shared;
    return shared;
}

// A performance counter reading, bracketed by stamps that go to the measurement of the rate.
int64_t ObservedPerformance(SharedRate& shared) {
    LARGE_INTEGER value;
    if (!shared.usable) {
        QueryPerformanceCounter(&value);
        return value.QuadPart;
    }
    const uint64_t before = __rdtsc();
    QueryPerformanceCounter(&value);
    const uint64_t after = __rdtsc();
    // Locked after the readings, so that waiting here cannot widen the bracket.
    std::lock_guard<std::mutex> hold(shared.lock);
    shared.rate.Observe(before, value.QuadPart, after);
    if (shared.rate.Known()) shared.secondsPerStamp.store(shared.rate.SecondsPerStamp(), std::memory_order_release);
    return value.QuadPart;
}

}  // namespace

void counter_stopwatch::reset() {
    SharedRate& shared = Shared();
    m_secondsPerStamp = shared.secondsPerStamp.load(std::memory_order_acquire);
    if (m_secondsPerStamp > 0.0) {
        m_stamp = __rdtsc();
        return;
    }
    m_performance = ObservedPerformance(shared);
}

double counter_stopwatch::elapsed() const {
    // A watch reset before the rate was known holds no stamp, so it finishes with the performance
    // counter even if the rate has been published since.
    if (m_secondsPerStamp > 0.0) return CounterRate::Seconds(m_secondsPerStamp, m_stamp, __rdtsc());
    SharedRate& shared = Shared();
    const int64_t now = ObservedPerformance(shared);
    return static_cast<double>(now - m_performance) / static_cast<double>(shared.frequency);
}

bool counter_stopwatch::UsesStampCounter() {
    return Shared().secondsPerStamp.load(std::memory_order_acquire) > 0.0;
}

}  // namespace KYV
