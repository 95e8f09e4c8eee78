// The abstract byte stream, its typed endian-aware operations and the byte-order helpers.
#pragma once

#include "common/kyv_string.h"

namespace KYV {

class IStreamStatistic;

enum EndianType : int {
    kEndianNone = 0,  // no order chosen yet: typed values are reversed once the platform order is known
    kLittleEndian = 1,
    kBigEndian = 2,
};

enum SeekOrigin : int {
    kSeekBegin = 0,
    kSeekEnd = 1,
    kSeekCurrent = 2,
};

// Platform byte order; 0 until the static determiner has run during start-up.
extern EndianType g_endianness;

class Endianness {
public:
    Endianness();
    static EndianType GetPlatformEndianness();
};

struct StreamDetails {
    unsigned long long readAheadBufferSize = 0;  // set by the read-ahead stream only
    unsigned long long reserved = 0;             // no stream sets it
};

// Receives the rate of each block operation in MiB per second; never owned by a stream.
class IByteStreamPerformanceStats {
public:
    virtual void SetReadRate(double mibPerSecond) = 0;
    virtual void SetWriteRate(double mibPerSecond) = 0;
};

class IByteStream {
public:
    virtual ~IByteStream() = default;
    virtual string GetFilename() = 0;
    virtual unsigned long long Read(unsigned char* buffer, unsigned long long count) = 0;
    virtual unsigned long long Write(unsigned char const* buffer, unsigned long long count) = 0;
    virtual void SetPosition(unsigned long long position) = 0;
    virtual void SetPosition(long long offset, SeekOrigin origin) = 0;
    virtual unsigned long long GetPosition() = 0;
    virtual bool IsEndOfFile() = 0;
    virtual bool AreWeDirectReading() const = 0;
    virtual EndianType GetEndianType() = 0;

    virtual void Read(unsigned char& value) = 0;
    virtual void Read(unsigned short& value) = 0;
    virtual void Read(unsigned int& value) = 0;
    virtual void Read(unsigned long long& value) = 0;
    virtual void Read(signed char& value) = 0;
    virtual void Read(short& value) = 0;
    virtual void Read(int& value) = 0;
    virtual void Read(long long& value) = 0;
    virtual void Read(float& value) = 0;
    virtual void Read(double& value) = 0;

    virtual void Write(unsigned char value) = 0;
    virtual void Write(unsigned short value) = 0;
    virtual void Write(unsigned int value) = 0;
    virtual void Write(unsigned long long value) = 0;
    virtual void Write(signed char value) = 0;
    virtual void Write(short value) = 0;
    virtual void Write(int value) = 0;
    virtual void Write(long long value) = 0;
    virtual void Write(float value) = 0;
    virtual void Write(double value) = 0;

    virtual void SetPartialReadPolicy(bool allowPartialReads) = 0;
    virtual bool GetPartialReadPolicy() const = 0;
    virtual IByteStreamPerformanceStats* GetPerformanceStats() const = 0;
    virtual void SetPerformanceStats(IByteStreamPerformanceStats* stats) = 0;
    virtual const StreamDetails& GetStreamDetails() const = 0;
    virtual void SetDirectReads(bool direct) = 0;
    virtual void SetEndianType(EndianType endian) = 0;

    // The stream's bytes when it holds them all in memory exactly as Read delivers them, with
    // their count in length; null (length 0) for a stream that fetches them. A reader may copy
    // from them instead of calling Read, sparing a copy into a buffer of its own. They stay valid
    // until the stream is written to or destroyed.
    virtual const unsigned char* HeldBytes(unsigned long long& length) const {
        length = 0;
        return nullptr;
    }
    // The stream's count of writes, which every write raises, for a stream whose held bytes a
    // write may change or move: a reader that keeps the bytes asks for them again once the count
    // has moved. Null for a stream whose held bytes never change.
    virtual const unsigned long long* HeldBytesWrites() const { return nullptr; }
};

// Implements the typed operations over the block operations of a subclass.
class ByteStream : public IByteStream {
public:
    explicit ByteStream(EndianType endian);

    using IByteStream::Read;
    using IByteStream::Write;

    EndianType GetEndianType() override;
    void SetEndianType(EndianType endian) override;
    void SetPartialReadPolicy(bool allowPartialReads) override;
    bool GetPartialReadPolicy() const override;
    const StreamDetails& GetStreamDetails() const override;

    void Read(unsigned char& value) override;
    void Read(unsigned short& value) override;
    void Read(unsigned int& value) override;
    void Read(unsigned long long& value) override;
    void Read(signed char& value) override;
    void Read(short& value) override;
    void Read(int& value) override;
    void Read(long long& value) override;
    void Read(float& value) override;
    void Read(double& value) override;

    void Write(unsigned char value) override;
    void Write(unsigned short value) override;
    void Write(unsigned int value) override;
    void Write(unsigned long long value) override;
    void Write(signed char value) override;
    void Write(short value) override;
    void Write(int value) override;
    void Write(long long value) override;
    void Write(float value) override;
    void Write(double value) override;

protected:
    StreamDetails m_streamDetails;
    EndianType m_endian;
    bool m_partialReadsAllowed = false;  // false: a short block read throws

private:
    void ReadTyped(void* value, unsigned long long size);
    void WriteTyped(void* value, unsigned long long size);
};

// Hands the rate of a finished read in MiB per second to the sink and the statistic (each when
// set); a read that took no measurable time updates neither.
void record_read_rate(unsigned long long bytes, double seconds, IByteStreamPerformanceStats* sink,
                      IStreamStatistic* statistic);

unsigned short byteswap16(unsigned short value);
unsigned int byteswap32(unsigned int value);
unsigned long long byteswap64(unsigned long long value);

void byteswap(unsigned short& value);
void byteswap(short& value);
void byteswap(unsigned int& value);
void byteswap(int& value);
void byteswap(unsigned long long& value);
void byteswap(long long& value);
void byteswap(float& value);
void byteswap(double& value);

void byteswap2(void* p);
void byteswap4(void* p);
void byteswap8(void* p);

// Convert between the given order and the platform's (determining the latter if needed).
unsigned short byteswap16(unsigned short value, EndianType endian);
unsigned int byteswap32(unsigned int value, EndianType endian);
unsigned long long byteswap64(unsigned long long value, EndianType endian);

// Reverses sizes 2, 4 and 8 in place; any other size is left alone.
void* generic_swap(void* p, unsigned long long size);

unsigned short* xor_swap(unsigned short* a, unsigned short* b);
unsigned int* xor_swap(unsigned int* a, unsigned int* b);
unsigned long long* xor_swap(unsigned long long* a, unsigned long long* b);

}  // namespace KYV

KYV::EndianType get_platform_endianness();
void determine_platform_endianness();
bool is_endianness_known();
