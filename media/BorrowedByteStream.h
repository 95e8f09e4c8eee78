// A byte stream that forwards every operation to another byte stream without owning it: handed to
// code that deletes the streams it is given, when the caller must keep the stream itself (to close
// it and see the close fail, for instance).
#pragma once

#include "common/kyv_bytestream.h"

namespace KYV {

// Deleting the view leaves the wrapped stream alive, which is what lets it be passed to an owner.
// The view holds nothing but the reference, so position, byte order, partial-read policy and
// statistics are those of the wrapped stream. What is changed through the view stays changed after
// the view is gone; a caller who needs the old settings must save and restore them, as
// FindFractalRecord does with the partial-read policy.
class BorrowedByteStream : public IByteStream {
public:
    // The stream must outlive this object.
    explicit BorrowedByteStream(IByteStream& stream) : m_stream(stream) {}

    string GetFilename() override { return m_stream.GetFilename(); }
    // A short count or an exception from the wrapped stream reaches the caller unchanged, so a
    // reader must handle both as it would there.
    unsigned long long Read(unsigned char* buffer, unsigned long long count) override {
        return m_stream.Read(buffer, count);
    }
    unsigned long long Write(unsigned char const* buffer, unsigned long long count) override {
        return m_stream.Write(buffer, count);
    }
    // Moves the one shared position: whoever goes on with the wrapped stream directly must set its
    // position again first.
    void SetPosition(unsigned long long position) override { m_stream.SetPosition(position); }
    void SetPosition(long long offset, SeekOrigin origin) override { m_stream.SetPosition(offset, origin); }
    unsigned long long GetPosition() override { return m_stream.GetPosition(); }
    bool IsEndOfFile() override { return m_stream.IsEndOfFile(); }
    bool AreWeDirectReading() const override { return m_stream.AreWeDirectReading(); }
    EndianType GetEndianType() override { return m_stream.GetEndianType(); }

    // Each typed form is passed on with its own type, so the overload of the same width is called
    // and any byte-order handling stays with the wrapped stream.
    void Read(unsigned char& value) override { m_stream.Read(value); }
    void Read(unsigned short& value) override { m_stream.Read(value); }
    void Read(unsigned int& value) override { m_stream.Read(value); }
    void Read(unsigned long long& value) override { m_stream.Read(value); }
    void Read(signed char& value) override { m_stream.Read(value); }
    void Read(short& value) override { m_stream.Read(value); }
    void Read(int& value) override { m_stream.Read(value); }
    void Read(long long& value) override { m_stream.Read(value); }
    void Read(float& value) override { m_stream.Read(value); }
    void Read(double& value) override { m_stream.Read(value); }

    void Write(unsigned char value) override { m_stream.Write(value); }
    void Write(unsigned short value) override { m_stream.Write(value); }
    void Write(unsigned int value) override { m_stream.Write(value); }
    void Write(unsigned long long value) override { m_stream.Write(value); }
    void Write(signed char value) override { m_stream.Write(value); }
    void Write(short value) override { m_stream.Write(value); }
    void Write(int value) override { m_stream.Write(value); }
    void Write(long long value) override { m_stream.Write(value); }
    void Write(float value) override { m_stream.Write(value); }
    void Write(double value) override { m_stream.Write(value); }

    void SetPartialReadPolicy(bool allowPartialReads) override {
        m_stream.SetPartialReadPolicy(allowPartialReads);
    }
    bool GetPartialReadPolicy() const override { return m_stream.GetPartialReadPolicy(); }
    IByteStreamPerformanceStats* GetPerformanceStats() const override {
        return m_stream.GetPerformanceStats();
    }
    void SetPerformanceStats(IByteStreamPerformanceStats* stats) override {
        m_stream.SetPerformanceStats(stats);
    }
    const StreamDetails& GetStreamDetails() const override { return m_stream.GetStreamDetails(); }
    void SetDirectReads(bool direct) override { m_stream.SetDirectReads(direct); }
    void SetEndianType(EndianType endian) override { m_stream.SetEndianType(endian); }

private:
    // A reference cannot be rebound, so a view stays on one stream for its whole life and cannot
    // be assigned.
    IByteStream& m_stream;
};

}  // namespace KYV
