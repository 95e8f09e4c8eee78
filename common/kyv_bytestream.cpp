/*
 * Builds the typed reads and writes of a stream on the block operations a subclass supplies,
 * reversing bytes when the stream's order differs from the platform's. Multi-byte values pass
 * through ReadTyped or WriteTyped to generic_swap, which picks a swap by size. The comparison uses
 * one global, g_endianness, set during static construction by probing how an integer lies in
 * memory. Free helpers that take an order probe for themselves while the global is unset; the
 * stream methods only compare.
 */
#include "common/kyv_bytestream.h"

#include <algorithm>
#include <cstring>

#include "common/kyv_variant.h"
#include "common/kyv_stream_statistics.h"

namespace KYV {

// Constant-initialized, so a static object of another source file that runs before
// s_endiannessDeterminer finds kEndianNone here, not garbage.
EndianType g_endianness = kEndianNone;

namespace {

// Works on raw memory, so one routine serves integers and floats. Calling it twice restores the
// original bytes.
void reverse_bytes(void* p, size_t count) {
    auto* b = static_cast<unsigned char*>(p);
    std::reverse(b, b + count);
}
// Sets g_endianness while static objects are constructed.
Endianness s_endiannessDeterminer;
}  // namespace

Endianness::Endianness() { determine_platform_endianness(); }

EndianType Endianness::GetPlatformEndianness() { return g_endianness; }

ByteStream::ByteStream(EndianType endian) : m_endian(endian) {}

EndianType ByteStream::GetEndianType() { return m_endian; }
void ByteStream::SetEndianType(EndianType endian) { m_endian = endian; }
void ByteStream::SetPartialReadPolicy(bool allowPartialReads) { m_partialReadsAllowed = allowPartialReads; }
bool ByteStream::GetPartialReadPolicy() const { return m_partialReadsAllowed; }
const StreamDetails& ByteStream::GetStreamDetails() const { return m_streamDetails; }

// A plain comparison with the platform order: a stream of order 0 reverses once the order is known.
void ByteStream::ReadTyped(void* value, unsigned long long size) {
    Read(static_cast<unsigned char*>(value), size);
    if (m_endian != g_endianness) generic_swap(value, size);
}

void ByteStream::WriteTyped(void* value, unsigned long long size) {
    // Reverses the value where it lies. The public overloads take their argument by value and pass
    // the address of that copy, so the caller's variable keeps its order.
    if (m_endian != g_endianness) generic_swap(value, size);
    Write(static_cast<unsigned char const*>(value), size);
}

// A single byte has no order, so this and the signed char overload skip ReadTyped.
void ByteStream::Read(unsigned char& value) { Read(&value, 1); }
void ByteStream::Read(unsigned short& value) { ReadTyped(&value, sizeof value); }
void ByteStream::Read(unsigned int& value) { ReadTyped(&value, sizeof value); }
void ByteStream::Read(unsigned long long& value) { ReadTyped(&value, sizeof value); }
void ByteStream::Read(signed char& value) { Read(reinterpret_cast<unsigned char*>(&value), 1); }
void ByteStream::Read(short& value) { ReadTyped(&value, sizeof value); }
void ByteStream::Read(int& value) { ReadTyped(&value, sizeof value); }
void ByteStream::Read(long long& value) { ReadTyped(&value, sizeof value); }
void ByteStream::Read(float& value) { ReadTyped(&value, sizeof value); }
void ByteStream::Read(double& value) { ReadTyped(&value, sizeof value); }

void ByteStream::Write(unsigned char value) { Write(&value, 1); }
void ByteStream::Write(unsigned short value) { WriteTyped(&value, sizeof value); }
void ByteStream::Write(unsigned int value) { WriteTyped(&value, sizeof value); }
void ByteStream::Write(unsigned long long value) { WriteTyped(&value, sizeof value); }
void ByteStream::Write(signed char value) { Write(reinterpret_cast<unsigned char const*>(&value), 1); }
void ByteStream::Write(short value) { WriteTyped(&value, sizeof value); }
void ByteStream::Write(int value) { WriteTyped(&value, sizeof value); }
void ByteStream::Write(long long value) { WriteTyped(&value, sizeof value); }
void ByteStream::Write(float value) { WriteTyped(&value, sizeof value); }
void ByteStream::Write(double value) { WriteTyped(&value, sizeof value); }

void record_read_rate(unsigned long long bytes, double seconds, IByteStreamPerformanceStats* sink,
                      IStreamStatistic* statistic) {
    if (seconds <= 0) return;
    // 10485760 bytes in 2 seconds give 5.0.
    double rate = static_cast<double>(bytes) / seconds / 1048576.0;
    if (sink != nullptr) sink->SetReadRate(rate);
    if (statistic == nullptr) return;
    LiberalVariant value;
    value = rate;
    statistic->SetValue(value);
}

void byteswap2(void* p) { reverse_bytes(p, 2); }
void byteswap4(void* p) { reverse_bytes(p, 4); }
void byteswap8(void* p) { reverse_bytes(p, 8); }

// The parameter is a copy, so swapping it in place changes only what is returned: 0x1234 gives
// 0x3412.
unsigned short byteswap16(unsigned short value) {
    byteswap2(&value);
    return value;
}

unsigned int byteswap32(unsigned int value) {
    byteswap4(&value);
    return value;
}

unsigned long long byteswap64(unsigned long long value) {
    byteswap8(&value);
    return value;
}

// These overloads change the caller's variable itself. A float or double is reversed as raw bytes
// and need not be a meaningful number until it is swapped back.
void byteswap(unsigned short& value) { byteswap2(&value); }
void byteswap(short& value) { byteswap2(&value); }
void byteswap(unsigned int& value) { byteswap4(&value); }
void byteswap(int& value) { byteswap4(&value); }
void byteswap(unsigned long long& value) { byteswap8(&value); }
void byteswap(long long& value) { byteswap8(&value); }
void byteswap(float& value) { byteswap4(&value); }
void byteswap(double& value) { byteswap8(&value); }

namespace {
// Probing on demand lets the conversions below work in static constructors that run before
// s_endiannessDeterminer. Afterwards the global is never kEndianNone, so passing kEndianNone
// always counts as different and reverses the value.
bool differs_from_platform(EndianType endian) {
    if (!is_endianness_known()) determine_platform_endianness();
    return endian != g_endianness;
}
}  // namespace

// One call serves both directions, since reversing is its own inverse. On a little-endian platform
// kBigEndian turns 0x1234 into 0x3412 and kLittleEndian returns it unchanged.
unsigned short byteswap16(unsigned short value, EndianType endian) {
    return differs_from_platform(endian) ? byteswap16(value) : value;
}

unsigned int byteswap32(unsigned int value, EndianType endian) {
    return differs_from_platform(endian) ? byteswap32(value) : value;
}

unsigned long long byteswap64(unsigned long long value, EndianType endian) {
    return differs_from_platform(endian) ? byteswap64(value) : value;
}

void* generic_swap(void* p, unsigned long long size) {
    switch (size) {
        case 2:
            byteswap2(p);
            break;
        case 4:
            byteswap4(p);
            break;
        case 8:
            byteswap8(p);
            break;
        default:
            break;
    }
    return p;
}

namespace {
// The same address twice would zero the value, hence the guard.
template <typename T>
T* xor_swap_impl(T* a, T* b) {
    // With 5 in a and 3 in b, the steps give a = 6, then b = 5, then a = 3.
    if (a != b) {
        *a ^= *b;
        *b ^= *a;
        *a ^= *b;
    }
    return a;
}
}  // namespace

unsigned short* xor_swap(unsigned short* a, unsigned short* b) { return xor_swap_impl(a, b); }
unsigned int* xor_swap(unsigned int* a, unsigned int* b) { return xor_swap_impl(a, b); }
unsigned long long* xor_swap(unsigned long long* a, unsigned long long* b) { return xor_swap_impl(a, b); }

}  // namespace KYV

KYV::EndianType get_platform_endianness() { return KYV::g_endianness; }

void determine_platform_endianness() {
    // The integer 1 lies in memory as 01 00 on a little-endian platform and as 00 01 on a
    // big-endian one, so the byte at the lowest address tells them apart.
    unsigned short one = 1;
    unsigned char first = 0;
    std::memcpy(&first, &one, 1);
    KYV::g_endianness = first != 0 ? KYV::kLittleEndian : KYV::kBigEndian;
}

bool is_endianness_known() { return KYV::g_endianness != KYV::kEndianNone; }
