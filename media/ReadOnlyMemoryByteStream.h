// A byte stream over bytes held in memory, with the reading contract of the file byte stream:
// a short read throws unless partial reads are allowed. Used to run the parsers over bytes (the
// fuzz targets, and tests).
#pragma once

#include <vector>

#include "common/kyv_bytestream.h"

namespace KYV {

class ReadOnlyMemoryByteStream : public ByteStream {
public:
    explicit ReadOnlyMemoryByteStream(std::vector<unsigned char> bytes, string name = L"memory");

    using ByteStream::Read;
    using ByteStream::Write;

    string GetFilename() override { return m_name; }
    unsigned long long Read(unsigned char* buffer, unsigned long long count) override;
    // Refused: the bytes are read-only.
    unsigned long long Write(unsigned char const* buffer, unsigned long long count) override;
    void SetPosition(unsigned long long position) override;
    void SetPosition(long long offset, SeekOrigin origin) override;
    unsigned long long GetPosition() override { return m_position; }
    bool IsEndOfFile() override { return m_position >= m_bytes.size(); }
    bool AreWeDirectReading() const override { return true; }
    IByteStreamPerformanceStats* GetPerformanceStats() const override { return nullptr; }
    void SetPerformanceStats(IByteStreamPerformanceStats*) override {}
    void SetDirectReads(bool) override {}

    const std::vector<unsigned char>& Contents() const { return m_bytes; }

private:
    std::vector<unsigned char> m_bytes;
    string m_name;
    unsigned long long m_position = 0;
};

}  // namespace KYV
