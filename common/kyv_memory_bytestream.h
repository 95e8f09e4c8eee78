#pragma once
// A byte stream over bytes in memory, with the block contract of the file stream: a short read
// throws unless partial reads are allowed, a write past the end grows the bytes, and a position
// past the end reads nothing. For parsers fed from memory (tests, the fuzz driver, benchmarks).

#include <vector>

#include "common/kyv_bytestream.h"

namespace KYV {

class MemoryByteStream : public ByteStream {
public:
    explicit MemoryByteStream(std::vector<unsigned char> data = {}, EndianType endian = kEndianNone);

    using ByteStream::Read;
    using ByteStream::Write;

    string GetFilename() override { return L"memory"; }
    unsigned long long Read(unsigned char* buffer, unsigned long long count) override;
    unsigned long long Write(unsigned char const* buffer, unsigned long long count) override;
    void SetPosition(unsigned long long position) override { m_position = position; }
    // A position before the start throws.
    void SetPosition(long long offset, SeekOrigin origin) override;
    unsigned long long GetPosition() override { return m_position; }
    bool IsEndOfFile() override { return m_position >= m_data.size(); }
    bool AreWeDirectReading() const override { return true; }
    IByteStreamPerformanceStats* GetPerformanceStats() const override { return nullptr; }
    void SetPerformanceStats(IByteStreamPerformanceStats*) override {}
    void SetDirectReads(bool) override {}
    // The bytes, for this class itself only: a subclass may deliver other bytes than those held
    // (one that counts its reads or makes them fail) and offers them only by overriding this.
    const unsigned char* HeldBytes(unsigned long long& length) const override;
    const unsigned long long* HeldBytesWrites() const override { return &m_writes; }

    const std::vector<unsigned char>& data() const { return m_data; }

private:
    std::vector<unsigned char> m_data;
    unsigned long long m_position = 0;
    unsigned long long m_writes = 0;
};

}  // namespace KYV
