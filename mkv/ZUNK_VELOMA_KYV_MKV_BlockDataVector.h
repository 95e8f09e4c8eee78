#pragma once
// The bytes of one frame. The bytes belong to whoever holds them last: the destructor forgets
// them without freeing them, clear() frees them. They come from the C allocator (malloc), so a
// receiver that takes them over releases them with free(), as media samples do. A vector may hold
// more bytes than its size (a buffer used again for a smaller frame): size() is the frame's.

#include <cstddef>
#include <vector>

namespace MKV {

class MkvBlockDataVector {
public:
    MkvBlockDataVector() = default;
    // Allocates size bytes (contents not set); throws std::bad_alloc when that fails.
    explicit MkvBlockDataVector(unsigned long long size);
    virtual ~MkvBlockDataVector();
    MkvBlockDataVector(const MkvBlockDataVector&) = delete;
    MkvBlockDataVector& operator=(const MkvBlockDataVector&) = delete;

    // One object is made and deleted per frame handed out, and a lace's tiny frames cost little
    // else: the memory of deleted objects is kept (a few dozen, for any thread) for the next ones
    // instead of going back to the heap each time. What is kept at exit is the process's.
    static void* operator new(size_t size);
    static void operator delete(void* memory, size_t size) noexcept;

    unsigned char& operator[](unsigned long long index) { return m_data[index]; }  // unchecked
    unsigned long long size() const { return m_size; }
    // The bytes allocated, at least size() (0 for an empty vector).
    unsigned long long capacity() const { return m_capacity; }
    // Makes the size count bytes of what is allocated (count <= capacity()); the bytes stay.
    void reuse(unsigned long long count) { m_size = count; }
    unsigned char* data() const { return m_data; }
    // Frees the bytes; an empty vector is left alone.
    void clear();
    // Overwrites the first bytes with the prefix; a prefix longer than the buffer is cut.
    void prePend(std::vector<unsigned char> prefix);

private:
    unsigned char* m_data = nullptr;
    unsigned long long m_size = 0;
    unsigned long long m_capacity = 0;
};

}  // namespace MKV
