// How much of a block of memory the process has written or read so far: the pages of it that are
// in the working set. Memory first touched costs a page fault per page, which some machines make
// slow; tests use this to see which memory a piece of work wrote, without timing it.
#pragma once

#include <windows.h>
#include <psapi.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kyvtest {

// The bytes of the whole pages inside [data, data + bytes) that are in the working set.
inline size_t ResidentBytes(const void* data, size_t bytes) {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const uintptr_t page = system.dwPageSize;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(data) + page - 1) / page * page;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) / page * page;
    if (data == nullptr || end <= first) return 0;
    std::vector<PSAPI_WORKING_SET_EX_INFORMATION> pages((end - first) / page);
    for (size_t i = 0; i < pages.size(); ++i) pages[i].VirtualAddress = reinterpret_cast<void*>(first + i * page);
    if (!K32QueryWorkingSetEx(GetCurrentProcess(), pages.data(),
                           static_cast<DWORD>(pages.size() * sizeof(PSAPI_WORKING_SET_EX_INFORMATION))))
        return 0;
    size_t resident = 0;
    for (const PSAPI_WORKING_SET_EX_INFORMATION& p : pages)
        if (p.VirtualAttributes.Valid) resident += page;
    return resident;
}

// The bytes of the whole pages inside the block, for comparing with ResidentBytes.
inline size_t WholePageBytes(const void* data, size_t bytes) {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const uintptr_t page = system.dwPageSize;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(data) + page - 1) / page * page;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) / page * page;
    return end > first ? end - first : 0;
}

}  // namespace kyvtest
