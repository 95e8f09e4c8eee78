#pragma once
// The bytes of one frame. The bytes belong to whoever holds them last: the destructor forgets
// them without freeing them, clear() frees them. They come from the C allocator (malloc), so a
// receiver that takes them over releases them with free(), as media samples do.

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

    unsigned char& operator[](unsigned long long index) { return m_data[index]; }  // unchecked
    unsigned long long size() const { return m_size; }
    unsigned char* data() const { return m_data; }
    // Frees the bytes; an empty vector is left alone.
    void clear();
    // Overwrites the first bytes with the prefix; a prefix longer than the buffer is cut.
    void prePend(std::vector<unsigned char> prefix);

private:
    unsigned char* m_data = nullptr;
    unsigned long long m_size = 0;
};

}  // namespace MKV
