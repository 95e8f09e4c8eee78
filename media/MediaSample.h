// Media samples: one unit of media data (an encoded frame, a decoded frame, a block of audio) as a
// byte buffer plus attributes. Every property but the buffer is an attribute.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "common/kyv_time.h"
#include "common/kyv_variant.h"

namespace KYV {

enum MediaSampleAttributeID : int32_t {
    kSampleTimeStamp = 0,          // 64-bit integer: total nanoseconds
    kSampleDuration = 1,           // 64-bit integer: total nanoseconds
    kSampleNumber = 2,             // video frames count from 1; WAVE audio pieces carry 0
    kSampleKeyFrame = 4,           // integer 0 or 1
    kSampleDataSize = 5,           // integer, an unsigned 32-bit value
    kSampleCopyMode = 6,           // integer, a CopyMode
    kSampleDecodeTime = 7,         // real, milliseconds (decoding engine)
    kSampleFrameType = 8,          // integer: 0 I-frame, 1 P-frame, 3 static carry-forward
    kSampleDisplayFlag = 9,        // bool
    kSampleCopyCallbackTime = 10,  // real, milliseconds
    kSampleDecoderThreadId = 11,   // integer
    kSampleDecodeStart = 12,       // real, seconds on the decoding engine's clock
    // bool: the decode wrote a picture buffer of its decoder for the first time (decoding engine),
    // fresh memory whose cost it paid once.
    kSampleDecodeWroteFresh = 13,
};

// Who owns a sample's buffer. Ownership follows the copy mode held when the sample dies, so
// SetCopyMode hands the buffer over. Owned buffers come from malloc and go back with free.
enum CopyMode : int32_t {
    kCopyModeBorrowed = 0,  // the caller's buffer, which must outlive the sample
    kCopyModeCopied = 1,    // a copy of the caller's bytes in a buffer of the sample's own
    kCopyModeAdopted = 2,   // the caller's malloc'ed buffer, taken over
};

class IMediaSample {
public:
    virtual ~IMediaSample() = default;

    virtual Time GetTimeStamp() const = 0;
    virtual Time GetDuration() const = 0;
    virtual unsigned long long GetNumber() const = 0;
    virtual bool IsKeyFrame() const = 0;
    virtual unsigned int GetDataSize() const = 0;
    virtual CopyMode GetCopyMode() const = 0;
    virtual unsigned char* GetData() const = 0;
    virtual LiberalVariant GetAttributeValue(MediaSampleAttributeID id) const = 0;
    virtual bool IsAttributeAvailable(MediaSampleAttributeID id) const = 0;
    virtual std::vector<MediaSampleAttributeID> GetAttributeIdList() const = 0;

    virtual void SetTimeStamp(Time timeStamp) = 0;
    virtual void SetDuration(Time duration) = 0;
    virtual void SetNumber(unsigned long long number) = 0;
    virtual void SetIsKeyFrame(bool isKeyFrame) = 0;
    virtual void SetDataSize(unsigned int dataSize) = 0;
    virtual void SetCopyMode(CopyMode copyMode) = 0;
    virtual void SetData(unsigned char* data) = 0;
    virtual void SetAttributeValue(MediaSampleAttributeID id, LiberalVariant value) = 0;
    virtual void CopyAttributes(IMediaSample& source) = 0;
};

class BaseMediaSample : public IMediaSample {
public:
    // In copy mode 1 the sample copies dataSize bytes of data into a buffer of its own
    // (out_of_memory_exception when that cannot be allocated); otherwise it keeps the pointer.
    BaseMediaSample(Time timeStamp, Time duration, unsigned long long number, bool isKeyFrame,
                    unsigned int dataSize, unsigned char* data, CopyMode copyMode);
    // Copies every attribute of the source, then takes copyMode: 1 copies the source's bytes, 0
    // borrows the source's buffer. Mode 2 copies like mode 1, so no buffer ever has two owners.
    BaseMediaSample(BaseMediaSample& source, CopyMode copyMode);
    ~BaseMediaSample() override;
    BaseMediaSample(const BaseMediaSample&) = delete;
    BaseMediaSample& operator=(const BaseMediaSample&) = delete;

    Time GetTimeStamp() const override;
    Time GetDuration() const override;
    unsigned long long GetNumber() const override;
    bool IsKeyFrame() const override;
    unsigned int GetDataSize() const override;
    CopyMode GetCopyMode() const override;
    unsigned char* GetData() const override { return m_data; }
    LiberalVariant GetAttributeValue(MediaSampleAttributeID id) const override;
    bool IsAttributeAvailable(MediaSampleAttributeID id) const override;
    std::vector<MediaSampleAttributeID> GetAttributeIdList() const override;

    void SetTimeStamp(Time timeStamp) override;
    void SetDuration(Time duration) override;
    void SetNumber(unsigned long long number) override;
    void SetIsKeyFrame(bool isKeyFrame) override;
    void SetDataSize(unsigned int dataSize) override;
    void SetCopyMode(CopyMode copyMode) override;
    // Copy mode 1: copies data-size bytes from data into a new buffer; otherwise keeps the
    // pointer. A buffer the sample owned before (copy mode not 0) is freed.
    void SetData(unsigned char* data) override;
    void SetAttributeValue(MediaSampleAttributeID id, LiberalVariant value) override;
    // Every attribute of the source, in ascending key order; others keep their values.
    void CopyAttributes(IMediaSample& source) override;

private:
    const LiberalVariant& Lookup(MediaSampleAttributeID id, const char* function, int line) const;
    bool OwnsBuffer() const;
    // A malloc'ed copy of size bytes of data; null for size 0.
    static unsigned char* CopyBuffer(const unsigned char* data, unsigned int size, const char* function);

    unsigned char* m_data = nullptr;
    std::map<MediaSampleAttributeID, LiberalVariant> m_attributes;
};

}  // namespace KYV
