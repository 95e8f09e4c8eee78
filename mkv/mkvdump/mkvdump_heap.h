#pragma once
// The heap in use and its peak in a diagnostic program: every malloc and free of the program passes
// here (the program links with --wrap=malloc,--wrap=calloc,--wrap=realloc,--wrap=free). Include
// it in one source of the program.
#include <malloc.h>

#include <atomic>

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void __real_free(void* block);
}

namespace mkvdump {

inline std::atomic<long long> g_heapInUse{0};
inline std::atomic<long long> g_heapPeak{0};
// Off while a measure of processor time must not include the count's own work (a block's size
// asked of the heap at every malloc and free); the heap in use is then no longer known.
inline std::atomic<bool> g_heapCounted{true};

inline void CountHeap(void* block, long long sign) {
    if (block == nullptr || !g_heapCounted.load(std::memory_order_relaxed)) return;
    long long size = static_cast<long long>(_msize(block));
    long long now = g_heapInUse.fetch_add(sign * size) + sign * size;
    long long peak = g_heapPeak.load();
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
    }
}

// Starts a new peak at the heap now in use; PeakSince gives how far it rose above it.
inline long long StartHeapPeak() {
    long long now = g_heapInUse.load();
    g_heapPeak.store(now);
    return now;
}
inline long long PeakSince(long long start) { return g_heapPeak.load() - start; }

}  // namespace mkvdump

extern "C" {
void* __wrap_malloc(size_t size) {
    void* block = __real_malloc(size);
    mkvdump::CountHeap(block, 1);
    return block;
}
void* __wrap_calloc(size_t count, size_t size) {
    void* block = __real_calloc(count, size);
    mkvdump::CountHeap(block, 1);
    return block;
}
void* __wrap_realloc(void* block, size_t size) {
    const bool counted = mkvdump::g_heapCounted.load(std::memory_order_relaxed);
    long long before = counted && block != nullptr ? static_cast<long long>(_msize(block)) : 0;
    void* moved = __real_realloc(block, size);
    if (counted && (moved != nullptr || size == 0)) {
        mkvdump::g_heapInUse.fetch_sub(before);
        mkvdump::CountHeap(moved, 1);
    }
    return moved;
}
void __wrap_free(void* block) {
    if (block != nullptr && mkvdump::g_heapCounted.load(std::memory_order_relaxed))
        mkvdump::g_heapInUse.fetch_sub(static_cast<long long>(_msize(block)));
    __real_free(block);
}
}
