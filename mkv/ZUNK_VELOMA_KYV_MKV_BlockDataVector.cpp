#include "mkv/ZUNK_VELOMA_KYV_MKV_BlockDataVector.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace MKV {

namespace {

// Deleted objects' memory, for the next objects. Shared by the threads; one that finds it in use
// by another goes to the heap instead of waiting.
class SpareObjects {
public:
    static constexpr size_t kKept = 64;
    static void* Take() {
        if (s_busy.test_and_set(std::memory_order_acquire)) return nullptr;
        void* memory = s_count == 0 ? nullptr : s_memory[--s_count];
        s_busy.clear(std::memory_order_release);
        return memory;
    }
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

}  // namespace

void* MkvBlockDataVector::operator new(size_t size) {
    void* memory = size == sizeof(MkvBlockDataVector) ? SpareObjects::Take() : nullptr;
    if (memory == nullptr) memory = std::malloc(size);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

void MkvBlockDataVector::operator delete(void* memory, size_t size) noexcept {
    if (memory == nullptr) return;
    if (size == sizeof(MkvBlockDataVector) && SpareObjects::Keep(memory)) return;
    std::free(memory);
}

MkvBlockDataVector::MkvBlockDataVector(unsigned long long size) {
    if (size > static_cast<unsigned long long>(SIZE_MAX)) throw std::bad_alloc();
    // malloc(0) may return null; one byte keeps "data present" and "empty" apart.
    m_data = static_cast<unsigned char*>(std::malloc(size == 0 ? 1 : static_cast<size_t>(size)));
    if (m_data == nullptr) throw std::bad_alloc();
    m_size = size;
    m_capacity = size == 0 ? 1 : size;
}

MkvBlockDataVector::~MkvBlockDataVector() {
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
}

void MkvBlockDataVector::clear() {
    if (m_data == nullptr) return;
    std::free(m_data);
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
}

void MkvBlockDataVector::prePend(std::vector<unsigned char> prefix) {
    size_t count = prefix.size() < m_size ? prefix.size() : static_cast<size_t>(m_size);
    if (count != 0) std::memcpy(m_data, prefix.data(), count);
}

}  // namespace MKV
