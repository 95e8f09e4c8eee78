// malloc and free behind plain function pointers, counting their calls, for code that takes its
// allocator as functions. The counts are shared: a test sets them to 0 before it counts.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace kyvtest {

inline int g_heapAllocations = 0;
inline int g_heapReleases = 0;

inline void* counting_alloc(size_t n)
{
    ++g_heapAllocations;
    return std::malloc(n);
}

inline void counting_release(void* p)
{
    ++g_heapReleases;
    std::free(p);
}

}  // namespace kyvtest
