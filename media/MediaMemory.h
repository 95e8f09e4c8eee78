// The C allocator for buffers that samples and parsers own (released with free).
#pragma once

#include <cstddef>

namespace KYV {

// malloc(size); null when the allocation fails. A size of 0 allocates nothing and returns null.
void* media_malloc(size_t size);

// Test seam, the only one of this allocator: a gate that sees every request of media_malloc
// (size above 0) before the heap does, and refuses it by returning false. The player installs
// none; the tests' allocation probe (tests/media/support/MediaAllocationProbe.h) uses it to show
// that a size read from a file never allocates more than the file holds, and to fail requests
// as if the heap were full. Returns the previous gate (null: none).
using MediaAllocationGate = bool (*)(size_t size);
MediaAllocationGate SetMediaAllocationGate(MediaAllocationGate gate);

}  // namespace KYV
