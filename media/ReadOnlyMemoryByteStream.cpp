/*
 * Serves reads from a byte vector through a movable position. Seeking may leave the position past
 * the end, and reading copes with that.
 */
#include "media/ReadOnlyMemoryByteStream.h"

#include <cstring>

#include "common/kyv_reader_work.h"

#include "media/MediaThrow.h"

namespace KYV {

ReadOnlyMemoryByteStream::ReadOnlyMemoryByteStream(std::vector<unsigned char> bytes, string name)
    : ByteStream(kLittleEndian), m_bytes(std::move(bytes)), m_name(std::move(name)) {}

unsigned long long ReadOnlyMemoryByteStream::Read(unsigned char* buffer, unsigned long long count) {
    // Testing first keeps the unsigned subtraction from wrapping when the position is past the
    // end.
    const unsigned long long left = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
    const unsigned long long got = count < left ? count : left;
    if (got != 0) std::memcpy(buffer, m_bytes.data() + m_position, static_cast<size_t>(got));
    // The position advances before the short-read check: with 10 bytes, position 8 and count 4,
    // two bytes are copied and the position becomes 10 even if the call then throws.
    m_position += got;
    CountReaderWork(got);
    if (got != count && !m_partialReadsAllowed)
        media_throw<partial_read_exception>(L"Number of bytes read different than requested", "Read",
                                            __LINE__);
    return got;
}

unsigned long long ReadOnlyMemoryByteStream::Write(unsigned char const*, unsigned long long) {
    media_throw<io_exception>(L"Memory byte stream is read-only", "Write", __LINE__);
}

void ReadOnlyMemoryByteStream::SetPosition(unsigned long long position) {
    // Refuses positions above the signed 64-bit maximum, so the cast for kSeekCurrent below stays
    // non-negative.
    if (static_cast<long long>(position) < 0)
        media_throw<null_pointer_exception>(L"Not supported", "SetPosition", __LINE__);
    m_position = position;
}

void ReadOnlyMemoryByteStream::SetPosition(long long offset, SeekOrigin origin) {
    long long base = 0;
    if (origin == kSeekEnd) base = static_cast<long long>(m_bytes.size());
    if (origin == kSeekCurrent) base = static_cast<long long>(m_position);
    if (origin != kSeekBegin && origin != kSeekEnd && origin != kSeekCurrent)
        media_throw<io_exception>(L"Seek operation returned an error", "SetPosition", __LINE__);
    long long target = 0;
    // Overflow and negative targets throw before the position changes. With 10 bytes, offset -4
    // from kSeekEnd gives 6, while -11 throws.
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
        media_throw<io_exception>(L"Seek operation returned an error", "SetPosition", __LINE__);
    m_position = static_cast<unsigned long long>(target);
}

}  // namespace KYV
