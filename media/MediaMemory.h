// The C allocator for buffers that samples and parsers own (released with free). It remembers the
// largest request, so tests can show that a size read from a file never allocates more than the
// file holds.
#pragma once

#include <cstddef>

namespace KYV {

// malloc(size); null when the allocation fails. A size of 0 allocates nothing and returns null.
void* media_malloc(size_t size);

unsigned long long LargestMediaAllocation();
void ResetLargestMediaAllocation();
// For tests of the out-of-memory paths: requests above limit fail as if the heap were full
// (0, the default, sets no limit).
void SetMediaAllocationLimit(unsigned long long limit);

}  // namespace KYV
