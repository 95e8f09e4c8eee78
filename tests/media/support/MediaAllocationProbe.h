// The media tests' probe of the media allocator (through its gate): the largest request since the
// last reset, and a limit above which requests fail as if the heap were full. The first call of
// either installs the gate for the rest of the process.
#pragma once

namespace KYV {

unsigned long long LargestMediaAllocation();
void ResetLargestMediaAllocation();
// Requests above limit fail (0 sets no limit).
void SetMediaAllocationLimit(unsigned long long limit);

}  // namespace KYV
