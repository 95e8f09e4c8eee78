// Buffers with an inaccessible page right behind them: the last byte of the buffer is followed by
// a page that faults on any access, so an overrun by whoever writes or reads the buffer stops at
// once instead of corrupting its neighbour. Used for the decoding engine's output slots.
#pragma once

namespace KYV {

// size bytes (0 counts as 1) ending exactly at the guard page, from one virtual-memory allocation
// of whole 4096-byte pages plus the guard page. The address is aligned only as far as size allows
// (a multiple of 4096 gives a page-aligned buffer). Null when the memory cannot be had or the
// guard page cannot be made inaccessible.
void* GuardedBufferAlloc(unsigned long long size);

// Releases a buffer of GuardedBufferAlloc given the same size; nothing for null.
void GuardedBufferFree(void* buffer, unsigned long long size);

// Test seam, the only one of these buffers: requests above limit fail as if the address space
// were full (0, the default, sets no limit). The player never sets it; the engine tests use it
// (tests/media/support/EngineTestSupport.h) to reach the engine's out-of-memory paths.
void SetGuardedBufferLimit(unsigned long long limit);

}  // namespace KYV
