#pragma once
// The frame every element class starts with, and the owner helpers of element queues and of the
// cluster map. Element objects and their queues are made through the reader's allocation path
// (mkv/ZUNK_VELOMA_KYV_MKV_ReaderMemory.h): while a file is read they are charged to its account.

#include <deque>
#include <memory>
#include <stdexcept>

#include "mkv/ZUNK_VELOMA_KYV_MKV_ReaderMemory.h"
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

    // Every element object made on the heap, of whatever class, passes the reader's account.
    static void* operator new(size_t size) { return ReaderMemory::Allocate(size); }
    static void operator delete(void* memory) noexcept { ReaderMemory::Free(memory); }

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
// kMadeHeapBytes).
template <typename T>
constexpr unsigned long long MadeBytes() {
    if constexpr (requires { T::kMadeHeapBytes; })
        return sizeof(T) + T::kMadeHeapBytes;
    else
        return sizeof(T);
}

// A queue of owned children, made on first use; the queue object and its storage pass the
// reader's account like the children.
template <typename T>
class ElementQueue : public std::deque<T*, ReaderAllocator<T*>> {
public:
    static void* operator new(size_t size) { return ReaderMemory::Allocate(size); }
    static void operator delete(void* memory) noexcept { ReaderMemory::Free(memory); }
};

// Frees a queue of owned children, the last child first, and leaves the pointer null.
template <typename Queue>
void erase_ptrdeque(Queue*& queue) {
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

// Makes what a parent holds through a pointer (its children made on first use), on the reader's
// account like every element object.
template <typename T>
T* MakeChild(T*& child) {
    child = new T;
    return child;
}

// The accessors of a repeatable child over its lazily made queue of owned children.
template <typename T>
T* queue_add(ElementQueue<T>*& queue) {
    if (queue == nullptr) queue = new ElementQueue<T>;
    std::unique_ptr<T> child(new T);
    queue->push_back(child.get());
    return child.release();
}

template <typename T>
T* queue_last(ElementQueue<T>*& queue) {
    return queue == nullptr || queue->empty() ? queue_add(queue) : queue->back();
}

template <typename T>
T* queue_first(ElementQueue<T>*& queue) {
    return queue == nullptr || queue->empty() ? queue_add(queue) : queue->front();
}

// The child at index; the standard out-of-range error beyond the end, also without a queue.
template <typename T>
T* queue_at(ElementQueue<T>* queue, unsigned long long index) {
    if (queue == nullptr) throw std::out_of_range("element queue has no entry");
    return queue->at(index);
}

template <typename T>
unsigned long long queue_count(const ElementQueue<T>* queue) {
    return queue == nullptr ? 0 : queue->size();
}

}  // namespace MKV
