// Sizing the player's memory and threads from the machine. The machine's figures come through
// one replaceable source, so that the sizes can be computed for any machine; the functions
// taking figures are pure.
#pragma once

#include <cstdint>

namespace KYV::shell {

struct MachineFigures {
    bool memoryKnown = false;         // the memory status query succeeded
    uint64_t totalPhysicalBytes = 0;  // valid when memoryKnown
    unsigned int processorCount = 1;  // logical processors over all processor groups
};

using MachineFiguresSource = MachineFigures (*)();

// The real machine: GlobalMemoryStatusEx and GetMaximumProcessorCount(ALL_PROCESSOR_GROUPS).
MachineFigures QueryMachineFigures();
// Replaces the source that the functions without arguments ask (null restores the real one);
// returns the previous source. For tests; the program never calls it.
MachineFiguresSource SetMachineFiguresSource(MachineFiguresSource source);
MachineFigures CurrentMachineFigures();

// Half the physical memory in MiB, at most 0xFFFFFFFFFFF; 4096 when the memory is unknown.
uint64_t DetectMaxBufferSizeMB(const MachineFigures& machine);
uint64_t DetectMaxBufferSizeMB();
// The same within an int: the largest read-ahead buffer the options offer.
int LargestBufferSizeMB();

// The frame cache this machine's memory allows (KYV::FrameCacheSizeForMemoryMB): where the
// frame-cache preference starts.
int MachineFrameCacheSizeMB();

// Read-ahead buffer: a thirty-second of the physical memory in MiB clamped to 64 .. 512 (128
// when unknown); decoding threads: the processor count, at most 8.
void CalcPerformance(const MachineFigures& machine, int& fileBufferSizeMB, int& numberOfDecodingThreads);
void CalcPerformance(int& fileBufferSizeMB, int& numberOfDecodingThreads);

}  // namespace KYV::shell
