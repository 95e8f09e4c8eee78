/*
 * Keeps the largest request size and the limit in two atomics, which the gate updates and consults
 * on each allocation request it is asked about.
 */
#include "MediaAllocationProbe.h"

#include <atomic>

#include "media/MediaMemory.h"

namespace KYV {

namespace {

std::atomic<unsigned long long> g_largestAllocation{0};
std::atomic<unsigned long long> g_allocationLimit{0};

bool Gate(size_t size) {
    unsigned long long seen = g_largestAllocation.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once this size is stored or another
    // thread's is at least as large.
    while (size > seen && !g_largestAllocation.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
    // A refused request has already been counted above.
    const unsigned long long limit = g_allocationLimit.load(std::memory_order_relaxed);
    return limit == 0 || size <= limit;
}

void Install() { SetMediaAllocationGate(&Gate); }

}  // namespace

unsigned long long LargestMediaAllocation() { return g_largestAllocation.load(std::memory_order_relaxed); }

void ResetLargestMediaAllocation() {
    Install();
    g_largestAllocation.store(0, std::memory_order_relaxed);
}

void SetMediaAllocationLimit(unsigned long long limit) {
    Install();
    g_allocationLimit.store(limit, std::memory_order_relaxed);
}

}  // namespace KYV
