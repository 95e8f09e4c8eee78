#pragma once
// Freed objects' memory of one size, kept for the next objects of that size: the reader makes and
// frees a block object and a frame list per block, and the heap's round trip under Wine costs more
// than their reading. The list is shared by the threads; one that finds it in use by another goes
// to the heap instead of waiting. What is kept at exit is the process's. Tag makes one list per
// kind of object.

#include <atomic>
#include <cstddef>

namespace MKV {

template <typename Tag>
class SpareMemory {
public:
    static constexpr size_t kKept = 64;
    // Memory kept earlier, or null when none is kept or another thread holds the list.
    static void* Take() {
        if (s_busy.test_and_set(std::memory_order_acquire)) return nullptr;
        void* memory = s_count == 0 ? nullptr : s_memory[--s_count];
        s_busy.clear(std::memory_order_release);
        return memory;
    }
    // Whether the memory was kept; when not, the caller frees it.
    static bool Keep(void* memory) {
        if (s_busy.test_and_set(std::memory_order_acquire)) return false;
        const bool kept = s_count < kKept;
        if (kept) s_memory[s_count++] = memory;
        s_busy.clear(std::memory_order_release);
        return kept;
    }

private:
    static inline std::atomic_flag s_busy;
    static inline void* s_memory[kKept] = {};
    static inline size_t s_count = 0;
};

}  // namespace MKV
