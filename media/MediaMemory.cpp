#include "media/MediaMemory.h"

#include <atomic>
#include <cstdlib>

namespace KYV {

namespace {
std::atomic<unsigned long long> g_largestAllocation{0};
std::atomic<unsigned long long> g_allocationLimit{0};
}  // namespace

void* media_malloc(size_t size) {
    if (size == 0) return nullptr;
    unsigned long long seen = g_largestAllocation.load(std::memory_order_relaxed);
    while (size > seen && !g_largestAllocation.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
    const unsigned long long limit = g_allocationLimit.load(std::memory_order_relaxed);
    if (limit != 0 && size > limit) return nullptr;
    return std::malloc(size);
}

unsigned long long LargestMediaAllocation() { return g_largestAllocation.load(std::memory_order_relaxed); }

void ResetLargestMediaAllocation() { g_largestAllocation.store(0, std::memory_order_relaxed); }

void SetMediaAllocationLimit(unsigned long long limit) {
    g_allocationLimit.store(limit, std::memory_order_relaxed);
}

}  // namespace KYV
