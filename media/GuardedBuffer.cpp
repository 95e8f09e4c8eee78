/*
 * Puts each buffer at the end of its committed pages, directly before a page without access, and
 * on release works the start of the allocation back out from address and size, so no bookkeeping
 * is stored.
 */
#include "media/GuardedBuffer.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

namespace KYV {

namespace {

constexpr unsigned long long kPage = 4096;

std::atomic<unsigned long long> g_limit{0};

// Rounds up by quotient and remainder, because adding kPage - 1 first could wrap for sizes near
// the maximum.
unsigned long long PagesFor(unsigned long long size) { return size / kPage + (size % kPage != 0 ? 1 : 0); }

}  // namespace

void* GuardedBufferAlloc(unsigned long long size) {
    if (size == 0) size = 1;
    const unsigned long long limit = g_limit.load();
    if (limit != 0 && size > limit) return nullptr;
    const unsigned long long pages = PagesFor(size);
    if (pages >= SIZE_MAX / kPage) return nullptr;  // the guard page would not fit the address space
    const size_t total = static_cast<size_t>((pages + 1) * kPage);
    auto* base =
        static_cast<unsigned char*>(VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (base == nullptr) return nullptr;
    unsigned char* guard = base + pages * kPage;
    DWORD previous = 0;
    if (!VirtualProtect(guard, kPage, PAGE_NOACCESS, &previous)) {
        // Without its guard the buffer would hide overruns: no buffer at all.
        VirtualFree(base, 0, MEM_RELEASE);
        return nullptr;
    }
    return guard - size;
}

void GuardedBufferFree(void* buffer, unsigned long long size) {
    if (buffer == nullptr) return;
    if (size == 0) size = 1;
    // Size 5000 takes 2 pages: the buffer starts at base + 8192 - 5000 = base + 3192, and adding
    // 5000 and taking off 8192 leads back to base.
    unsigned char* base = static_cast<unsigned char*>(buffer) + size - PagesFor(size) * kPage;
    VirtualFree(base, 0, MEM_RELEASE);
}

void SetGuardedBufferLimit(unsigned long long limit) { g_limit.store(limit); }

}  // namespace KYV
