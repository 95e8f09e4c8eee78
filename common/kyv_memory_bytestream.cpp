/*
 * Serves reads and writes from a vector, with one position shared by both. Reads stop at the end
 * of the data and report their bytes as reader work, while writes grow the vector. HeldBytes lends
 * the storage itself, and the m_writes counter lets a borrower notice that a write has come since.
 */
#include "common/kyv_memory_bytestream.h"

#include <cstring>
#include <typeinfo>

#include "common/kyv_error.h"
#include "common/kyv_reader_work.h"

namespace KYV {

MemoryByteStream::MemoryByteStream(std::vector<unsigned char> data, EndianType endian)
    : ByteStream(endian), m_data(std::move(data)) {}

unsigned long long MemoryByteStream::Read(unsigned char* buffer, unsigned long long count) {
    // Past the end, the plain subtraction would wrap to a huge count.
    unsigned long long left = m_position < m_data.size() ? m_data.size() - m_position : 0;
    unsigned long long got = count < left ? count : left;
    if (got != 0) std::memcpy(buffer, m_data.data() + m_position, static_cast<size_t>(got));
    // Moved before the short-read check, so when that throws, the available bytes are already in
    // buffer and consumed.
    m_position += got;
    CountReaderWork(got);
    if (got != count && !m_partialReadsAllowed)
        KYV_THROW_NOTRACE(partial_read_exception, L"Number of bytes read different than requested");
    return got;
}

const unsigned char* MemoryByteStream::HeldBytes(unsigned long long& length) const {
    if (typeid(*this) != typeid(MemoryByteStream)) return ByteStream::HeldBytes(length);
    length = m_data.size();
    return m_data.data();
}

unsigned long long MemoryByteStream::Write(unsigned char const* buffer, unsigned long long count) {
    ++m_writes;  // the bytes lent before may have moved
    // Writing after a seek past the end fills the gap with zeros: 2 bytes at position 10 of a
    // 4-byte stream make 12.
    if (m_position + count > m_data.size()) m_data.resize(static_cast<size_t>(m_position + count));
    if (count != 0) std::memcpy(m_data.data() + m_position, buffer, static_cast<size_t>(count));
    m_position += count;
    return count;
}

void MemoryByteStream::SetPosition(long long offset, SeekOrigin origin) {
    long long base = origin == kSeekBegin ? 0
                     : origin == kSeekEnd ? static_cast<long long>(m_data.size())
                                          : static_cast<long long>(m_position);
    // Thrown before m_position is assigned, so a refused seek keeps the old position.
    if (base + offset < 0) KYV_THROW(io_exception, L"Seek operation returned an error");
    m_position = static_cast<unsigned long long>(base + offset);
}

}  // namespace KYV
