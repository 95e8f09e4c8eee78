/*
 * Derives memory and thread defaults from the machine's figures. The figures come through a
 * replaceable source, so the overloads without a machine argument follow whatever source is set,
 * while those with one compute from what they are given. Each sizing rule has its own answer for
 * unknown memory.
 */
#include "app/prefs/MemorySizing.h"

#include <windows.h>

#include <algorithm>
#include <climits>

#include "player/FrameCacheBudget.h"

namespace KYV::shell {

namespace {

MachineFiguresSource g_source = &QueryMachineFigures;

}  // namespace

MachineFigures QueryMachineFigures() {
    MachineFigures machine;
    MEMORYSTATUSEX status = {};
    // GlobalMemoryStatusEx requires the structure's size to be filled in before the call and fails
    // otherwise.
    status.dwLength = sizeof(status);
    if (GlobalMemoryStatusEx(&status)) {
        machine.memoryKnown = true;
        machine.totalPhysicalBytes = status.ullTotalPhys;
    }
    machine.processorCount = GetMaximumProcessorCount(ALL_PROCESSOR_GROUPS);
    return machine;
}

MachineFiguresSource SetMachineFiguresSource(MachineFiguresSource source) {
    MachineFiguresSource previous = g_source;
    // Null restores the real query, so g_source can always be called.
    g_source = source ? source : &QueryMachineFigures;
    return previous;
}

MachineFigures CurrentMachineFigures() { return g_source(); }

uint64_t DetectMaxBufferSizeMB(const MachineFigures& machine) {
    if (!machine.memoryKnown) return 4096;
    // Bytes to MiB, then half of that: 16 GiB gives 16384 and then 8192.
    const uint64_t half = (machine.totalPhysicalBytes >> 20) >> 1;
    return std::min<uint64_t>(half, 0xFFFFFFFFFFFull);
}

uint64_t DetectMaxBufferSizeMB() { return DetectMaxBufferSizeMB(CurrentMachineFigures()); }

int LargestBufferSizeMB() { return int(std::min<uint64_t>(DetectMaxBufferSizeMB(), INT_MAX)); }

int MachineFrameCacheSizeMB() {
    const MachineFigures machine = CurrentMachineFigures();
    return KYV::FrameCacheSizeForMemoryMB(machine.memoryKnown, machine.totalPhysicalBytes);
}

void CalcPerformance(const MachineFigures& machine, int& fileBufferSizeMB, int& numberOfDecodingThreads) {
    uint64_t buffer = 128;
    // One 32nd of the memory in MiB, held between 64 and 512: 8 GiB gives 256, 1 GiB gives 32 and
    // is raised to 64.
    if (machine.memoryKnown) buffer = std::clamp<uint64_t>((machine.totalPhysicalBytes >> 20) >> 5, 64, 512);
    fileBufferSizeMB = int(buffer);
    // A failed count (0) would leave the player without a decoder: one thread at least.
    numberOfDecodingThreads = int(std::clamp(machine.processorCount, 1u, 8u));
}

void CalcPerformance(int& fileBufferSizeMB, int& numberOfDecodingThreads) {
    CalcPerformance(CurrentMachineFigures(), fileBufferSizeMB, numberOfDecodingThreads);
}

}  // namespace KYV::shell
