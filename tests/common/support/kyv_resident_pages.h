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

// The whole pages inside [data, data + bytes): the first one's address and the end's.
struct PageSpan {
    uintptr_t first = 0;
    uintptr_t end = 0;
    uintptr_t page = 0;
    size_t bytes() const { return end > first ? end - first : 0; }
};

inline PageSpan WholePages(const void* data, size_t bytes) {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    PageSpan span;
    span.page = system.dwPageSize;
    span.first = (reinterpret_cast<uintptr_t>(data) + span.page - 1) / span.page * span.page;
    span.end = (reinterpret_cast<uintptr_t>(data) + bytes) / span.page * span.page;
    return span;
}

// The bytes of the whole pages inside [data, data + bytes) that are in the working set.
inline size_t ResidentBytes(const void* data, size_t bytes) {
    const PageSpan span = WholePages(data, bytes);
    if (data == nullptr || span.bytes() == 0) return 0;
    std::vector<PSAPI_WORKING_SET_EX_INFORMATION> pages(span.bytes() / span.page);
    for (size_t i = 0; i < pages.size(); ++i)
        pages[i].VirtualAddress = reinterpret_cast<void*>(span.first + i * span.page);
    if (!K32QueryWorkingSetEx(GetCurrentProcess(), pages.data(),
                              static_cast<DWORD>(pages.size() * sizeof(PSAPI_WORKING_SET_EX_INFORMATION))))
        return 0;
    size_t resident = 0;
    for (const PSAPI_WORKING_SET_EX_INFORMATION& p : pages)
        if (p.VirtualAttributes.Valid) resident += span.page;
    return resident;
}

}  // namespace kyvtest
