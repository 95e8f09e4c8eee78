#pragma once
// The frame every element class starts with, and the owner helpers of element queues and of the
// cluster map.

#include <deque>
#include <memory>
#include <stdexcept>

#include "mkv/ZUNK_VELOMA_KYV_MKV_Types.h"

namespace MKV {

// Position, payload length and payload start of an element; readers and writers fill them
// through the references the accessors return. No virtual operation: each element class has its
// own virtual destructor and is always deleted through its own type.
class ElementBase {
public:
    ElementBase() = default;
    // Copies the three fields of another frame.
    explicit ElementBase(const ElementBase* other)
        : m_position(other->m_position),
          m_elementLength(other->m_elementLength),
          m_elementDataPosition(other->m_elementDataPosition) {}

    unsigned long long& Position() { return m_position; }
    unsigned long long& ElementLength() { return m_elementLength; }
    unsigned long long& ElementDataPosition() { return m_elementDataPosition; }
    // Right after the element; UNKNOWN_VALUE for a new one.
    unsigned long long NextElementPosition() const { return m_elementDataPosition + m_elementLength; }

private:
    unsigned long long m_position = UNKNOWN_VALUE;
    unsigned long long m_elementLength = 0;
    unsigned long long m_elementDataPosition = UNKNOWN_VALUE;
};

// What making an element object of class T takes from the heap: the object, and what its
// members allocate as they are constructed (a class whose members do says so in a static
// kMadeHeapBytes). Charged to the parser's memory account.
template <typename T>
constexpr unsigned long long MadeBytes() {
    if constexpr (requires { T::kMadeHeapBytes; })
        return sizeof(T) + T::kMadeHeapBytes;
    else
        return sizeof(T);
}

// Frees a queue of owned children, the last child first, and leaves the pointer null.
template <typename T>
void erase_ptrdeque(std::deque<T*>*& queue) {
    if (queue == nullptr) return;
    while (!queue->empty()) {
        delete queue->back();
        queue->pop_back();
    }
    delete queue;
    queue = nullptr;
}

// Frees the clusters of a map from position to cluster, in key order.
template <typename Map>
void erase_ptrmap(Map& map) {
    while (!map.empty()) {
        auto first = map.begin();
        delete first->second;
        map.erase(first);
    }
}

// The accessors of a repeatable child over its lazily made queue of owned children.
template <typename T>
T* queue_add(std::deque<T*>*& queue) {
    if (queue == nullptr) queue = new std::deque<T*>;
    std::unique_ptr<T> child(new T);
    queue->push_back(child.get());
    return child.release();
}

template <typename T>
T* queue_last(std::deque<T*>*& queue) {
    return queue == nullptr || queue->empty() ? queue_add(queue) : queue->back();
}

// The child at index; the standard out-of-range error beyond the end, also without a queue.
template <typename T>
T* queue_at(std::deque<T*>* queue, unsigned long long index) {
    if (queue == nullptr) throw std::out_of_range("element queue has no entry");
    return queue->at(index);
}

template <typename T>
unsigned long long queue_count(const std::deque<T*>* queue) {
    return queue == nullptr ? 0 : queue->size();
}

}  // namespace MKV
