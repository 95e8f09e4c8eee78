/*
 * Handles two separate allocations per frame: the object itself, whose memory is recycled through
 * a spare pool, and its byte buffer, which outlives the object unless clear() runs before
 * deletion.
 */
#include "mkv/ZUNK_VELOMA_KYV_MKV_BlockDataVector.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "mkv/ZUNK_VELOMA_KYV_MKV_SpareMemory.h"

namespace MKV {

namespace {

// Freed frame lists' memory, for the next lists.
using SpareObjects = SpareMemory<struct BlockDataVectorMemory>;

}  // namespace

void* MkvBlockDataVector::operator new(size_t size) {
    // A derived class would inherit this operator with another size, so only requests of exactly
    // this size may use the pool.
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
    // Where size_t has 32 bits, the cast below would turn 0x100000001 into 1 and allocate one byte
    // for a huge m_size.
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
    // Bounded by the frame's size, not the capacity: ten prefix bytes on a four-byte frame copy
    // four. An empty vector gives 0, so memcpy never sees its null m_data.
    size_t count = prefix.size() < m_size ? prefix.size() : static_cast<size_t>(m_size);
    if (count != 0) std::memcpy(m_data, prefix.data(), count);
}

}  // namespace MKV
