#pragma once
// The EBML primitive writer: IDs, sizes and values as EBML bytes on one byte stream, with a write
// position of its own so that a placeholder can be left, writing go on at the end, and the
// placeholder later be overwritten in place.

#include <string>
#include <vector>

#include "common/kyv_bytestream.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ElementBase.h"

namespace MKV {

class IContainerWriter {
public:
    virtual void Write(const unsigned char* bytes, unsigned long long count) = 0;
    virtual unsigned long long GetCurrentPosition() = 0;
    // Sets the position only; the next Write moves the stream there.
    virtual void SetCurrentPosition(unsigned long long position) = 0;
    // The stream belongs to the writer until Close, which deletes it.
    virtual void Open(KYV::IByteStream& stream) = 0;
    virtual void Close() = 0;
    virtual ~IContainerWriter() = default;
    virtual void SerializeInt(unsigned long long value, unsigned long long width) = 0;
    virtual void SerializeInt(long long value, unsigned long long width) = 0;
    virtual void SerializeDouble(double value) = 0;
    virtual void WriteVInt(unsigned long long value) = 0;
    virtual void WriteVInt(unsigned long long value, unsigned long long width) = 0;
    virtual void WriteID(unsigned long long id) = 0;
    virtual void WriteContainer(unsigned long long id, unsigned long long size,
                                unsigned long long fixedWidth) = 0;
    virtual void WriteElement(unsigned long long id, unsigned long long value,
                              unsigned long long fixedWidth) = 0;
    virtual void WriteElement(unsigned long long id, long long value, unsigned long long fixedWidth) = 0;
    virtual void WriteElement(unsigned long long id, double value, unsigned long long fixedWidth) = 0;
    virtual void WriteElement(unsigned long long id, std::string value, unsigned long long fixedWidth) = 0;
    virtual void WriteElement(unsigned long long id, const std::vector<unsigned char>& value,
                              unsigned long long fixedWidth) = 0;
    virtual std::vector<unsigned char> ToVInt(unsigned long long value) = 0;
    virtual void WriteEbmlBinary(const std::vector<unsigned char>& bytes) = 0;
    virtual unsigned long long Seek(unsigned long long position) = 0;
    virtual unsigned long long SeekEOF() = 0;
};

// The frame of its ElementBase part is never read or changed by the writer.
class ContainerWriter : public IContainerWriter, public ElementBase {
public:
    ContainerWriter() = default;
    ~ContainerWriter() override;
    ContainerWriter(const ContainerWriter&) = delete;
    ContainerWriter& operator=(const ContainerWriter&) = delete;

    // Hands the bytes to the stream in pieces below 2^31 bytes, so no count is ever cut.
    void Write(const unsigned char* bytes, unsigned long long count) override;
    unsigned long long GetCurrentPosition() override { return m_position; }
    void SetCurrentPosition(unsigned long long position) override { m_position = position; }
    void Open(KYV::IByteStream& stream) override;
    void Close() override;
    void SerializeInt(unsigned long long value, unsigned long long width) override;
    void SerializeInt(long long value, unsigned long long width) override;
    void SerializeDouble(double value) override;
    void WriteVInt(unsigned long long value) override;
    void WriteVInt(unsigned long long value, unsigned long long width) override;
    void WriteID(unsigned long long id) override;
    void WriteContainer(unsigned long long id, unsigned long long size,
                        unsigned long long fixedWidth) override;
    void WriteElement(unsigned long long id, unsigned long long value,
                      unsigned long long fixedWidth) override;
    void WriteElement(unsigned long long id, long long value, unsigned long long fixedWidth) override;
    void WriteElement(unsigned long long id, double value, unsigned long long fixedWidth) override;
    void WriteElement(unsigned long long id, std::string value, unsigned long long fixedWidth) override;
    void WriteElement(unsigned long long id, const std::vector<unsigned char>& value,
                      unsigned long long fixedWidth) override;
    std::vector<unsigned char> ToVInt(unsigned long long value) override;
    void WriteEbmlBinary(const std::vector<unsigned char>& bytes) override;
    unsigned long long Seek(unsigned long long position) override;
    unsigned long long SeekEOF() override;

private:
    KYV::IByteStream* OpenStream();

    unsigned long long m_position = 0;
    KYV::IByteStream* m_stream = nullptr;  // owned from Open to Close
};

}  // namespace MKV
